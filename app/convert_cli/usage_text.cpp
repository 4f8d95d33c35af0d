/*
 * Holds the fixed texts of --help, --version and --list-profiles. main writes each one to standard
 * output in the local 8-bit encoding and then exits with success. The help text is one literal.
 * The version comes from the VC_PROGRAM_VERSION macro, and the profile list walks every row of the
 * profile table.
 */
#include "usage_text.h"

#include "core/format_profiles.h"
#include "core/profile_names.h"
#include "program_version.h"

namespace vc {

QString ConvertUsageText() {
  // Option names start at column 2 and their descriptions at column 26. Continuation lines are
  // indented to the same column, so a new option should keep both columns to line up with the
  // rest.
  return QStringLiteral(
      "usage: video-convert [settings] FILE...\n"
      "       video-convert --list-profiles | --show-profile NAME\n"
      "       video-convert --help | --version\n"
      "\n"
      "Converts each FILE with one output profile, one after another, as the\n"
      "converter's window does. Outputs are named SOURCE_new001.EXT (the first\n"
      "free number) in the output folder unless -o or --name says otherwise.\n"
      "A setting left out is Auto.\n"
      "\n"
      "Profile and output:\n"
      "  --profile NAME          mp4 (default), iphone-h.264, mp3, ... or the display\n"
      "                          name (see --list-profiles)\n"
      "  --output-folder DIR     where outputs go (default: the current folder)\n"
      "  -o, --output NAME       the output file of the one FILE given\n"
      "  --name TEMPLATE         name outputs from the fields {name} (the source's\n"
      "                          name without suffix), {profile}, {ext} and {index}\n"
      "                          (place on the command line), e.g.\n"
      "                          \"{name}_{profile}.{ext}\"; {{ and }} are braces\n"
      "  --overwrite             replace an existing -o/--name output once the\n"
      "                          conversion has finished (a failed one keeps it)\n"
      "  --no-clobber            skip a source whose -o/--name output exists\n"
      "                          (one line, exit 0); without either, an existing\n"
      "                          output is an error for that source. Numbered\n"
      "                          names never replace a file.\n"
      "  --clip START-END        convert only this part; times in seconds or\n"
      "                          [HH:]MM:SS[.mmm]; END may be left out (to the end)\n"
      "Video:\n"
      "  --encoder NAME          e.g. h264, mpeg4, xvid (what the profile offers)\n"
      "  --size WxH              frame size from the profile's list\n"
      "  --resize MODE           stretch, cut or fit when the aspect changes\n"
      "  --video-bitrate KBPS    200 to 3000 in steps of 100 (newer profiles: up\n"
      "                          to 50000)\n"
      "  --quality STEP          high, standard, small or \"bit rate\" (x264, x265,\n"
      "                          AV1, VP9; auto: standard on the newer profiles)\n"
      "  --fps RATE              frame rate from the profile's list\n"
      "  --aspect RATIO          4:3 or 16:9\n"
      "  --rotate DEGREES        0, 90, 180 or 270\n"
      "  --flip MODE             none, vertical or horizontal\n"
      "  --watermark FILE        lay a picture over the video, with\n"
      "    --position WHERE      left-top ... right-bottom (default left-top)\n"
      "    --margin X,Y          distance from the edges in pixels (default 0,0)\n"
      "    --scale S             picture scale, 0.1 to 10 (default 1)\n"
      "Audio:\n"
      "  --audio-encoder NAME    e.g. aac, mp3, ac3\n"
      "  --audio-bitrate KBPS    from the profile's list\n"
      "  --sample-rate HZ        8000, 11025, 22050 or 44100 (newer profiles: their\n"
      "                          own list)\n"
      "  --channels N            mono or stereo (1 or 2)\n"
      "Run:\n"
      "  -n, --dry-run           print the input and output argument texts of each\n"
      "                          task and convert nothing\n"
      "  -q, --quiet             no progress line\n"
      "  --json                  one JSON object per line on standard output for\n"
      "                          each event: start, progress, end (output, state,\n"
      "                          reason), batch-end\n"
      "  -h, --help              this text\n"
      "  --version               the program's version\n"
      "  --list-profiles         the profiles' short and display names\n"
      "  --show-profile NAME     what one profile offers for each setting and what\n"
      "                          Auto picks on two example sources\n"
      "\n"
      "Every setting also takes the value auto. A value the profile does not offer\n"
      "is refused with the list of what it offers.\n"
      "\n"
      "The produced file names go to standard output, one per line (with --json\n"
      "only the JSON lines do); messages and progress go to standard error.\n"
      "Progress on standard error: on a terminal one line updated in place\n"
      "(task bar, speed, batch bar, time left), otherwise one line per report.\n"
      "Ctrl-C stops the running task (its output stays playable) and the batch.\n"
      "Exit status: 0 every task succeeded, 1 a file or task failed, 2 bad command\n"
      "line, 130 stopped by Ctrl-C.\n"
      "\n"
      "Examples:\n"
      "  video-convert --profile iphone-h.264 --size 640x480 --output-folder out *.mov\n"
      "  video-convert -o phone.mp4 holiday.mov\n"
      "  video-convert --profile mp3 --name \"{name}.{ext}\" --no-clobber *.mp4\n"
      "  video-convert --show-profile mp3\n");
}

// The macro is a C string; wrapping it as Latin-1 avoids a conversion step. The text ends with a
// newline because main prints it with fputs, which adds none.
QString VersionText() { return QStringLiteral("video-convert %1\n").arg(QLatin1String(VC_PROGRAM_VERSION)); }

// One line per profile row, from 0 to FormatProfileCount - 1, in table order.
QString ProfileListText() {
  QString text;
  for (int row = 0; row < FormatProfileCount; ++row)
    text += QStringLiteral("%1 %2\n").arg(ProfileShortName(row), -14).arg(ProfileField(row, 2));
  return text;
}

}  // namespace vc
