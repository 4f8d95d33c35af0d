#!/usr/bin/env python3
"""The engine runs every argument text of sound and subtitle tracks as the reference command line does.

Over the film of test_film.py (three sound tracks in three languages, the second the default; SubRip, ASS with
an attached font and a DVD bitmap subtitle track; chapters; tags on the file and on each track) and its Ogg
song, each case runs the same argument texts through video-encode and through `ffmpeg` and compares what
ffprobe reads back from both outputs: each stream's kind, codec, language, title, default and forced flags,
channel layout and tags; attachments; chapters; the file's tags. The cases also check, against the film:

  tones    each kept sound track carries its own source track's tone
  burn     a burned-in subtitle changes the bottom third of the picture during its cue and nothing above the
           middle, and nothing outside its cue; it matches the reference's burned picture. The ASS cue is
           burned with fontconfig shown no fonts at all: only the font attached to the film can draw it.

usage: engine_tracks_test.py VIDEO_ENCODE [CASE ...] [--keep FOLDER]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_film  # noqa: E402
from track_readback import no_fonts_environment, of_kind, picture_change, tone, tracks  # noqa: E402

FAST_H264 = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
# Tags a muxer or encoder writes by itself: they name the program, not the track.
OWN_TAGS = {"encoder", "duration", "handler_name", "vendor_id", "major_brand", "minor_version",
            "compatible_brands", "creation_time", "number_of_frames", "number_of_bytes", "_statistics_tags",
            "_statistics_writing_app", "_statistics_writing_date_utc", "bps"}
TONES = [s[2] for s in test_film.SOUND]


def film_tone(index):
    return TONES[index]


# name → (argument texts after the input(s), output extension, [(sound track of the output → source track)],
#         burned: (plain case name, the time a cue shows, a time none shows) or None, extra inputs)
# "FILM" and "EXTRA" stand for the film's and the extra subtitle file's path.
CASES = {
    # Three sound tracks reordered, each with its own bit rate, language, title and default flag.
    "sound-tracks-mkv": (["-map", "0:v", "-map", "0:a:1", "-map", "0:a:0", "-map", "0:a:2", *FAST_H264,
                          "-c:a", "aac", "-b:a:0", "192k", "-b:a:1", "128k", "-b:a:2", "64k",
                          "-metadata:s:a:0", "language=fra", "-metadata:s:a:0", "title=Français 5.1",
                          "-metadata:s:a:1", "language=eng", "-metadata:s:a:2", "language=deu",
                          "-disposition:a:0", "default", "-disposition:a:1", "0", "-disposition:a:2", "0", "-sn"],
                         ".mkv", [1, 0, 2], None, []),
    "sound-tracks-mp4": (["-map", "0:v", "-map", "0:a:1", "-map", "0:a:2", *FAST_H264, "-c:a", "aac",
                          "-b:a:0", "160k", "-b:a:1", "64k", "-metadata:s:a:0", "language=fra",
                          "-metadata:s:a:1", "language=deu", "-disposition:a:0", "default", "-disposition:a:1", "0",
                          "-sn"], ".mp4", [1, 2], None, []),
    # Everything copied: attachments, chapters and tags with it.
    "copy-all-mkv": (["-map", "0:v", "-map", "0:a", "-map", "0:s", "-map", "0:t?", "-c", "copy",
                      "-map_chapters", "0", "-map_metadata", "0"], ".mkv", [0, 1, 2], None, []),
    # Flags changed relative to the source's: the forced subtitle keeps its forced flag.
    "relative-flags-mkv": (["-map", "0:v", "-map", "0:a:0", "-map", "0:a:1", "-map", "0:s:0", "-map", "0:s:1",
                            "-c", "copy",
                            "-disposition:a:0", "+default", "-disposition:a:1", "-default",
                            "-disposition:s:0", "-default", "-disposition:s:1", "+default"], ".mkv", [0, 1], None, []),
    # Text to text (SubRip → ASS, ASS → SubRip), the bitmap copied; the font with them.
    "subtitles-mkv": (["-map", "0:v", "-map", "0:a:1", "-map", "0:s:0", "-map", "0:s:1", "-map", "0:s:2",
                       "-map", "0:t?", *FAST_H264, "-c:a", "aac", "-c:s:0", "ass", "-c:s:1", "srt", "-c:s:2", "copy",
                       "-disposition:s:0", "default"], ".mkv", [1], None, []),
    "subtitles-mp4": (["-map", "0:v", "-map", "0:a:1", "-map", "0:s:0", "-map", "0:s:1", *FAST_H264, "-c:a", "aac",
                       "-c:s", "mov_text", "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=fra"],
                      ".mp4", [1], None, []),
    "subtitles-webm": (["-map", "0:v", "-map", "0:a:0", "-map", "0:s:0", "-c:v", "libvpx-vp9", "-deadline",
                        "realtime", "-cpu-used", "8", "-b:v", "200k", "-c:a", "libopus", "-c:s", "webvtt"],
                       ".webm", [0], None, []),
    "no-subtitles-mkv": (["-map", "0:v", "-map", "0:a:1", *FAST_H264, "-c:a", "aac", "-sn",
                          "-map_chapters", "-1"], ".mkv", [1], None, []),
    # A subtitle file as a second input.
    "second-input-mp4": (["-map", "0:v", "-map", "0:a:1", "-map", "1:s:0", *FAST_H264, "-c:a", "aac",
                          "-c:s", "mov_text", "-metadata:s:s:0", "language=eng"], ".mp4", [1], None, ["EXTRA"]),
    # Per-stream tags: the Ogg song's title and artist, and one sound track's tags of the film.
    "song-tags-mp3": (["-map", "0:a:0", "-c:a", "libmp3lame", "-b:a", "128k", "-map_metadata", "0",
                       "-map_metadata:s:a:0", "0:s:a:0", "-id3v2_version", "3"], ".mp3", [None], None, ["OGG"]),
    "song-tags-m4a": (["-map", "0:a:0", "-c:a", "aac", "-map_metadata", "0", "-map_metadata:s:a:0", "0:s:a:0",
                       "-vn"], ".m4a", [None], None, ["OGG"]),
    "song-tags-flac": (["-map", "0:a:0", "-c:a", "flac", "-map_metadata", "0", "-map_metadata:s:a:0", "0:s:a:0"],
                       ".flac", [None], None, ["OGG"]),
    "track-tags-mp3": (["-map", "0:a:2", "-c:a", "libmp3lame", "-map_metadata", "0",
                        "-map_metadata:s:a:0", "0:s:a:2"], ".mp3", [2], None, []),
    # Burning in: the plain picture the burned ones are compared with.
    "plain-mp4": (["-map", "0:v", *FAST_H264, "-an", "-sn"], ".mp4", [], None, []),
    "burn-srt": (["-map", "0:v", "-vf", "subtitles=FILM:si=0", *FAST_H264, "-an", "-sn"], ".mp4", [],
                 ("plain-mp4", 1.0, 1.75), []),
    "burn-ass-attached-font": (["-map", "0:v", "-vf", "subtitles=FILM:si=1", *FAST_H264, "-an", "-sn"], ".mp4", [],
                               ("plain-mp4", 1.0, 1.75), []),
    "burn-bitmap": (["-filter_complex", "[0:v][0:s:2]overlay[v]", "-map", "[v]", "-map", "0:a:1", *FAST_H264,
                     "-c:a", "aac", "-sn"], ".mp4", [1], ("plain-mp4", 1.0, 1.75), []),
    # A path with blanks, a quote and the graph's own marks: each escaped for the filter and the graph.
    "burn-odd-path": (["-map", "0:v", "-vf", "subtitles=ODD:si=0", *FAST_H264, "-an", "-sn"], ".mp4", [],
                      ("plain-mp4", 1.0, 1.75), []),
    # A clip from 1 s on (input seek): the subtitles filter reads the file on its own clock, so the pictures are
    # put back on the source's clock around it. The cue (0.5-1.5 s) shows at 0.25 s of the clip, not at 0.75 s.
    "plain-cut-mp4": (["-map", "0:v", *FAST_H264, "-an", "-sn"], ".mp4", [], None, ["SEEK1"]),
    "burn-cut": (["-map", "0:v", "-vf", "setpts=PTS+1/TB,subtitles=FILM:si=1,setpts=PTS-STARTPTS", *FAST_H264, "-an",
                  "-sn"], ".mp4", [], ("plain-cut-mp4", 0.25, 0.75), ["SEEK1"]),
    "burn-second-input": (["-map", "0:v", "-vf", "subtitles=EXTRA", *FAST_H264, "-an", "-sn"], ".mp4", [],
                          ("plain-mp4", 1.0, 1.75), []),
}

# Where the engine keeps to its own rule. With no -disposition given, the engine copies each stream's flags from
# its source and invents none; this reference flags the first subtitle track default when none is (a player
# would then show subtitles the film did not show by default). The argument texts name the flags they want.
COPIES_FLAGS = {"copy-all-mkv"}

# In a burned picture: the subtitle area's mean change during a cue at least this (grey levels), above the
# middle at most a quarter of it, and with no cue shown at most this share of the change during the cue.
CUE_CHANGE, CLEAR_SHARE = 1.5, 0.4
# The engine's burned picture against the reference's: the subtitle area's mean difference at most this.
SAME_BURN = 1.0


def run(command, env=None, timeout=300):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, timeout=timeout)
    return result.returncode, result.stderr.decode(errors="replace")


def substitute(args, paths):
    names = {"FILM": paths["film"], "EXTRA": paths["srt"], "ODD": paths["odd"]}
    out = []
    for a in args:
        if "subtitles=" in a:
            before, _, filter_text = a.partition("subtitles=")
            filter_text, comma, after = filter_text.partition(",")
            name, _, rest = filter_text.partition(":")
            a = before + escape_filter("subtitles=" + escape_value(names[name]) + (":" + rest if rest else "")) + \
                comma + after
        out.append(a)
    return out


def escape_value(value):
    """A filter option's value: '\\', quote and ':' escaped."""
    return "".join("\\" + c if c in "\\':" else c for c in value)


def escape_filter(description):
    """A filter's description inside a graph: '\\', quote, brackets, ',' and ';' escaped."""
    return "".join("\\" + c if c in "\\'[],;" else c for c in description)


def convert(program, name, case, paths, folder, env):
    args, ext, _, _, extra = case
    inputs = (["-ss", "1"] if "SEEK1" in extra else []) + (["-i", paths["ogg"]] if "OGG" in extra else
                                                          ["-i", paths["film"]])
    if "EXTRA" in extra:
        inputs += ["-i", paths["srt"]]
    out = os.path.join(folder, f"{name}.{os.path.basename(program)}{ext}")
    prefix = [program, "-nostdin", "-v", "error", "-y"] if os.path.basename(program) == "ffmpeg" else [program, "-y"]
    code, err = run(prefix + inputs + substitute(args, paths) + [out], env=env)
    if code != 0 or not os.path.isfile(out):
        raise AssertionError(f"{os.path.basename(program)} exited {code}: {err.strip()[-600:]}")
    return out


def summary(info):
    """What the two outputs must share."""
    def stream(s):
        tags = {k: v for k, v in s["tags"].items() if k not in OWN_TAGS and k not in ("language", "title")}
        return (s["kind"], s["codec"], s["language"], s["title"], s["default"], s["forced"], s["layout"],
                s["filename"], tuple(sorted(tags.items())))
    tags = {k: v for k, v in info["tags"].items() if k not in OWN_TAGS}
    return [stream(s) for s in info["streams"]], info["chapters"], sorted(tags.items())


def same_but_named(mine, theirs):
    """The same outputs but that the engine names a layout the reference leaves unnamed (this reference's AAC
    encoder writes 5.1 sound with no layout; the engine gives each encoder a layout it takes)."""
    if len(mine[0]) != len(theirs[0]) or mine[1:] != theirs[1:]:
        return False
    return all(a == b or (a[:6] + a[7:] == b[:6] + b[7:] and a[6] and not b[6]) for a, b in zip(mine[0], theirs[0]))


def without_subtitle_default(summary_value):
    streams, chapters, tags = summary_value
    return [s[:4] + (False,) + s[5:] if s[0] == "subtitle" else s for s in streams], chapters, tags


def describe(summary_value):
    streams, chapters, tags = summary_value
    lines = [f"    {s}" for s in streams] + [f"    chapters {chapters}", f"    tags {tags}"]
    return "\n".join(lines)


def check_case(name, case, paths, folder, outputs):
    args, ext, sound_map, burned, extra = case
    env = no_fonts_environment(folder) if name == "burn-ass-attached-font" else None
    ours = convert(VIDEO_ENCODE, name, case, paths, folder, env)
    reference = convert("ffmpeg", name, case, paths, folder, env)
    outputs[name] = (ours, reference)
    failures = []
    mine, theirs = summary(tracks(ours)), summary(tracks(reference))
    if name in COPIES_FLAGS:
        source_flags = [s["default"] for s in of_kind(tracks(paths["film"]), "subtitle")]
        ours_flags = [s["default"] for s in of_kind(tracks(ours), "subtitle")]
        if ours_flags != source_flags:
            failures.append(f"subtitle default flags {ours_flags}; the source's {source_flags}")
        mine, theirs = without_subtitle_default(mine), without_subtitle_default(theirs)
    if same_but_named(mine, theirs):
        mine = theirs
    if mine != theirs:
        failures.append(f"the output differs from the reference's:\n  engine:\n{describe(mine)}\n"
                        f"  reference:\n{describe(theirs)}")
    source = paths["ogg"] if "OGG" in extra else paths["film"]
    for number, from_track in enumerate(sound_map):
        want = tone(source, 0) if from_track is None else film_tone(from_track)
        got = tone(ours, number)
        if abs(got - want) > 0.02 * want:
            failures.append(f"sound track {number + 1} carries {got:.0f} Hz; its source track {want:.0f} Hz")
    if burned:
        plain_name, cue_time, clear_time = burned
        plain = outputs[plain_name][0]
        area, above = picture_change(plain, ours, cue_time)
        clear_area, _ = picture_change(plain, ours, clear_time)
        if area < CUE_CHANGE or above > area / 4:
            failures.append(f"during the cue at {cue_time} s the subtitle area changes by {area:.2f} and the "
                            f"picture above the middle by {above:.2f} (wanted ≥ {CUE_CHANGE} and ≤ a quarter)")
        if clear_area > CLEAR_SHARE * area:
            failures.append(f"with no cue at {clear_time} s the subtitle area still changes by {clear_area:.2f}")
        apart, _ = picture_change(reference, ours, cue_time)
        if apart > SAME_BURN:
            failures.append(f"the burned cue differs from the reference's by {apart:.2f} in the subtitle area")
    return failures


VIDEO_ENCODE = ""


def main():
    global VIDEO_ENCODE
    argv = sys.argv[1:]
    keep = None
    if "--keep" in argv:
        keep = os.path.abspath(argv[argv.index("--keep") + 1])
        del argv[argv.index("--keep"):argv.index("--keep") + 2]
    if not argv:
        print(__doc__)
        return 2
    VIDEO_ENCODE = os.path.abspath(argv[0])
    wanted = argv[1:] or list(CASES)
    unknown = [w for w in wanted if w not in CASES]
    if unknown:
        print(f"unknown cases: {', '.join(unknown)} (known: {', '.join(CASES)})")
        return 2
    # A burned case needs its plain picture first.
    for name in list(wanted):
        if CASES[name][3] and CASES[name][3][0] not in wanted:
            wanted.insert(0, CASES[name][3][0])
    folder = keep or tempfile.mkdtemp(prefix="engine-tracks-")
    os.makedirs(folder, exist_ok=True)
    try:
        paths = test_film.make(os.path.join(folder, "film"))
        paths["odd"] = os.path.join(folder, "odd dir", "it's, [a];b:c.mkv")
        os.makedirs(os.path.dirname(paths["odd"]), exist_ok=True)
        shutil.copyfile(paths["film"], paths["odd"])
        outputs, failed = {}, 0
        for name in wanted:
            try:
                failures = check_case(name, CASES[name], paths, folder, outputs)
            except AssertionError as e:
                failures = [str(e)]
            print(("ok    " if not failures else "FAIL  ") + name, flush=True)
            for failure in failures:
                print("      " + failure.replace("\n", "\n      "))
            failed += bool(failures)
        print(f"{len(wanted) - failed} of {len(wanted)} cases pass")
        return 1 if failed else 0
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
