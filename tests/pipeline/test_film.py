#!/usr/bin/env python3
"""A film with every kind of track, made at test time with the reference ffmpeg.

film.mkv (3 s, 320x180 at 25 fps):
  sound    a:0 eng "English"  stereo AAC  440 Hz  not default
           a:1 fra "Français" 5.1 AC-3    660 Hz  default
           a:2 deu "Deutsch"  mono AAC    880 Hz  not default
  subtitle s:0 eng SubRip "English (forced)" forced, cues 0.5-1.5 s and 2.0-2.8 s
           s:1 fra ASS "Français stylé"   style font "DejaVu Serif" (attached), cue 0.5-1.5 s
           s:2 deu DVD bitmap "Deutsch"   a box at the bottom, cue 0.5-1.5 s
  attached DejaVuSerif.ttf
  chapters "Opening" 0-1 s, "Middle" 1-2 s, "End" 2-3 s
  tags     title "Track film"; each sound track a "comment" of its own
film.ogg:  Vorbis, 440 Hz, 3 s; title and artist on the stream
extra-cues.srt: a subtitle file of its own (cue 0.5-1.5 s; not named after the film,
           so that only a task given it takes it)

Every cue lies in the bottom third of the picture: burned in, it changes that
part and nothing above the middle.

The bitmap track: ffmpeg cannot turn text into pictures, so the cue is written
as a Blu-ray (PGS) subtitle stream by hand below and ffmpeg turns that bitmap
into a DVD one.

usage: test_film.py FOLDER  (makes the files there and prints their paths)
"""
import os
import struct
import subprocess
import sys

WIDTH, HEIGHT, RATE, SECONDS = 320, 180, 25, 3
# (language, title, tone in Hz, channel layout, codec, bit rate)
SOUND = [("eng", "English", 440, "stereo", "aac", "128k"),
         ("fra", "Français", 660, "5.1", "ac3", "384k"),
         ("deu", "Deutsch", 880, "mono", "aac", "64k")]
DEFAULT_SOUND = 1
# (language, title, codec)
SUBTITLES = [("eng", "English (forced)", "subrip"), ("fra", "Français stylé", "ass"),
             ("deu", "Deutsch", "dvd_subtitle")]
FORCED_SUBTITLE = 0
CUE = (0.5, 1.5)       # every track's first cue
SECOND_CUE = (2.0, 2.8)  # the SubRip track's second
CHAPTERS = [("Opening", 0, 1), ("Middle", 1, 2), ("End", 2, 3)]
FONT_FAMILY = "DejaVu Serif"
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"  # fonts-dejavu-core
OGG_TAGS = {"title": "Sine song", "artist": "The Test Tones"}
# The box of the bitmap cue (x, y, width, height).
BOX = (80, 136, 160, 28)


def ffmpeg(*args):
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + [str(a) for a in args],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError("ffmpeg " + " ".join(str(a) for a in args) + ": " +
                           result.stderr.decode(errors="replace").strip()[-400:])


def srt_time(seconds):
    ms = int(round(seconds * 1000))
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def ass_time(seconds):
    cs = int(round(seconds * 100))
    return "%d:%02d:%02d.%02d" % (cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100)


def write_srt(path, cues):
    with open(path, "w", encoding="utf-8") as f:
        for number, (start, end, text) in enumerate(cues, 1):
            f.write(f"{number}\n{srt_time(start)} --> {srt_time(end)}\n{text}\n\n")


def write_ass(path, family, start, end, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write("[Script Info]\nScriptType: v4.00+\nPlayResX: %d\nPlayResY: %d\n\n" % (WIDTH, HEIGHT))
        f.write("[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
                "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n")
        f.write(f"Style: Styled,{family},28,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
                "2,0,2,10,10,10,1\n\n")
        f.write("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n")
        f.write(f"Dialogue: 0,{ass_time(start)},{ass_time(end)},Styled,,0,0,0,,{text}\n")


# ---------------------------------------------------------------- a PGS stream by hand

def pgs_segment(pts, kind, payload):
    ticks = int(round(pts * 90000))
    return b"PG" + struct.pack(">IIBH", ticks, ticks, kind, len(payload)) + payload


def pgs_rle(width, height, pixel):
    """Run-length coded lines: pixel(x, y) gives each pixel's palette entry."""
    data = bytearray()
    for y in range(height):
        x = 0
        while x < width:
            colour = pixel(x, y)
            run = 1
            while x + run < width and pixel(x + run, y) == colour and run < 16383:
                run += 1
            if colour == 0:
                data += bytes([0, run]) if run < 64 else bytes([0, 0x40 | run >> 8, run & 0xFF])
            elif run < 3:
                data += bytes([colour]) * run
            elif run < 64:
                data += bytes([0, 0x80 | run, colour])
            else:
                data += bytes([0, 0xC0 | run >> 8, run & 0xFF, colour])
            x += run
        data += b"\0\0"
    return bytes(data)


def write_pgs(path, start, end):
    x, y, width, height = BOX
    # A white box with a black frame of two pixels: a bitmap any decoder shows alike.
    frame = 2

    def pixel(px, py):
        inside = frame <= px < width - frame and frame <= py < height - frame
        return 1 if inside else 2

    rle = pgs_rle(width, height, pixel)
    shown = b"".join([
        pgs_segment(start, 0x16, struct.pack(">HHBHBBBB", WIDTH, HEIGHT, 0x10, 0, 0x80, 0, 0, 1) +
                    struct.pack(">HBBHH", 0, 0, 0, x, y)),
        pgs_segment(start, 0x17, struct.pack(">BBHHHH", 1, 0, x, y, width, height)),
        pgs_segment(start, 0x14, struct.pack(">BB", 0, 0) + bytes([1, 235, 128, 128, 255, 2, 16, 128, 128, 255])),
        pgs_segment(start, 0x15, struct.pack(">HBB", 0, 0, 0xC0) + (len(rle) + 4).to_bytes(3, "big") +
                    struct.pack(">HH", width, height) + rle),
        pgs_segment(start, 0x80, b""),
    ])
    # An empty display set at 0 starts the stream at the film's start (a demuxer's first time counts as the
    # input's start).
    empty = b"".join([
        pgs_segment(0, 0x16, struct.pack(">HHBHBBBB", WIDTH, HEIGHT, 0x10, 0, 0x80, 0, 0, 0)),
        pgs_segment(0, 0x80, b""),
    ])
    cleared = b"".join([
        pgs_segment(end, 0x16, struct.pack(">HHBHBBBB", WIDTH, HEIGHT, 0x10, 1, 0x00, 0, 0, 0)),
        pgs_segment(end, 0x17, struct.pack(">BBHHHH", 1, 0, x, y, width, height)),
        pgs_segment(end, 0x80, b""),
    ])
    with open(path, "wb") as f:
        f.write(empty + shown + cleared)


# ---------------------------------------------------------------- the film

def make_film(path):
    """Makes the film (Matroska) at path."""
    if not os.path.isfile(FONT_FILE):
        raise RuntimeError(f"the font {FONT_FILE} is missing (fonts-dejavu-core; scripts/install-deps installs it)")
    folder = os.path.dirname(os.path.abspath(path))
    part = lambda name: os.path.abspath(path) + ".part-" + name
    write_srt(part("eng.srt"), [(*CUE, "Hello there, everyone,\nhere is the English track"), (*SECOND_CUE, "Goodbye")])
    write_ass(part("fra.ass"), FONT_FAMILY, *CUE, "Bonjour à tous")
    write_pgs(part("deu.sup"), *CUE)
    with open(part("chapters.txt"), "w", encoding="utf-8") as f:
        f.write(";FFMETADATA1\ntitle=Track film\n")
        for title, start, end in CHAPTERS:
            f.write(f"[CHAPTER]\nTIMEBASE=1/1000\nSTART={start * 1000}\nEND={end * 1000}\ntitle={title}\n")
    try:
        ffmpeg(*film_arguments(part), path)
    finally:
        for name in ("eng.srt", "fra.ass", "deu.sup", "chapters.txt"):
            if os.path.exists(part(name)):
                os.remove(part(name))
    return folder


def film_arguments(part):
    inputs = ["-f", "lavfi", "-i", f"testsrc2=size={WIDTH}x{HEIGHT}:rate={RATE}:duration={SECONDS}"]
    for _, _, frequency, layout, _, _ in SOUND:
        # Heard from 0.25 s on, as the sweep's tones: a container that cannot mark an encoder's start delay
        # shows it as silence, not as a late start.
        inputs += ["-f", "lavfi", "-i", f"sine=frequency={frequency}:sample_rate=48000:duration={SECONDS},"
                                        f"afade=t=in:st=0.25:d=0.005,aformat=channel_layouts={layout}"]
    inputs += ["-i", part("eng.srt"), "-i", part("fra.ass"), "-fix_sub_duration", "-f", "sup", "-i", part("deu.sup"),
               "-i", part("chapters.txt")]
    first_sub = 1 + len(SOUND)
    meta = first_sub + len(SUBTITLES)
    args = inputs + ["-map", "0:v"] + [x for i in range(len(SOUND)) for x in ("-map", f"{i + 1}:a")]
    args += [x for i in range(len(SUBTITLES)) for x in ("-map", f"{first_sub + i}:s")]
    args += ["-map_metadata", str(meta), "-map_chapters", str(meta), "-disposition:v:0", "default",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25"]
    for i, (language, title, frequency, _, codec, rate) in enumerate(SOUND):
        args += [f"-c:a:{i}", codec, f"-b:a:{i}", rate, f"-metadata:s:a:{i}", f"language={language}",
                 f"-metadata:s:a:{i}", f"title={title}", f"-metadata:s:a:{i}", f"comment=tone {frequency} Hz",
                 f"-disposition:a:{i}", "default" if i == DEFAULT_SOUND else "0"]
    for i, (language, title, codec) in enumerate(SUBTITLES):
        args += [f"-c:s:{i}", {"subrip": "srt", "ass": "ass", "dvd_subtitle": "dvdsub"}[codec],
                 f"-metadata:s:s:{i}", f"language={language}", f"-metadata:s:s:{i}", f"title={title}",
                 f"-disposition:s:{i}", "forced" if i == FORCED_SUBTITLE else "0"]
    args += ["-attach", FONT_FILE, "-metadata:s:t:0", "mimetype=application/x-truetype-font",
             "-metadata:s:t:0", "filename=" + os.path.basename(FONT_FILE)]
    return args


def make_song(path):
    """Makes the Ogg song (Vorbis, tags on the stream) at path."""
    ffmpeg("-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=44100:duration={SECONDS}", "-ac", "2",
           "-c:a", "libvorbis", *[x for k, v in OGG_TAGS.items() for x in ("-metadata:s:a:0", f"{k}={v}")], path)


def make(folder):
    """Makes film.mkv, film.ogg and extra-cues.srt in folder; returns their paths by name."""
    os.makedirs(folder, exist_ok=True)
    paths = {"film": os.path.join(folder, "film.mkv"), "ogg": os.path.join(folder, "film.ogg"),
             "srt": os.path.join(folder, "extra-cues.srt")}
    make_film(paths["film"])
    make_song(paths["ogg"])
    write_srt(paths["srt"], [(*CUE, "Beside the film")])
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    for name, path in make(os.path.abspath(sys.argv[1])).items():
        print(f"{name}: {path}")
