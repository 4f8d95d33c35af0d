/*
 * Builds the --show-profile text. It lists the values the profile offers for each setting,
 * followed by a worked example of what Auto resolves to. The lists come from the same item
 * functions the profile code provides. The Auto part fills a task record with each of two example
 * sources and runs ResolveOutput on it, so the values shown are the ones a real conversion would
 * take. Audio-only profiles skip the video rows and the subtitle choices, and the GIF profile
 * skips the sound choice.
 */
#include "profile_details_text.h"

#include "core/format_profiles.h"
#include "core/modern_profiles.h"
#include "core/output_plan.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/task_record.h"

namespace vc {

namespace {

struct TExampleSource {
  const char* Text;
  int Width, Height;
  double FrameRate;
  int AudioBitRate, SampleRate, Channels;  // bit/s, Hz
};

// A phone clip and an old camera clip: different sizes, rates and sound.
const TExampleSource ExampleSources[] = {
    {"1920x1080 at 29.97 fps, sound 48000 Hz stereo at 192 kb/s", 1920, 1080, 29.97, 192000, 48000, 2},
    {"640x480 at 25 fps, sound 22050 Hz mono at 64 kb/s", 640, 480, 25, 64000, 22050, 1},
};

// Keeps every line one column short of an 80-column terminal.
constexpr int TextWidth = 79;

// "  --label         a, b, c", wrapped under the first item to fit the width.
QString Row(const QString& label, const QStringList& items) {
  // The label is padded on the right to 16 characters, so items start at column 19 (2 + 16 + 1).
  QString text = QStringLiteral("  %1 ").arg(label, -16);
  const int indent = int(text.size());
  // An empty list prints as "-", which is how a setting the profile does not offer shows up.
  if (items.isEmpty()) return text + QStringLiteral("-\n");
  int column = indent;
  for (int i = 0; i < items.size(); ++i) {
    const QString item = items[i] + (i + 1 < items.size() ? QStringLiteral(",") : QString());
    // Moves to a new line when a space plus the item would pass column 79. At column 70, a
    // 9-character item needs 70 + 1 + 9 = 80 and wraps. The first item on a line is always placed,
    // even if it alone is too long.
    if (column > indent && column + 1 + item.size() > TextWidth) {
      text += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
      column = indent;
    } else if (column > indent) {
      text += QLatin1Char(' ');
      ++column;
    }
    text += item;
    column += int(item.size());
  }
  return text + QLatin1Char('\n');
}

// "N kb/s", or how the rate is set where no bit rate is.
QString VideoRateText(const TResolvedOutput& v) {
  // Says "no bit rate" when the resolved record has no rate text or the profile offers no bit-rate
  // list.
  if (v.VRateText.isEmpty() || VideoBitRateItems(v.Container, v.Key).isEmpty()) return QStringLiteral("no bit rate");
  const TQualityChoice step = v.Quality;
  if (step == qcBitRate) return v.VRateText + QStringLiteral(" kb/s");
  // The quality steps after qcHigh index QualityItems from 0; value() gives an empty text for a
  // step outside the list.
  return QStringLiteral("constant quality %1 (%2)").arg(QualityItems().value(step - qcHigh).toLower(),
                                                        QualityOptions(v.VCodec, step));
}

QString AutoText(int row, const TExampleSource& source, bool audioOnly) {
  // Only the profile row and the source's properties are set; every setting stays at its default,
  // which is how Auto is shown.
  TCusOutputOptions record;
  record.FormatIndex = row;
  record.SrcWidth = source.Width;
  record.SrcHeight = source.Height;
  record.SrcFrameRate = source.FrameRate;
  record.SrcAudioBitRate = source.AudioBitRate;
  record.SrcSampleRate = source.SampleRate;
  record.SrcChannels = source.Channels;
  // The values the conversion itself takes, with the source's where Auto keeps them.
  const TResolvedOutput v = ResolveOutput(record);
  // An empty resolved aspect or fps means the source's own value is kept.
  const QString asSource = QStringLiteral("as the source");
  QString text = QStringLiteral("  on a source of %1:\n").arg(QLatin1String(source.Text));
  if (!audioOnly) {
    QString video = QStringLiteral("    video %1, %2, aspect %3, %4,")
                        .arg(v.VCodec, v.SizeText, v.AspectText.isEmpty() ? asSource : v.AspectText,
                             v.FpsText.isEmpty() ? QStringLiteral("fps ") + asSource : v.FpsText + QStringLiteral(" fps"));
    const QString rate = VideoRateText(v);
    // A long rate text goes on under the codec.
    video += video.size() + 1 + rate.size() > TextWidth ? QStringLiteral("\n      ") : QStringLiteral(" ");
    text += video + rate + QLatin1Char('\n');
  }
  // An empty audio codec means the profile writes no sound, so the audio line is replaced and
  // nothing follows.
  if (v.ACodec.isEmpty()) return text + QStringLiteral("    no audio\n");
  text += QStringLiteral("    audio %1, %2, %3 Hz, %4\n")
              .arg(v.ACodec,
                   // PCM and FLAC take no bit rate.
                   v.ARate > 0 ? QStringLiteral("%1 kb/s").arg(v.ARate) : QStringLiteral("lossless"),
                   QString::number(v.SampleRate),
                   v.ChanText.isEmpty() ? QStringLiteral("channels as the source")
                                        : QStringLiteral("%1 channel(s)").arg(v.ChanText));
  return text;
}

}  // namespace

QString ProfileDetailsText(int row) {
  // Field 0 is used as the container and output suffix, field 1 as the key that drives each list,
  // and field 2 as the display name.
  const QString container = ProfileField(row, 0);
  const QString key = ProfileField(row, 1);
  const bool audioOnly = IsAudioOnlyKey(key);
  QString text = QStringLiteral("%1: %2 (writes .%3)\n").arg(ProfileShortName(row), ProfileField(row, 2), container);
  text += QStringLiteral("Offered besides auto:\n");
  if (!audioOnly) {
    text += Row(QStringLiteral("--encoder"), VideoEncoderItems(container, key));
    text += Row(QStringLiteral("--size"), FrameSizeItems(key));
    text += Row(QStringLiteral("--resize"), ResizeModeItems());
    text += Row(QStringLiteral("--video-bitrate"), VideoBitRateItems(container, key));
    text += Row(QStringLiteral("--fps"), FrameRateItems(container, key));
    text += Row(QStringLiteral("--aspect"), AspectRatioItems());
    text += Row(QStringLiteral("--rotate"), RotateAllowed(container, key) ? RotateItems() : QStringList());
    text += Row(QStringLiteral("--flip"), FlipItems());
  }
  text += Row(QStringLiteral("--audio-encoder"), AudioEncoderItems(container, key));
  text += Row(QStringLiteral("--audio-bitrate"), AudioBitRateItems(container, key));
  text += Row(QStringLiteral("--sample-rate"), AudioSampleRateItems(container, key));
  text += Row(QStringLiteral("--channels"), AudioChannelItems());
  // The track choices are the same for every profile and are no list of
  // values: they stand apart from the rows above, one line each.
  const bool sound = !IsGifProfile(key);  // the only profile without sound
  // The header is printed only if at least one of the lines below it will follow.
  if (sound || !audioOnly) text += QStringLiteral("Track choices:\n");
  if (sound) text += QStringLiteral("  sound:     --audio-tracks default, all, or a list such as 2,3 or eng,fra\n");
  if (!audioOnly)
    text += QStringLiteral("  subtitles: --subtitles auto, keep, burn:N or none; --forced-subtitles;\n"
                           "  a file:    --subtitle-file FILE\n");
  text += QStringLiteral("What auto picks (the engine's encoder names):\n");
  // Each example source adds its own block, so the text shows how Auto changes with the source.
  for (const TExampleSource& source : ExampleSources) text += AutoText(row, source, audioOnly);
  return text;
}

}  // namespace vc
