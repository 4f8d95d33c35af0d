"""Reads back what an output holds of a film's tracks, with the reference ffprobe and ffmpeg.

  tracks(path)            streams (kind, codec, language, title, default, forced, layout, tags), attachments,
                          chapter titles and the file's tags
  tone(path, n)           the frequency of sound track n (from its zero crossings)
  picture_change(a, b, t) how much the picture of b differs from a's at time t: in the subtitle area
                          (the bottom third) and above the middle
"""
import array
import json
import os
import subprocess
import sys

AREA_WIDTH, AREA_HEIGHT = 160, 90  # pictures are compared at this size, in grey


def run(command, timeout=300):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


def tags_of(entry):
    """Tags with lower-case keys (Matroska writes some in capitals)."""
    return {k.lower(): v for k, v in (entry.get("tags") or {}).items()}


def tracks(path):
    code, out, err = run(["ffprobe", "-v", "error", "-show_streams", "-show_chapters", "-show_format",
                          "-of", "json", path])
    if code != 0:
        raise AssertionError(f"ffprobe cannot read {path}: {err.strip()}")
    data = json.loads(out)
    streams = []
    for s in data.get("streams", []):
        tags = tags_of(s)
        disposition = s.get("disposition", {})
        streams.append({"kind": s["codec_type"], "codec": s.get("codec_name", ""), "index": s["index"],
                        "language": tags.get("language", ""), "title": tags.get("title", ""),
                        "default": bool(disposition.get("default")), "forced": bool(disposition.get("forced")),
                        "cover": bool(disposition.get("attached_pic")),
                        "layout": s.get("channel_layout", ""), "channels": int(s.get("channels") or 0),
                        "filename": tags.get("filename", ""), "tags": tags})
    return {"streams": streams,
            "chapters": [tags_of(c).get("title", "") for c in data.get("chapters", [])],
            "tags": tags_of(data.get("format", {}))}


def of_kind(info, kind):
    return [s for s in info["streams"] if s["kind"] == kind and not s["cover"]]


RATE = 16000


def tone(path, number, start=0.5, seconds=2.0):
    """The frequency in Hz of the number-th sound track (from 0), as heard between start and start + seconds."""
    # Decoded from the start (a seek into MP3 or AAC gives a stretch of priming silence first).
    code, pcm, err = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", f"0:a:{number}", "-ss", str(start),
                          "-t", str(seconds), "-ac", "1", "-ar", str(RATE), "-f", "s16le", "-"])
    if code != 0:
        raise AssertionError(f"cannot decode sound track {number + 1} of {path}: {err.strip()}")
    samples = array.array("h")
    samples.frombytes(pcm[:len(pcm) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    if len(samples) < RATE // 2:
        return 0.0
    # Half periods between the first crossing and the last: silence at either end does not count.
    crossings = [i for i in range(1, len(samples)) if (samples[i - 1] < 0) != (samples[i] < 0)]
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) / 2 / ((crossings[-1] - crossings[0]) / RATE)


def grey_picture(path, time):
    code, raw, err = run(["ffmpeg", "-nostdin", "-v", "error", "-ss", str(time), "-i", path, "-frames:v", "1",
                          "-vf", f"scale={AREA_WIDTH}:{AREA_HEIGHT}:flags=area", "-pix_fmt", "gray", "-f", "rawvideo",
                          "-"])
    if code != 0 or len(raw) < AREA_WIDTH * AREA_HEIGHT:
        raise AssertionError(f"cannot read the picture at {time} s of {path}: {err.strip()}")
    return raw[:AREA_WIDTH * AREA_HEIGHT]


def picture_change(plain, burned, time):
    """(mean difference in the bottom third, mean difference above the middle) of the two pictures at time,
    in grey levels (0-255)."""
    a, b = grey_picture(plain, time), grey_picture(burned, time)

    def mean(rows):
        values = [abs(a[y * AREA_WIDTH + x] - b[y * AREA_WIDTH + x]) for y in rows for x in range(AREA_WIDTH)]
        return sum(values) / len(values)

    return mean(range(AREA_HEIGHT * 2 // 3, AREA_HEIGHT)), mean(range(0, AREA_HEIGHT // 2))


def no_fonts_environment(folder):
    """fontconfig with no font folder: libass finds no system fonts, only those attached to the film."""
    config = os.path.join(folder, "no-fonts.conf")
    with open(config, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                f'<fontconfig><cachedir>{folder}/fontconfig-cache</cachedir></fontconfig>\n')
    env = dict(os.environ)
    env["FONTCONFIG_FILE"] = config
    return env
