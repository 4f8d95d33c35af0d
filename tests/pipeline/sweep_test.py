#!/usr/bin/env python3
"""The standing sweep: every profile of video-convert × a table of source kinds.

Makes about thirty short sources of the kinds users bring (phone clips with a
rotation flag, late-starting streams, cut-off and damaged files, odd sizes, NTSC
and film rates, variable frame rate, 10-bit and HDR, surround and unusual sample
rates, anamorphic DVD and DV, interlaced, old FLV/3GP, voice memos, audio-only
files) with the reference ffmpeg, converts each with every profile at Auto
(`video-convert --profile P -q`, two at a time), and reads every output back:

  dec    it decodes to the end without an error
  len    its length is the source's media length (of what the source holds)
  dar    its shown aspect is the source's (rotation flag and pixel shape
         counted) within 1 % -- video profiles
  sync   the time from the first picture to the first sound heard (decoded
         samples, so that unmarked encoder priming counts as silence) is the
         source's within 50 ms
  lay    every sound track of more than two channels has a named channel layout
  pix    the lossless archive (FFV1) stores the source's pixels and pixel shape
  codec  the codecs are those the profile's argument texts (--dry-run) ask for,
         and an audio profile named after a codec writes that codec
  state  the task ends as the source deserves: done; a warning for a damaged or
         cut-off source; a reason for a source that cannot be read
  WAV    the WAV profile's output is read by Python's wave module and by sox,
         and keeps the source's sample rate and (above 16 bits) its depth

Prints the table (rows: sources, columns: profiles; cells ✔, – for a pair that
does not apply, or the failed checks) with the full reasons below it, and fails
when any cell failed.

usage: sweep_test.py VIDEO_CONVERT [WORK_FOLDER]
  VC_SWEEP_PROFILES=mp4,wav  VC_SWEEP_SOURCES=rotated90-h264,sound-5.1  run a subset
A WORK_FOLDER given is kept (sources and outputs); otherwise a temporary one is removed.
"""
import array
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_film  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE
PARALLEL = 2
SECONDS = 2
CONVERT_TIMEOUT = 600  # a part of a few sources; one source alone gets half

VIDEO_CONVERT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""


def run(command, timeout=None):
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode(errors="replace"), (e.stderr or b"").decode(errors="replace")
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def ffmpeg(*args):
    code, _, err = run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + [str(a) for a in args])
    if code != 0:
        raise RuntimeError("ffmpeg " + " ".join(str(a) for a in args) + ": " + err.strip()[-400:])


# ---------------------------------------------------------------- the sources

def picture(size="320x240", rate=25, seconds=SECONDS):
    return ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}"]


def tone(rate=48000, seconds=SECONDS, frequency=440):
    # Heard from 0.25 s on: an onset after the file's start shows where the sound sits, also in a container
    # that cannot mark an encoder's start delay (a tone from 0 would look late by the delay however it was
    # compensated).
    return ["-f", "lavfi", "-i",
            f"sine=frequency={frequency}:sample_rate={rate}:duration={seconds},afade=t=in:st=0.25:d=0.005,"
            "aformat=channel_layouts=stereo"]


X264 = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
X265 = ["-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error"]


def hdr_hevc(transfer):
    return (["-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
             f"log-level=error:colorprim=bt2020:transfer={transfer}:colormatrix=bt2020nc",
             "-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace", "bt2020nc", "-tag:v", "hvc1"])


def with_rotation(path, degrees):
    """The flag alone, as a phone writes it: the stored pictures stay landscape."""
    flat = path + ".flat" + os.path.splitext(path)[1]
    os.replace(path, flat)
    ffmpeg("-i", flat, "-c", "copy", "-metadata:s:v:0", f"rotate={degrees}", path)
    if not any(rotation(s) for s in probe(path) or []):  # newer ffmpeg: the flag is an input option
        ffmpeg("-display_rotation:v:0", str(degrees), "-i", flat, "-c", "copy", path)
    os.remove(flat)


def truncate(path, fraction):
    with open(path, "r+b") as f:
        f.truncate(int(os.path.getsize(path) * fraction))


def zero_block(path, size):
    """Zeroes a block in the middle of the media data (the index stays whole)."""
    data = bytearray(open(path, "rb").read())
    start = data.find(b"mdat")
    if start < 0:
        raise RuntimeError("no media data box in " + path)
    middle = start + (len(data) - start) // 2
    data[middle:middle + size] = bytes(min(size, len(data) - middle))
    open(path, "wb").write(bytes(data))


def amr_voice(path, seconds=SECONDS):
    """An AMR-NB voice memo. The reference ffmpeg has no AMR encoder; any payload of
    12.2 kb/s frames decodes, so the frames are seeded noise."""
    noise = random.Random(29)
    frames = [bytes([0x3C]) + bytes(noise.getrandbits(8) for _ in range(31)) for _ in range(seconds * 50)]
    with open(path, "wb") as f:
        f.write(b"#!AMR\n" + b"".join(frames))


def make(folder, kind):
    """Makes the source of one kind; returns its path."""
    name, ext = kind["name"], kind["ext"]
    path = os.path.join(folder, name + ext)
    kind["make"](path)
    return path


# name, extension, how it is made, expectations:
#   audio_only  video profiles skip it ("no video stream; an audio profile converts it")
#   no_audio    audio profiles skip it
#   late        the picture starts late: an output may show its first picture from the start (as a
#               still), so the first picture's time says nothing of sync (no start check)
#   noise       the sound is heard from its first sample: where a container cannot mark an encoder's start
#               delay (MP3 in AVI), leaving out that much sound looks like a late start (no start check)
#   states      the end states the task may have (default done)
#   refused     the task must end with a reason matching this
def K(name, ext, maker, **expect):
    return dict(name=name, ext=ext, make=maker, **expect)


def av(path, video, audio, codecs, extra=()):
    ffmpeg(*video, *audio, *codecs, *extra, path)


SOURCES = [
    K("plain", ".mp4", lambda p: av(p, picture(), tone(), X264 + ["-c:a", "aac"])),
    K("rotated90-h264", ".mp4", lambda p: (av(p, picture("320x180", 30), tone(), X264 + ["-c:a", "aac"]),
                                              with_rotation(p, 90))),
    K("rotated270-hevc", ".mp4", lambda p: (av(p, picture("320x180", 30), tone(), X265 + [
        "-pix_fmt", "yuv420p", "-tag:v", "hvc1", "-c:a", "aac"]), with_rotation(p, 270))),
    K("video-late", ".mkv", lambda p: av(p, ["-itsoffset", "0.5"] + picture(), tone(seconds=SECONDS + 0.5),
                                            X264 + ["-c:a", "aac"]), late=True),
    K("sound-late", ".mp4", lambda p: av(p, picture(seconds=SECONDS + 0.5), ["-itsoffset", "0.5"] + tone(),
                                            X264 + ["-c:a", "aac"])),
    # The streams start 10 s into the file: nothing is missing.
    K("streams-at-10s", ".mkv", lambda p: av(p, picture(), tone(), X264 + ["-c:a", "aac"],
                                                ["-output_ts_offset", "10"])),
    # 4 s cut to about half: a missing end under a second (or a tenth) counts as the header's imprecision.
    K("cutoff-mp4", ".mp4", lambda p: (av(p, picture(seconds=4), tone(seconds=4), X264 + ["-c:a", "aac"],
                                             ["-movflags", "+faststart"]), truncate(p, 0.5)), states={"warning"}),
    K("cutoff-mp4-no-index", ".mp4", lambda p: (av(p, picture(), tone(), X264 + ["-c:a", "aac"]),
                                                   truncate(p, 0.6)), refused=r"damaged|cut off"),
    # A recording still being written: what is there converts.
    K("cutoff-ts", ".ts", lambda p: (av(p, picture(), tone(), X264 + ["-c:a", "aac"]), truncate(p, 0.6)),
      states={"done", "warning"}),
    K("odd-322x181", ".webm", lambda p: av(p, picture("322x181", 30), tone(), [
        "-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libopus"])),
    K("ntsc-29.97", ".mp4", lambda p: av(p, picture(rate="30000/1001"), tone(), X264 + ["-c:a", "aac"])),
    K("film-23.976", ".mkv", lambda p: av(p, picture("320x136", "24000/1001"), tone(),
                                             X264 + ["-c:a", "ac3"])),
    # 30 pictures a second for one second, then 10.
    K("vfr", ".mkv", lambda p: av(p, picture(rate=30), tone(), X264 + ["-c:a", "aac"], [
        "-vf", "select='lt(t\\,1)+not(mod(n\\,3))'", "-vsync", "vfr"])),
    K("10-bit", ".mkv", lambda p: av(p, picture(), tone(), [
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-c:a", "aac"])),
    K("hdr-pq", ".mp4", lambda p: av(p, picture("320x180"), tone(), hdr_hevc("smpte2084") + ["-c:a", "aac"])),
    # A phone's HLG clip: HEVC, 10-bit, held upright.
    K("hdr-hlg-phone", ".mp4", lambda p: (av(p, picture("320x180", 30), tone(),
                                                hdr_hevc("arib-std-b67") + ["-c:a", "aac"]),
                                             with_rotation(p, 90))),
    K("sound-5.1", ".mp4", lambda p: av(p, picture(), tone(), X264 + [
        "-c:a", "aac", "-af", "aformat=channel_layouts=5.1"])),
    # AC-3 5.1 decodes as 5.1(side).
    K("sound-5.1side-ac3", ".mkv", lambda p: av(p, picture(), tone(), X264 + [
        "-c:a", "ac3", "-af", "aformat=channel_layouts=5.1(side)"])),
    K("sound-7.1", ".mkv", lambda p: av(p, picture(), tone(), X264 + [
        "-c:a", "aac", "-af", "aformat=channel_layouts=7.1"])),
    K("sound-8k", ".mp4", lambda p: av(p, picture(), tone(8000), X264 + ["-c:a", "aac", "-ac", "1"])),
    K("sound-11k", ".avi", lambda p: av(p, picture(), tone(11025), [
        "-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-ac", "1"])),
    K("sound-96k-24", ".mov", lambda p: av(p, picture(), tone(96000), X264 + ["-c:a", "pcm_s24le", "-ac", "2"])),
    # A DVD's 16:9 picture: 720x480 at pixel shape 32:27.
    K("dvd-anamorphic", ".mpg", lambda p: av(p, picture("720x480", "30000/1001"), tone(), [
        "-c:v", "mpeg2video", "-b:v", "2M", "-aspect", "16:9", "-c:a", "ac3", "-f", "dvd"])),
    # PAL DV: 720x576 at pixel shape 16:15.
    K("pal-dv", ".dv", lambda p: av(p, picture("720x576", 25), tone(), [
        "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-aspect", "4:3", "-c:a", "pcm_s16le", "-ac", "2"])),
    K("interlaced", ".ts", lambda p: av(p, picture("352x288", 25), tone(), [
        "-c:v", "mpeg2video", "-b:v", "1M", "-flags", "+ilme+ildct", "-top", "1", "-c:a", "mp2"])),
    # A 64 KB block of the media data zeroed: the sound must stay in place; the task warns.
    K("damaged", ".mp4", lambda p: (av(p, picture(rate=25, seconds=4), tone(seconds=4),
                                          ["-c:v", "libx264", "-preset", "ultrafast", "-b:v", "1500k",
                                           "-pix_fmt", "yuv420p", "-c:a", "aac"], ["-movflags", "+faststart"]),
                                       zero_block(p, 65536)), states={"warning"}),
    K("one-picture", ".mp4", lambda p: ffmpeg(*picture(seconds=1), "-frames:v", "1", *X264, p), no_audio=True),
    K("no-sound", ".mp4", lambda p: ffmpeg(*picture(), *X264, p), no_audio=True),
    K("several-tracks", ".mkv", lambda p: av(p, picture(), tone() + tone(frequency=660), X264 + [
        "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a:0", "aac", "-c:a:1", "ac3", "-ac:a:1", "6",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre"])),
    # Every kind of track: three languages (the second the default), text, styled and bitmap subtitles, an
    # attached font, chapters (tests/pipeline/test_film.py).
    K("track-film", ".mkv", test_film.make_film),
    # A quiet phone clip whose sound measures a few kb/s.
    K("quiet-low-rate", ".mp4", lambda p: av(p, picture(), tone(), X264 + [
        "-c:a", "aac", "-b:a", "8k", "-ac", "1", "-af", "volume=0.01"])),
    K("voice-memo-amr", ".amr", lambda p: amr_voice(p), audio_only=True),
    K("old-flv", ".flv", lambda p: av(p, picture(), tone(22050), [
        "-c:v", "flv", "-q:v", "5", "-c:a", "libmp3lame", "-ac", "1"])),
    K("old-3gp", ".3gp", lambda p: (amr_voice(p + ".amr"), ffmpeg(*picture("176x144", 15), "-i", p + ".amr",
                                                                     "-c:v", "h263", "-c:a", "copy", p),
                                       os.remove(p + ".amr")), noise=True),
    K("song-cover", ".mp3", lambda p: (
        ffmpeg(*picture("300x300", 1, 1), "-frames:v", "1", p + ".jpg"),
        ffmpeg(*tone(44100), "-i", p + ".jpg", "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg",
               "-disposition:v", "attached_pic", "-id3v2_version", "3", p),
        os.remove(p + ".jpg")), audio_only=True),
    K("audio-mp3", ".mp3", lambda p: ffmpeg(*tone(44100), "-ac", "2", "-c:a", "libmp3lame", p), audio_only=True),
    K("audio-flac-96k-24", ".flac", lambda p: ffmpeg(*tone(96000), "-ac", "2", "-af", "aformat=s32",
                                                        "-bits_per_raw_sample", "24", "-c:a", "flac", p),
      audio_only=True),
    K("audio-wav", ".wav", lambda p: ffmpeg(*tone(44100), "-ac", "2", "-c:a", "pcm_s16le", p), audio_only=True),
]


# ---------------------------------------------------------------- reading media back

def probe(path):
    """Streams (with their packets' extent) of path; None when ffprobe cannot read it."""
    code, out, err = run(["ffprobe", "-v", "error", "-show_streams", "-show_entries",
                          "packet=stream_index,pts_time,dts_time,duration_time", "-of", "json", path])
    if code != 0:
        return None
    data = json.loads(out)
    streams = data.get("streams", [])
    extent, longest = {}, {}
    for packet in data.get("packets", []):
        time_text = packet.get("pts_time", packet.get("dts_time", "N/A"))
        if time_text in ("N/A", None):
            continue
        start = float(time_text)
        duration = packet.get("duration_time", "N/A")
        duration = float(duration) if duration not in ("N/A", None) else 0.0
        index = packet["stream_index"]
        first, last = extent.get(index, (start, start + duration))
        extent[index] = (min(first, start), max(last, start + duration))
        longest[index] = max(longest.get(index, 0.0), duration)
    for s in streams:
        s["extent"] = extent.get(s["index"])
        # Shown from the stream's start (an edit list hides the encoder's priming packets).
        if s["extent"] and s.get("start_time") not in (None, "N/A"):
            s["extent"] = (max(s["extent"][0], float(s["start_time"])), s["extent"][1])
        s["frame"] = longest.get(s["index"], 0.0)
        s["cover"] = bool(s.get("disposition", {}).get("attached_pic"))
    return streams


def moving(streams):
    return [s for s in streams if s["codec_type"] == "video" and not s["cover"]]


def sounds(streams):
    return [s for s in streams if s["codec_type"] == "audio"]


def span(streams):
    extents = [s["extent"] for s in streams if s["extent"]]
    if not extents:
        return 0.0
    return max(e[1] for e in extents) - min(e[0] for e in extents)


def first_start(streams):
    starts = [float(s["start_time"]) for s in streams if s.get("start_time") not in (None, "N/A")]
    if not starts:
        starts = [s["extent"][0] for s in streams if s["extent"]]
    return min(starts) if starts else None


def rotation(stream):
    for side in stream.get("side_data_list", []):
        if "rotation" in side:
            return int(round(float(side["rotation"])))
    return 0


def shown_aspect(stream):
    width, height = stream["width"], stream["height"]
    sar = stream.get("sample_aspect_ratio", "1:1")
    num, den = (int(x) for x in sar.split(":")) if re.match(r"^\d+:\d+$", sar or "") else (1, 1)
    aspect = width * (num / den if num and den else 1.0) / height
    return 1.0 / aspect if rotation(stream) % 180 else aspect


def bit_depth(stream):
    """The stored sample depth of PCM and lossless sound; 0 for lossy sound (no depth of its own)."""
    for key in ("bits_per_raw_sample", "bits_per_sample"):
        value = int(stream.get(key) or 0)
        if value:
            return value
    return 0


def decode(path, streams):
    """Decodes every picture and sound stream of path to the end: (the first error or "", the time its first
    sound is heard or None). The sound's time comes from the decoded samples (the first millisecond louder than
    a quarter of the sound's usual level), so that encoder priming a container does not mark (MP3 in AVI or
    Matroska, ...) counts as the silence it is."""
    command = ["ffmpeg", "-nostdin", "-v", "error", "-copyts", "-i", path, "-map", "0:v?", "-map", "0:a?",
               "-enc_time_base", "-1", "-f", "null", "-"]  # -enc_time_base: the frames' own times, unrounded
    heard = sounds(streams)
    if heard:
        # The first sound track, mono at 8 kHz, from time 0 of the file's clock (silence before its first sample).
        command += ["-map", "0:a:0", "-af", "aresample=async=1:first_pts=0", "-ac", "1", "-ar", str(LEVEL_RATE),
                    "-f", "s16le", "pipe:1"]
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=300)
    except subprocess.TimeoutExpired:
        return "decoding did not end", None
    # The null muxer's own complaint of two sound packets the demuxer stamped alike (an AC-3 frame that begins
    # at the very end of an MPEG-PS packet: the reference writes the same bytes) is no decoding error.
    text = "\n".join(line for line in result.stderr.decode(errors="replace").strip().splitlines()
                     if "non monotonically increasing dts to muxer" not in line)
    if result.returncode != 0 or text:
        error = text.splitlines()[0] if text else f"ffmpeg exited {result.returncode}"
    else:
        error = ""
    return error, (first_heard(result.stdout) if heard else None)


LEVEL_RATE = 8000


def first_heard(pcm):
    samples = array.array("h")
    samples.frombytes(pcm[:len(pcm) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    step = LEVEL_RATE // 1000
    levels = [sum(x * x for x in samples[i:i + step]) / step for i in range(0, len(samples) - step + 1, step)]
    if not levels:
        return None
    usual = sorted(levels)[len(levels) * 3 // 4]
    if usual < 4:  # digital silence
        return None
    for i, level in enumerate(levels):
        if level >= usual / 16:  # a quarter of the usual amplitude
            return i * step / LEVEL_RATE
    return None


def encoder_codecs():
    """Encoder name → codec name, from the reference ffmpeg's list."""
    _, out, _ = run(["ffmpeg", "-hide_banner", "-encoders"])
    codecs = {}
    for line in out.splitlines():
        match = re.match(r"^ [VAS][A-Z.]{5} (\S+)\s+(.*)$", line)
        if match:
            named = re.search(r"\(codec (\S+)\)\s*$", match.group(2))
            codecs[match.group(1)] = named.group(1) if named else match.group(1)
    return codecs


# An audio profile named after a format writes that format's codec.
NAMED_AUDIO_CODECS = {"wav": {"pcm_s16le", "pcm_s24le"}, "mp3": {"mp3"}, "flac": {"flac"}, "opus": {"opus"},
                      "ac3": {"ac3"}, "wma": {"wmav2", "wmav1"}, "aac": {"aac"}}


# ---------------------------------------------------------------- converting

def profiles():
    code, out, err = run([VIDEO_CONVERT, "--list-profiles"])
    if code != 0:
        raise RuntimeError("video-convert --list-profiles failed: " + err)
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def dry_run(profile, paths):
    """Each source's output options (argument text) for profile; absent for a source it skips."""
    code, out, err = run([VIDEO_CONVERT, "--profile", profile, "--dry-run", "-q"] + paths, timeout=300)
    options, source = {}, None
    for line in out.splitlines():
        match = re.match(r"^\s*input file:\s*(.*)$", line)
        if match:
            source = os.path.realpath(match.group(1).strip())
        match = re.match(r"^\s*output options:(.*)$", line)
        if match and source:
            options[source] = match.group(1).split()
    return options


def inner_picture_share(options, stream):
    """A device size with bars (pad=W:H:X:Y, then a scale to the coded size) shows the picture at the shape
    of what lies inside the bars: the ratio of that shape to the whole frame's, or 1 without bars."""
    chain = option_value(options or [], "-vf") or ""
    pad = re.search(r"pad=(\d+):(\d+):(\d+):(\d+)", chain)
    if not pad:
        return 1.0
    width, height, left, top = (int(x) for x in pad.groups())
    return ((width - 2 * left) / (height - 2 * top)) / (width / height)


def option_value(options, name):
    return options[options.index(name) + 1] if name in options and options.index(name) + 1 < len(options) else None


def convert(profile, paths, folder):
    """Converts paths with profile (one run); returns source → end event (or a made-up one when the run died)."""
    command = [VIDEO_CONVERT, "--profile", profile, "-q", "--json", "--output-folder", folder,
               "--name", "{name}.{ext}", "--overwrite"] + paths
    timeout = CONVERT_TIMEOUT if len(paths) > 1 else CONVERT_TIMEOUT // 2
    code, out, err = run(command, timeout=timeout)
    ends = {}
    for line in out.splitlines():
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("event") == "end":
            ends[os.path.realpath(event["source"])] = event
    missing = [p for p in paths if os.path.realpath(p) not in ends]
    if missing and len(paths) > 1:
        # The run died (or hung) in one source: each left one alone, to name it.
        for path in missing:
            ends.update(convert(profile, [path], folder))
    elif missing:
        why = "did not end in %d s" % timeout if code is None else "exited %s" % code
        tail = err.strip().splitlines()[-1] if err.strip() else ""
        ends[os.path.realpath(missing[0])] = {"state": "crash", "reason": f"video-convert {why}: {tail}"}
    return ends


# ---------------------------------------------------------------- checking one cell

def check(profile, kind, source, source_starts, end, options, codecs, has_sox):
    """The failed checks of one output: [(code, full reason)]; [] when it is right; None for a pair that
    does not apply (and was skipped as it should be)."""
    audio_profile = options is not None and "-vn" in options if options is not None else None
    state, reason = end.get("state"), end.get("reason", "")
    if kind.get("refused"):
        if state in ("failed", "skipped") and re.search(kind["refused"], reason, re.I):
            return []
        return [("state", f"a source that cannot be read ended {state}: \"{reason}\" "
                          f"(expected a reason matching /{kind['refused']}/)")]
    if state == "skipped" and (("no video stream" in reason and kind.get("audio_only")) or
                               ("no audio stream" in reason and kind.get("no_audio"))):
        return None
    if state == "crash":
        return [("crash", reason)]
    if state not in kind.get("states", {"done"}):
        allowed = "/".join(sorted(kind.get("states", {"done"})))
        code = {"failed": "fail", "skipped": "skip", "warning": "warn", "done": "done"}.get(state, "state")
        return [(code, f"ended {state} (expected {allowed}): {reason}".rstrip(": "))]
    output = end.get("output", "")
    if not output or not os.path.isfile(output):
        return [("out", f"ended {state} without an output file")]
    streams = probe(output)
    if streams is None:
        return [("dec", "ffprobe cannot read the output")]
    failures = []
    error, heard = decode(output, streams)
    if error:
        failures.append(("dec", "decoding to the end: " + error))
    src_video, src_audio = moving(source), sounds(source)
    out_video, out_audio = moving(streams), sounds(streams)
    if audio_profile is None:
        audio_profile = not out_video
    # codecs
    if options is None:
        failures.append(("codec", "converted, but --dry-run gave no argument texts for it"))
    else:
        for kind_name, flag, present, wanted_here in (("video", "-c:v", out_video, src_video),
                                                      ("sound", "-c:a", out_audio, src_audio)):
            encoder = option_value(options, flag)
            if encoder is None or not wanted_here:
                continue
            wanted = codecs.get(encoder, encoder)
            got = sorted({s["codec_name"] for s in present})
            if got != [wanted]:
                failures.append(("codec", f"{kind_name} {','.join(got) or 'missing'}; the argument texts ask "
                                          f"for {encoder} ({wanted})"))
    if audio_profile and profile in NAMED_AUDIO_CODECS and out_audio:
        got = out_audio[0]["codec_name"]
        if got not in NAMED_AUDIO_CODECS[profile]:
            failures.append(("codec", f"the {profile} profile writes {got}, not "
                                      f"{' or '.join(sorted(NAMED_AUDIO_CODECS[profile]))}"))
    if not audio_profile and not out_video:
        failures.append(("codec", "no video stream in the output of a video profile"))
    if src_audio and not out_audio and (options is None or "-c:a" in options):
        failures.append(("codec", "the source's sound is missing from the output"))
    # length: of the streams the output has (a GIF has no sound: its picture's length)
    if audio_profile:
        source_length, output_length = span(src_audio), span(out_audio)
    elif out_audio:
        source_length, output_length = span(src_video + src_audio), span(out_video + out_audio)
    else:
        source_length, output_length = span(src_video), span(out_video)
    # The last sound frame may be padded to its full length.
    tolerance = max(0.2, 0.03 * source_length) + max([a["frame"] for a in out_audio] + [0.0])
    if abs(output_length - source_length) > tolerance:
        failures.append(("len", f"lasts {output_length:.3f} s; the source's media {source_length:.3f} s"))
    # shown aspect
    if not audio_profile and out_video and src_video:
        want, got = shown_aspect(src_video[0]), shown_aspect(out_video[0]) * inner_picture_share(options, out_video[0])
        # A device's fixed size gets bars in steps of two pixels a side (the chroma grid): a shape closer
        # than one step keeps its small difference.
        device = profile == "3gp" or profile.split("-")[0] in ("iphone", "ipod", "psp")
        allowed = max(0.01, 4 / out_video[0]["height"]) if device else 0.01
        if abs(got / want - 1.0) > allowed:
            v = out_video[0]
            failures.append(("dar", f"shown aspect {got:.4f} ({v['width']}x{v['height']}, pixel shape "
                                    f"{v.get('sample_aspect_ratio', '1:1')}, rotation {rotation(v)}); "
                                    f"the source's {want:.4f}"))
    # the lossless archive stores the source's pixels and their shape
    if options is not None and option_value(options, "-c:v") == "ffv1" and out_video and src_video:
        v, w = out_video[0], src_video[0]
        stored = (v["width"], v["height"]) in ((w["width"], w["height"]), (w["height"], w["width"]))
        if not stored or abs(shown_aspect(v) / shown_aspect(w) - 1.0) > 0.01:
            failures.append(("pix", f"stores {v['width']}x{v['height']} at pixel shape "
                                    f"{v.get('sample_aspect_ratio', '1:1')}; the source's pictures are "
                                    f"{w['width']}x{w['height']} at {w.get('sample_aspect_ratio', '1:1')}"))
    # start of sound and picture, as heard and seen: the source's distance kept within 50 ms
    source_heard = source_starts.get("heard")
    if not kind.get("late") and not kind.get("noise") and src_video and out_video and out_audio and source_heard is not None:
        source_gap = source_heard - first_start(src_video)
        gap = heard - first_start(out_video) if heard is not None else None
        if gap is None:
            failures.append(("sync", "the output's sound is silent throughout"))
        elif abs(gap - source_gap) > 0.05:
            failures.append(("sync", f"the sound is heard {gap * 1000:+.0f} ms from the first picture; in the source "
                                     f"{source_gap * 1000:+.0f} ms"))
    # channel layouts
    for s in out_audio:
        layout = s.get("channel_layout", "")
        # One or two channels without a stated layout (a plain WAV) are mono or stereo by convention.
        if (not layout and int(s.get("channels", 0)) > 2) or layout == "unknown":
            failures.append(("lay", f"sound track {s['index']}: {s.get('channels')} channels with no named layout"))
    if profile == "wav" and audio_profile:
        failures += check_wav(output, src_audio, out_audio, has_sox)
    return failures


EXTENSIBLE = 0xFFFE


def extensible_pcm(path):
    """True when the WAV file's format chunk is the extensible one with the PCM sub-format."""
    data = open(path, "rb").read(1 << 16)
    at = 12
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == b"fmt ":
            chunk = data[at + 8:at + 8 + size]
            return (len(chunk) >= 40 and int.from_bytes(chunk[0:2], "little") == EXTENSIBLE and
                    int.from_bytes(chunk[24:26], "little") == 1)
        at += 8 + size + (size & 1)
    return False


def check_wav(output, src_audio, out_audio, has_sox):
    failures = []
    try:
        with wave.open(output, "rb") as w:
            if w.getnframes() <= 0:
                failures.append(("wave", "Python's wave module reads no samples"))
    except (wave.Error, EOFError) as e:
        # Before 3.12 the module reads only the plain header, which WAV files of more than 16 bits or two
        # channels do not have: those count when their extensible header says PCM.
        if not (sys.version_info < (3, 12) and str(e).endswith(str(EXTENSIBLE)) and extensible_pcm(output)):
            failures.append(("wave", f"Python's wave module refuses it: {e}"))
    if has_sox:
        code, _, err = run(["sox", output, "-n", "stat"], timeout=120)
        if code != 0 or "FAIL" in err:
            failures.append(("sox", "sox refuses it: " + (err.strip().splitlines() or ["exit %s" % code])[0]))
    if src_audio and out_audio:
        rate, got_rate = int(src_audio[0]["sample_rate"]), int(out_audio[0]["sample_rate"])
        if rate <= 192000 and got_rate != rate:
            failures.append(("rate", f"{got_rate} Hz; the source's {rate} Hz"))
        depth, got = bit_depth(src_audio[0]), bit_depth(out_audio[0])
        want = 24 if depth > 16 else 16
        if got != want or not out_audio[0]["codec_name"].startswith("pcm_"):
            failures.append(("bits", f"{out_audio[0]['codec_name']} ({got or 'no'} bits a sample); "
                                     f"{want}-bit PCM wanted for a source of {depth or 'lossy'} bits"))
    return failures


# ---------------------------------------------------------------- the table

CODES = {"fail": "the task failed", "crash": "video-convert died or hung",
         "state": "no reason that the source cannot be read", "warn": "a warning for a sound source",
         "done": "done for a damaged source", "skip": "skipped, though the pair applies", "out": "no output file",
         "dec": "the output does not decode cleanly", "wave": "Python's wave refuses the WAV",
         "sox": "sox refuses the WAV", "rate": "sample rate not kept", "bits": "not PCM of the source's depth",
         "codec": "codec or stream missing", "len": "length", "dar": "shown aspect",
         "pix": "the lossless archive does not store the source's pixels",
         "sync": "sound and picture start apart", "lay": "no channel layout", "check": "the check itself failed"}

# Cells that fail for a known reason not mended yet: shown as "known" with the reason, not counted as failed.
KNOWN = {
    ("old-flv", "wmv"): "the FLV's pictures start 50 ms after its MP3 sound; in the WMV the sound is heard 50 ms "
                        "later against the pictures (ASF's millisecond times and WMA's first-frame padding)",
}


def print_table(kinds, profile_names, cells):
    print("\nprofiles: " + "  ".join(f"{i + 1}={p}" for i, p in enumerate(profile_names)))
    width = max(len(k["name"]) for k in kinds) + 1
    column = 6
    print(" " * width + "".join(f"{i + 1:>{column}}" for i in range(len(profile_names))))
    legend, known = [], []
    for kind in kinds:
        row = kind["name"].ljust(width)
        for profile in profile_names:
            result = cells.get((kind["name"], profile))
            if result is None:
                text = "–"
            elif not result:
                text = "✔"
            elif (kind["name"], profile) in KNOWN:
                text = "known"
                known.append(f"  {kind['name']} × {profile}: " + "; ".join(f"{c}: {w}" for c, w in result) +
                             f"\n    (known: {KNOWN[(kind['name'], profile)]})")
            else:
                codes = sorted({code for code, _ in result}, key=list(CODES).index)
                for code, why in result:
                    legend.append(f"  {kind['name']} × {profile}: {code}: {why}")
                text = "+".join(codes)
                if len(text) > column - 1:
                    text = codes[0][:column - 2] + "+"
            row += f"{text:>{column}}"
        print(row)
    print("\n✔ right\n– does not apply (skipped as it should be)")
    for code, meaning in CODES.items():
        print(f"{code:<6}{meaning}")
    if known:
        print("\nknown, not counted:")
        print("\n".join(known))
    if legend:
        print("\nfailed:")
        print("\n".join(legend))
    return len(legend)


def main():
    if not VIDEO_CONVERT:
        print(__doc__)
        return 2
    for tool in ("ffmpeg", "ffprobe"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/install-deps installs it)")
            return SKIP
    has_sox = shutil.which("sox") is not None
    if not has_sox:
        print("note: sox is not installed (scripts/install-deps installs it); the WAV outputs are not read with it")
    began = time.monotonic()
    keep = len(sys.argv) > 2
    folder = os.path.abspath(sys.argv[2]) if keep else tempfile.mkdtemp(prefix="sweep-")
    try:
        return sweep(folder, has_sox, began)
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


def chosen(names, variable):
    wanted = [w.strip() for w in os.environ.get(variable, "").split(",") if w.strip()]
    unknown = [w for w in wanted if w not in names]
    if unknown:
        raise SystemExit(f"{variable}: unknown {', '.join(unknown)} (known: {', '.join(names)})")
    return wanted or names


def sweep(folder, has_sox, began):
    sources_folder = os.path.join(folder, "sources")
    os.makedirs(sources_folder, exist_ok=True)
    all_profiles = profiles()
    profile_names = chosen(all_profiles, "VC_SWEEP_PROFILES")
    wanted = set(chosen([k["name"] for k in SOURCES], "VC_SWEEP_SOURCES"))
    kinds = [k for k in SOURCES if k["name"] in wanted]

    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        paths = dict(zip((k["name"] for k in kinds), pool.map(lambda k: make(sources_folder, k), kinds)))
    source_streams, source_heard = {}, {}

    def read_source(kind):
        streams = probe(paths[kind["name"]]) or []
        heard = decode(paths[kind["name"]], streams)[1] if streams else None
        return kind["name"], streams, {"heard": heard}

    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        for name, streams, heard in pool.map(read_source, kinds):
            source_streams[name], source_heard[name] = streams, heard
    made = time.monotonic()
    print(f"{len(kinds)} sources made in {made - began:.1f} s", flush=True)

    codecs = encoder_codecs()
    cells = {}
    # Work in parts of a few sources, two parts at a time; the slow encoders first so none runs alone at the end.
    slow = ("av1", "h.265", "vp9", "webm", "hevc")
    ordered = sorted(profile_names, key=lambda p: not any(s in p for s in slow))
    size = 6
    parts = [(p, kinds[i:i + size]) for p in ordered for i in range(0, len(kinds), size)]

    def work(part):
        profile, group = part
        out_folder = os.path.join(folder, "out", profile)
        group_paths = [paths[k["name"]] for k in group]
        options = dry_run(profile, group_paths)
        ends = convert(profile, group_paths, out_folder)
        results = {}
        for kind in group:
            real = os.path.realpath(paths[kind["name"]])
            end = ends.get(real, {"state": "crash", "reason": "no end reported"})
            try:
                results[(kind["name"], profile)] = check(profile, kind, source_streams[kind["name"]],
                                                         source_heard[kind["name"]], end, options.get(real), codecs,
                                                         has_sox)
            except Exception as e:  # a fault of the reading-back: shown in its cell, the sweep goes on
                results[(kind["name"], profile)] = [("check", f"{type(e).__name__}: {e}")]
        return results

    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        for results in pool.map(work, parts):
            cells.update(results)
    converted = time.monotonic()
    failed = print_table(kinds, profile_names, cells)
    count = sum(1 for v in cells.values() if v is not None)
    print(f"\n{count} conversions of {len(kinds)} sources × {len(profile_names)} profiles: "
          f"sources {made - began:.0f} s, conversions and checks {converted - made:.0f} s, "
          f"total {time.monotonic() - began:.0f} s (processor time of the programs run: "
          f"{os.times().children_user + os.times().children_system:.0f} s)")
    if failed:
        print(f"{failed} cells failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
