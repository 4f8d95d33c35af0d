#include "core/modern_output_options.h"

#include <numeric>
#include <utility>

#include "core/encoder_codec_names.h"
#include "core/format_profiles.h"
#include "core/hdr_rules.h"
#include "core/modern_profiles.h"
#include "core/number_text.h"
#include "core/quality_mode.h"
#include "core/source_orientation.h"
#include "core/track_plan.h"
#include "engine/argument_quoting.h"

namespace vc {

namespace {

void Append(QString& options, const QString& option) {
  if (!option.isEmpty()) options += QLatin1Char(' ') + option;
}

// The chain between double quotes, special characters escaped the engine's way.
QString QuotedChain(const QString& chain) {
  const QString quoted = QString::fromStdString(engine::QuoteArgument(chain.toStdString()));
  if (quoted.startsWith(QLatin1Char('"'))) return quoted;
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int SizePart(const QString& sizeText, int part) {
  return sizeText.section(QLatin1Char('x'), part, part).trimmed().toInt();
}

}  // namespace

bool KeepsStoredPixels(const TCusOutputOptions& record) {
  // A size, a turn or a watermark the user chose works on the picture as it
  // is shown, squared.
  return IsLosslessProfile(ProfileField(record.FormatIndex, 1)) && HasNonSquarePixels(record) &&
         record.FrameSize.isEmpty() && !record.WatermarkActive &&
         (record.Rotate.isEmpty() || record.Rotate == QLatin1String("0"));
}

QString StoredShownAspect(const TCusOutputOptions& record) {
  // Exact, from the pixel shape: a rounded shown width would store a
  // slightly different shape.
  int64_t width = int64_t(record.SrcWidth) * record.SrcSarNum, height = int64_t(record.SrcHeight) * record.SrcSarDen;
  if (UprightTurn(record.SrcRotation) % 180 != 0) std::swap(width, height);
  const int64_t common = std::gcd(width, height);
  if (common <= 0) return QString();
  return QStringLiteral("%1:%2").arg(width / common).arg(height / common);
}

namespace {

// Today's profiles: Auto keeps the source's values, at constant quality.
class TModernFamily final : public TOutputFamily {
 public:
  bool KeepsSourceValues() const override { return true; }
  QStringList OfferedItems(TOfferedList list, const QString& container, const QString& key) const override {
    switch (list) {
      case TOfferedList::VideoEncoders: return ModernVideoEncoderItems(key);
      case TOfferedList::AudioEncoders: return ModernAudioEncoderItems(container, key);
      case TOfferedList::VideoBitRates: return ModernVideoBitRateItems(key);
      case TOfferedList::SampleRates: return ModernAudioSampleRateItems(container, key);
      case TOfferedList::FrameRates: return ModernFrameRateItems(key);
      case TOfferedList::FrameSizes: return ModernFrameSizeItems(key);
    }
    return {};
  }
  // Every turn is offered.
  bool RotateOffered(const QString&, const QString&) const override { return true; }
  TResolvedOutput Resolve(const TCusOutputOptions& record) const override;
  QString ArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output,
                       const QString& tmpFolder) const override;
};

TResolvedOutput TModernFamily::Resolve(const TCusOutputOptions& record) const {
  const QString key = ProfileField(record.FormatIndex, 1);
  const QString container = ProfileField(record.FormatIndex, 0);
  // The shared rules with the source's size as the Auto size.
  TCusOutputOptions sized = record;
  const bool storedPixels = KeepsStoredPixels(record);
  if (sized.FrameSize.isEmpty()) {
    const QSize upright = storedPixels ? UprightSize(record.SrcWidth, record.SrcHeight, record.SrcRotation)
                                       : UprightSourceSize(record);
    sized.FrameSize = ModernAutoFrameSize(key, upright.width(), upright.height());
  }
  TResolvedOutput v = ClassicOutputFamily().Resolve(sized);
  if (storedPixels) {
    // Nothing is cut or padded at the source's own size: the pixels go
    // into the archive unscaled, and their shape with them.
    v.ResizeMode = rmStretch;
    if (record.AspectRatio.isEmpty()) v.AspectText = StoredShownAspect(record);
  }

  if (!v.AudioOnly) {
    v.FpsText = record.FrameRate.isEmpty() ? ModernAutoFrameRate(key, record.SrcFrameRate) : record.FrameRate;
    v.VCodec = record.VideoEncoder.isEmpty() ? ModernDefaultVideoCodec(key) : VideoCodecName(record.VideoEncoder);
    v.VRateText = record.VideoBitRate;
    if (v.VRateText.isEmpty())
      v.VRateText = QString::number(ModernEstimatedVideoBitRate(v.VCodec, SizePart(v.SizeText, 0),
                                                                SizePart(v.SizeText, 1), record.SrcFrameRate));
  }
  v.ACodec = record.AudioEncoder.isEmpty() || v.AudioOnly ? ModernDefaultAudioCodec(container, key)
                                                          : AudioCodecName(record.AudioEncoder);
  bool ok = false;
  v.ARate = record.AudioBitRate.trimmed().toDouble(&ok);
  if (!ok || v.ARate <= 0) v.ARate = ModernAutoAudioBitRate(v.ACodec, record.SrcAudioBitRate);
  if (v.ACodec == QLatin1String("flac")) v.ARate = 0;
  v.SRateText = record.SampleRate;
  // Opus codes at 48 kHz: a source at another rate is resampled once, here.
  if (v.SRateText.isEmpty() && v.ACodec == QLatin1String("libopus")) v.SRateText = QStringLiteral("48000");
  v.ChanText = record.ChannelIndex >= 1 ? QString::number(record.ChannelIndex) : QString();
  v.Quality = EffectiveQuality(record.QualityIndex, v.VCodec, true, !record.VideoBitRate.isEmpty());
  v.PictureSteps = v.SizingSteps = QString();
  if (!v.AudioOnly) {
    v.PictureSteps = SourcePictureSteps(record, v);
    // The pixel formats and GIF's palette come after everything else.
    v.SizingSteps = SizingChain(record, v);
    const QString tail = ModernFilterTail(v);
    if (!tail.isEmpty()) v.SizingSteps += (v.SizingSteps.isEmpty() ? QString() : QStringLiteral(",")) + tail;
  }
  return v;
}

}  // namespace

QString EncoderSpeedOptions(const QString& videoCodec, int threads) {
  if (videoCodec == QLatin1String("libx265")) {
    // Below four processors x265 codes one picture at a time and leaves a
    // processor idle between rows; two pictures at once are about 9 % faster
    // at 1080p on two processors, for the same size and quality.
    if (threads >= 2 && threads < 4)
      return QStringLiteral("-preset superfast -x265-params log-level=error:frame-threads=2");
    return QStringLiteral("-preset superfast -x265-params log-level=error");
  }
  if (videoCodec == QLatin1String("libsvtav1")) return QStringLiteral("-preset 11");
  if (videoCodec == QLatin1String("libvpx-vp9"))
    return QStringLiteral("-deadline realtime -cpu-used 8 -row-mt 1");
  // Every picture a key frame, checksummed slices: an archive that survives damage.
  if (videoCodec == QLatin1String("ffv1")) return QStringLiteral("-level 3 -g 1 -slices 4 -slicecrc 1");
  return QString();
}

QString ModernFilterTail(const TResolvedOutput& v) {
  if (v.VCodec == QLatin1String("gif")) {
    // Two passes in one graph: the palette is made first, then used. Every
    // picture waits for the palette, so it is made from the first 100
    // pictures (10 s at the Auto rate): a long clip holds at most those in
    // memory instead of all of them.
    // The rate filter shows each output picture at its time and, by
    // default, rounds the end of the last source picture to the nearest
    // one: a picture shorter than half an output picture (a one-picture
    // clip at 25 fps lasts 0.04 s of 0.1) left nothing, and GIF cannot be
    // empty. At the end it rounds up instead, so the last picture is shown.
    QString tail;
    if (!v.FpsText.isEmpty()) tail = QStringLiteral("fps=") + v.FpsText + QStringLiteral(":eof_action=pass,");
    return tail + QStringLiteral("split[all][again];[all]trim=end_frame=100,palettegen=stats_mode=diff[palette];"
                                 "[again][palette]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle");
  }
  if (HasQualityMode(v.VCodec))
    return QStringLiteral("format=yuv420p|yuv420p10le");
  return QString();
}

QString TModernFamily::ArgumentText(const TCusOutputOptions& record, const TResolvedOutput& v,
                                    const QString& tmpFolder) const {
  const bool gif = v.VCodec == QLatin1String("gif");
  const bool bitmapBurn = v.Tracks.Burn.Active && v.Tracks.Burn.Bitmap;
  QString o;
  Append(o, ClipOutputOptions(record));
  if (v.AudioOnly) Append(o, QStringLiteral("-vn"));
  if (v.ACodec.isEmpty()) {
    Append(o, QStringLiteral("-an"));
  } else {
    Append(o, QStringLiteral("-c:a ") + v.ACodec);
    if (v.Tracks.SeveralAudio()) {
      // Each track at its own rate, from its own source track.
      Append(o, PerTrackSoundOption(v.Tracks, QStringLiteral("-b:a")));
      Append(o, PerTrackSoundOption(v.Tracks, QStringLiteral("-ac")));
      Append(o, PerTrackSoundOption(v.Tracks, QStringLiteral("-ar")));
    } else {
      if (v.ARate > 0) Append(o, QStringLiteral("-b:a ") + DecimalText(v.ARate) + QLatin1Char('k'));
      if (!v.ChanText.isEmpty()) Append(o, QStringLiteral("-ac ") + v.ChanText);
      if (!v.SRateText.isEmpty()) Append(o, QStringLiteral("-ar ") + v.SRateText);
    }
  }
  if (!v.AudioOnly) {
    Append(o, QStringLiteral("-c:v ") + v.VCodec);
    if (v.Quality != qcBitRate)
      Append(o, QualityOptions(v.VCodec, v.Quality));
    else if (!gif && !IsLosslessProfile(v.Key))
      Append(o, QStringLiteral("-b:v ") + v.VRateText + QLatin1Char('k'));
    Append(o, EncoderSpeedOptions(v.VCodec, v.EncoderThreads));
    if (!gif && !v.FpsText.isEmpty()) Append(o, QStringLiteral("-r ") + v.FpsText);
    if (!gif && !v.AspectText.isEmpty()) Append(o, QStringLiteral("-aspect ") + v.AspectText);
    if (OutputCarriesHdr(v.VCodec)) Append(o, HdrTagOptions(record.SrcColorTransfer));
    // Players on phones and Macs open H.265 in MP4 only under this tag.
    if (v.VCodec == QLatin1String("libx265") && v.Container == QLatin1String("mp4"))
      Append(o, QStringLiteral("-tag:v hvc1"));
    const QString chain = JoinedChain(record, v.PictureSteps, v.SizingSteps, tmpFolder);
    if (bitmapBurn)
      Append(o, QStringLiteral("-filter_complex ") + QuotedChain(BitmapBurnGraph(v.Tracks, chain)));
    else if (!chain.isEmpty())
      Append(o, QStringLiteral("-vf ") + QuotedChain(chain));
  }
  // The kept tracks, then the source's metadata and chapters.
  const QString videoMap = v.AudioOnly ? QString() : bitmapBurn ? QStringLiteral("[out]") : QStringLiteral("0:V:0");
  Append(o, TrackMaps(v.Tracks, videoMap));
  Append(o, TrackTail(v.Tracks));
  Append(o, QStringLiteral("-map_metadata 0"));
  Append(o, StreamTagOptions(v.Tracks));
  Append(o, QStringLiteral("-map_chapters 0"));
  return o;
}

const TOutputFamily& ModernOutputFamily() {
  static const TModernFamily family;
  return family;
}

}  // namespace vc
