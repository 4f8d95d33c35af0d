#include "core/argument_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/app_folder.h"
#include "core/device_frame_size.h"
#include "core/encoder_codec_names.h"
#include "core/encoder_limits.h"
#include "core/pixel_shape.h"
#include "core/encoder_threads.h"
#include "core/file_name_length.h"
#include "core/format_profiles.h"
#include "core/hdr_rules.h"
#include "core/message_texts.h"
#include "core/output_naming.h"
#include "core/modern_profiles.h"
#include "core/number_text.h"
#include "core/quality_mode.h"
#include "core/resize_areas.h"
#include "core/source_orientation.h"
#include "engine/argument_quoting.h"
#include "engine/encoder.h"

namespace vc {

namespace {

bool IsQuarterTurn(const QString& rotate) { return rotate == QLatin1String("90") || rotate == QLatin1String("270"); }

// "WxH" as numbers; a part that is not a number counts as 0.
void ParseSize(const QString& sizeText, int& width, int& height) {
  const int x = sizeText.indexOf(QLatin1Char('x'));
  const QString w = x < 0 ? sizeText : sizeText.left(x);
  const QString h = x < 0 ? QString() : sizeText.mid(x + 1);
  bool ok = false;
  width = w.trimmed().toInt(&ok);
  if (!ok) width = 0;
  height = h.trimmed().toInt(&ok);
  if (!ok) height = 0;
}

int IntegerValue(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

void Append(QString& options, const QString& option) { options += QLatin1Char(' ') + option; }

// The chain always goes between double quotes; characters the engine's
// splitter treats specially inside them are escaped its way.
QString QuotedChain(const QString& chain) {
  const QString quoted = QString::fromStdString(engine::QuoteArgument(chain.toStdString()));
  if (quoted.startsWith(QLatin1Char('"'))) return quoted;
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString VideoCodecFor(const TCusOutputOptions& record, const QString& ext, const QString& key) {
  if (!record.VideoEncoder.isEmpty()) return VideoCodecName(record.VideoEncoder);
  if (ext == QLatin1String(".3gp")) return QStringLiteral("h263");
  if (ext == QLatin1String(".avi")) return QStringLiteral("libxvid");
  if (ext == QLatin1String(".flv") || ext == QLatin1String(".mkv") || ext == QLatin1String(".mov"))
    return QStringLiteral("libx264");
  if (ext == QLatin1String(".mp4"))
    return key.contains(QLatin1String("mpeg4")) ? QStringLiteral("mpeg4") : QStringLiteral("libx264");
  if (ext == QLatin1String(".mpg")) return QStringLiteral("mpeg1video");
  if (ext == QLatin1String(".wmv")) return QStringLiteral("wmv2");
  return QStringLiteral("libxvid");
}

QString AudioCodecFor(const TCusOutputOptions& record, const QString& ext) {
  if (ext == QLatin1String(".aac")) return QStringLiteral("aac");
  if (ext == QLatin1String(".ac3")) return QStringLiteral("ac3");
  if (ext == QLatin1String(".mp3")) return QStringLiteral("libmp3lame");
  // Plain PCM: what every player, editor and sound library reads.
  if (ext == QLatin1String(".wav")) return WavePcmCodec(record.SrcAudioBits);
  if (ext == QLatin1String(".wma")) return QStringLiteral("wmav2");
  if (!record.AudioEncoder.isEmpty()) return AudioCodecName(record.AudioEncoder);
  if (ext == QLatin1String(".3gp")) return QStringLiteral("aac");
  if (ext == QLatin1String(".mpg")) return QStringLiteral("ac3");
  if (ext == QLatin1String(".wmv")) return QStringLiteral("wmav2");
  return QStringLiteral("libmp3lame");
}

QString EffectiveTmpFolder(const TBuildEnvironment& environment) {
  return environment.TmpFolder.isEmpty() ? TmpFolder() : WithTrailingSlash(environment.TmpFolder);
}

QString SizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// At Auto size the encoder gets the nearest size it takes.
QString AutoFrameSizeFor(const QString& videoCodec, const QString& sizeText) {
  int w = 0, h = 0;
  ParseSize(sizeText, w, h);
  return SizeText(AcceptedFrameSize(videoCodec, QSize(w, h)));
}

// At Auto sample rate the encoder gets the nearest rate it takes.
QString AutoSampleRateFor(const QString& audioCodec, const QString& ext, const QString& rateText) {
  const int rate = IntegerValue(rateText);
  return rate > 0 ? QString::number(NearestAcceptedSampleRate(audioCodec, ext, rate)) : rateText;
}

// The PSP's muxer writes only a film with one picture and one sound track,
// and the device plays nothing else: a source without sound gets a silent
// track (mapped after the pictures, ended with them by -shortest) rather than
// a failed task or a file the device refuses.
QString SilentTrackOptions(const TCusOutputOptions& record, const TResolvedOutput& v) {
  if (v.AudioOnly || !v.Key.contains(QLatin1String("psp")) || record.SrcChannels >= 0) return QString();
  return QStringLiteral("-filter_complex \"anullsrc=channel_layout=stereo [silence]\" -map 0:v:0 -map \"[silence]\" "
                        "-shortest");
}

// AVI stores sound as a plain run of samples from the file's start: a sound
// that starts after the pictures (a late-starting track) would play early
// by its delay. The resampler pads the start with silence so that the first
// sample lies at time 0 of the output, and keeps the run in step with the
// time stamps after that.
// Windows Media Audio loses the first frame it codes (decoded, it is not
// heard: the sound seemed to start 43 to 64 ms late): the resampler, at the
// output's rate, puts a frame of silence before the sound, stamped before
// it, which takes the loss; the sound keeps its time. A sound-only output
// holds the sound alone, from its own start (unless a clip is cut on the
// file's clock).
QString SoundStartOptions(const TCusOutputOptions& record, const TResolvedOutput& v) {
  const int rate = IntegerValue(v.SRateText);
  const int wmaFrame = WmaFrameSamples(v.ACodec, rate);
  if (wmaFrame > 0) {
    const QString rebase = v.AudioOnly && !ClipInForce(record) ? QStringLiteral("asetpts=PTS-STARTPTS,") : QString();
    return QStringLiteral("-af \"%1aresample=%2:async=1:first_pts=-%3\"").arg(rebase).arg(rate).arg(wmaFrame);
  }
  if (v.AudioOnly || v.Ext != QLatin1String(".avi")) return QString();
  // AVI cannot record the MP3 encoder's start delay (1105 samples: LAME's 576
  // and the decoder's 529) as MP4 and Matroska do, so the sound would play
  // late by it, 138 ms at 8 kHz: the first 1105 samples are left out instead.
  if (v.ACodec == QLatin1String("libmp3lame") && rate > 0)
    return QStringLiteral("-af \"aresample=%1:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS\"")
        .arg(rate);
  return QStringLiteral("-af \"aresample=async=1:first_pts=0\"");
}

}  // namespace

TThreadShare ThreadShareOf(const TBuildEnvironment& environment) {
  return {environment.LogicalProcessors, environment.ThreadsPerTask};
}

namespace {

// The long-standing profiles: Auto fits the values to the profile's player.
class TClassicFamily final : public TOutputFamily {
 public:
  bool KeepsSourceValues() const override { return false; }
  QStringList OfferedItems(TOfferedList list, const QString& container, const QString& key) const override {
    return ClassicOfferedItems(list, container, key);
  }
  bool RotateOffered(const QString& container, const QString& key) const override {
    return ClassicRotateAllowed(container, key);
  }
  TResolvedOutput Resolve(const TCusOutputOptions& record) const override;
  QString ArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output,
                       const QString& tmpFolder) const override;
};

TResolvedOutput TClassicFamily::Resolve(const TCusOutputOptions& record) const {
  TResolvedOutput v;
  v.Container = ProfileField(record.FormatIndex, 0);
  v.Key = ProfileField(record.FormatIndex, 1);
  v.Ext = QLatin1Char('.') + v.Container;
  v.AudioOnly = IsAudioOnlyKey(v.Key);

  if (!v.AudioOnly) {
    v.SizeText = record.FrameSize;
    v.ResizeMode = record.ResizeMode;
    if (v.SizeText.isEmpty()) {
      if (HasDeviceFrameSize(v.Container, v.Key)) {
        const TDeviceFrameSize device = DeviceAutoFrameSize(v.Container, v.Key, UprightSourceSize(record));
        v.SizeText = SizeText(device.Size);
        // Auto never stretches: a Cut the user chose fills the size instead.
        if (device.Bars && v.ResizeMode != rmCut) v.ResizeMode = rmFit;
      } else {
        v.SizeText = AutoFrameSizeFor(VideoCodecFor(record, v.Ext, v.Key), SizeText(UprightSourceSize(record)));
      }
    }

    v.AspectText = record.AspectRatio;
    if (v.AspectText.isEmpty()) {
      if (IsQuarterTurn(record.Rotate)) {
        const int x = v.SizeText.indexOf(QLatin1Char('x'));
        v.AspectText = x < 0 ? v.SizeText : v.SizeText.mid(x + 1) + QLatin1Char(':') + v.SizeText.left(x);
      } else {
        v.AspectText = QString(v.SizeText).replace(QLatin1Char('x'), QLatin1Char(':'));
      }
    }

    v.VCodec = VideoCodecFor(record, v.Ext, v.Key);
    int fps = IntegerValue(record.FrameRate);
    // At Auto the encoder gets the nearest rate it takes (a 15 fps screen
    // recording or a variable-rate phone clip into MPEG-1).
    if (fps == 0) fps = NearestAcceptedFrameRate(v.VCodec, static_cast<int>(RoundEven(record.SrcFrameRate)));
    if (v.Ext == QLatin1String(".3gp") && fps > 15) fps = 15;
    v.FpsText = QString::number(fps);

    v.VRateText = record.VideoBitRate;
    if (v.VRateText.isEmpty()) v.VRateText = EstimateVideoBitRate(v.SizeText, v.FpsText, v.VCodec, v.Ext);
  }

  bool ok = false;
  v.ARate = record.AudioBitRate.trimmed().toDouble(&ok);  // QString::toDouble reads "." whatever the locale
  if (!ok) v.ARate = 0;
  if (v.ARate == 0) {
    if (v.Ext == QLatin1String(".3gp"))
      v.ARate = 12.2;
    else if (record.SrcAudioBitRate <= 1000)
      v.ARate = 64;
    else
      v.ARate = record.SrcAudioBitRate / 1000;
  }

  v.SRateText = record.SampleRate;
  if (v.SRateText.isEmpty()) {
    if (v.Ext == QLatin1String(".3gp"))
      v.SRateText = QStringLiteral("8000");
    else if (v.Ext == QLatin1String(".flv"))
      v.SRateText = QStringLiteral("44100");
    else
      v.SRateText = record.SrcSampleRate > 0 ? QString::number(record.SrcSampleRate) : QStringLiteral("44100");
  }

  if (record.ChannelIndex >= 1) v.ChanText = QString::number(record.ChannelIndex);
  if (v.Ext == QLatin1String(".3gp")) v.ChanText = QStringLiteral("1");

  v.ACodec = AudioCodecFor(record, v.Ext);
  // At Auto a 5.1 or 7.1 source is mixed down for an encoder that stops at stereo.
  const int maxChannels = MaxAudioChannels(v.ACodec);
  if (v.ChanText.isEmpty() && maxChannels > 0 && record.SrcChannels > maxChannels)
    v.ChanText = QString::number(maxChannels);
  if (record.SampleRate.isEmpty()) v.SRateText = AutoSampleRateFor(v.ACodec, v.Ext, v.SRateText);
  // At Auto the encoder gets at least the lowest bit rate it codes (a quiet
  // or low-rate source measures below it).
  if (record.AudioBitRate.trimmed().isEmpty()) v.ARate = std::max(v.ARate, MinAudioBitRate(v.ACodec));
  if (!TakesAudioBitRate(v.ACodec)) v.ARate = 0;
  // A quality step chosen for x264 takes the place of the bit rate.
  v.Quality = EffectiveQuality(record.QualityIndex, v.VCodec, false, !record.VideoBitRate.isEmpty());
  if (!v.AudioOnly) {
    v.PictureSteps = SourcePictureSteps(record, v);
    v.SizingSteps = SizingChain(record, v);
  }
  return v;
}

QString TClassicFamily::ArgumentText(const TCusOutputOptions& record, const TResolvedOutput& v,
                                     const QString& tmpFolder) const {
  const QString quality = QualityOptions(v.VCodec, v.Quality);
  const TTrackPlan& tracks = v.Tracks;
  const bool several = tracks.SeveralAudio();
  const bool bitmapBurn = tracks.Burn.Active && tracks.Burn.Bitmap;
  QString o;
  // Each kept sound track at its own figures, from its own source track.
  auto sound = [&](const QString& option, const QString& value) {
    if (several) {
      if (const QString each = PerTrackSoundOption(tracks, option); !each.isEmpty()) Append(o, each);
    } else if (!value.isEmpty()) {
      Append(o, option + QLatin1Char(' ') + value);
    }
  };
  sound(QStringLiteral("-b:a"), v.ARate > 0 ? DecimalText(v.ARate) + QLatin1Char('k') : QString());
  if (!v.AudioOnly && !quality.isEmpty()) Append(o, quality);
  else if (!v.AudioOnly && !v.VRateText.isEmpty()) Append(o, QStringLiteral("-b:v ") + v.VRateText + QLatin1Char('k'));
  if (!v.AudioOnly && !v.AspectText.isEmpty()) Append(o, QStringLiteral("-aspect ") + v.AspectText);
  if (ClipInForce(record)) Append(o, ClipOutputOptions(record));
  if (v.AudioOnly) Append(o, QStringLiteral("-vn"));
  if (v.Key.contains(QLatin1String("psp"))) Append(o, QStringLiteral("-f psp"));
  const QString silence = SilentTrackOptions(record, v);
  if (!silence.isEmpty()) Append(o, silence);
  const QString videoMap = v.AudioOnly ? QString() : bitmapBurn ? QStringLiteral("[out]") : QStringLiteral("0:V:0");
  if (const QString maps = TrackMaps(tracks, videoMap); !maps.isEmpty()) Append(o, maps);
  sound(QStringLiteral("-ac"), v.ChanText);
  sound(QStringLiteral("-ar"), v.SRateText);
  if (!v.AudioOnly) Append(o, QStringLiteral("-r ") + v.FpsText);
  if (!v.ACodec.isEmpty()) Append(o, QStringLiteral("-c:a ") + v.ACodec);
  if (v.ACodec == QLatin1String("aac")) Append(o, QStringLiteral("-astrict experimental"));
  const QString soundStart = SoundStartOptions(record, v);
  if (!soundStart.isEmpty()) Append(o, soundStart);
  if (!v.AudioOnly) {
    Append(o, QStringLiteral("-c:v ") + v.VCodec);
    const QString chain = JoinedChain(record, v.PictureSteps, v.SizingSteps, tmpFolder);
    if (bitmapBurn)
      Append(o, QStringLiteral("-filter_complex ") + QuotedChain(BitmapBurnGraph(tracks, chain)));
    else if (!chain.isEmpty())
      Append(o, QStringLiteral("-vf ") + QuotedChain(chain));
    // Side by side a scaling encoder gets its share; alone x264 gets every processor.
    if (v.SharedThreads && EncoderScalesOverThreads(v.VCodec)) {
      Append(o, QStringLiteral("-threads ") + QString::number(v.EncoderThreads));
      if (v.VCodec == QLatin1String("libx264")) Append(o, QStringLiteral("-pix_fmt yuv420p"));
    } else if (v.VCodec == QLatin1String("libx264")) {
      if (v.EncoderThreads >= 2) Append(o, QStringLiteral("-threads ") + QString::number(v.EncoderThreads));
      Append(o, QStringLiteral("-pix_fmt yuv420p"));
    }
    if (NeedsToneMapping(record, v.VCodec)) Append(o, Bt709TagOptions());
  }
  // The source's file tags stay (the engine's own rule), with the sound
  // stream's tags where they are kept there.
  if (const QString tags = StreamTagOptions(tracks); !tags.isEmpty())
    Append(o, QStringLiteral("-map_metadata 0 ") + tags);
  Append(o, TrackTail(tracks));
  return o;
}

}  // namespace

const TOutputFamily& ClassicOutputFamily() {
  static const TClassicFamily family;
  return family;
}

bool UseOutputSeek(const TCusOutputOptions& record) {
  if (record.ClipStart <= 60'000'000) return true;
  return record.ClipStart - record.ClipSeek > 2'000'000;
}

QString ClipOutputOptions(const TCusOutputOptions& record) {
  if (!ClipInForce(record)) return QString();
  if (!UseOutputSeek(record)) return QStringLiteral("-t ") + SecondsText(record.ClipEnd - record.ClipSeek);
  return QStringLiteral("-ss ") + SecondsText(record.ClipOutputStart) + QStringLiteral(" -t ") +
         SecondsText(record.ClipEnd - record.ClipStart);
}

bool HasNonSquarePixels(const TCusOutputOptions& record) { return IsNonSquarePixel(record.SrcSarNum, record.SrcSarDen); }

QSize UprightSourceSize(const TCusOutputOptions& record) {
  return UprightSize(ShownWidth(record.SrcWidth, record.SrcSarNum, record.SrcSarDen), record.SrcHeight,
                     record.SrcRotation);
}

engine::TInputOptions BuildInputOptions(const TCusOutputOptions& record) {
  engine::TInputOptions input;
  input.FileName = record.FileName.toStdString();
  QString options;
  if (!record.InputFormat.isEmpty()) Append(options, QStringLiteral("-f ") + record.InputFormat);
  if (ClipInForce(record) && !UseOutputSeek(record)) Append(options, QStringLiteral("-ss ") + SecondsText(record.ClipSeek));
  static const QStringList audioContainers = {"aac", "ac3", "mp2", "mp3", "wav", "wma", "m4a", "opus", "flac"};
  if (audioContainers.contains(ProfileField(record.FormatIndex, 0))) Append(options, QStringLiteral("-vn"));
  input.Options = options.toStdString();
  return input;
}

QString SourcePictureSteps(const TCusOutputOptions& record, const TResolvedOutput& v) {
  QStringList steps;
  if (NeedsToneMapping(record, v.VCodec)) steps << ToneMapChain();
  // Two fields taken from different moments comb on every moving edge once
  // the picture is one frame (and worse once it is scaled): they are made
  // into whole pictures first, at the same rate. The lossless archive keeps
  // them as they are.
  if (record.SrcInterlaced && !IsLosslessProfile(v.Key)) steps << QStringLiteral("bwdif=mode=send_frame:deint=interlaced");
  // Cutting and padding measure in shown pixels, and a watermark is laid on
  // the picture as it is shown: square the pixels first.
  if (HasNonSquarePixels(record) && (v.ResizeMode == rmCut || v.ResizeMode == rmFit || record.WatermarkActive)) {
    const QSize upright = UprightSourceSize(record);
    steps << QStringLiteral("scale=%1:%2,setsar=1").arg(upright.width()).arg(upright.height());
  }
  return steps.join(QLatin1Char(','));
}

QString SizingChain(const TCusOutputOptions& record, const TResolvedOutput& v) {
  QString chain;
  auto add = [&chain](const QString& filter) {
    if (filter.isEmpty()) return;
    if (!chain.isEmpty()) chain += QLatin1Char(',');
    chain += filter;
  };
  int w = 0, h = 0;
  ParseSize(v.SizeText, w, h);
  const QSize upright = UprightSourceSize(record);
  if (v.ResizeMode == rmCut)
    add(CropFilter(upright.width(), upright.height(), w, h));
  else if (v.ResizeMode == rmFit)
    add(PadFilter(upright.width(), upright.height(), w, h));

  if (IsQuarterTurn(record.Rotate)) {
    const int m = std::max(w, h);
    add(QStringLiteral("scale=%1:%1").arg(m));
  } else {
    add(QStringLiteral("scale=") + QString(v.SizeText).replace(QLatin1Char('x'), QLatin1Char(':')));
  }

  if (record.Flip == fmVertical) add(QStringLiteral("hflip"));
  if (record.Flip == fmHorizontal) add(QStringLiteral("vflip"));

  if (!record.Rotate.isEmpty() && record.Rotate != QLatin1String("0") && v.Ext != QLatin1String(".3gp")) {
    const double radians = IntegerValue(record.Rotate) / 180.0 * 3.14159265358979323846;
    add(QStringLiteral("rotate=") + DecimalText(radians));
  }

  return chain;
}

QString JoinedChain(const TCusOutputOptions& record, const QString& first, const QString& chain,
                    const QString& tmpFolder) {
  if (record.WatermarkActive) return WatermarkChain(chain, record, tmpFolder, first);
  if (first.isEmpty()) return chain;
  return chain.isEmpty() ? first : first + QLatin1Char(',') + chain;
}

engine::TOutputOptions BuildOutputOptions(const TCusOutputOptions& record, const TBuildEnvironment& environment) {
  return BuildOutputOptions(record, ResolveOutput(record, ThreadShareOf(environment)), environment);
}

engine::TOutputOptions BuildOutputOptions(const TCusOutputOptions& record, const TResolvedOutput& output,
                                          const TBuildEnvironment& environment) {
  engine::TOutputOptions options;
  options.Options = OutputArgumentText(record, output, EffectiveTmpFolder(environment)).toStdString();
  // A name the caller has already reserved wins over a numbered one.
  options.FileName = (environment.OutputFileName.isEmpty()
                          ? MakeOutputFileName(record.OutputFolder, record.FileName, output.Ext, environment.Encoder)
                          : environment.OutputFileName)
                         .toStdString();
  return options;
}

QString CropFilter(int W, int H, int w, int h) {
  const TCropArea area = CropArea(W, H, w, h);
  if (!area.Cuts) return QString();
  return QStringLiteral("crop=%1:%2:%3:%4").arg(area.Width).arg(area.Height).arg(area.X).arg(area.Y);
}

QString PadFilter(int W, int H, int w, int h) {
  const TPadArea area = PadArea(W, H, w, h);
  if (!area.Pads) return QString();
  return QStringLiteral("pad=%1:%2:%3:%4:black").arg(area.Width).arg(area.Height).arg(area.Left).arg(area.Top);
}

QString EstimateVideoBitRate(const QString& sizeText, const QString& fpsText, const QString& vcodec,
                             const QString& ext) {
  int w = 0, h = 0;
  ParseSize(sizeText, w, h);
  const int fps = IntegerValue(fpsText);
  double k = 4626;  // an encoder outside the table is rated like XviD
  if (vcodec == QLatin1String("libx264"))
    k = 6490;
  else if (vcodec == QLatin1String("libxvid"))
    k = 4626;
  else if (vcodec == QLatin1String("mpeg4"))
    k = 3594;
  else if (vcodec == QLatin1String("flv"))
    k = 2920;
  else if (vcodec == QLatin1String("wmv1") || vcodec == QLatin1String("wmv2") ||
           vcodec == QLatin1String("mpeg1video") || vcodec == QLatin1String("mpeg2video"))
    k = 4200;
  else if (vcodec == QLatin1String("h263"))
    k = 2500;
  const int64_t area = static_cast<int64_t>(w) * h;
  int64_t rate = RoundEven(fps * static_cast<double>(area) * 0.8 / k);
  const int64_t cap = area > 76800 ? 3000 : 1000;
  rate = std::min(rate, cap);
  if (ext == QLatin1String(".3gp") && rate > 400) rate = 400;
  return QString::number(rate);
}

QString PrepareWatermarkPicture(const QString& pictureFile, double scale, const QString& tmpFolder) {
  QImage picture;
  if (pictureFile.isEmpty() || !picture.load(pictureFile) || picture.isNull()) return QString();
  const int width = static_cast<int>(RoundEven(picture.width() * scale));
  const int height = static_cast<int>(RoundEven(picture.height() * scale));
  if (width < 1 || height < 1) return QString();
  const QImage scaled = (width == picture.width() && height == picture.height())
                            ? picture
                            : picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QString folder = WithTrailingSlash(tmpFolder);
  if (!QDir().mkpath(folder)) return QString();
  for (int n = 1; n < 1000000; ++n) {
    const QString name = folder + QString::number(n) + QStringLiteral(".png");
    const QFileInfo info(name);
    if (info.exists() || info.isSymLink()) continue;
    return scaled.save(name, "PNG") ? name : QString();
  }
  return QString();
}

QString FilterGraphPath(const QString& path) {
  // Two readings strip one backslash each: the filter's option parser (where
  // ':' separates options and '=' a key), then the graph parser (where
  // brackets, ',' and ';' end a filter). Blanks and quotes matter to both.
  auto escape = [](const QString& text, const QString& special) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
      if (special.contains(c)) out += QLatin1Char('\\');
      out += c;
    }
    return out;
  };
  const QString optionLevel = escape(path, QStringLiteral("\\':= \t"));
  return escape(optionLevel, QStringLiteral("\\'[],; \t"));
}

QString WatermarkChain(const QString& chain, const TCusOutputOptions& record, const QString& tmpFolder,
                       const QString& first) {
  const QString picture = PrepareWatermarkPicture(record.WatermarkFile, record.WatermarkScale, tmpFolder);
  if (picture.isEmpty() || !QFileInfo::exists(picture)) {
    if (first.isEmpty()) return chain;
    return chain.isEmpty() ? first : first + QLatin1Char(',') + chain;
  }
  // The picture reader is named: a path holding "%d" would otherwise be
  // taken for a numbered sequence of pictures.
  const QString movie = QStringLiteral("movie=%1:f=png_pipe [watermark]").arg(FilterGraphPath(picture));
  const QString overlay =
      QStringLiteral("[watermark] overlay=%1:%2").arg(record.WatermarkX).arg(record.WatermarkY);
  const QString source = first.isEmpty() ? QStringLiteral("; [in] ")
                                         : QStringLiteral("; [in] ") + first + QStringLiteral(" [first]; [first] ");
  if (chain.isEmpty()) return movie + source + overlay + QStringLiteral(" [out]");
  return movie + source + overlay + QStringLiteral(", ") + chain + QStringLiteral(" [out]");
}

QString MakeOutputFileName(const QString& folder, const QString& sourceFile, const QString& ext,
                           const engine::TCustomEncoder* encoder) {
  QStringList taken;
  if (encoder) {
    for (int i = 0; i < encoder->TasksCount(); ++i) {
      if (!encoder->GetTask(i)) continue;
      engine::TOutputOptions options;
      encoder->GetOutputOptions(i, 0, options);
      taken << QString::fromStdString(options.FileName).trimmed();
    }
  }
  return NumberedOutputName(folder, sourceFile, ext, TNameClaim::Ask, [&taken](const QString& candidate) {
    return taken.contains(candidate.trimmed(), Qt::CaseInsensitive);
  });
}

QString SubmitTask(const TCusOutputOptions& record, engine::TCustomEncoder& encoder) {
  return SubmitTask(record, encoder, TBuildEnvironment());
}

QString SubmitTask(const TCusOutputOptions& record, engine::TCustomEncoder& encoder,
                   TBuildEnvironment environment) {
  return SubmitTask(record, ResolveOutput(record, ThreadShareOf(environment)), encoder, std::move(environment));
}

QString SubmitTask(const TCusOutputOptions& record, const TResolvedOutput& resolved, engine::TCustomEncoder& encoder,
                   TBuildEnvironment environment) {
  environment.Encoder = &encoder;
  engine::TInputOptions input = BuildInputOptions(record);
  engine::TOutputOptions output = BuildOutputOptions(record, resolved, environment);
  int task = -1;
  try {
    task = encoder.AddTask(input.FileName, &input);
  } catch (const std::exception& error) {
    return Messages().MS_ErrorOpen + QLatin1Char(' ') + QString::fromUtf8(error.what());
  }
  if (task < 0) return Messages().MS_ErrorOpen + QLatin1Char(' ') + QString::fromStdString(encoder.LastErrorText());
  // Subtitle files beside the source are the task's inputs 1, 2, ..., which
  // the output's maps and filters name.
  for (const QString& file : resolved.Tracks.ExtraInputs) {
    int added = -1;
    QString error;
    try {
      added = encoder.AddInput(task, file.toStdString());
      if (added < 0) error = QString::fromStdString(encoder.LastErrorText());
    } catch (const std::exception& failure) {
      error = QString::fromUtf8(failure.what());
    }
    if (added < 0) {
      encoder.RemoveTask(task);
      return Messages().MS_ErrorOpen + QLatin1Char(' ') + error;
    }
  }
  int result = -1;
  try {
    result = encoder.SetOutput(task, output.FileName, &output);
  } catch (const std::exception& error) {
    encoder.RemoveTask(task);
    return Messages().MS_ErrorCvt + QLatin1Char(' ') + QString::fromUtf8(error.what());
  }
  if (result < 0) {
    const QString text = QString::fromStdString(encoder.LastErrorText());
    encoder.RemoveTask(task);
    return Messages().MS_ErrorCvt + QLatin1Char(' ') + text;
  }
  return QString();
}

}  // namespace vc
