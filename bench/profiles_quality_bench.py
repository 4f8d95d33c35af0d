#!/usr/bin/env python3
"""Today's video profiles against the MP4 H.264 profile, on this machine.

One 20 s 1080p source (moving test picture with film grain, 30 fps, made
once by the reference command line and kept in the temporary folder) is
converted by video-convert with each profile at Auto (constant quality
Standard for the new ones); the table gives per profile:
  speed    seconds of video per second of wall time (x real time),
  cpu      processor seconds per second of video (2.0 on two processors
           is real time when both are busy; wall time is noisy on a shared
           machine, processor time less so),
  size     output size, and its share of the H.264 profile's,
  psnr/ssim against the source (the reference tool's psnr and ssim filters).
Then the GIF profile on a 10 s 640x360 clip: size (goal: under 5 MB).

usage: profiles_quality_bench.py VIDEO_CONVERT [PROFILE[:QUALITY]...]
(e.g. mp4:standard runs the H.264 profile at constant quality Standard)
VC_BENCH_SECONDS shortens the source (default 20) on a busy machine.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

VIDEO_CONVERT = sys.argv[1]
PROFILES = sys.argv[2:] or ["mp4", "mp4-h.265", "mkv-h.265", "mp4-av1", "webm-av1", "webm-vp9", "mkv-ffv1"]
SECONDS = int(os.environ.get("VC_BENCH_SECONDS", "20"))


def make(path, args):
    if os.path.exists(path):
        return path
    partial = path + ".partial.mkv"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args + [partial], check=True)
    os.rename(partial, path)
    return path


def convert(profile, source, folder, extra=()):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    start = time.monotonic()
    process = subprocess.Popen([VIDEO_CONVERT, "-q", "--profile", profile, "--output-folder", folder, *extra, source],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise SystemExit(f"video-convert failed for {profile} ({status})")
    (output,) = [os.path.join(folder, name) for name in os.listdir(folder)]
    return output, wall, usage.ru_utime + usage.ru_stime


def quality(output, source):
    """PSNR and SSIM of the output against the source, at the source's size."""
    graph = ("[0:v]scale=1920:1080:flags=bicubic,format=yuv420p,split[a][b];"
             "[1:v]format=yuv420p,split[c][d];[a][c]psnr;[b][d]ssim")
    result = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", output, "-i", source,
                             "-filter_complex", graph, "-f", "null", "-"],
                            capture_output=True, text=True)
    psnr = re.search(r"PSNR .*average:([0-9.inf]+)", result.stderr)
    ssim = re.search(r"SSIM .*All:([0-9.]+)", result.stderr)
    return (psnr.group(1) if psnr else "?"), (float(ssim.group(1)) if ssim else 0.0)


def main():
    folder = os.path.join(tempfile.gettempdir(), f"vc-profiles-bench-{os.getuid()}")
    os.makedirs(folder, exist_ok=True)
    source = make(os.path.join(folder, f"source-1080p-{SECONDS}s.mkv"),
                  ["-f", "lavfi", "-i",
                   f"testsrc2=size=1920x1080:rate=30:duration={SECONDS},"
                   "drawtext=text='%{pts\\:hms}':fontsize=120:x=(w-tw)/2+300*sin(t):y=h/3:fontcolor=white,"
                   "noise=alls=3:allf=t,hue=H=t/4",
                   "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"])
    print(f"source: {SECONDS} s 1920x1080 30 fps; load average {os.getloadavg()[0]:.1f} "
          f"on {os.cpu_count()} processors at start")
    print(f"{'profile':16} {'speed':>7} {'cpu':>6} {'size MB':>8} {'share':>6} {'psnr':>7} {'ssim':>7}")
    base_size = None
    for name in PROFILES:
        profile, _, step = name.partition(":")
        output, wall, cpu = convert(profile, source, os.path.join(folder, "out"),
                                    ["--quality", step] if step else [])
        size = os.path.getsize(output)
        base_size = base_size or size
        psnr, ssim = quality(output, source)
        print(f"{name:16} {SECONDS / wall:6.2f}x {cpu / SECONDS:6.2f} {size / 1e6:8.2f} "
              f"{100 * size / base_size:5.0f}% {psnr:>7} {ssim:7.4f}", flush=True)
    clip = make(os.path.join(folder, "clip-360p-10s.mkv"),
                ["-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=10,noise=alls=3:allf=t,hue=H=t/4",
                 "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"])
    output, wall, cpu = convert("gif", clip, os.path.join(folder, "gif"))
    size = os.path.getsize(output)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height,r_frame_rate",
                                       "-of", "json", output], capture_output=True, text=True).stdout)
    stream = probe["streams"][0]
    print(f"gif of a 10 s 640x360 clip: {size / 1e6:.2f} MB ({stream['width']}x{stream['height']} at "
          f"{stream['r_frame_rate']} fps, {cpu:.1f} s processor time); goal under 5 MB: "
          f"{'met' if size < 5e6 else 'NOT met'}")


if __name__ == "__main__":
    main()
