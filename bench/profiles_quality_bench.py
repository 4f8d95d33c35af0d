#!/usr/bin/env python3
"""Today's video profiles against the MP4 H.264 profile, on this machine.

Two 1080p30 sources of SECONDS seconds (default 20), made once by the
reference command line and kept in the temporary folder:
  grainy   a moving test picture under strong film grain, the hue turning;
  camera   a slow pan over a detailed still, a moving patch of fine detail
           and mild sensor noise, closer to what a phone records.
Each is stored the way a camera stores it (H.264 at about 25-35 Mbit/s):
decoding that file is part of every conversion's cost, so it is measured
alone first. Quality is measured against that file.

Each profile is converted by video-convert at Auto (constant quality
Standard for the new ones) or at the step after the colon; per profile:
  speed    seconds of video per second of wall time (x real time; noisy on
           a shared machine: read it on a quiet one),
  cpu      processor seconds per second of video: real time on this
           2-processor machine needs at most 2.0, if the work spreads over
           both processors,
  size     output size, and its share of the H.264 profile's,
  psnr/ssim against the source (the reference tool's psnr and ssim filters),
  goal     for H.265 and AV1 at Standard: the H.264 profile's SSIM at no more
           than 60 % of its size.
With VC_BENCH_PARITY=1, each goal profile is also run in bit-rate mode at the
rates of its list that bracket the H.264 profile's SSIM (found by halving),
and the size at that SSIM is interpolated: the share of the H.264
profile's size at equal quality,
which tells the encoder's worth apart from where a named step lands.
Then the GIF profile on a 10 s 640x360 clip: size (goal: under 5 MB) and the
largest resident memory of video-convert, also on a 60 s 1080p source.

usage: profiles_quality_bench.py VIDEO_CONVERT [PROFILE[:QUALITY]...]
(e.g. mp4:standard runs the H.264 profile at constant quality Standard)
VC_BENCH_SECONDS shortens the sources (default 20) on a busy machine;
VC_BENCH_SOURCES picks sources (default "grainy camera").
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time

VIDEO_CONVERT = sys.argv[1]
PROFILES = sys.argv[2:] or ["mp4", "mp4:standard", "mp4-h.265", "mp4-h.265:small", "mkv-h.265", "mp4-av1",
                            "mp4-av1:small", "webm-av1", "webm-vp9", "webm-vp9:small", "mkv-ffv1"]
SECONDS = int(os.environ.get("VC_BENCH_SECONDS", "20"))
SOURCES = os.environ.get("VC_BENCH_SOURCES", "grainy camera").split()
GOAL_PROFILES = ("mp4-h.265", "mkv-h.265", "mp4-av1", "webm-av1")
PARITY = os.environ.get("VC_BENCH_PARITY") == "1"

# The camera's own storage of a source: fast, high rate, short key-frame distance.
CAMERA_STORAGE = ["-c:v", "libx264", "-preset", "veryfast", "-crf", "14", "-maxrate", "35M", "-bufsize", "70M",
                  "-g", "60", "-pix_fmt", "yuv420p"]


def ffmpeg(arguments):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + arguments, check=True)


def make(path, arguments):
    """Runs the reference tool once; the result is kept for the next run."""
    if os.path.exists(path):
        return path
    partial = path + ".partial" + os.path.splitext(path)[1]
    ffmpeg(arguments + [partial])
    os.rename(partial, path)
    return path


def make_source(folder, kind):
    path = os.path.join(folder, f"{kind}-1080p-{SECONDS}s.mp4")
    if kind == "grainy":
        return make(path, ["-f", "lavfi", "-i",
                           f"testsrc2=size=1920x1080:rate=30:duration={SECONDS},"
                           "drawtext=text='%{pts\\:hms}':fontsize=120:x=(w-tw)/2+300*sin(t):y=h/3:fontcolor=white,"
                           "noise=alls=3:allf=t,hue=H=t/4"] + CAMERA_STORAGE)
    still = make(os.path.join(folder, "detail-4096x2304.png"),
                 ["-f", "lavfi", "-i", "mandelbrot=size=4096x2304:rate=1:start_scale=0.8", "-frames:v", "1"])
    return make(path, ["-loop", "1", "-framerate", "30", "-i", still, "-f", "lavfi", "-i",
                       "life=size=480x270:rate=30:mold=10:ratio=0.3:death_color=#203040:life_color=#f0c080,"
                       "scale=960:540:flags=bicubic",
                       "-filter_complex",
                       "[0:v]crop=1920:1080:x='1000+800*sin(t/2)':y='200+60*t*10/" + str(SECONDS) + "',"
                       "format=yuv420p[pan];[pan][1:v]overlay=x='100+40*t':y='500-20*t',"
                       "noise=alls=2:allf=t,format=yuv420p",
                       "-t", str(SECONDS)] + CAMERA_STORAGE)


def run_measured(command):
    """Wall seconds, processor seconds and largest resident memory (KB) of a child."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise SystemExit(f"failed ({status}): {' '.join(command)}")
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def convert(profile, source, folder, extra=()):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    wall, cpu, rss = run_measured([VIDEO_CONVERT, "-q", "--profile", profile, "--output-folder", folder, *extra,
                                   source])
    (output,) = [os.path.join(folder, name) for name in os.listdir(folder)]
    return output, wall, cpu, rss


def quality(output, source):
    """PSNR and SSIM of the output against the source, at the source's size.

    Pictures are paired by their number, not their time: WebM stores times in
    milliseconds, so at 30 fps every third picture's rounded time would pair
    it with its neighbour in the source."""
    graph = ("[0:v]settb=1/30,setpts=N,scale=1920:1080:flags=bicubic,format=yuv420p,split[a][b];"
             "[1:v]settb=1/30,setpts=N,format=yuv420p,split[c][d];[a][c]psnr;[b][d]ssim")
    result = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", output, "-i", source,
                             "-filter_complex", graph, "-f", "null", "-"],
                            capture_output=True, text=True)
    psnr = re.search(r"PSNR .*average:([0-9.inf]+)", result.stderr)
    ssim = re.search(r"SSIM .*All:([0-9.]+)", result.stderr)
    return (psnr.group(1) if psnr else "?"), (float(ssim.group(1)) if ssim else 0.0)


def profile_table(folder, kind):
    source = make_source(folder, kind)
    wall, cpu, _ = run_measured(["ffmpeg", "-nostdin", "-v", "error", "-i", source, "-f", "null", "-"])
    print(f"\nsource {kind}: {SECONDS} s 1920x1080 30 fps, {os.path.getsize(source) * 8 / SECONDS / 1e6:.1f} Mbit/s; "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    print(f"decoding it alone: {SECONDS / wall:.2f}x real time, {cpu / SECONDS:.2f} processor-s per s")
    print(f"{'profile':16} {'speed':>7} {'cpu':>6} {'size MB':>8} {'share':>6} {'psnr':>7} {'ssim':>7}  goal")
    base_size = base_ssim = None
    for name in PROFILES:
        profile, _, step = name.partition(":")
        output, wall, cpu, _ = convert(profile, source, os.path.join(folder, "out"),
                                       ["--quality", step] if step else [])
        size = os.path.getsize(output)
        psnr, ssim = quality(output, source)
        if base_size is None:
            base_size, base_ssim = size, ssim
        goal = ""
        if profile in GOAL_PROFILES and step in ("", "standard"):
            met = ssim >= base_ssim and size <= 0.6 * base_size
            goal = "met" if met else "NOT met"
        print(f"{name:16} {SECONDS / wall:6.2f}x {cpu / SECONDS:6.2f} {size / 1e6:8.2f} "
              f"{100 * size / base_size:5.0f}% {psnr:>7} {ssim:7.4f}  {goal}", flush=True)
        if PARITY and goal:
            parity(profile, source, folder, base_size, base_ssim)


def parity(profile, source, folder, base_size, base_ssim):
    """The size at which the profile reaches base_ssim, in bit-rate mode.

    The rates are the profile's own list; between the two rates that
    bracket base_ssim the size is interpolated (log size against SSIM)."""
    # The part of the list around the H.264 profile's 3000 kbit/s.
    rates = [1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000, 10000, 12000, 15000]
    measured = {}

    def measure(index):
        if index not in measured:
            output, wall, cpu, _ = convert(profile, source, os.path.join(folder, "out"),
                                           ["--quality", "bit rate", "--video-bitrate", str(rates[index])])
            measured[index] = (os.path.getsize(output), quality(output, source)[1], wall)
        return measured[index]

    low, high = 0, len(rates) - 1
    if measure(high)[1] < base_ssim:
        print(f"  {profile} at equal quality: not reached at {rates[high]} kbit/s")
        return
    if measure(low)[1] >= base_ssim:
        high = low
    while high - low > 1:
        middle = (low + high) // 2
        if measure(middle)[1] >= base_ssim:
            high = middle
        else:
            low = middle
    size_high, ssim_high, wall = measure(high)
    size = size_high
    if high != low:
        size_low, ssim_low, _ = measured[low]
        part = (base_ssim - ssim_low) / (ssim_high - ssim_low) if ssim_high > ssim_low else 1.0
        size = math.exp(math.log(size_low) + part * (math.log(size_high) - math.log(size_low)))
    print(f"  {profile} at equal quality: {size / 1e6:.2f} MB, {100 * size / base_size:.0f}% of the H.264 profile "
          f"(between {rates[low]} and {rates[high]} kbit/s; {SECONDS / wall:.2f}x real time at {rates[high]})",
          flush=True)


def gif_figures(folder):
    clip = make(os.path.join(folder, "clip-360p-10s.mkv"),
                ["-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=10,noise=alls=3:allf=t,hue=H=t/4",
                 "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"])
    output, _, cpu, rss = convert("gif", clip, os.path.join(folder, "gif"))
    size = os.path.getsize(output)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height,r_frame_rate",
                                       "-of", "json", output], capture_output=True, text=True).stdout)
    stream = probe["streams"][0]
    print(f"\ngif of a 10 s 640x360 clip: {size / 1e6:.2f} MB ({stream['width']}x{stream['height']} at "
          f"{stream['r_frame_rate']} fps, {cpu:.1f} s processor time, {rss / 1024:.0f} MB resident at most); "
          f"goal under 5 MB: {'met' if size < 5e6 else 'NOT met'}")
    long_source = make(os.path.join(folder, "long-1080p-60s.mp4"),
                       ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                        "-c:v", "libx264", "-preset", "ultrafast", "-crf", "23"])
    output, _, cpu, rss = convert("gif", long_source, os.path.join(folder, "gif"))
    print(f"gif of a 60 s 1080p source: {os.path.getsize(output) / 1e6:.2f} MB, {cpu:.1f} s processor time, "
          f"{rss / 1024:.0f} MB resident at most")


def main():
    folder = os.path.join(tempfile.gettempdir(), f"vc-profiles-bench-{os.getuid()}")
    os.makedirs(folder, exist_ok=True)
    for kind in SOURCES:
        profile_table(folder, kind)
    gif_figures(folder)


if __name__ == "__main__":
    main()
