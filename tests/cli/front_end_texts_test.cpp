// The texts of the command lines that need no conversion: video-convert's
// progress line (it must never wrap an 80-column terminal), its --version and
// --show-profile, and what the window program answers before it opens.
#include <QtTest>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert_cli/convert_arguments.h"
#include "convert_cli/profile_details_text.h"
#include "convert_cli/progress_bar_text.h"
#include "convert_cli/usage_text.h"
#include "core/format_profiles.h"
#include "core/profile_names.h"
#include "core/window_start_check.h"
#include "program_version.h"

using namespace vc;

// Tests the texts and argument parsing of the command-line program and the window program's early
// start check. Each test walks a table of cases, and the QVERIFY2 messages carry the case's name
// or arguments so a failure names its case.
class FrontEndTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each value set gives, in order, the task number, task count, name, task percent, frames per
  // second, batch percent and time left in microseconds (std::nullopt: unknown). Out-of-range
  // values such as 250% or -20 are included because the line must still fit and stay well formed.
  void progressLineFitsEightyColumns() {
    const QString longName = QStringLiteral("a_very_long_holiday_recording_from_the_mountains_2026_new001.mp4");
    struct Case {
      const char* What;
      TProgressLineValues Values;
    } cases[] = {
        {"usual", {1, 3, "clip_new001.mp4", 50, 120, 16, 42'000'000}},
        {"long name", {2, 3, longName, 99, 30, 66, 3'600'000'000}},
        {"nothing known yet", {1, 1, longName, 0, -1, 0, std::nullopt}},
        {"big batch, fast, days left", {9999, 12000, longName, 100, 99999, 100, int64_t(400) * 3600 * 1'000'000}},
        {"out of range", {1, 1, "x.mp3", 250, 5, -20, -5}},
        {"empty name", {1, 1, "", 10, 5, 5, 1'000'000}},
    };
    // For any values, the line must fit ProgressLineWidth, start with "[number/count] ", contain
    // "batch" and end in " left".
    for (const Case& c : cases) {
      const QString line = ProgressLineText(c.Values);
      QVERIFY2(line.size() <= ProgressLineWidth, qPrintable(QStringLiteral("%1: %2 characters: %3")
                                                                 .arg(c.What).arg(line.size()).arg(line)));
      QVERIFY2(line.startsWith(QStringLiteral("[%1/%2] ").arg(c.Values.TaskNumber).arg(c.Values.TaskCount)),
               qPrintable(line));
      QVERIFY2(line.contains(QStringLiteral("batch")) && line.endsWith(QStringLiteral(" left")), qPrintable(line));
    }
    // A name that fits stays whole; a long one keeps its start and extension.
    QVERIFY(ProgressLineText(cases[0].Values).contains(QStringLiteral(" clip_new001.mp4 [######------]  50% ")));
    // The long name is cut so the whole line is exactly ProgressLineWidth: its start "a_very" and
    // its end "01.mp4" stay, joined by "...".
    const QString shortened = ProgressLineText(cases[1].Values);
    QVERIFY2(shortened.startsWith(QStringLiteral("[2/3] a_very")) && shortened.contains(QStringLiteral("...")) &&
                 shortened.contains(QStringLiteral("01.mp4 [")) && shortened.size() == ProgressLineWidth,
             qPrintable(shortened));
    // 3'600'000'000 microseconds is 3600 seconds, shown as 1:00:00.
    QVERIFY(shortened.endsWith(QStringLiteral("1:00:00 left")));
    // A rate of -1 is shown as "-" and an unknown time left as "--:--".
    QVERIFY(ProgressLineText(cases[2].Values).contains(QStringLiteral("    - fps | batch   0% | --:-- left")));
    // 250% is shown as a full bar of 12 cells and 100%; 50% in the first case fills 6 of them.
    QVERIFY(ProgressLineText(cases[4].Values).contains(QStringLiteral("[############] 100%")));
  }

  // --jobs: the line names every running task in task order, and still
  // fits however many run.
  void sideBySideProgressLine() {
    const QString longName = QStringLiteral("a_very_long_holiday_recording_from_the_mountains_2026_new001.mp4");
    // Task 3 of 8 at 40%, with task 2 at 12% running beside it. The bracket lists the running
    // numbers in task order (2 before 3), and each name is followed by its percent. 70'000'000
    // microseconds is 70 seconds, shown as 1:10.
    TProgressLineValues two{3, 8, "b_new001.mp4", 40, 120, 31, 70'000'000};
    const std::vector<TOtherRunningTask> first{{2, "a_new001.mp4", 12}};
    QCOMPARE(ProgressLineText(two, first),
             QStringLiteral("[2,3/8] a_new001.mp4  12% b_new001.mp4  40% | batch  31% | 1:10 left"));
    const TProgressLineValues many{1, 40, longName, 5, 30, 0, std::nullopt};
    std::vector<TOtherRunningTask> seven;
    // Seven more tasks, numbers 2 to 8 at 20% to 80%, all with the long name, so the line has to
    // shorten names to fit.
    for (int n = 2; n <= 8; ++n) seven.push_back({n, longName, n * 10});
    two.Name = longName;
    for (const QString& line : {ProgressLineText(two, first), ProgressLineText(many, seven)}) {
      QVERIFY2(line.size() <= ProgressLineWidth, qPrintable(line));
      QVERIFY2(line.endsWith(QStringLiteral(" left")), qPrintable(line));
    }
    // All eight running task numbers stay in the bracket even when the names are shortened.
    QVERIFY(ProgressLineText(many, seven).startsWith(QStringLiteral("[1,2,3,4,5,6,7,8/40] ")));
    // --jobs takes a count or auto; anything else is a bad command line.
    TConvertRequest request;
    // The same request is reused across parses; each case sets Parallel itself.
    QString error;
    QVERIFY(ParseConvertArguments({"x.mp4"}, request, error));
    // Without --jobs one task runs at a time; "auto" is stored as 0, and the "--jobs=3" form is
    // accepted as well as a separate value.
    QCOMPARE(request.Parallel, 1);
    QVERIFY(ParseConvertArguments({"--jobs", "auto", "x.mp4"}, request, error));
    QCOMPARE(request.Parallel, 0);
    QVERIFY(ParseConvertArguments({"--jobs=3", "x.mp4"}, request, error));
    QCOMPARE(request.Parallel, 3);
    // Zero, a word and a negative count are each refused with a message naming --jobs.
    for (const char* bad : {"0", "many", "-1"}) {
      QVERIFY(!ParseConvertArguments({"--jobs", bad, "x.mp4"}, request, error));
      QVERIFY2(error.contains("--jobs"), qPrintable(error));
    }
  }

  void versionAndShowProfileArguments() {
    struct Case {
      QStringList Arguments;
      bool Ok;
      bool Version;
      QString Profile;  // short name of the profile to show, empty: none
      QString Error;
    } cases[] = {
        {{"--version"}, true, true, "", ""},
        {{"--show-profile", "mp3"}, true, false, "mp3", ""},
        {{"--show-profile=MP4 - MPEG-4 Video"}, true, false, "mp4", ""},
        {{"--show-profile", "iphone-h.264"}, true, false, "iphone-h.264", ""},
        {{"--show-profile", "nope"}, false, false, "", "unknown profile \"nope\""},
        {{"--show-profile"}, false, false, "", "option --show-profile needs a value"},
        {{"--version=2"}, false, false, "", "option --version takes no value"},
    };
    // A profile may be named by its short name or by its full list text ("MP4 - MPEG-4 Video"
    // resolves to "mp4").
    for (const Case& c : cases) {
      TConvertRequest request;
      QString error;
      const bool ok = ParseConvertArguments(c.Arguments, request, error);
      const QByteArray what = c.Arguments.join(' ').toUtf8();
      QVERIFY2(ok == c.Ok, what + ": " + error.toUtf8());
      if (!ok) {
        // Only the start of the message is compared, so a case may give just the leading words.
        QVERIFY2(error.startsWith(c.Error), what + ": " + error.toUtf8());
        continue;
      }
      QCOMPARE(request.Version, c.Version);
      // A negative ShowProfileRow means no profile was asked for; otherwise the row is turned back
      // into its short name for comparison.
      QCOMPARE(request.ShowProfileRow >= 0 ? ProfileShortName(request.ShowProfileRow) : QString(), c.Profile);
    }
    // The version line is the program name, the version macro and one line end.
    QCOMPARE(VersionText(), QStringLiteral("video-convert " VC_PROGRAM_VERSION "\n"));
  }

  void showProfileListsWhatTheWindowOffers() {
    // Every profile row is checked, so a profile added to the table is covered without a new case.
    for (int row = 0; row < FormatProfileCount; ++row) {
      const QString text = ProfileDetailsText(row);
      const QString container = ProfileField(row, 0), key = ProfileField(row, 1);
      QVERIFY2(text.startsWith(ProfileShortName(row) + QStringLiteral(": ") + ProfileField(row, 2)), qPrintable(text));
      // Every line fits a terminal; a long list goes on under its first item.
      const QStringList lines = text.split(QLatin1Char('\n'));
      // 79 rather than 80 columns per line.
      for (const QString& line : lines) QVERIFY2(line.size() <= 79, qPrintable(line));
      // Finds the line that starts with two spaces, the option and a space. It then joins the
      // following lines indented by 19 spaces, each trimmed and added after one space, and is true
      // when the joined text ends with the items joined by ", " ("-" when there are none). It is
      // false when no line names the option.
      const auto offers = [&lines](const QString& option, const QStringList& items) {
        for (int i = 0; i < lines.size(); ++i) {
          if (!lines[i].startsWith(QStringLiteral("  ") + option + QLatin1Char(' '))) continue;
          QString row = lines[i];
          while (i + 1 < lines.size() && lines[i + 1].startsWith(QString(19, QLatin1Char(' '))))
            row += QLatin1Char(' ') + lines[++i].trimmed();
          return row.endsWith(QLatin1Char(' ') + (items.isEmpty() ? QStringLiteral("-") : items.join(", ")));
        }
        return false;
      };
      QVERIFY2(offers("--audio-encoder", AudioEncoderItems(container, key)), qPrintable(text));
      QVERIFY2(offers("--audio-bitrate", AudioBitRateItems(container, key)), qPrintable(text));
      // The lists the command line takes for this profile, not the old profiles' lists.
      QVERIFY2(offers("--sample-rate", AudioSampleRateItems(container, key)), qPrintable(text));
      // Exactly two "on a source of" lines per profile.
      QCOMPARE(text.count(QStringLiteral("  on a source of ")), 2);
      // Audio-only profiles show no --size and no video lines; the others show two video lines.
      if (IsAudioOnlyKey(key)) {
        QVERIFY2(!text.contains(QStringLiteral("--size")) && !text.contains(QStringLiteral("    video ")),
                 qPrintable(text));
      } else {
        QVERIFY2(offers("--size", FrameSizeItems(key)) && offers("--encoder", VideoEncoderItems(container, key)) &&
                     offers("--fps", FrameRateItems(container, key)) &&
                     offers("--video-bitrate", VideoBitRateItems(container, key)),
                 qPrintable(text));
        // --rotate must list the rotations only where RotateAllowed holds, and "-" elsewhere.
        QVERIFY2(offers("--rotate", RotateAllowed(container, key) ? RotateItems() : QStringList()), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("    video ")), 2);
      }
    }
    // Auto is worked out by the builder: the mp4 profile keeps a source's size,
    // a phone profile scales to its own.
    const QString mp4 = ProfileDetailsText(FindProfile(QStringLiteral("mp4")));
    // The two source lines give different sizes for mp4, since it keeps the source's size.
    QVERIFY2(mp4.contains(QStringLiteral("libx264, 1920x1080")) && mp4.contains(QStringLiteral("libx264, 640x480")),
             qPrintable(mp4));
    QVERIFY2(ProfileDetailsText(FindProfile(QStringLiteral("3gp"))).contains(QStringLiteral("h263, 176x144")),
             qPrintable(ProfileDetailsText(FindProfile(QStringLiteral("3gp")))));
  }

  // A chosen bit rate is the bit-rate mode; beside a quality step it is refused.
  void bitRateAndQuality() {
    struct Case {
      QStringList Arguments;
      QString Error;  // empty: accepted
    } cases[] = {
        {{"--profile", "mp4-h.265", "--video-bitrate", "10000", "a.mp4"}, ""},
        {{"--profile", "mp4-h.265", "--video-bitrate", "10000", "--quality", "bit rate", "a.mp4"}, ""},
        {{"--profile", "mp4-h.265", "--video-bitrate", "10000", "--quality", "high", "a.mp4"},
         "--video-bitrate means coding at that bit rate; --quality high codes at constant quality"},
        {{"--profile", "mkv", "--quality", "small", "--video-bitrate", "2000", "a.mp4"},
         "--video-bitrate means coding at that bit rate; --quality small"},
        // MPEG-4 has no quality steps: the rate is what it takes anyway.
        {{"--profile", "avi", "--encoder", "mpeg4", "--quality", "high", "--video-bitrate", "2000", "a.mp4"}, ""},
        {{"--null", "--json", "a.mp4"}, "--null ends the produced names"},
        {{"-0", "a.mp4"}, ""},
    };
    // A case is accepted exactly when its expected message is empty; a refusal must start with
    // that message.
    for (const Case& c : cases) {
      TConvertRequest request;
      QString error;
      const bool ok = ParseConvertArguments(c.Arguments, request, error);
      const QByteArray what = c.Arguments.join(' ').toUtf8();
      QVERIFY2(ok == c.Error.isEmpty(), what + ": " + error.toUtf8());
      if (!ok) QVERIFY2(error.startsWith(c.Error), what + ": " + error.toUtf8());
    }
  }

  // The track options: what each good value sets, and the message of each
  // bad one (the command line then ends with the usage, exit status 2).
  void trackChoiceArguments() {
    // A real readable subtitle file, because --subtitle-file is refused for a path that cannot be
    // read.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString subtitleFile = folder.filePath(QStringLiteral("talk.fr.srt"));
    QFile file(subtitleFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    file.close();
    // The defaults are what a command line without track options gives, so a case lists only the
    // values that differ.
    struct Case {
      QStringList Arguments;
      QString Error;  // empty: accepted with the values below
      int AudioTracks = atDefault;
      QString AudioTrackList = QString();
      int Subtitles = smAuto;
      int BurnTrack = 0;
      bool ForcedOnly = false;
    } cases[] = {
        {{"a.mkv"}, ""},
        {{"--audio-tracks", "default", "a.mkv"}, ""},
        {{"--audio-tracks=auto", "a.mkv"}, ""},
        {{"--audio-tracks", "ALL", "a.mkv"}, "", atAll},
        {{"--audio-tracks", "2,3", "a.mkv"}, "", atChosen, "2,3"},
        {{"--audio-tracks", "eng,fra", "a.mkv"}, "", atChosen, "eng,fra"},
        {{"--audio-tracks", "1, de", "a.mkv"}, "", atChosen, "1, de"},
        {{"--profile", "mp3", "--audio-tracks", "2", "a.mkv"}, "", atChosen, "2"},
        {{"--subtitles", "keep", "a.mkv"}, "", atDefault, "", smKeep},
        {{"--subtitles", "none", "a.mkv"}, "", atDefault, "", smNone},
        {{"--subtitles", "auto", "a.mkv"}, ""},
        {{"--subtitles", "burn:1", "a.mkv"}, "", atDefault, "", smBurn, 0},
        {{"--subtitles=Burn:3", "a.mkv"}, "", atDefault, "", smBurn, 2},
        {{"--forced-subtitles", "a.mkv"}, "", atDefault, "", smKeep, 0, true},
        {{"--subtitles", "keep", "--forced-subtitles", "a.mkv"}, "", atDefault, "", smKeep, 0, true},
        {{"--subtitle-file", subtitleFile, "a.mkv"}, ""},
        {{"--audio-tracks", "a.mkv"}, "--audio-tracks takes default, all or a list"},
        {{"--audio-tracks", "0", "a.mkv"}, "--audio-tracks takes default, all or a list"},
        {{"--audio-tracks", "2,,3", "a.mkv"}, "--audio-tracks takes default, all or a list"},
        {{"--audio-tracks", "english", "a.mkv"}, "--audio-tracks takes default, all or a list"},
        {{"--audio-tracks", "-1", "a.mkv"}, "--audio-tracks takes default, all or a list"},
        {{"--audio-tracks", "all", "--audio-tracks", "1", "a.mkv"}, "option --audio-tracks is given twice"},
        {{"--audio-tracks"}, "option --audio-tracks needs a value"},
        {{"--subtitles", "soft", "a.mkv"}, "--subtitles \"soft\" is not one of auto, keep, burn:N, none"},
        {{"--subtitles", "burn", "a.mkv"}, "--subtitles \"burn\" is not one of"},
        {{"--subtitles", "burn:0", "a.mkv"}, "--subtitles burn:N takes the number of a subtitle track, from 1"},
        {{"--subtitles", "burn:x", "a.mkv"}, "--subtitles burn:N takes the number"},
        {{"--subtitles", "none", "--forced-subtitles", "a.mkv"}, "--forced-subtitles keeps the forced subtitle tracks"},
        {{"--subtitles", "burn:2", "--forced-subtitles", "a.mkv"}, "--forced-subtitles keeps the forced"},
        {{"--forced-subtitles=yes", "a.mkv"}, "option --forced-subtitles takes no value"},
        {{"--profile", "mp3", "--subtitles", "keep", "a.mkv"}, "--subtitles is not offered for the audio profile mp3"},
        {{"--profile", "flac", "--forced-subtitles", "a.mkv"}, "--forced-subtitles is not offered for the audio"},
        {{"--subtitle-file", "", "a.mkv"}, "--subtitle-file needs a file"},
        {{"--subtitle-file", "/nowhere/x.srt", "a.mkv"}, "--subtitle-file /nowhere/x.srt: no such readable file"},
    };
    // The table shows burn numbers given from 1 and stored from 0 ("burn:1" gives 0, "Burn:3"
    // gives 2, the word in any case), and --forced-subtitles alone turning on smKeep.
    for (const Case& c : cases) {
      TConvertRequest request;
      QString error;
      const bool ok = ParseConvertArguments(c.Arguments, request, error);
      const QByteArray what = c.Arguments.join(' ').toUtf8();
      QVERIFY2(ok == c.Error.isEmpty(), what + ": " + error.toUtf8());
      if (!ok) {
        QVERIFY2(error.startsWith(c.Error), what + ": " + error.toUtf8());
        continue;
      }
      const TCusOutputOptions& s = request.Settings;
      QVERIFY2(s.AudioTracks == c.AudioTracks && s.AudioTrackList == c.AudioTrackList, what);
      QVERIFY2(s.Subtitles == c.Subtitles && s.BurnTrack == c.BurnTrack, what);
      QVERIFY2(s.ForcedSubtitlesOnly == c.ForcedOnly, what);
      // SubtitleFile is set only when the case passed the file.
      QCOMPARE(request.SubtitleFile, c.Arguments.contains(subtitleFile) ? subtitleFile : QString());
    }
  }

  void windowStartCheck() {
    struct Case {
      const char* What;
      std::vector<std::string> Arguments;
      std::map<std::string, std::string> Environment;
      std::optional<int> ExitCode;  // none: the window starts
      const char* Said;
    } cases[] = {
        {"X11 session", {}, {{"DISPLAY", ":0"}}, std::nullopt, ""},
        {"Wayland session", {"film.mp4"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, ""},
        {"no display", {"film.mp4"}, {}, 1, "(DISPLAY and WAYLAND_DISPLAY are not set)"},
        {"empty display", {}, {{"DISPLAY", ""}}, 1, "(DISPLAY and WAYLAND_DISPLAY are not set)"},
        {"offscreen by variable", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt, ""},
        {"offscreen by argument", {"-platform", "offscreen"}, {}, std::nullopt, ""},
        {"xcb without DISPLAY", {}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, 1, "(DISPLAY is not set)"},
        {"wayland without it", {"-platform", "wayland"}, {{"DISPLAY", ":0"}}, 1, "(WAYLAND_DISPLAY is not set)"},
        {"version needs no display", {"--version"}, {}, 0, "video-converter " VC_PROGRAM_VERSION "\n"},
    };
    for (const Case& c : cases) {
      // Stands in for the process environment: a name not in the case's map gives nullptr. The
      // case table also shows an empty DISPLAY counting as not set.
      const auto environment = [&c](const char* name) -> const char* {
        const auto found = c.Environment.find(name);
        return found == c.Environment.end() ? nullptr : found->second.c_str();
      };
      const std::optional<TEarlyExit> early = WindowStartCheck(c.Arguments, environment);
      // std::nullopt means the window may start and there is no early text; otherwise exit code
      // and text are checked.
      QVERIFY2(early.has_value() == c.ExitCode.has_value(), c.What);
      if (!early) continue;
      QCOMPARE(early->ExitCode, *c.ExitCode);
      QVERIFY2(early->Text.find(c.Said) != std::string::npos, (std::string(c.What) + ": " + early->Text).c_str());
      // One line, ending in its line end.
      QCOMPARE(std::count(early->Text.begin(), early->Text.end(), '\n'), 1);
      QVERIFY(early->Text.back() == '\n');
      // Only the exit-0 case (--version) goes to standard output; the display errors do not.
      QCOMPARE(early->ToStandardOutput, *c.ExitCode == 0);
    }
  }
};

QTEST_GUILESS_MAIN(FrontEndTextsTest)
#include "front_end_texts_test.moc"
