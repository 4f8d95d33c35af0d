/*
 * Parses the command-line converter's arguments into a TConvertRequest. Run walks them once: plain
 * words, a lone "-" and everything after "--" go to the file list, and flags are set at once. Each
 * value option is kept in Values and may be given only once, while Order records the option names
 * as given. Apply then checks those values against the chosen profile's lists and fills the
 * settings, tracks, watermark, clip, output folder and job count, and ApplyNaming checks how
 * outputs are named. The first failure stops the parse with its text in error. Help, profile
 * listing, version and --show-profile return before Apply.
 */
#include "convert_arguments.h"

#include <QFileInfo>
#include <QMap>
#include <cmath>
#include <optional>

#include "batch/parallel_plan.h"
#include "core/argument_builder.h"
#include "core/clip_text.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/regular_file.h"
#include "core/track_choice.h"
#include "output_name_template.h"

namespace vc {

namespace {

// Letters and digits only, lower case: "H.264", "h264" and "h-264" match.
QString Folded(const QString& text) {
  // "H.264" folds to "h264".
  QString folded;
  for (QChar c : text)
    if (c.isLetterOrNumber()) folded += c.toLower();
  return folded;
}

// The list item the value names, or nothing.
std::optional<QString> Pick(const QStringList& items, const QString& value) {
  // The first item whose folded form matches, in the list's own spelling: "h-264" picks "H.264".
  for (const QString& item : items)
    if (Folded(item) == Folded(value)) return item;
  return std::nullopt;
}

// Options that take a value, written as "--fps=25" or with the value as the next argument.
const QStringList ValueOptions = {
    "--profile",       "--encoder",       "--size",     "--resize",      "--video-bitrate", "--fps",
    "--aspect",        "--audio-encoder", "--audio-bitrate", "--sample-rate", "--channels",   "--rotate",
    "--flip",          "--watermark",     "--position", "--margin",      "--scale",         "--clip",
    "--output-folder", "--show-profile", "--quality",    "--output",      "--name",          "--jobs",
    "--audio-tracks",  "--subtitles",    "--subtitle-file"};
// Options refused for an audio-only profile; --forced-subtitles is a flag, which is why Order
// records it too.
const QStringList VideoOptions = {"--encoder", "--size",   "--resize",    "--video-bitrate", "--fps",   "--aspect",
                                  "--rotate",  "--flip",   "--watermark", "--position",      "--margin", "--scale",
                                  "--quality", "--subtitles", "--subtitle-file", "--forced-subtitles"};

class TParser {
 public:
  TParser(TConvertRequest& request, QString& error) : R(request), Error(error) {}

  bool Run(const QStringList& arguments) {
    bool filesOnly = false;
    for (int i = 0; i < arguments.size(); ++i) {
      const QString& argument = arguments[i];
      if (filesOnly || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
        R.Files << argument;
        continue;
      }
      if (argument == QLatin1String("--")) {
        filesOnly = true;
        continue;
      }
      // Only names starting with "--" are split at '=', so "-o=x" is refused as an unknown option.
      QString name = argument == QLatin1String("-o") ? QStringLiteral("--output") : argument;
      std::optional<QString> value;
      const int equals = argument.indexOf(QLatin1Char('='));
      // "--fps=25" gives name "--fps" and value "25"; "--output=" gives an empty value, which the
      // later checks refuse.
      if (argument.startsWith(QLatin1String("--")) && equals > 0) {
        name = argument.left(equals);
        value = argument.mid(equals + 1);
      }
      // A flag given twice just sets it again; only value options are refused when repeated.
      if (name == QLatin1String("--help") || name == QLatin1String("-h")) R.Help = true;
      else if (name == QLatin1String("--list-profiles")) R.ListProfiles = true;
      else if (name == QLatin1String("--version")) R.Version = true;
      else if (name == QLatin1String("--dry-run") || name == QLatin1String("-n")) R.DryRun = true;
      else if (name == QLatin1String("--quiet") || name == QLatin1String("-q")) R.Quiet = true;
      else if (name == QLatin1String("--overwrite")) R.Overwrite = true;
      else if (name == QLatin1String("--no-clobber")) R.NoClobber = true;
      else if (name == QLatin1String("--json")) R.Json = true;
      else if (name == QLatin1String("--null") || name == QLatin1String("-0")) R.NullTerminated = true;
      else if (name == QLatin1String("--forced-subtitles")) {
        R.Settings.ForcedSubtitlesOnly = true;
        Order << name;
      }
      else if (ValueOptions.contains(name)) {
        if (!value) {
          // The next argument is taken even when it starts with '-': "--output -x" names "-x".
          if (i + 1 >= arguments.size()) return Fail(QStringLiteral("option %1 needs a value").arg(name));
          value = arguments[++i];
        }
        // Both forms count, so "--fps=25 --fps 30" is refused.
        if (Values.contains(name)) return Fail(QStringLiteral("option %1 is given twice").arg(name));
        Values[name] = *value;
        Order << name;
      } else {
        return Fail(QStringLiteral("unknown option %1 (see --help)").arg(name));
      }
      // A flag written with a value, such as "--quiet=1", fails here after it was set.
      if (value && !ValueOptions.contains(name)) return Fail(QStringLiteral("option %1 takes no value").arg(name));
    }
    if (Values.contains("--show-profile")) {
      R.ShowProfileRow = FindProfile(Values.value("--show-profile"));
      if (R.ShowProfileRow < 0)
        return Fail(QStringLiteral("unknown profile \"%1\" (see --list-profiles)").arg(Values.value("--show-profile")));
    }
    // Only these requests skip Apply, so no file or other option is checked for them.
    if (R.Help || R.ListProfiles || R.Version || R.ShowProfileRow >= 0) return true;
    return Apply();
  }

 private:
  bool Fail(const QString& text) {
    Error = text;
    return false;
  }

  bool NotOffered(const QString& option, const QString& value, const QStringList& items) {
    // An empty list means the profile offers no choice for that option.
    if (items.isEmpty())
      return Fail(QStringLiteral("%1 is not offered for profile %2").arg(option, ProfileShortName(R.ProfileRow)));
    return Fail(QStringLiteral("%1 \"%2\" is not offered for profile %3; choose one of: %4")
                    .arg(option, value, ProfileShortName(R.ProfileRow), items.join(QStringLiteral(", "))));
  }

  // The list item for option, or a failure naming the choices.
  bool Choose(const QString& option, const QStringList& items, QString& target) {
    if (!Values.contains(option)) return true;
    const QString value = Values.value(option);
    // Any text that folds to "auto" stores an empty target.
    if (Folded(value) == QLatin1String("auto")) {
      target.clear();
      return true;
    }
    const std::optional<QString> item = Pick(items, value);
    if (!item) return NotOffered(option, value, items);
    target = *item;
    return true;
  }
  bool ChooseIndex(const QString& option, const QStringList& items, int32_t& target, int offset) {
    QString text;
    if (!Choose(option, items, text)) return false;
    // Written only when the option was given. "auto" stores 0; otherwise the item's place plus
    // offset is stored, so with offset 1 the second quality item stores 2.
    if (Values.contains(option)) target = text.isEmpty() ? 0 : int32_t(items.indexOf(text) + offset);
    return true;
  }

  bool Apply() {
    TCusOutputOptions& s = R.Settings;
    if (Values.contains("--profile")) {
      R.ProfileRow = FindProfile(Values.value("--profile"));
      if (R.ProfileRow < 0)
        return Fail(QStringLiteral("unknown profile \"%1\" (see --list-profiles)").arg(Values.value("--profile")));
    }
    // Without --profile, the row the request started with stays.
    s.FormatIndex = R.ProfileRow;
    const QString container = ProfileField(R.ProfileRow, 0);
    const QString key = ProfileField(R.ProfileRow, 1);
    // The first video option in the order given is named: "--fps 25" with an audio profile fails
    // on --fps.
    if (IsAudioOnlyKey(key))
      for (const QString& option : Order)
        if (VideoOptions.contains(option))
          return Fail(QStringLiteral("%1 is not offered for the audio profile %2").arg(option, ProfileShortName(R.ProfileRow)));

    if (!Choose("--encoder", VideoEncoderItems(container, key), s.VideoEncoder)) return false;
    if (!Choose("--size", FrameSizeItems(key), s.FrameSize)) return false;
    if (!ChooseIndex("--resize", ResizeModeItems(), s.ResizeMode, 0)) return false;
    if (!Choose("--video-bitrate", VideoBitRateItems(container, key), s.VideoBitRate)) return false;
    if (!ChooseIndex("--quality", QualityItems(), s.QualityIndex, 1)) return false;
    // Checked once the encoder and quality are known, since ResolveOutput gives the codec that
    // decides whether a bit rate goes with that quality.
    if (!s.VideoBitRate.isEmpty() && !BitRateSelectable(s.QualityIndex, ResolveOutput(s).VCodec))
      return Fail(QStringLiteral("--video-bitrate means coding at that bit rate; --quality %1 codes at constant "
                                 "quality instead (leave one out, or give --quality \"bit rate\")")
                      .arg(Values.value("--quality")));
    if (!Choose("--fps", FrameRateItems(container, key), s.FrameRate)) return false;
    if (!Choose("--aspect", AspectRatioItems(), s.AspectRatio)) return false;
    if (!Choose("--audio-encoder", AudioEncoderItems(container, key), s.AudioEncoder)) return false;
    if (!Choose("--audio-bitrate", AudioBitRateItems(container, key), s.AudioBitRate)) return false;
    if (!Choose("--sample-rate", AudioSampleRateItems(container, key), s.SampleRate)) return false;
    if (Values.contains("--channels")) {
      // Folded, so "Stereo" and "STEREO" match; auto stores 0, mono 1 and stereo 2.
      const QString value = Folded(Values.value("--channels"));
      if (value == QLatin1String("auto")) s.ChannelIndex = 0;
      else if (value == QLatin1String("1") || value == QLatin1String("mono")) s.ChannelIndex = 1;
      else if (value == QLatin1String("2") || value == QLatin1String("stereo")) s.ChannelIndex = 2;
      else return NotOffered("--channels", Values.value("--channels"), {"mono", "stereo"});
    }
    // Refused first, so the message names the profile instead of listing rotate choices.
    if (Values.contains("--rotate") && !RotateAllowed(container, key))
      return Fail(QStringLiteral("--rotate is not offered for profile %1").arg(ProfileShortName(R.ProfileRow)));
    {
      QString rotate = s.Rotate;
      if (!Choose("--rotate", RotateItems(), rotate)) return false;
      // With --rotate absent, the record's value goes through; auto, or an empty value, becomes
      // "0".
      s.Rotate = rotate.isEmpty() ? QStringLiteral("0") : rotate;
    }
    if (!ChooseIndex("--flip", FlipItems(), s.Flip, 0)) return false;
    if (!ApplyTracks()) return false;

    if (Values.contains("--watermark")) {
      s.WatermarkActive = true;
      s.WatermarkFile = Values.value("--watermark");
      if (s.WatermarkFile.isEmpty()) return Fail(QStringLiteral("--watermark needs a picture file"));
    } else {
      // These three only shape a watermark, so each one needs --watermark.
      for (const char* option : {"--position", "--margin", "--scale"})
        if (Values.contains(option)) return Fail(QStringLiteral("%1 needs --watermark FILE").arg(option));
    }
    if (!ChooseIndex("--position", WatermarkPositionItems(), s.WatermarkPosition, 0)) return false;
    if (Values.contains("--margin")) {
      const QStringList parts = Values.value("--margin").split(QLatin1Char(','));
      bool okX = false, okY = false;
      const int x = parts.size() == 2 ? parts[0].trimmed().toInt(&okX) : 0;
      const int y = parts.size() == 2 ? parts[1].trimmed().toInt(&okY) : 0;
      // "10,20" passes; "10", "10,x" and "-5,3" fail. The value must be two integers, each 0 to
      // 1000.
      if (!okX || !okY || x < 0 || y < 0 || x > 1000 || y > 1000)
        return Fail(QStringLiteral("--margin takes X,Y in pixels, each 0 to 1000"));
      s.WatermarkMarginX = x;
      s.WatermarkMarginY = y;
    }
    if (Values.contains("--scale")) {
      bool ok = false;
      const double scale = Values.value("--scale").toDouble(&ok);
      if (!ok || !(scale >= 0.1 && scale <= 10.0)) return Fail(QStringLiteral("--scale takes a number from 0.1 to 10"));
      // 1.25 becomes round(12.5) / 10 = 1.3; std::round takes halves away from zero.
      s.WatermarkScale = std::round(scale * 10) / 10;  // the window's box has one decimal
    }
    if (Values.contains("--clip")) {
      const std::optional<TClipRange> clip = ParseClipText(Values.value("--clip"));
      if (!clip)
        return Fail(QStringLiteral("--clip takes START-END (seconds or [HH:]MM:SS[.mmm]) with END after START"));
      R.Clip = true;
      R.ClipStart = clip->Start;
      // A clip with no end stores NoTime as its end.
      R.ClipEnd = clip->End ? *clip->End : NoTime;
    }
    R.OutputFolder = Values.value("--output-folder");
    // value() gives an empty text for a missing key, so contains tells an absent option from one
    // given empty.
    if (Values.contains("--output-folder") && R.OutputFolder.isEmpty())
      return Fail(QStringLiteral("--output-folder needs a folder"));
    if (Values.contains("--jobs")) {
      // A negative result marks text that ParseParallelText refuses.
      R.Parallel = ParseParallelText(Values.value("--jobs"));
      if (R.Parallel < 0) return Fail(QStringLiteral("--jobs takes a number of conversions (1 or more) or auto"));
    }
    // Checked last, so option errors are reported before a missing file.
    if (R.Files.isEmpty()) return Fail(QStringLiteral("no input file given"));
    return ApplyNaming();
  }

  // The track choices; whether a source has the tracks named is checked
  // once it is probed.
  bool ApplyTracks() {
    TCusOutputOptions& s = R.Settings;
    if (Values.contains("--audio-tracks")) {
      const QString value = Values.value("--audio-tracks").trimmed();
      const QString folded = value.toLower();
      // "Default" and "auto" both mean the default tracks, in any case.
      if (folded == QLatin1String("default") || folded == QLatin1String("auto")) {
        s.AudioTracks = atDefault;
      } else if (folded == QLatin1String("all")) {
        s.AudioTracks = atAll;
      } else {
        QString error;
        // The list's form is checked now, and the list is kept as typed, trimmed.
        if (!ParseAudioTrackList(value, error))
          return Fail(QStringLiteral("--audio-tracks takes default, all or a list of track numbers (from 1) and "
                                     "languages such as 2,3 or eng,fra: %1")
                          .arg(error));
        s.AudioTracks = atChosen;
        s.AudioTrackList = value;
      }
    }
    if (Values.contains("--subtitles")) {
      const QString value = Values.value("--subtitles").trimmed().toLower();
      // Lower-cased, so "Keep" and "NONE" match.
      if (value == QLatin1String("auto")) s.Subtitles = smAuto;
      else if (value == QLatin1String("keep")) s.Subtitles = smKeep;
      else if (value == QLatin1String("none")) s.Subtitles = smNone;
      else if (value.startsWith(QLatin1String("burn:"))) {
        bool ok = false;
        // "burn:2" stores BurnTrack 1: the option counts from 1, the field from 0.
        const int number = value.mid(5).toInt(&ok);
        if (!ok || number < 1)
          return Fail(QStringLiteral("--subtitles burn:N takes the number of a subtitle track, from 1"));
        s.Subtitles = smBurn;
        s.BurnTrack = number - 1;
      } else {
        return Fail(QStringLiteral("--subtitles \"%1\" is not one of auto, keep, burn:N, none")
                        .arg(Values.value("--subtitles")));
      }
    }
    if (s.ForcedSubtitlesOnly) {
      // Forced-only goes with auto or keep; auto is turned into keep below.
      if (s.Subtitles == smNone || s.Subtitles == smBurn)
        return Fail(
            QStringLiteral("--forced-subtitles keeps the forced subtitle tracks; it does not go with --subtitles %1")
                .arg(Values.value("--subtitles")));
      s.Subtitles = smKeep;  // keeping only the forced ones is keeping
    }
    if (Values.contains("--subtitle-file")) {
      R.SubtitleFile = Values.value("--subtitle-file");
      const QFileInfo file(R.SubtitleFile);
      // The empty case is tested before the file is looked at.
      if (R.SubtitleFile.isEmpty()) return Fail(QStringLiteral("--subtitle-file needs a file"));
      // A FIFO or device is refused before anything opens it.
      if (!IsRegularFile(R.SubtitleFile) || !file.isReadable())
        return Fail(QStringLiteral("--subtitle-file %1: no such readable file").arg(R.SubtitleFile));
    }
    return true;
  }

  bool ApplyNaming() {
    // Pairs of options that exclude each other are refused before any name is checked.
    if (R.Json && R.DryRun) return Fail(QStringLiteral("--json reports conversions; --dry-run converts nothing"));
    if (R.NullTerminated && R.Json)
      return Fail(QStringLiteral("--null ends the produced names; with --json the JSON lines name them"));
    if (R.Overwrite && R.NoClobber) return Fail(QStringLiteral("--overwrite and --no-clobber exclude each other"));
    if (Values.contains("--output")) {
      R.OutputName = Values.value("--output");
      if (R.OutputName.isEmpty()) return Fail(QStringLiteral("-o needs a file name"));
      // Files counts every file argument, "-" included.
      if (R.Files.size() > 1)
        return Fail(QStringLiteral("-o names the output of one source; for several use --name TEMPLATE"));
      if (Values.contains("--name")) return Fail(QStringLiteral("-o and --name exclude each other"));
      if (Values.contains("--output-folder"))
        return Fail(QStringLiteral("-o takes the whole output name; --output-folder is for generated names"));
    }
    if (Values.contains("--name")) {
      R.NameTemplate = Values.value("--name");
      // An empty error from CheckNameTemplate means the template passes; an empty template gets
      // its own text.
      const QString error = R.NameTemplate.isEmpty() ? QStringLiteral("it is empty") : CheckNameTemplate(R.NameTemplate);
      if (!error.isEmpty()) return Fail(QStringLiteral("--name %1: %2").arg(R.NameTemplate, error));
    }
    return true;
  }

  TConvertRequest& R;
  QString& Error;
  // Option name to raw value text, one entry per option.
  QMap<QString, QString> Values;
  // Names in the order given; --forced-subtitles may appear in it more than once.
  QStringList Order;
};

}  // namespace

bool ParseConvertArguments(const QStringList& arguments, TConvertRequest& request, QString& error) {
  // Reset first, so nothing from an earlier call stays in request or error.
  request = TConvertRequest();
  error.clear();
  return TParser(request, error).Run(arguments);
}

}  // namespace vc
