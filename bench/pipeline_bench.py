#!/usr/bin/env python3
"""Engine against the reference command line, side by side on this machine.

Prints wall time and peak memory (maximum resident set) of video-encode
and of `ffmpeg` for the same conversions, and their ratios:
  (a) a 1080p H.264 source to 720p libx264 + AAC,
  (b) a stream-copy remux of a long file,
  (c) an audio-only transcode to MP3.
Each figure is the best of RUNS runs.

usage: pipeline_bench.py VIDEO_ENCODE [RUNS]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

VIDEO_ENCODE = sys.argv[1]
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3


def measure(command):
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - start
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(command)}")
    return elapsed, usage.ru_maxrss  # kB


def make(path, args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args + [path], check=True)
    return path


def main():
    folder = tempfile.mkdtemp(prefix="bench-")
    hd = make(os.path.join(folder, "hd.mp4"),
              ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20", "-f", "lavfi", "-i",
               "sine=sample_rate=48000:duration=20", "-ac", "2", "-c:v", "libx264", "-preset", "veryfast",
               "-c:a", "aac"])
    long = make(os.path.join(folder, "long.mkv"),
                ["-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=600", "-f", "lavfi", "-i",
                 "sine=sample_rate=48000:duration=600", "-ac", "2", "-c:v", "mpeg4", "-q:v", "8", "-c:a", "flac"])
    jobs = [
        ("1080p H.264 -> 720p libx264 + AAC", ["-i", hd, "-vf", "scale=1280:720", "-c:v", "libx264", "-preset",
                                               "veryfast", "-c:a", "aac", "-b:a", "128k"], "out.mp4"),
        ("stream copy remux (10 min)", ["-i", long, "-c", "copy"], "copy.mkv"),
        ("audio only -> MP3", ["-i", long, "-vn", "-c:a", "libmp3lame", "-b:a", "192k"], "out.mp3"),
    ]
    print(f"{'job':40} {'engine s':>9} {'ffmpeg s':>9} {'time x':>7} {'engine MB':>10} {'ffmpeg MB':>10} {'mem x':>6}")
    for name, args, out in jobs:
        target = os.path.join(folder, out)
        best = {}
        for side in ("engine", "ffmpeg"):
            figures = []
            for _ in range(RUNS):
                if os.path.exists(target):
                    os.remove(target)
                command = [VIDEO_ENCODE] + args + [target] if side == "engine" else \
                    ["ffmpeg", "-nostdin", "-v", "error", "-y"] + args + [target]
                figures.append(measure(command))
            best[side] = (min(f[0] for f in figures), min(f[1] for f in figures))
        (et, em), (ft, fm) = best["engine"], best["ffmpeg"]
        print(f"{name:40} {et:9.2f} {ft:9.2f} {et / ft:7.3f} {em / 1024:10.1f} {fm / 1024:10.1f} {em / fm:6.3f}",
              flush=True)
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
