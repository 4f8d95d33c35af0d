#!/usr/bin/env python3
"""The command-line front end as a user runs it.

Each case runs the `video-encode` binary and checks its exit code, its
messages and, with ffprobe, the files it leaves.

usage: video_encode_test.py VIDEO_ENCODE CASE
cases: convert, two-outputs, missing-input, unknown-encoder, interrupt, version, usage, help, console-lines,
       preview-video, preview-interrupt, preview-audio, preview-audio-no-device, preview-audio-interrupt,
       overwrite, standard-streams, stats, unknown-option, quit-key, quiet-failures
A terminal is a pseudo-terminal on standard input (the pty module).
"""
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

VIDEO_ENCODE = sys.argv[1]
SOURCE = ["-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1"]


def run(args, timeout=120):
    result = subprocess.run([VIDEO_ENCODE] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True,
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
    expect(err.count(f"{missing}: No such file or directory") == 1, f"unclear error: {err}")
    # Said once also when the log is quiet: the final line is the reason then.
    code, _, err = run(["-v", "quiet", "-i", missing, os.path.join(folder, "out.mp4")])
    expect(code == 1 and err == f"video-encode: {missing}: No such file or directory\n", f"-v quiet: {err!r}")
    expect(not os.path.exists(os.path.join(folder, "out.mp4")), "an output was made")


def case_unknown_encoder(folder):
    out = os.path.join(folder, "out.mp4")
    code, _, err = run(SOURCE + ["-c:v", "no_such_encoder", out])
    expect(code == 1, f"an unknown encoder: exit code {code}")
    expect(err.count('Unknown encoder "no_such_encoder"') == 1, f"the reason not said once: {err}")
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
    expect(out.splitlines()[0] == "video-encode " + os.environ["VC_VERSION"], f"no program version first: {out}")
    for name in ("avutil", "avcodec", "avformat", "avfilter", "swscale", "swresample"):
        expect(name in out, f"{name} missing from: {out}")


def case_usage(folder):
    code, _, err = run([])
    expect(code == 2 and "usage:" in err, f"exit code {code}: {err}")
    code, _, err = run(["-f", "lavfi", "-i", "testsrc2"])
    expect(code == 2 and "At least one output file must be specified" in err, f"exit code {code}: {err}")
    # Several inputs are opened before the outputs: one named after an output is refused, not ignored.
    code, _, err = run(["-f", "lavfi", "-i", "testsrc2", os.path.join(folder, "out.mp4"), "-i", "late.srt"])
    expect(code == 2 and "input late.srt after an output file" in err, f"exit code {code}: {err}")
    expect(not os.path.exists(os.path.join(folder, "out.mp4")), "an output was written for a refused command line")


def case_help(folder):
    for flag in ("--help", "-h"):
        code, out, err = run([flag])
        expect(code == 0, f"{flag}: exit code {code}: {err}")
        expect(out.startswith("usage: video-encode") and "-i INPUT" in out and "Exit status" in out,
               f"{flag}: no usage on standard output: {out!r}")
        expect(err == "", f"{flag}: unexpected error output: {err!r}")
        for option in ("-y", "-n", "-nostats", "-stats_period", "--preview-video", "--preview-audio", "--version"):
            expect(re.search(r"(^|\s)" + re.escape(option) + r"\s", out), f"{flag}: {option} missing from the help")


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


def run_on_terminal(args, keys=b"", wait_for=None, timeout=120):
    """Runs with a pseudo-terminal as standard input (standard output and
    error are pipes). keys are typed once wait_for(stderr so far) is true
    (at once without it). Returns (exit code, stdout, stderr)."""
    master, slave = pty.openpty()
    try:
        process = subprocess.Popen([VIDEO_ENCODE] + args, stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        os.close(slave)
        slave = -1
        os.set_blocking(process.stderr.fileno(), False)
        err = b""
        deadline = time.monotonic() + timeout
        typed = not keys
        while process.poll() is None and time.monotonic() < deadline:
            err += process.stderr.read() or b""
            if not typed and (wait_for is None or wait_for(err.decode(errors="replace"))):
                os.write(master, keys)
                typed = True
            time.sleep(0.05)
        if process.poll() is None:
            process.kill()
            raise AssertionError(f"still running after {timeout} s: {err[-400:]}")
        out = process.stdout.read()
        err += process.stderr.read() or b""
        # The terminal is left as it was found: lines and echo.
        lflag = termios.tcgetattr(master)[3]
        expect(lflag & termios.ICANON and lflag & termios.ECHO, "the terminal was left without line mode or echo")
        return process.returncode, out, err.decode(errors="replace")
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)


def frames(path):
    return int(probe(path).get("nb_read_frames", "0"))


def case_overwrite(folder):
    # An existing output: 25 frames in it before, 10 frames written over it.
    source = os.path.join(folder, "source.mkv")
    code, _, err = run(["-v", "error"] + SOURCE + ["-c:v", "mpeg4", source])
    expect(code == 0, f"no source: {err}")
    shorter = ["-v", "error", "-i", source, "-frames:v", "10", "-c:v", "mpeg4"]
    question = "already exists. Overwrite? [y/N]"
    # switches, terminal, answer, exit code, overwritten, what stderr says
    table = [
        ([], False, None, 1, False, "not overwritten (-y overwrites"),
        (["-n"], False, None, 1, False, "-n was given"),
        (["-y"], False, None, 0, True, ""),
        ([], True, b"y\n", 0, True, question),
        ([], True, b"n\n", 1, False, question),
        ([], True, b"\n", 1, False, question),
        (["-n"], True, None, 1, False, "-n was given"),
        (["-nostdin"], True, None, 1, False, "not overwritten (-y overwrites"),
        (["-y"], True, None, 0, True, ""),
    ]
    for switches, terminal, answer, want_code, overwritten, said in table:
        out = os.path.join(folder, "exists.avi")
        code, _, err = run(["-y", "-v", "error"] + SOURCE + ["-c:v", "mpeg4", out])
        expect(code == 0 and frames(out) == 25, f"the existing output was not made: {err}")
        before = os.stat(out).st_mtime_ns
        args = switches + shorter + [out]
        what = f"{switches} {'terminal' if terminal else 'no terminal'} answer {answer!r}"
        if terminal:
            code, _, err = run_on_terminal(args, answer or b"", (lambda e: question in e) if answer else None)
        else:
            code, _, err = run(args)
        expect(code == want_code, f"{what}: exit code {code}: {err}")
        expect(said in err, f"{what}: expected {said!r} in: {err}")
        expect(frames(out) == (10 if overwritten else 25), f"{what}: {frames(out)} frames in the output")
        if not overwritten:
            expect(os.stat(out).st_mtime_ns == before, f"{what}: the existing file was touched")
    # Both switches: a bad command line.
    code, _, err = run(["-y", "-n"] + shorter + [os.path.join(folder, "new.avi")])
    expect(code == 2 and "both -y and -n" in err, f"-y -n: exit code {code}: {err}")
    # A new file needs no question, even without a terminal.
    code, _, err = run(shorter + [os.path.join(folder, "new.avi")])
    expect(code == 0 and frames(os.path.join(folder, "new.avi")) == 10, f"new output: {code}: {err}")


def case_standard_streams(folder):
    source = os.path.join(folder, "source.mkv")
    code, _, err = run(["-v", "error"] + SOURCE + ["-c:v", "mpeg4", source])
    expect(code == 0, f"no source: {err}")
    # "-" as output: the file comes on standard output, the log stays on standard error.
    result = subprocess.run([VIDEO_ENCODE, "-i", source, "-c:v", "mpeg4", "-f", "matroska", "-"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    expect(result.returncode == 0, f"to standard output: {result.stderr[-400:]}")
    expect(not os.path.exists("-") and not os.path.exists(os.path.join(folder, "-")), "a file named - was written")
    piped = os.path.join(folder, "piped-out.mkv")
    with open(piped, "wb") as f:
        f.write(result.stdout)
    expect(frames(piped) == 25, f"standard output held {frames(piped)} frames")
    expect(b"Stream mapping" in result.stderr and b"Stream mapping" not in result.stdout, "log on standard output")
    # "-" as input: read from standard input (a pipe, as from cat).
    out = os.path.join(folder, "from-stdin.avi")
    with open(source, "rb") as f:
        result = subprocess.run([VIDEO_ENCODE, "-f", "matroska", "-i", "-", "-c:v", "mpeg4", out], stdin=f,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    expect(result.returncode == 0, f"from standard input: {result.stderr[-400:]}")
    expect(frames(out) == 25, f"{frames(out)} frames read from standard input")
    # Both at once: a filter in a pipeline.
    with open(source, "rb") as f:
        result = subprocess.run([VIDEO_ENCODE, "-v", "error", "-i", "-", "-c:v", "mpeg4", "-s", "80x60", "-f", "avi", "-"],
                                stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    expect(result.returncode == 0 and result.stderr == b"", f"pipe to pipe: {result.stderr[-400:]}")
    both = os.path.join(folder, "both.avi")
    with open(both, "wb") as f:
        f.write(result.stdout)
    expect(probe(both).get("width") == "80" and frames(both) == 25, f"pipe to pipe: {probe(both)}")


def case_stats(folder):
    # Read in real time for 3 s: one report every 0.5 s by default.
    source = ["-re", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-c:v", "mpeg4"]
    counts = {}
    for name, switches in (("default", []), ("nostats", ["-nostats"]), ("period", ["-stats_period", "1.5"]),
                           ("stats back", ["-nostats", "-stats"])):
        code, _, err = run(switches + source + [os.path.join(folder, name.replace(" ", "-") + ".mp4")])
        expect(code == 0, f"{name}: exit code {code}: {err[-300:]}")
        counts[name] = sum(1 for line in err.split("\n") if line.startswith("frame="))
    # As on the reference command line, -nostats keeps the one closing report.
    expect(counts["nostats"] <= 1, f"-nostats printed {counts['nostats']} progress lines")
    expect(counts["default"] >= 4 and counts["stats back"] >= 4, f"too few reports: {counts}")
    expect(1 <= counts["period"] < counts["default"], f"-stats_period 1.5 did not space the reports: {counts}")
    for bad in ("0", "-1", "soon"):
        code, _, err = run(["-stats_period", bad] + source + [os.path.join(folder, "bad.mp4")])
        expect(code == 2 and "-stats_period" in err, f"-stats_period {bad}: exit code {code}: {err[-300:]}")
    code, _, err = run(source + [os.path.join(folder, "late.mp4"), "-stats_period"])
    expect(code == 2, f"-stats_period without a value: exit code {code}")


def case_unknown_option(folder):
    # The reason (the option's name) is in the log, which is written by
    # another thread: it must be out before the program ends, every time.
    for attempt in range(20):
        code, _, err = run(SOURCE + ["-no_such_option", "1", os.path.join(folder, "out.mp4")])
        expect(code == 2, f"run {attempt + 1}: exit code {code}: {err}")
        expect(err.count('Unrecognized option "no_such_option"') == 1, f"run {attempt + 1}: option not named once: {err}")
        expect(err.count("Option not found") <= 1, f"run {attempt + 1}: repeated: {err}")
    expect(not os.path.exists(os.path.join(folder, "out.mp4")), "an output was left behind")


def case_quiet_failures(folder):
    # -v error: no information lines, and each failure said once.
    for args, reason in (
            (SOURCE + ["-c:v", "no_such_encoder", "a.mp4"], 'Unknown encoder "no_such_encoder"'),
            (["-f", "lavfi", "-i", "sine=duration=1", "-f", "psp", "b.mp4"], "PSP mode need one video and one audio stream"),
            (SOURCE + ["-vf", "no_such_filter", "c.mp4"], "No such filter: 'no_such_filter'")):
        code, _, err = run(["-v", "error"] + args[:-1] + [os.path.join(folder, args[-1])])
        expect(code == 1, f"{reason}: exit code {code}: {err}")
        expect("ParseOptions" not in err and "Input #0" not in err, f"{reason}: information at -v error: {err}")
        expect(err.count(reason) == 1, f"{reason}: not said once: {err}")
        lines = [line for line in err.split("\n") if line]
        expect(len(lines) == len(set(lines)), f"{reason}: repeated lines: {err}")


def case_quit_key(folder):
    out = os.path.join(folder, "stopped.mp4")
    args = ["-re", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=60", "-c:v", "mpeg4", out]
    started = time.monotonic()
    # q once some progress is there (the run reads its input in real time).
    code, _, err = run_on_terminal(args, b"q", lambda e: e.count("frame=") >= 3, timeout=60)
    expect(code == 0, f"exit code {code}: {err[-400:]}")
    expect("stopped by q" in err, f"no word of the stop: {err[-300:]}")
    expect(time.monotonic() - started < 30, "q did not stop the run")
    count = frames(out)
    expect(10 <= count < 1500, f"{count} frames in the stopped output")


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
