#include "core/quality_mode.h"

namespace vc {

QStringList QualityItems() { return {"High", "Standard", "Small", "Bit rate"}; }

bool HasQualityMode(const QString& videoCodec) {
  return videoCodec == QLatin1String("libx264") || videoCodec == QLatin1String("libx265") ||
         videoCodec == QLatin1String("libsvtav1") || videoCodec == QLatin1String("libvpx-vp9");
}

TQualityChoice EffectiveQuality(int choice, const QString& videoCodec, bool modernProfile, bool bitRateChosen) {
  if (!HasQualityMode(videoCodec)) return qcBitRate;
  if (choice >= qcHigh && choice <= qcBitRate) return static_cast<TQualityChoice>(choice);
  return modernProfile && !bitRateChosen ? qcStandard : qcBitRate;
}

bool BitRateSelectable(int choice, const QString& videoCodec) {
  return !HasQualityMode(videoCodec) || choice < qcHigh || choice > qcSmall;
}

QString QualityOptions(const QString& videoCodec, TQualityChoice step) {
  if (step < qcHigh || step > qcSmall || !HasQualityMode(videoCodec)) return QString();
  // Rate factors per step (High, Standard, Small) on each encoder's own
  // scale, with the speed presets of today's profiles. Standard is set near
  // the quality of the MP4 H.264 profile (x264 at up to 3000 kbit/s), which
  // is what users compare with; the other encoders' factors give about
  // x264's SSIM at the same step, measured on two 1080p sources (grainy and
  // camera-like). x264 and x265 halve the rate about every 6 steps, SVT-AV1
  // about every 7 and VP9 (realtime) about every 11 in this range.
  struct TScale {
    const char* Codec;
    int Factor[3];
  };
  static const TScale scales[] = {{"libx264", {24, 30, 35}},
                                  {"libx265", {22, 28, 33}},
                                  {"libsvtav1", {39, 46, 52}},
                                  {"libvpx-vp9", {33, 44, 53}}};
  for (const TScale& scale : scales) {
    if (videoCodec != QLatin1String(scale.Codec)) continue;
    QString options = QStringLiteral("-crf %1").arg(scale.Factor[step - qcHigh]);
    // VP9 takes its rate factor as a quality floor unless the bit rate is 0.
    if (videoCodec == QLatin1String("libvpx-vp9")) options += QStringLiteral(" -b:v 0");
    return options;
  }
  return QString();
}

}  // namespace vc
