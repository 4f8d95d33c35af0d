#!/usr/bin/env python3
"""Batches run side by side against one conversion after another.

Eight sources of 30 s each (640x360 H.264 with AAC sound, made once by the
reference command line and kept in the temporary folder) are converted with
one profile each case:
  mp3   MP3 sound from the AAC sources
  wmv   WMV (Windows Media Video 8 with WMA)
  avi   MPEG-4 (XviD) AVI
  mp4   MP4 H.264 (x264 spreads over the cores by itself)
three ways:
  ref       the reference command line, one ffmpeg after another, with the
            argument texts video-convert's dry run prints for the batch,
  jobs 1    video-convert --jobs 1,
  jobs auto video-convert --jobs auto.
For each: wall seconds, the ratio to the reference, processor seconds per
wall second (how many cores it keeps busy) and the memory peak (largest
resident set of one process, from /usr/bin/time). The machine's load is
printed before and after: other programs running meanwhile skew the figures.

usage: parallel_bench.py VIDEO_CONVERT [CASE...]
VC_BENCH_SECONDS shortens the sources (default 30) on a busy machine.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

VIDEO_CONVERT = sys.argv[1] if len(sys.argv) > 1 else "build/app/video-convert"
CASES = {
    "mp3": ["--profile", "mp3"],
    "wmv": ["--profile", "wmv", "--encoder", "Windows Media Video 8"],
    "avi": ["--profile", "avi", "--encoder", "XviD"],
    "mp4": ["--profile", "mp4"],
}
# The goals: at most this share of the reference's wall time.
GOALS = {"mp3": 0.6, "wmv": 0.8, "avi": 0.8, "mp4": 1.0}
CHOSEN = sys.argv[2:] or list(CASES)
SECONDS = int(os.environ.get("VC_BENCH_SECONDS", "30"))
SOURCES = 8
TIME_FORMAT = "%e %U %S %M"  # wall, user, system seconds, max RSS kB


def sources(folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(SOURCES):
        path = os.path.join(folder, f"clip{i + 1}_{SECONDS}s.mp4")
        if not os.path.exists(path):
            partial = path + ".partial.mp4"
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y",
                            "-f", "lavfi", "-i", f"testsrc2=size=640x360:rate=25:duration={SECONDS}",
                            "-f", "lavfi", "-i", f"sine=frequency={300 + 70 * i}:sample_rate=48000:duration={SECONDS}",
                            "-c:v", "libx264", "-preset", "fast", "-g", "50", "-pix_fmt", "yuv420p",
                            "-c:a", "aac", "-b:a", "128k", partial], check=True)
            os.rename(partial, path)
        paths.append(path)
    return paths


def timed(command):
    """Wall, processor seconds and max RSS (MB) of one program run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        result = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", TIME_FORMAT] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.exit(f"failed: {shlex.join(command)}\n{result.stderr[-2000:]}")
        wall, user, system, rss = report.read().split()[-4:]
    return float(wall), float(user) + float(system), int(rss) / 1024


def dry_run_tasks(options, files, folder):
    """The argument texts of each task, as video-convert would submit them."""
    out = subprocess.run([VIDEO_CONVERT, "--dry-run", "--output-folder", folder] + options + files,
                         check=True, capture_output=True, text=True).stdout
    tasks = []
    for block in re.split(r"^task \d+\n", out, flags=re.M)[1:]:
        fields = dict(re.findall(r"^  ([a-z ]+):[ \t]*(.*)$", block, flags=re.M))
        tasks.append(fields)
    return tasks


def reference(options, files, folder):
    """One ffmpeg after another: wall and processor seconds summed, largest RSS."""
    wall = cpu = peak = 0.0
    for task in dry_run_tasks(options, files, folder):
        command = (["ffmpeg", "-nostdin", "-v", "error", "-y"] + shlex.split(task["input options"]) +
                   ["-i", task["input file"]] + shlex.split(task["output options"]) + [task["output file"]])
        w, c, r = timed(command)
        wall, cpu, peak = wall + w, cpu + c, max(peak, r)
    return wall, cpu, peak


def convert(options, files, folder, jobs):
    return timed([VIDEO_CONVERT, "--quiet", "--jobs", jobs, "--output-folder", folder] + options + files)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def main():
    work = os.path.join(tempfile.gettempdir(), "parallel_bench")
    files = sources(os.path.join(work, "sources"))
    print(f"{SOURCES} sources of {SECONDS} s, 640x360 25 fps H.264 + AAC 48 kHz; {os.cpu_count()} cores")
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    print(f"{'case':5} | {'ref s':>7} {'cores':>5} {'MB':>5} | {'jobs1 s':>7} {'ratio':>5} {'cores':>5} {'MB':>5} |"
          f" {'auto s':>7} {'ratio':>5} {'cores':>5} {'MB':>5} {'goal':>5}")
    for name in CHOSEN:
        options = CASES[name]
        out = os.path.join(work, "out")
        ref_wall, ref_cpu, ref_rss = reference(options, files, fresh(out))
        one_wall, one_cpu, one_rss = convert(options, files, fresh(out), "1")
        auto_wall, auto_cpu, auto_rss = convert(options, files, fresh(out), "auto")
        print(f"{name:5} | {ref_wall:7.1f} {ref_cpu / ref_wall:5.2f} {ref_rss:5.0f} |"
              f" {one_wall:7.1f} {one_wall / ref_wall:5.2f} {one_cpu / one_wall:5.2f} {one_rss:5.0f} |"
              f" {auto_wall:7.1f} {auto_wall / ref_wall:5.2f} {auto_cpu / auto_wall:5.2f} {auto_rss:5.0f}"
              f" {GOALS[name]:5.2f}", flush=True)
    shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
    print("load average after:  %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
