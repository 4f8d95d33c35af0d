#!/usr/bin/env python3
"""A damaged source through every profile: the sound stays with the picture.

The source flashes white and beeps at the start of every second; a block of
its media data is zeroed, so some sound and picture packets no longer
decode. Each profile's output (video-convert --json, as a user runs it) must
end as a warning that names the damage, and after the damage every beep must
come within 40 ms of its flash (audio profiles: of its second, counted from
the first beep). A sound that lost the damaged packets' time would run early
by all of it from there on.

usage: damaged_source_test.py VIDEO_CONVERT
"""
import array
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

VIDEO_CONVERT = sys.argv[1]
SECONDS = 7
TOLERANCE = 0.040
RATE = 8000  # the sound is read back at this rate


def run(command, timeout=300):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)


def make_source(folder):
    """The flash-and-beep source as an H.264/AAC MP4 with a zeroed block in its media data."""
    whole = os.path.join(folder, "flashes.mp4")
    # A quiet chirp under the beeps keeps the sound packets full-sized, so a
    # block of the file holds as much sound as picture.
    video = (f"color=c=black:s=320x240:r=25:d={SECONDS},"
             "drawbox=c=white:t=fill:enable='lt(mod(t\\,1)\\,0.08)'")
    audio = (f"aevalsrc='if(lt(mod(t\\,1)\\,0.05)\\,0.5*sin(2*PI*1000*t)\\,0.02*sin(2*PI*7919*t*t))'"
             f":s=48000:d={SECONDS}")
    result = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio,
                  "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-pix_fmt", "yuv420p",
                  "-c:a", "aac", "-b:a", "128k", whole])
    if result.returncode != 0:
        raise AssertionError(f"cannot make the source: {result.stderr.decode()}")
    data = bytearray(open(whole, "rb").read())
    media = data.find(b"mdat")
    if media < 0:
        raise AssertionError("the source has no media data box")
    # About 0.6 s of both streams, a little past the middle.
    start = len(data) // 2
    data[start:start + 3000] = bytes(3000)
    damaged = os.path.join(folder, "damaged.mp4")
    open(damaged, "wb").write(data)
    return damaged


def profiles():
    result = run([VIDEO_CONVERT, "--list-profiles"])
    return [line.split()[0] for line in result.stdout.decode().splitlines() if line.strip()]


def convert(profile, source, folder):
    """The end event of one conversion."""
    out = os.path.join(folder, profile)
    os.makedirs(out, exist_ok=True)
    result = run([VIDEO_CONVERT, "--json", "-q", "--profile", profile, "--output-folder", out, source])
    for line in result.stdout.decode().splitlines():
        event = json.loads(line)
        if event.get("event") == "end":
            return event
    raise AssertionError(f"{profile}: no end event (exit {result.returncode}): {result.stderr.decode()}")


def has_stream(path, kind):
    result = run(["ffprobe", "-v", "error", "-select_streams", kind, "-show_entries", "stream=index", "-of",
                  "csv=p=0", path])
    return bool(result.stdout.strip())


def flashes(path):
    """Times the picture turns white, on the file's own timeline."""
    result = run(["ffmpeg", "-v", "info", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
                  "scale=16:12,format=gray,showinfo", "-f", "null", "-"])
    times, white = [], False
    for line in result.stderr.decode(errors="replace").splitlines():
        found = re.search(r"pts_time:\s*([-\d.]+).*mean:\[(\d+)", line)
        if not found:
            continue
        now = int(found.group(2)) > 128
        if now and not white:
            times.append(float(found.group(1)))
        white = now
    return times


def beeps(path):
    """Times the beeps start, on the file's own timeline: the sound is laid
    out by its time stamps, as a player lays it out."""
    result = run(["ffmpeg", "-v", "error", "-copyts", "-i", path, "-map", "0:a:0", "-af",
                  "aresample=async=1:first_pts=0", "-ac", "1", "-ar", str(RATE), "-f", "s16le", "-"])
    samples = array.array("h")
    samples.frombytes(result.stdout[:len(result.stdout) // 2 * 2])
    times, last = [], -RATE
    for i, value in enumerate(samples):
        if abs(value) > 8000:
            if i - last > RATE // 2:
                times.append(i / RATE)
            last = i
    return times


def by_second(times):
    """{second of the source: time in the output}; the first event is second 0."""
    return {round(t - times[0]): t for t in times} if times else {}


def check(profile, source, folder):
    """None when the profile's output is right, else what is wrong; a note
    (or None) besides."""
    end = convert(profile, source, folder)
    output = end.get("output", "")
    if end.get("state") != "warning" or "Damaged packets" not in end.get("reason", ""):
        return f"state {end.get('state')!r}, reason {end.get('reason')!r}", None
    span = re.search(r"between ([\d.]+) s and ([\d.]+) s", end["reason"])
    if not span:
        return f"the reason gives no span: {end['reason']!r}", None
    damage_from, damage_to = float(span.group(1)), float(span.group(2))
    if not has_stream(output, "a"):
        return None, "no sound (an animated picture)"
    sound = by_second(beeps(output))
    if has_stream(output, "v"):
        marks = by_second(flashes(output))
    else:
        # The beeps alone: each on its second of the source, shifted as the
        # undamaged ones are (encoders may trim or delay the start).
        before = sorted(t - k for k, t in sound.items() if k < damage_from)
        shift = before[len(before) // 2] if before else 0.0
        marks = {k: k + shift for k in range(SECONDS)}
    # The beep of a second the damage reached may be cut; the later ones count.
    after = [k for k in range(SECONDS) if k > damage_to + 0.5]
    missing = [k for k in after if k not in sound or k not in marks]
    if missing:
        return f"no beep or flash for seconds {missing} (beeps {sound}, marks {marks})", None
    offsets = {k: sound[k] - marks[k] for k in sound if k in marks}
    undamaged = sorted(offsets[k] for k in offsets if k < damage_from)
    usual = undamaged[len(undamaged) // 2] if undamaged else 0.0
    note = None
    if abs(usual) > TOLERANCE:
        # Off before the damage already: a matter of the encoder, not of the
        # damage; the damage must not move the sound from there.
        note = f"before the damage the sound is already {1000 * usual:+.0f} ms from the picture"
    for k in after:
        wrong = offsets[k] - (usual if note else 0.0)
        if abs(wrong) > TOLERANCE:
            return (f"after the damage ({damage_from}-{damage_to} s) the beep of second {k} is "
                    f"{1000 * offsets[k]:+.0f} ms from its mark (beeps {sound}, marks {marks})"), note
    return None, note


def main():
    with tempfile.TemporaryDirectory() as folder:
        source = make_source(folder)
        names = profiles()
        if len(names) < 20:
            print(f"FAIL: video-convert lists {len(names)} profiles")
            return 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = dict(zip(names, pool.map(lambda name: check(name, source, folder), names)))
        failed = 0
        for name, (problem, note) in results.items():
            print(f"{name:14} {'ok' if problem is None else problem}{f' ({note})' if note else ''}")
            failed += problem is not None
        if failed:
            print(f"FAIL: {failed} of {len(names)} profiles")
            return 1
    print("damaged source: every profile keeps the sound in time")
    return 0


if __name__ == "__main__":
    sys.exit(main())
