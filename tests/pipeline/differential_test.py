#!/usr/bin/env python3
"""Differential check: the engine against the reference command-line tool.

Each case runs the same argument texts through video-encode and through
`ffmpeg`, both with bit-exact settings, into per-frame checksums
(-f framemd5), and compares them line by line. Lossy audio encoders are
compared on decoded samples with a tolerance instead.

usage: differential_test.py VIDEO_ENCODE [CASE ...]
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile

VIDEO_ENCODE = sys.argv[1]
ONLY = set(sys.argv[2:])
EXACT = ["-fflags", "+bitexact", "-flags", "+bitexact", "-sws_flags", "+accurate_rnd+bitexact"]
ENCODER_EXACT = ["-threads", "1", "-idct", "simple", "-dct", "fastint"]


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return result.returncode, result.stderr


def make_sources(folder):
    def make(name, args):
        path = os.path.join(folder, name)
        code, err = run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args + [path])
        if code != 0:
            raise SystemExit(f"cannot make {name}: {err}")
        return path

    lavfi_av6 = ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=48000:duration=6", "-ac", "2"]
    lavfi_mono = ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100:duration=4", "-ac", "1"]
    lavfi_av = ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000:duration=5", "-ac", "2"]
    return {
        "src": make("src.mkv", lavfi_av + ["-c:v", "mpeg4", "-q:v", "3", "-c:a", "flac"]),
        "bframes": make("bframes.mp4", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4",
                                        "-c:v", "mpeg4", "-bf", "2", "-q:v", "4"]),
        "vfr": make("vfr.mkv", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-vf",
                                "select='not(eq(mod(n,5),2))',setpts='N/25/TB+if(gte(N,40),0.3/TB,0)'",
                                "-vsync", "vfr", "-c:v", "mpeg4", "-q:v", "4"]),
        "rotated": make("rotated.mp4", ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                                        "-c:v", "mpeg4", "-q:v", "4", "-metadata:s:v", "rotate=90"]),
        "logo": make("logo.png", ["-f", "lavfi", "-i", "color=red:size=40x20", "-frames:v", "1"]),
        # Sources whose timestamps do not start at 0: MPEG-TS starts near
        # 1.4 s by itself, MPEG-PS after its mux delay, the MP4 is shifted.
        "ts-mpeg2": make("mpeg2.ts", lavfi_av6 + ["-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-c:a", "ac3"]),
        "ts-h264": make("h264.ts", lavfi_av6 + ["-c:v", "libx264", "-g", "25", "-c:a", "mp2"]),
        "ps": make("ps.mpg", lavfi_av6 + ["-c:v", "mpeg2video", "-g", "12", "-c:a", "mp2"]),
        "mp4-offset": make("offset.mp4", lavfi_av6 + ["-c:v", "mpeg4", "-g", "25", "-c:a", "aac",
                                                      "-output_ts_offset", "3"]),
        "m2ts": make("stream.m2ts", lavfi_av6 + ["-c:v", "mpeg2video", "-g", "12", "-c:a", "mp2", "-f", "mpegts",
                                               "-mpegts_m2ts_mode", "1"]),
        "mkv-offset": make("offset.mkv", lavfi_av6 + ["-c:v", "libx264", "-g", "25", "-bf", "2", "-c:a", "flac",
                                                      "-output_ts_offset", "7"]),
        "vob": make("stream.vob", lavfi_av6 + ["-c:v", "mpeg2video", "-g", "12", "-c:a", "ac3", "-f", "vob",
                                               "-muxdelay", "2"]),
        # Audio whose layout the container leaves unspecified; ASF and FLV
        # time their packets in milliseconds.
        "avi-mono": make("mono.avi", lavfi_mono + ["-c:v", "mpeg4", "-c:a", "pcm_s16le"]),
        "asf-wma": make("wma.asf", lavfi_mono + ["-c:v", "wmv2", "-c:a", "wmav2"]),
        "flv": make("src.flv", lavfi_av6 + ["-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"]),
    }


def cases(src):
    logo = src["logo"]
    mpeg4 = ["-c:v", "mpeg4", "-q:v", "4"] + ENCODER_EXACT
    pcm = ["-c:a", "pcm_s16le"]
    table = [
        # name, input options, input, [output options per output]
        ("mpeg4", [], "src", [mpeg4 + ["-an"]]),
        ("mpeg2video", [], "src", [["-c:v", "mpeg2video", "-b:v", "800k"] + ENCODER_EXACT + ["-an"]]),
        ("pcm", [], "src", [["-vn"] + pcm]),
        ("flac", [], "src", [["-vn", "-c:a", "flac"]]),
        ("input-ss-t", ["-ss", "1", "-t", "2"], "src", [mpeg4 + pcm]),
        ("input-ss-to", ["-ss", "1.5", "-to", "3"], "src", [mpeg4 + pcm]),
        ("output-ss-t", [], "src", [["-ss", "1", "-t", "2"] + mpeg4 + pcm]),
        ("output-ss-to", [], "src", [["-ss", "0.5", "-to", "3.2"] + mpeg4 + pcm]),
        ("async", [], "src", [["-async", "1"] + pcm + ["-vn"]]),
        ("af", [], "src", [["-af", "volume=0.5"] + pcm + ["-vn"]]),
        ("vf-scale", [], "src", [["-vf", "scale=160:120"] + mpeg4 + ["-an"]]),
        ("filter-complex", [], "src",
         [["-filter_complex", "[0:v]split[a][b];[a]scale=160:120[s];[b][s]overlay=20:20"] + mpeg4 + ["-an"]]),
        ("movie-source", [], "src",
         [["-filter_complex", f"movie={logo}[w];[0:v][w]overlay=10:10"] + mpeg4 + ["-an"]]),
        ("two-outputs", [], "src", [["-map", "0:v"] + mpeg4, ["-map", "0:a"] + pcm]),
        ("copy-ss", ["-ss", "2"], "src", [["-c", "copy"]]),
        ("bframes", [], "bframes", [mpeg4]),
        ("vfr-auto", [], "vfr", [mpeg4]),
        ("rotated", [], "rotated", [mpeg4]),
    ]
    # Input seeks where the file's timestamps do not start at 0: before the
    # first key frame, mid-file and near the end, with and without audio.
    for source in ("ts-mpeg2", "ts-h264", "ps", "mp4-offset"):
        for position in ("0.1", "2.5", "5.5"):
            table.append((f"seek-{source}-{position}", ["-ss", position], source, [mpeg4 + pcm]))
        table.append((f"seek-{source}-video-frames", ["-ss", "3.3"], source, [mpeg4 + ["-an", "-frames:v", "10"]]))
        table.append((f"seek-{source}-t", ["-ss", "1.7", "-t", "1"], source, [mpeg4 + pcm]))
    table += [
        ("seek-m2ts", ["-ss", "2.5"], "m2ts", [mpeg4 + pcm]),
        ("seek-mkv-offset", ["-ss", "2.5"], "mkv-offset", [mpeg4 + pcm]),
        ("seek-vob", ["-ss", "2.5"], "vob", [mpeg4 + pcm]),
        ("seek-ts-copy", ["-ss", "2.5"], "ts-mpeg2", [["-c", "copy"]]),
        ("sseof-ts", ["-sseof", "-2"], "ts-h264", [mpeg4 + pcm]),
        ("avi-mono-pcm", [], "avi-mono", [["-vn"] + pcm]),
        ("avi-mono-no-guess", ["-guess_layout_max", "0"], "avi-mono", [["-vn"] + pcm]),
        ("asf-wma", [], "asf-wma", [mpeg4 + pcm]),
        ("asf-wma-seek", ["-ss", "1.3"], "asf-wma", [mpeg4 + pcm]),
        ("flv", [], "flv", [mpeg4 + pcm]),
        ("flv-seek", ["-ss", "1.3"], "flv", [mpeg4 + pcm]),
    ]
    # Lowering the rate while keeping the input's timestamps (passthrough,
    # drop) gives two pictures one output tick: the encoder refuses that on
    # both sides, so those pairs are not compared.
    for rate, modes in (("30", ("cfr", "vfr", "passthrough", "drop")), ("20", ("cfr", "vfr"))):
        for vsync in modes:
            table.append((f"r{rate}-{vsync}", [], "src", [["-r", rate, "-vsync", vsync] + mpeg4 + ["-an"]]))
    return table


def framemd5(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f if not line.startswith("#software")]


def decoded_samples(path, folder, tag):
    raw = os.path.join(folder, tag + ".f32")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "f32le", "-ac", "1", raw])
    samples = array.array("f")
    with open(raw, "rb") as f:
        samples.frombytes(f.read())
    return samples


def compare_lossy(folder, name, encoder_options, src):
    """Same encoder both ways: the decoded signals must agree closely."""
    outs = []
    for side in ("ours", "ref"):
        out = os.path.join(folder, f"{name}-{side}.mkv")
        args = ["-i", src["src"], "-vn"] + encoder_options + EXACT + [out]
        code, err = run([VIDEO_ENCODE] + args) if side == "ours" else run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args)
        if code != 0:
            return f"{name}: {side} failed: {err.strip()[-300:]}"
        outs.append(decoded_samples(out, folder, f"{name}-{side}"))
    a, b = outs
    if abs(len(a) - len(b)) > 2048:
        return f"{name}: {len(a)} samples against {len(b)}"
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    return None if worst < 0.02 else f"{name}: decoded samples differ by up to {worst:.4f}"


def main():
    folder = tempfile.mkdtemp(prefix="differential-")
    src = make_sources(folder)
    failures = []
    for name, in_opts, source, outputs in cases(src):
        if ONLY and name not in ONLY:
            continue
        results = {}
        for side in ("ours", "ref"):
            args = in_opts + ["-i", src[source]]
            for i, out_opts in enumerate(outputs):
                args += out_opts + EXACT + ["-f", "framemd5", os.path.join(folder, f"{name}-{side}-{i}.md5")]
            code, err = run([VIDEO_ENCODE] + args) if side == "ours" else \
                run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args)
            results[side] = (code, err)
        if results["ref"][0] != 0:
            failures.append(f"{name}: reference failed: {results['ref'][1].strip()[-300:]}")
            continue
        if results["ours"][0] != 0:
            failures.append(f"{name}: engine failed: {results['ours'][1].strip()[-300:]}")
            continue
        for i in range(len(outputs)):
            ours = framemd5(os.path.join(folder, f"{name}-ours-{i}.md5"))
            ref = framemd5(os.path.join(folder, f"{name}-ref-{i}.md5"))
            if ours != ref:
                first = next((k for k, (x, y) in enumerate(zip(ours, ref)) if x != y), min(len(ours), len(ref)))
                failures.append(f"{name} output {i}: {len(ours)} lines against {len(ref)}; first difference at line "
                                f"{first + 1}:\n  ours: {ours[first] if first < len(ours) else '<end>'}\n"
                                f"  ref:  {ref[first] if first < len(ref) else '<end>'}")
        print(f"{name}: compared", flush=True)

    for name, options in (("aac", ["-c:a", "aac", "-b:a", "128k"]), ("mp3", ["-c:a", "libmp3lame", "-b:a", "128k"])):
        if ONLY and name not in ONLY:
            continue
        problem = compare_lossy(folder, name, options, src)
        if problem:
            failures.append(problem)
        print(f"{name}: compared", flush=True)

    shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
