#!/usr/bin/env python3
"""Every output profile of the converter converts through the engine.

For a 10-second source (640x360 at 25 fps, 48 kHz stereo), runs the argument
texts the converter builds for each profile through video-encode and
checks with ffprobe: codecs, frame size, frame rate, sample rate, channels,
and a duration within one frame (or one audio frame) of what the reference
command line makes of the same argument texts (encoder padding and priming
make "10 s" itself a moving target).

usage: profiles_test.py VIDEO_ENCODE [WORK_FOLDER]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

VIDEO_ENCODE = sys.argv[1]
THREADS = str(os.cpu_count() or 1)


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return result.returncode, result.stdout, result.stderr


def probe(path):
    code, out, err = run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path])
    if code != 0:
        raise AssertionError(f"ffprobe cannot read {path}: {err}")
    return json.loads(out)["streams"]


def stream_duration(path, selector):
    """Last packet end minus first packet start, from the packets themselves."""
    code, out, _ = run(["ffprobe", "-v", "error", "-select_streams", selector, "-show_entries",
                        "packet=pts_time,duration_time", "-of", "csv=p=0", path])
    starts, ends = [], []
    for line in out.split():
        fields = line.split(",")
        if len(fields) < 2 or fields[0] in ("", "N/A"):
            continue
        pts = float(fields[0])
        dur = float(fields[1]) if fields[1] not in ("", "N/A") else 0.0
        starts.append(pts)
        ends.append(pts + dur)
    return (max(ends) - min(starts)) if starts else 0.0


def x264(options):
    return options + ["-threads", THREADS, "-pix_fmt", "yuv420p"] if int(THREADS) >= 2 else options + ["-pix_fmt", "yuv420p"]


# (name, extension, input options, output options, expected video, expected audio)
# video: (codec, width, height, fps) or None; audio: (codec, sample rate, channels)
PROFILES = [
    ("avi", ".avi", [], ["-b:a", "128k", "-b:v", "332k", "-aspect", "320:240", "-ar", "48000", "-r", "25",
                          "-c:a", "libmp3lame", "-af", "aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS", "-c:v", "libxvid",
                          "-vf", "pad=640:480:0:60:black,scale=320:240",
                          "-sn"], ("mpeg4", 320, 240, 25), ("mp3", 48000, 2)),
    ("3gp", ".3gp", [], ["-b:a", "12.2k", "-b:v", "122k", "-aspect", "176:144", "-ac", "1", "-ar", "8000",
                          "-r", "15", "-c:a", "aac", "-astrict", "experimental", "-c:v", "h263", "-vf",
                          "pad=640:524:0:82:black,scale=176:144", "-sn"], ("h263", 176, 144, 15), ("aac", 8000, 1)),
    ("flv", ".flv", [], x264(["-b:a", "128k", "-b:v", "710k", "-aspect", "640:360", "-ar", "44100", "-r", "25",
                              "-c:a", "libmp3lame", "-c:v", "libx264", "-vf", "scale=640:360"]) + ["-sn"],
     ("h264", 640, 360, 25), ("mp3", 44100, 2)),
    ("mkv", ".mkv", [], x264(["-b:a", "128k", "-b:v", "710k", "-aspect", "640:360", "-ar", "48000", "-r", "25",
                              "-c:a", "libmp3lame", "-c:v", "libx264", "-vf", "scale=640:360"]) + ["-sn"],
     ("h264", 640, 360, 25), ("mp3", 48000, 2)),
    ("mov", ".mov", [], x264(["-b:a", "128k", "-b:v", "710k", "-aspect", "640:360", "-ar", "48000", "-r", "25",
                              "-c:a", "libmp3lame", "-c:v", "libx264", "-vf", "scale=640:360"]) + ["-sn"],
     ("h264", 640, 360, 25), ("mp3", 48000, 2)),
    ("mp4", ".mp4", [], x264(["-b:a", "128k", "-b:v", "710k", "-aspect", "640:360", "-ar", "48000", "-r", "25",
                              "-c:a", "libmp3lame", "-c:v", "libx264", "-vf", "scale=640:360"]) + ["-sn"],
     ("h264", 640, 360, 25), ("mp3", 48000, 2)),
    ("mpg", ".mpg", [], ["-b:a", "128k", "-b:v", "1097k", "-aspect", "640:360", "-ar", "48000", "-r", "25",
                          "-c:a", "ac3", "-c:v", "mpeg1video", "-vf", "scale=640:360", "-sn"],
     ("mpeg1video", 640, 360, 25), ("ac3", 48000, 2)),
    ("wmv", ".wmv", [], ["-b:a", "128k", "-b:v", "1097k", "-aspect", "640:360", "-ar", "48000", "-r", "25",
                          "-c:a", "wmav2", "-af", "aresample=48000:async=1:first_pts=-2048", "-c:v", "wmv2",
                          "-vf", "scale=640:360", "-sn"],
     ("wmv2", 640, 360, 25), ("wmav2", 48000, 2)),
    ("aac", ".aac", ["-vn"], ["-b:a", "128k", "-vn", "-ar", "48000", "-c:a", "aac", "-astrict", "experimental",
                              "-sn"], None, ("aac", 48000, 2)),
    ("ac3", ".ac3", ["-vn"], ["-b:a", "128k", "-vn", "-ar", "48000", "-c:a", "ac3", "-sn"], None, ("ac3", 48000, 2)),
    ("mp3", ".mp3", ["-vn"], ["-b:a", "192k", "-vn", "-ac", "1", "-ar", "44100", "-c:a", "libmp3lame", "-sn"],
     None, ("mp3", 44100, 1)),
    ("wav", ".wav", ["-vn"], ["-b:a", "128k", "-vn", "-ar", "48000", "-c:a", "wmav2",
                                       "-af", "asetpts=PTS-STARTPTS,aresample=48000:async=1:first_pts=-2048", "-sn"], None,
     ("wmav2", 48000, 2)),
    ("wma", ".wma", ["-vn"], ["-b:a", "128k", "-vn", "-ar", "48000", "-c:a", "wmav2",
                                       "-af", "asetpts=PTS-STARTPTS,aresample=48000:async=1:first_pts=-2048", "-sn"], None,
     ("wmav2", 48000, 2)),
]
# The devices' sizes at the source's 16:9 shape (the PSP's listed ones).
for key, codec, vcodec, rate, width, height in (
        ("iphone-h.264", "h264", "libx264", "178k", 320, 180), ("iphone-mpeg4", "mpeg4", "mpeg4", "321k", 320, 180),
        ("ipod-h.264", "h264", "libx264", "178k", 320, 180), ("ipod-mpeg4", "mpeg4", "mpeg4", "321k", 320, 180),
        ("psp-h.264", "h264", "libx264", "402k", 480, 272), ("psp-mpeg4", "mpeg4", "mpeg4", "426k", 368, 208)):
    options = ["-b:a", "128k", "-b:v", rate, "-aspect", f"{width}:{height}"]
    if "psp" in key:
        options += ["-f", "psp"]
    options += ["-ar", "48000", "-r", "25", "-c:a", "libmp3lame", "-c:v", vcodec, "-vf", f"scale={width}:{height}"]
    options = x264(options) if vcodec == "libx264" else options
    PROFILES.append((key, ".mp4", [], options + ["-sn"], (codec, width, height, 25), ("mp3", 48000, 2)))


def check(name, path, reference, video, audio, failures):
    streams = probe(path)
    by_type = {s["codec_type"]: s for s in reversed(streams)}
    if video:
        codec, width, height, fps = video
        v = by_type.get("video")
        if v is None:
            failures.append(f"{name}: no video stream")
        else:
            num, den = (int(x) for x in v["avg_frame_rate"].split("/")) if v["avg_frame_rate"] != "0/0" else (0, 1)
            got_fps = num / den if den else 0
            if (v["codec_name"], v["width"], v["height"]) != (codec, width, height) or abs(got_fps - fps) > 0.05:
                failures.append(f"{name}: video {v['codec_name']} {v['width']}x{v['height']} {got_fps:.3f} fps, "
                                f"expected {codec} {width}x{height} {fps}")
            length, expected = stream_duration(path, "v:0"), stream_duration(reference, "v:0")
            if abs(length - expected) > 1.0 / fps + 1e-6 or abs(length - 10.0) > 0.2:
                failures.append(f"{name}: video lasts {length:.4f} s, the reference {expected:.4f} s")
    else:
        if "video" in by_type:
            failures.append(f"{name}: unexpected video stream")
    if audio:
        codec, rate, channels = audio
        a = by_type.get("audio")
        if a is None:
            failures.append(f"{name}: no audio stream")
        else:
            if (a["codec_name"], int(a["sample_rate"]), a["channels"]) != (codec, rate, channels):
                failures.append(f"{name}: audio {a['codec_name']} {a['sample_rate']} Hz {a['channels']} ch, "
                                f"expected {codec} {rate} Hz {channels} ch")
            length, expected = stream_duration(path, "a:0"), stream_duration(reference, "a:0")
            frame = 2048.0 / rate  # the longest audio frame of these encoders
            if abs(length - expected) > frame + 1e-6 or abs(length - 10.0) > 0.2:
                failures.append(f"{name}: audio lasts {length:.4f} s, the reference {expected:.4f} s")


def main():
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="profiles-")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "source.mkv")
    code, _, err = run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:v", "mpeg4",
                        "-q:v", "3", "-c:a", "aac", "-b:a", "128k", source])
    if code != 0:
        print(err)
        return 1
    watermark = os.path.join(folder, "1.png")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=40x20", "-frames:v", "1",
         watermark])
    PROFILES.append(("watermark", ".avi", [],
                     ["-b:a", "128k", "-b:v", "332k", "-aspect", "320:240", "-ar", "48000", "-r", "25",
                      "-c:a", "libmp3lame", "-af", "aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS", "-c:v", "libxvid", "-vf",
                      "movie=" + watermark.replace(":", "\\\\:") + " [watermark]; [in] [watermark] overlay=590:330, "
                      "pad=640:480:0:60:black,scale=320:240 [out]", "-sn"],
                     ("mpeg4", 320, 240, 25), ("mp3", 48000, 2)))

    failures = []
    for name, ext, in_opts, out_opts, video, audio in PROFILES:
        output = os.path.join(folder, name + ext)
        code, _, err = run([VIDEO_ENCODE] + in_opts + ["-i", source] + out_opts + [output])
        if code != 0:
            failures.append(f"{name}: video-encode exited {code}: {err.strip().splitlines()[-1] if err.strip() else ''}")
            continue
        reference = os.path.join(folder, name + "-reference" + ext)
        code, _, err = run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + in_opts + ["-i", source] + out_opts +
                           [reference])
        if code != 0:
            failures.append(f"{name}: the reference command line failed: {err.strip()[-200:]}")
            continue
        try:
            check(name, output, reference, video, audio, failures)
        except AssertionError as e:
            failures.append(str(e))
        print(f"{name}: done", flush=True)
    if len(sys.argv) <= 2:
        shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
