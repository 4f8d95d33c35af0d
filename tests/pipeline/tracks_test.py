#!/usr/bin/env python3
"""Every track a film carries, through video-convert: profile × track choice, read back.

Over the film of test_film.py (sound in English, French (the default, 5.1) and German at 440, 660 and 880 Hz;
SubRip (forced), ASS with an attached font and DVD bitmap subtitles; chapters) and its Ogg song (title and
artist on the stream), converts with each profile family's representative and each choice:

  default     no option: the source's default sound track (the French), for every profile
  all         --audio-tracks all
  chosen      --audio-tracks eng,deu
  keep        --subtitles keep
  forced      --subtitles keep --forced-subtitles
  file        --subtitles keep --subtitle-file extra-cues.srt
  none        --subtitles none
  burn-text   --subtitles burn:2   (the ASS track, drawn with the attached font only)
  burn-bitmap --subtitles burn:3   (the DVD bitmap track)

and reads each output back with ffprobe:

  sound   the kept tracks in order: language, default flag (one default: the source's if kept, else the first),
          a named layout above two channels, and each track's tone (its frequency) that of its source track;
          a profile of one sound track (the audio profiles, AVI) holds the first chosen
  subs    the soft subtitle tracks: codec in the container's form (MP4 mov_text, WebM WebVTT, Matroska the
          source's text forms and the bitmap copied), language, forced flag; none where none are asked for
  fonts   Matroska outputs with subtitles keep the attached font
  chap    chapters where the container holds them
  tags    the Ogg song's title and artist in the audio outputs
  burn    the subtitle area (bottom third) changes during the cue and nothing above the middle does, and nothing
          after the cue; against the same profile's output without subtitles. The ASS cue is burned with
          fontconfig shown no fonts at all (only the attached font can draw it) and is compared with the same
          argument texts run by the reference ffmpeg.

Prints the table (rows: profiles, columns: choices; ✔, – for a pair that does not apply, or the failed checks)
and the reasons below it.

usage: tracks_test.py VIDEO_CONVERT [WORK_FOLDER]
  VC_TRACKS_PROFILES=mkv,mp3  VC_TRACKS_CHOICES=default,keep  run a subset
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_film  # noqa: E402
from track_readback import no_fonts_environment, of_kind, picture_change, tone, tracks  # noqa: E402

SKIP = 77
VIDEO_CONVERT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""

# profile → (family, container)
PROFILES = {"mkv": "matroska", "mp4": "mp4", "avi": "avi", "mkv-h.265": "matroska", "webm-vp9": "webm",
            "mp4-h.265": "mp4", "mp3": "audio", "m4a": "audio", "flac": "audio"}
LANGUAGES = [s[0] for s in test_film.SOUND]
CHOICES = {
    "default": [],
    "all": ["--audio-tracks", "all"],
    "chosen": ["--audio-tracks", "eng,deu"],
    "keep": ["--subtitles", "keep"],
    "forced": ["--subtitles", "keep", "--forced-subtitles"],
    "file": ["--subtitles", "keep", "--subtitle-file", "EXTRA"],
    "none": ["--subtitles", "none"],
    "burn-text": ["--subtitles", "burn:2"],
    "burn-bitmap": ["--subtitles", "burn:3"],
}
SUBTITLE_CHOICES = {"keep", "forced", "file", "none", "burn-text", "burn-bitmap"}
# The sound tracks each choice keeps (source track numbers from 0).
KEPT_SOUND = {"all": [0, 1, 2], "chosen": [0, 2]}
# The soft subtitle forms of each container: source codec → written codec (absent: dropped).
SUBTITLE_FORMS = {
    "matroska": {"subrip": "subrip", "ass": "ass", "dvd_subtitle": "dvd_subtitle"},
    "mp4": {"subrip": "mov_text", "ass": "mov_text"},
    "webm": {"subrip": "webvtt", "ass": "webvtt"},
    "avi": {}, "audio": {},
}
CHAPTERED = {"matroska", "mp4", "webm"}
# Profiles that keep one sound track: sound-only files, and AVI, whose players
# and devices mostly play the first track only.
ONE_SOUND_TRACK = {"audio", "avi"}
# Containers that store a track's language and default flag.
LANGUAGE_TAGGED = {"matroska", "mp4", "webm"}
# A burned cue: the time it shows, a time none shows (see test_film.CUE).
CUE_TIME, CLEAR_TIME = 1.0, 1.75
CUE_CHANGE, CLEAR_SHARE, SAME_BURN = 1.5, 0.4, 1.5


def run(command, env=None, timeout=600):
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", "did not end in %d s" % timeout
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def split_arguments(text):
    """The engine's splitting of an argument text (engine/src/options/argument_text.cpp)."""
    tokens, pos, length = [], 0, len(text)
    while True:
        while pos < length and text[pos] in " \t":
            pos += 1
        if pos == length:
            return tokens
        token, quoted = "", False
        while True:
            backslashes = 0
            while pos < length and text[pos] == "\\":
                backslashes += 1
                pos += 1
            copy = True
            if pos < length and text[pos] == '"':
                if backslashes % 2 == 0:
                    if quoted and pos + 1 < length and text[pos + 1] == '"':
                        pos += 1
                    else:
                        copy = False
                    quoted = not quoted
                backslashes //= 2
            token += "\\" * backslashes
            if pos == length or (not quoted and text[pos] in " \t"):
                break
            if copy:
                token += text[pos]
            pos += 1
        tokens.append(token)


def options_of(choice, paths):
    return [paths["srt"] if a == "EXTRA" else a for a in CHOICES.get(choice, [])]


def convert(profile, choice, source, paths, folder, env):
    """(output path or None, the reason when none, the task's argument texts)."""
    out_folder = os.path.join(folder, "out", profile, choice)
    os.makedirs(out_folder, exist_ok=True)
    base = [VIDEO_CONVERT, "--profile", profile, "-q", "--output-folder", out_folder, "--overwrite"]
    base += options_of(choice, paths)
    code, out, err = run(base + ["--dry-run", source], env=env)
    texts = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("input options", "output options", "output file"):
            texts[key] = value.strip()
    if code != 0:
        return None, f"--dry-run exited {code}: {err.strip()[-300:]}", texts
    code, out, err = run(base + ["--json", source], env=env)
    for line in out.splitlines():
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("event") == "end":
            if event.get("state") not in ("done", "warning"):
                return None, f"the task ended {event.get('state')}: {event.get('reason', '')}", texts
            return event.get("output"), "", texts
    return None, f"video-convert exited {code} with no end: {err.strip()[-300:]}", texts


def expected_sound(profile, choice):
    kept = KEPT_SOUND.get(choice, [test_film.DEFAULT_SOUND])
    return kept[:1] if PROFILES[profile] in ONE_SOUND_TRACK else kept


def expected_subtitles(profile, choice):
    """[(source subtitle number or "file", written codec)] of the soft tracks; None: not checked (the profile's
    own rule)."""
    family = PROFILES[profile]
    if family == "audio" or choice in ("none", "burn-text", "burn-bitmap"):
        return []
    if choice not in ("keep", "forced", "file"):
        return None if family != "matroska" else expected_subtitles(profile, "keep")
    forms = SUBTITLE_FORMS[family]
    numbers = [test_film.FORCED_SUBTITLE] if choice == "forced" else list(range(len(test_film.SUBTITLES)))
    kept = [(n, forms[test_film.SUBTITLES[n][2]]) for n in numbers if test_film.SUBTITLES[n][2] in forms]
    if choice == "file" and "subrip" in forms:
        kept.append(("file", forms["subrip"]))
    return kept


def check_sound(profile, choice, output, info):
    failures = []
    want = expected_sound(profile, choice)
    got = of_kind(info, "audio")
    languages = [s["language"] for s in got]
    if len(got) != len(want):
        return [("sound", f"{len(got)} sound tracks ({', '.join(languages) or 'none'}); wanted "
                          f"{', '.join(LANGUAGES[n] for n in want)}")]
    if PROFILES[profile] in LANGUAGE_TAGGED and languages != [LANGUAGES[n] for n in want]:
        failures.append(("sound", f"languages {languages}; wanted {[LANGUAGES[n] for n in want]}"))
    if PROFILES[profile] in LANGUAGE_TAGGED:
        defaults = [s["language"] for s in got if s["default"]]
        wanted_default = LANGUAGES[test_film.DEFAULT_SOUND] if test_film.DEFAULT_SOUND in want else LANGUAGES[want[0]]
        if defaults != [wanted_default]:
            failures.append(("sound", f"default flag on {defaults or 'no track'}; wanted on {wanted_default}"))
    for number, (track, source_number) in enumerate(zip(got, want)):
        if track["channels"] > 2 and not track["layout"]:
            failures.append(("lay", f"sound track {number + 1}: {track['channels']} channels, no named layout"))
        frequency, source_frequency = tone(output, number), test_film.SOUND[source_number][2]
        if abs(frequency - source_frequency) > 0.02 * source_frequency:
            failures.append(("tone", f"sound track {number + 1} carries {frequency:.0f} Hz; its source "
                                     f"({LANGUAGES[source_number]}) {source_frequency} Hz"))
    return failures


def check_subtitles(profile, choice, info):
    failures = []
    want = expected_subtitles(profile, choice)
    got = of_kind(info, "subtitle")
    if want is not None:
        got_text = [(s["codec"], s["language"], s["forced"]) for s in got]
        want_text = [(codec, test_film.SUBTITLES[n][0] if n != "file" else None,
                      n == test_film.FORCED_SUBTITLE) for n, codec in want]
        # A file of its own has no language of its own: any is right.
        same = len(got_text) == len(want_text) and all(
            g[0] == w[0] and (w[1] is None or g[1] == w[1]) and (w[1] is None or g[2] == w[2])
            for g, w in zip(got_text, want_text))
        if not same:
            failures.append(("subs", f"subtitle tracks {got_text}; wanted {want_text}"))
    family = PROFILES[profile]
    fonts = [s["filename"] for s in of_kind(info, "attachment")]
    if family == "matroska" and any(codec == "ass" for _, codec in (want or [])) and \
            os.path.basename(test_film.FONT_FILE) not in fonts:
        failures.append(("fonts", f"attachments {fonts}; the ASS track's font is missing"))
    if family in CHAPTERED and choice in ("default", "keep"):
        titles = [c[0] for c in test_film.CHAPTERS]
        if info["chapters"] != titles:
            failures.append(("chap", f"chapters {info['chapters']}; wanted {titles}"))
    return failures


def check_burn(profile, choice, output, plain, texts, paths, folder, env):
    failures = []
    if of_kind(tracks(output), "subtitle"):
        failures.append(("burn", "a burned-in track is also kept as a soft track"))
    area, above = picture_change(plain, output, CUE_TIME)
    clear_area, _ = picture_change(plain, output, CLEAR_TIME)
    if area < CUE_CHANGE or above > area / 4:
        failures.append(("burn", f"during the cue the subtitle area changes by {area:.2f} and above the middle by "
                                 f"{above:.2f} (wanted ≥ {CUE_CHANGE} and ≤ a quarter of it)"))
    if clear_area > CLEAR_SHARE * max(area, CUE_CHANGE):
        failures.append(("burn", f"with no cue the subtitle area still changes by {clear_area:.2f}"))
    if choice == "burn-text":
        # The same argument texts through the reference command line, with the same (attached) font only.
        reference = os.path.join(folder, "out", profile, "reference" + os.path.splitext(output)[1])
        command = ["ffmpeg", "-nostdin", "-v", "error", "-y"] + split_arguments(texts.get("input options", ""))
        # The reference's libopus refuses 5.1(side), which the engine turns into
        # a layout it takes; two channels do here. The sound stays in, as it
        # moves the pictures' times.
        output_options = split_arguments(texts.get("output options", ""))
        if "libopus" in output_options:
            output_options += ["-ac", "2"]
        command += ["-i", paths["film"]] + output_options + [reference]
        code, _, err = run(command, env=env)
        if code != 0:
            failures.append(("burn", f"the reference ffmpeg refuses the argument texts: {err.strip()[-300:]}"))
        else:
            apart, _ = picture_change(reference, output, CUE_TIME)
            if apart > SAME_BURN:
                failures.append(("burn", f"the burned cue differs from the reference's by {apart:.2f}"))
    return failures


def check_cell(profile, choice, paths, folder, plains):
    family = PROFILES[profile]
    if family == "audio" and choice in SUBTITLE_CHOICES:
        return None
    env = no_fonts_environment(folder) if choice == "burn-text" else None
    output, reason, texts = convert(profile, choice, paths["film"], paths, folder, env)
    if output is None or not os.path.isfile(output):
        return [("conv", reason or "no output file")]
    if choice == "none":
        plains[profile] = output
    info = tracks(output)
    failures = check_sound(profile, choice, output, info) + check_subtitles(profile, choice, info)
    if choice.startswith("burn"):
        if profile not in plains:
            return failures + [("burn", "no output without subtitles to compare with (the none column failed)")]
        failures += check_burn(profile, choice, output, plains[profile], texts, paths, folder, env)
    return failures


def check_song(profile, paths, folder):
    """The Ogg song through an audio profile: its stream's title and artist kept."""
    output, reason, _ = convert(profile, "song", paths["ogg"], paths, folder, None)
    if output is None:
        return [("conv", reason)]
    info = tracks(output)
    found = dict(info["tags"])
    for s in of_kind(info, "audio"):
        found.update(s["tags"])
    missing = [f"{k}={v}" for k, v in test_film.OGG_TAGS.items() if found.get(k) != v]
    return [("tags", f"missing {', '.join(missing)} (found {found})")] if missing else []


CODES = {"conv": "no output", "sound": "sound tracks", "lay": "no named layout", "tone": "another track's tone",
         "subs": "subtitle tracks", "fonts": "attached font lost", "chap": "chapters", "tags": "song tags",
         "burn": "burned-in subtitles", "check": "the check itself failed"}


def chosen(names, variable):
    wanted = [w.strip() for w in os.environ.get(variable, "").split(",") if w.strip()]
    unknown = [w for w in wanted if w not in names]
    if unknown:
        raise SystemExit(f"{variable}: unknown {', '.join(unknown)} (known: {', '.join(names)})")
    return wanted or list(names)


def main():
    if not VIDEO_CONVERT:
        print(__doc__)
        return 2
    for tool in ("ffmpeg", "ffprobe"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/install-deps installs it)")
            return SKIP
    keep = len(sys.argv) > 2
    folder = os.path.abspath(sys.argv[2]) if keep else tempfile.mkdtemp(prefix="tracks-")
    try:
        return table(folder)
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


def table(folder):
    profiles = chosen(PROFILES, "VC_TRACKS_PROFILES")
    choices = chosen(CHOICES, "VC_TRACKS_CHOICES")
    # The burned columns compare with the none column's output.
    order = sorted(choices, key=lambda c: c.startswith("burn"))
    if any(c.startswith("burn") for c in choices) and "none" not in order:
        order.insert(0, "none")
    paths = test_film.make(os.path.join(folder, "film"))
    cells, plains = {}, {}
    for profile in profiles:
        for choice in order:
            try:
                cells[(profile, choice)] = check_cell(profile, choice, paths, folder, plains)
            except Exception as e:  # a fault of the reading-back: shown in its cell, the table goes on
                cells[(profile, choice)] = [("check", f"{type(e).__name__}: {e}")]
        if PROFILES[profile] == "audio":
            try:
                cells[(profile, "song")] = check_song(profile, paths, folder)
            except Exception as e:
                cells[(profile, "song")] = [("check", f"{type(e).__name__}: {e}")]
    columns = choices + (["song"] if any(PROFILES[p] == "audio" for p in profiles) else [])
    width, column = max(len(p) for p in profiles) + 1, 12
    print("\n" + " " * width + "".join(f"{c:>{column}}" for c in columns))
    reasons = []
    for profile in profiles:
        row = profile.ljust(width)
        for choice in columns:
            result = cells.get((profile, choice))
            if result is None:
                text = "–"
            elif not result:
                text = "✔"
            else:
                text = "+".join(sorted({code for code, _ in result}, key=list(CODES).index))[:column - 1]
                reasons += [f"  {profile} × {choice}: {code}: {why}" for code, why in result]
            row += f"{text:>{column}}"
        print(row)
    print("\n✔ right   – does not apply")
    for code, meaning in CODES.items():
        print(f"{code:<6}{meaning}")
    if reasons:
        print("\nfailed:\n" + "\n".join(reasons))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
