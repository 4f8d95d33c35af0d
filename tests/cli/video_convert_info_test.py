#!/usr/bin/env python3
"""video-convert's information options and its shell completion, run as a
user runs them: --version, --show-profile NAME (and a wrong NAME), and the
bash completion of options and profile names (zsh: the file loads).

usage: video_convert_info_test.py VIDEO_CONVERT COMPLETIONS_FOLDER
"""
import os
import shutil
import subprocess
import sys

VIDEO_CONVERT = sys.argv[1]
COMPLETIONS = sys.argv[2]
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def run(args):
    result = subprocess.run([VIDEO_CONVERT] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=60)
    return result.returncode, result.stdout, result.stderr


def complete(words):
    """What bash offers for the last of words (the command line so far)."""
    folder = os.path.dirname(os.path.abspath(VIDEO_CONVERT))
    script = (f"source {BASH_COMPLETION}; source {COMPLETIONS}/video-convert.bash; "
              f"COMP_WORDS=({' '.join(repr(w) for w in words)}); COMP_CWORD={len(words) - 1}; "
              f"COMP_LINE={' '.join(words)!r}; COMP_POINT=${{#COMP_LINE}}; _video_convert; "
              'printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"]), timeout=60)
    expect(result.returncode == 0, f"bash completion failed: {result.stderr}")
    return set(result.stdout.split())


def main():
    try:
        code, out, err = run(["--version"])
        expect(code == 0 and out == f"video-convert {os.environ['VC_VERSION']}\n", f"--version: {code} {out!r} {err}")

        # name, exit code, what the output holds
        table = [
            (["--show-profile", "mp3"], 0, ["mp3: ", "--audio-encoder", "on a source of", "libmp3lame"]),
            (["--show-profile", "avi"], 0, ["--encoder", "--size", "--rotate", "video libxvid"]),
            (["--show-profile=iphone-h.264"], 0, ["iphone-h.264: ", "--rotate         -"]),
            # Today's profiles: what their own conversion takes, not the old profiles' Auto.
            (["--show-profile", "mp4-h.265"], 0, ["video libx265, 1920x1080", "video libx265, 640x480",
                                                  "constant quality standard (-crf 28)"]),
            (["--show-profile", "mp4-av1"], 0, ["video libsvtav1, 1920x1080"]),
            (["--show-profile", "webm-vp9"], 0, ["video libvpx-vp9, 1920x1080", "audio libopus"]),
            (["--show-profile", "gif"], 0, ["video gif, ", "no audio"]),
            (["--show-profile", "flac"], 0, ["audio flac, lossless, 48000 Hz", "audio flac, lossless, 22050 Hz"]),
            (["--show-profile", "opus"], 0, ["audio libopus", "--sample-rate    8000, 12000, 16000, 24000, 48000\n"]),
            (["--show-profile", "m4a"], 0, ["audio aac"]),
            (["--show-profile", "no-such-profile"], 2, ['unknown profile "no-such-profile"']),
            (["--show-profile"], 2, ["needs a value"]),
        ]
        for args, want, said in table:
            code, out, err = run(args)
            expect(code == want, f"{args}: exit code {code}: {err}")
            for text in said:
                expect(text in (out if want == 0 else err), f"{args}: {text!r} missing from: {out}{err}")
        for profile in ("mp4-h.265", "mp4-av1", "webm-vp9", "gif", "flac", "opus", "m4a"):
            code, out, _ = run(["--show-profile", profile])
            picks = out[out.index("What auto picks"):]
            for wrong in ("libx264", "libxvid", "libmp3lame", "320x240"):
                expect(wrong not in picks, f"--show-profile {profile} says Auto picks {wrong}:\n{out}")
        code, out, _ = run(["--show-profile", "mp3"])
        expect("--size" not in out, "an audio profile offers a frame size")

        # Every option --help lists is in the manual page and the completions.
        code, out, _ = run(["--help"])
        helped = {word.strip("(),.;\"") for word in out.split()}
        helped = {word for word in helped if word.startswith("--") and word[2:3].isalpha()}
        helped = {word.split("=")[0] for word in helped}
        expect({"--null", "--json", "--quiet"} <= helped, f"--help options: {sorted(helped)}")
        folder = os.path.dirname(os.path.abspath(COMPLETIONS))
        texts = {name: open(os.path.join(folder, *name.split("/"))).read()
                 for name in ("completions/video-convert.bash", "completions/_video-convert", "man/video-convert.1.in")}
        for option in sorted(helped):
            for name, text in texts.items():
                written = option.replace("-", "\\-") if name.startswith("man/") else option
                expect(written in text, f"{option} is in --help but not in packaging/{name}")

        if os.path.isfile(BASH_COMPLETION):
            profiles = complete(["video-convert", "--profile", "ip"])
            expect({"iphone-h.264", "ipod-touch-h.264"} & profiles and all(p.startswith("ip") for p in profiles),
                   f"profile names: {profiles}")
            expect("mp3" in complete(["video-convert", "--show-profile", ""]), "--show-profile names")
            options = complete(["video-convert", "--s"])
            expect({"--size", "--sample-rate", "--scale", "--show-profile"} <= options, f"options: {options}")
            expect(complete(["video-convert", "--channels", ""]) == {"auto", "mono", "stereo"}, "channels")
        else:
            print("bash-completion not installed: the bash completion is not tried")
        if shutil.which("zsh"):
            check = subprocess.run(["zsh", "-n", os.path.join(COMPLETIONS, "_video-convert")],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            expect(check.returncode == 0, f"zsh completion: {check.stdout}")
    except AssertionError as e:
        print(f"FAIL: {e}")
        return 1
    print("video-convert info: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
