#!/usr/bin/env python3
"""What `cmake --install` lays down, checked as a user of the installed
programs meets it: the commands in bin/ (links into the program folder), the
desktop entry, AppStream data and icons where desktops and software centres
look, the completion of video-convert, the manual pages (every option of each
command's --help, the project's version), the three programs' versions, the
window's one-line message without a display, and an installed video-convert
that runs and keeps its scratch files in the user's cache folder, not in the
program folder.

usage: install_test.py BUILD_FOLDER
"""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

BUILD = sys.argv[1]
VERSION = os.environ["VC_VERSION"]


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def main():
    root = tempfile.mkdtemp(prefix="vc-install-")
    try:
        prefix = os.path.join(root, "usr")
        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        expect(result.returncode == 0, f"cmake --install failed:\n{result.stdout}")

        program_dir = os.path.join(prefix, "lib", "video-converter")
        for program in ("video-converter", "video-convert", "video-encode"):
            link = os.path.join(prefix, "bin", program)
            expect(os.path.islink(link), f"{link} is not a link")
            expect(os.readlink(link) == f"../lib/video-converter/{program}", f"{link} -> {os.readlink(link)}")
            expect(os.access(os.path.join(program_dir, program), os.X_OK), f"{program} not installed")
        # Installed for every user: settings go to each user's own folders.
        expect(not os.path.exists(os.path.join(program_dir, "portable")), "an installation is marked portable")
        source_root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        if os.path.isfile(os.path.join(source_root, "languages", "Lug.idx")):
            expect(os.path.isfile(os.path.join(program_dir, "Languages", "Lug.idx")), "language files not beside the program")

        entry = os.path.join(prefix, "share", "applications", "video-converter.desktop")
        expect(os.path.isfile(entry), "no desktop entry")
        text = open(entry).read()
        expect("Exec=video-converter %F" in text and "Icon=video-converter" in text, "entry does not open files")
        for mime in ("video/mp4", "video/x-matroska", "video/x-msvideo", "audio/mpeg", "audio/x-wav"):
            expect(mime + ";" in text, f"{mime} missing from MimeType")
        if shutil.which("desktop-file-validate"):
            check = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True)
            expect(check.returncode == 0 and check.stdout.strip() == "", f"desktop-file-validate: {check.stdout}")
        else:
            print("desktop-file-validate not installed: entry checked by content only")

        icons = os.path.join(prefix, "share", "icons", "hicolor")
        expect(os.path.isfile(os.path.join(icons, "scalable", "apps", "video-converter.svg")), "no SVG icon")
        for size in (16, 24, 32, 48, 64, 128, 256):
            png = os.path.join(icons, f"{size}x{size}", "apps", "video-converter.png")
            expect(png_size(png) == (size, size), f"{png} is {png_size(png)}")
        for page in ("video-converter", "video-convert", "video-encode"):
            expect(os.path.isfile(os.path.join(prefix, "share", "man", "man1", page + ".1.gz")), f"no man page {page}")

        metainfo = os.path.join(prefix, "share", "metainfo", "dev.tessaro.video_converter.metainfo.xml")
        expect(os.path.isfile(metainfo), "no AppStream data")
        expect(f'<release version="{VERSION}"' in open(metainfo).read(), "the AppStream release is not the version")
        if shutil.which("appstreamcli"):
            check = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            expect(check.returncode == 0 and "Validation was successful." in check.stdout and
                   "pedantic" not in check.stdout and "info" not in check.stdout, f"appstreamcli: {check.stdout}")
        else:
            print("appstreamcli not installed: AppStream data checked by content only")
        for completion in ("share/bash-completion/completions/video-convert",
                           "share/zsh/vendor-completions/_video-convert"):
            expect(os.path.isfile(os.path.join(prefix, completion)), f"no {completion}")

        # The installed commands run, from the links, as root or not.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_CACHE_HOME=os.path.join(root, "cache"))
        listed = subprocess.run([os.path.join(prefix, "bin", "video-convert"), "--list-profiles"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        expect(listed.returncode == 0, f"--list-profiles: {listed.stderr}")
        lines = listed.stdout.splitlines()
        # The 19 classic profiles first, in their order, then today's formats.
        expect(len(lines) == 29 and lines[0].startswith("3gp ") and lines[18].startswith("wma ")
               and "MP4 - MPEG-4 Video" in listed.stdout and lines[28].startswith("flac "),
               f"profiles: {listed.stdout}")
        version = subprocess.run([os.path.join(prefix, "bin", "video-encode"), "--version"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env=env)
        expect(version.returncode == 0 and "avcodec" in version.stdout, f"--version: {version.stderr}")

        for program in ("video-converter", "video-convert", "video-encode"):
            shown = subprocess.run([os.path.join(prefix, "bin", program), "--version"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=env)
            expect(shown.returncode == 0 and shown.stdout.splitlines()[0] == f"{program} {VERSION}",
                   f"{program} --version: {shown.stdout!r} {shown.stderr}")
        # Each manual page names the version and every option its command's --help lists.
        for program in ("video-convert", "video-encode"):
            usage = subprocess.run([os.path.join(prefix, "bin", program), "--help"], stdout=subprocess.PIPE,
                                   text=True, env=env).stdout
            with gzip.open(os.path.join(prefix, "share", "man", "man1", program + ".1.gz"), "rt") as f:
                page = f.read()
            expect(f"video-converter {VERSION}" in page, f"{program}.1 does not name version {VERSION}")
            page_text = re.sub(r"\\f[BIRP]", "", page).replace("\\-", "-")
            options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9_-]*)", usage)) - {"-i"}
            missing = sorted(o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", page_text))
            expect(not missing, f"{program}.1 lacks {missing}")
            expect(".SH EXAMPLES" in page, f"{program}.1 has no examples")

        # The window without a display: one line and exit status 1, not Qt's abort.
        bare = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                                          "QT_QPA_PLATFORM")}
        window = subprocess.run([os.path.join(prefix, "bin", "video-converter")], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=bare, timeout=60)
        expect(window.returncode == 1 and window.stderr.count("\n") == 1 and "no display" in window.stderr,
               f"without a display: exit {window.returncode}: {window.stderr!r}")

        # A run that needs the scratch folder (a watermark) keeps it in the
        # user's cache folder even though this user could write the program folder.
        source = os.path.join(root, "in.mp4")
        made = subprocess.run([os.path.join(prefix, "bin", "video-encode"), "-v", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "mpeg4", source],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        expect(made.returncode == 0, made.stdout)
        logo = os.path.join(root, "logo.png")
        shutil.copy(os.path.join(icons, "32x32", "apps", "video-converter.png"), logo)
        run = subprocess.run([os.path.join(prefix, "bin", "video-convert"), "--dry-run", "--watermark", logo, source],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env, cwd=root)
        expect(run.returncode == 0, f"dry run: {run.stderr}")
        expect(os.path.join(root, "cache", "video-converter", "Tmp") in run.stdout, f"scratch folder: {run.stdout}")
        expect(not os.path.exists(os.path.join(program_dir, "Tmp")), "the program folder got a Tmp folder")
    except AssertionError as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("install: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
