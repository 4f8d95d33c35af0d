#!/usr/bin/env python3
"""Prints what video-convert would run for every profile × a table of sources × the settings each profile offers.

A refactoring of how settings become argument texts and output names must leave this dump byte-identical:
make it before the first change and after the last, and compare (`cmp`).

Every profile runs at Auto on every source, then each offered value of each setting alone (and the frame
sizes with each resize mode, the encoders with each quality step, a watermark at each corner, a clip) on a
few sources. The sources are made once with the reference ffmpeg in WORK_FOLDER/sources; outputs are named
in an empty WORK_FOLDER/out, so the numbered names are stable.

usage: dry_run_dump.py VIDEO_CONVERT WORK_FOLDER > dump.txt
"""
import concurrent.futures
import os
import re
import subprocess
import sys

VIDEO_CONVERT = os.path.abspath(sys.argv[1])
WORK = os.path.abspath(sys.argv[2])
SOURCES = os.path.join(WORK, "sources")
OUT = os.path.join(WORK, "out")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + [str(a) for a in args], check=True)


def picture(size="640x480", rate=25, seconds=2):
    return ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}"]


def tone(rate=48000, layout="stereo", seconds=2):
    return ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate={rate}:duration={seconds}",
            "-af", f"aformat=channel_layouts={layout}"]


# name: ffmpeg arguments (inputs, then output options); the output file is SOURCES/name
SOURCE_TABLE = {
    "plain-640x480.mp4": picture() + tone(22050, "mono") + ["-c:v", "libx264", "-c:a", "aac", "-b:a", "64k"],
    "hd-1080p2997.mp4": picture("1920x1080", "30000/1001") + tone() + ["-c:v", "libx264", "-preset", "ultrafast",
                                                                         "-c:a", "aac", "-b:a", "192k"],
    "odd-322x180.mkv": picture("322x180") + tone(44100) + ["-c:v", "libx264", "-c:a", "libvorbis"],
    "phone-rotated90.mp4": picture("1280x720", 30) + tone() + ["-c:v", "libx264", "-preset", "ultrafast",
                                                                 "-c:a", "aac", "-display_rotation", "-90"],
    "hdr-pq-10bit.mkv": picture("1280x720") + ["-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le",
                                               "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                                               "-colorspace", "bt2020nc", "-x265-params", "log-level=none"],
    "dvd-anamorphic.mpg": picture("720x480", "30000/1001") + tone() + ["-vf", "setsar=32/27", "-c:v", "mpeg2video",
                                                                         "-aspect", "16:9", "-c:a", "mp2"],
    "surround-5.1.mkv": picture("1280x720") + tone(48000, "5.1") + ["-c:v", "libx264", "-preset", "ultrafast",
                                                                      "-c:a", "ac3"],
    "silent.mp4": picture("640x360", 24) + ["-c:v", "libx264"],
    "memo-8k-mono.wav": tone(8000, "mono"),
    "song.mp3": tone(44100) + ["-c:a", "libmp3lame", "-b:a", "128k"],
    "hires.flac": tone(96000) + ["-c:a", "flac", "-sample_fmt", "s32"],
}
FEW = ["plain-640x480.mp4", "hd-1080p2997.mp4", "phone-rotated90.mp4", "dvd-anamorphic.mpg", "song.mp3"]


def make_sources():
    os.makedirs(SOURCES, exist_ok=True)
    for name, args in SOURCE_TABLE.items():
        path = os.path.join(SOURCES, name)
        if not os.path.exists(path):
            if "-display_rotation" in args:
                # a phone's rotation flag: written as stream metadata after the picture is made
                plain = path + ".plain.mp4"
                i = args.index("-display_rotation")
                ffmpeg(*(args[:i] + args[i + 2:]), plain)
                ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path)
                os.remove(plain)
            else:
                ffmpeg(*args, path)
    mark = os.path.join(WORK, "mark.png")
    if not os.path.exists(mark):
        ffmpeg("-f", "lavfi", "-i", "color=c=red:size=64x32", "-frames:v", "1", mark)
    return mark


def offered(profile):
    text = subprocess.run([VIDEO_CONVERT, "--show-profile", profile], capture_output=True, text=True,
                          check=True).stdout
    settings = {}
    current = None
    for line in text.splitlines():
        if line.startswith("What auto picks"):
            break
        m = re.match(r"  (--[a-z-]+)\s+(.*)", line)
        if m:
            current = m.group(1)
            settings[current] = [v.strip() for v in m.group(2).split(",") if v.strip()]
        elif current and line.startswith("    "):
            settings[current] += [v.strip() for v in line.split(",") if v.strip()]
    return text, settings


def variations(settings, mark):
    yield [], None
    for option, values in settings.items():
        for value in values:
            yield [option, value], FEW
    for size in settings.get("--size", []):
        for mode in settings.get("--resize", []):
            yield ["--size", size, "--resize", mode], FEW[:2]
    for encoder in settings.get("--encoder", []):
        for quality in ["high", "standard", "small", "bit rate"]:
            yield ["--encoder", encoder, "--quality", quality], FEW[:2]
            yield ["--encoder", encoder, "--quality", quality, "--video-bitrate", "1500"], FEW[:1]
    if "--size" in settings:
        for where in ["left-top", "center-center", "right-bottom"]:
            yield ["--watermark", mark, "--position", where, "--margin", "8,4", "--scale", "1.5"], FEW[:3]
    yield ["--clip", "0.5-1.5"], FEW
    yield ["--clip", "1-"], FEW[:1]


def run_one(profile, args, sources):
    names = sources if sources is not None else list(SOURCE_TABLE)
    command = [VIDEO_CONVERT, "--dry-run", "--profile", profile, "--output-folder", OUT] + args + \
              [os.path.join(SOURCES, n) for n in names]
    result = subprocess.run(command, capture_output=True, text=True, cwd=WORK)
    # the watermark's scratch copy lives in a folder with a random name
    stdout = re.sub(r"convert-[A-Za-z0-9]{6}", "convert-XXXXXX", result.stdout)
    header = "=== " + profile + " " + " ".join(args) + " :: " + " ".join(names)
    return "\n".join([header, "exit " + str(result.returncode), stdout.rstrip(),
                      "--- stderr", result.stderr.rstrip()])


def main():
    mark = make_sources()
    os.makedirs(OUT, exist_ok=True)
    profiles = [line.split()[0] for line in subprocess.run([VIDEO_CONVERT, "--list-profiles"], capture_output=True,
                                                           text=True, check=True).stdout.splitlines() if line.strip()]
    jobs = []
    for profile in profiles:
        text, settings = offered(profile)
        print("### " + profile)
        print(text.rstrip())
        jobs += [(profile, args, sources) for args, sources in variations(settings, mark)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for block in pool.map(lambda job: run_one(*job), jobs):
            print(block)
    print(f"### {len(jobs)} runs", file=sys.stderr)


if __name__ == "__main__":
    main()
