#!/usr/bin/env python3
"""The command-line front end as a user runs it.

Each case runs the `video-encode` binary and checks its exit code, its
messages and, with ffprobe, the files it leaves.

usage: video_encode_test.py VIDEO_ENCODE CASE
cases: convert, two-outputs, missing-input, unknown-encoder, interrupt, version, usage, help, console-lines,
       preview-video, preview-interrupt, preview-audio, preview-audio-no-device, preview-audio-interrupt
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VIDEO_ENCODE = sys.argv[1]
SOURCE = ["-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1"]


def run(args, timeout=120):
    result = subprocess.run([VIDEO_ENCODE] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def probe(path, entries="stream=codec_name,width,height,nb_read_frames"):
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries", entries, "-of",
                             "default=noprint_wrappers=1", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    if result.returncode != 0:
        raise AssertionError(f"ffprobe cannot read {path}: {result.stderr}")
    return dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def case_convert(folder):
    out = os.path.join(folder, "out.mp4")
    code, _, err = run(SOURCE + ["-c:v", "mpeg4", "-q:v", "5", out])
    expect(code == 0, f"exit code {code}: {err}")
    info = probe(out)
    expect(info.get("codec_name") == "mpeg4" and info.get("width") == "160", f"unexpected stream: {info}")
    expect(info.get("nb_read_frames") == "25", f"expected 25 frames: {info}")
    expect("frame=" in err, "no progress line printed")
    expect("Stream mapping:" in err, "the engine's log is not printed")


def case_two_outputs(folder):
    video = os.path.join(folder, "v.mkv")
    small = os.path.join(folder, "small.avi")
    code, _, err = run(["-v", "error"] + SOURCE + ["-c:v", "mpeg4", "-nostats", video, "-vf", "scale=80:60",
                                                    "-c:v", "mpeg4", small])
    expect(code == 0, f"exit code {code}: {err}")
    expect(probe(video).get("width") == "160", "first output")
    expect(probe(small).get("width") == "80", "second output")
    expect("frame=" not in err, "progress printed although the log level is below info")


def case_missing_input(folder):
    missing = os.path.join(folder, "missing.mp4")
    code, _, err = run(["-i", missing, os.path.join(folder, "out.mp4")])
    expect(code != 0, "a missing input succeeded")
    expect(f"video-encode: {missing}: No such file or directory" in err, f"unclear error: {err}")
    expect(not os.path.exists(os.path.join(folder, "out.mp4")), "an output was made")


def case_unknown_encoder(folder):
    out = os.path.join(folder, "out.mp4")
    code, _, err = run(SOURCE + ["-c:v", "no_such_encoder", out])
    expect(code != 0, "an unknown encoder succeeded")
    expect('video-encode: Unknown encoder "no_such_encoder"' in err, f"unclear error: {err}")
    expect(not os.path.exists(out), "an output was left behind")


# The preview window without a display: SDL's dummy video driver.
PREVIEW_ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")


def case_preview_video(folder):
    out = os.path.join(folder, "watched.mp4")
    result = subprocess.run([VIDEO_ENCODE, "-re"] + SOURCE + ["--preview-video", "-c:v", "mpeg4", out],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120, env=PREVIEW_ENV)
    expect(result.returncode == 0, f"exit code {result.returncode}: {result.stderr}")
    expect("preview" not in result.stderr.lower(), f"a preview problem was logged: {result.stderr}")
    expect(probe(out).get("nb_read_frames") == "25", "the watched conversion is incomplete")


# Preview audio on SDL's dummy audio driver: played in real time, heard by no one.
AUDIO_ENV = dict(os.environ, SDL_AUDIODRIVER="dummy")


def case_preview_audio(folder, env=AUDIO_ENV):
    out = os.path.join(folder, "heard.mp4")
    result = subprocess.run([VIDEO_ENCODE, "-re", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000:duration=2", "--preview-audio",
                             "-c:a", "aac", "-ac", "2", out],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120, env=env)
    expect(result.returncode == 0, f"exit code {result.returncode}: {result.stderr}")
    duration = float(probe(out, "format=duration").get("duration", "0"))
    expect(duration > 1.9, f"the conversion heard is incomplete: {duration} s")
    return result.stderr


def case_preview_audio_no_device(folder):
    err = case_preview_audio(folder, dict(os.environ, SDL_AUDIODRIVER="no-such-driver"))
    text = "WaveOpen() failed: No wave audio playing devices found."
    expect(err.count(text) == 1, f"expected the device failure once: {err[-600:]}")


def case_interrupt(folder, preview=False, audio=False):
    out = os.path.join(folder, "stopped.mp4")
    graph = "testsrc2=size=160x120:rate=25:duration=60"
    sources = ["-re", "-f", "lavfi", "-i", graph]
    if audio:
        # Sound comes from a file, as a user's would: the library's own lavfi
        # device keeps a sound frame it never frees when a run is stopped.
        source = os.path.join(folder, "with-sound.mkv")
        code, _, err = run(["-f", "lavfi", "-i", graph + "[out0];sine=frequency=440:sample_rate=48000:duration=60[out1]",
                            "-c:v", "mpeg4", "-c:a", "aac", source])
        expect(code == 0, f"no source made: {err[-300:]}")
        sources = ["-re", "-i", source]
    # Read in real time, so the run lasts long enough to be interrupted.
    process = subprocess.Popen([VIDEO_ENCODE] + (["--preview-video"] if preview else []) +
                               (["--preview-audio"] if audio else []) + sources +
                               ["-c:v", "mpeg4", out], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(PREVIEW_ENV, SDL_AUDIODRIVER="dummy") if preview or audio else None)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and (not os.path.exists(out) or os.path.getsize(out) == 0):
        time.sleep(0.1)
    time.sleep(1.5)
    process.send_signal(signal.SIGINT)
    try:
        _, err = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        raise AssertionError("still running 30 s after SIGINT")
    expect(process.returncode == 128 + signal.SIGINT, f"exit code {process.returncode}: {err}")
    expect("stopped" in err, f"no word of the stop: {err[-300:]}")
    # Playable: the trailer (the index of an MP4) was written.
    info = probe(out)
    frames = int(info.get("nb_read_frames", "0"))
    expect(10 <= frames < 1500, f"{frames} frames in the stopped output")
    duration = float(probe(out, "format=duration").get("duration", "0"))
    expect(duration > 0.3, f"duration {duration}")


def case_preview_interrupt(folder):
    case_interrupt(folder, preview=True)


def case_preview_audio_interrupt(folder):
    case_interrupt(folder, audio=True)


def case_version(folder):
    code, out, err = run(["--version"])
    expect(code == 0, f"exit code {code}: {err}")
    for name in ("avutil", "avcodec", "avformat", "avfilter", "swscale", "swresample"):
        expect(name in out, f"{name} missing from: {out}")


def case_usage(folder):
    code, _, err = run([])
    expect(code == 2 and "usage:" in err, f"exit code {code}: {err}")
    code, _, err = run(["-f", "lavfi", "-i", "testsrc2"])
    expect(code == 2 and "At least one output file must be specified" in err, f"exit code {code}: {err}")


def case_help(folder):
    for flag in ("--help", "-h"):
        code, out, err = run([flag])
        expect(code == 0, f"{flag}: exit code {code}: {err}")
        expect(out.startswith("usage: video-encode") and "-i INPUT" in out and "Exit status" in out,
               f"{flag}: no usage on standard output: {out!r}")
        expect(err == "", f"{flag}: unexpected error output: {err!r}")


STAMP = re.compile(r"^\d\d:\d\d:\d\d\.\d{3} \[[0-9a-f]{8}\]\*? ")


def case_console_lines(folder):
    # Not a terminal here: no time stamp or thread in front of the lines, and
    # each progress report on a line of its own instead of carriage returns.
    source = ["-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v", "mpeg4"]
    # Read in real time, so the run spans several progress reports.
    code, _, err = run(["-re"] + source + [os.path.join(folder, "a.mp4")])
    expect(code == 0, f"exit code {code}: {err}")
    lines = err.split("\n")
    stamped = [line for line in lines if STAMP.match(line)]
    expect(not stamped, f"lines with a time stamp at the info level: {stamped[:3]}")
    expect("\r" not in err, "carriage returns written into a pipe")
    progress = [line for line in lines if line.startswith("frame=")]
    expect(len(progress) >= 2, f"expected one line per progress report, got {len(progress)}: {err[-500:]}")
    expect(any(line.startswith("Stream mapping:") for line in lines), "log lines do not start at the text")
    # At the debug level the time stamp and thread stay.
    code, _, err = run(["-v", "debug"] + source + ["-frames:v", "5", os.path.join(folder, "b.mp4")])
    expect(code == 0, f"debug run: exit code {code}: {err[-500:]}")
    expect(any(STAMP.match(line) for line in err.split("\n")), "debug lines lost their time stamp")


def main():
    case = sys.argv[2]
    folder = tempfile.mkdtemp(prefix="video-encode-")
    try:
        globals()["case_" + case.replace("-", "_")](folder)
    except AssertionError as e:
        print(f"FAIL {case}: {e}")
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
