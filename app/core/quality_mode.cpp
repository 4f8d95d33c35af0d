#include "core/quality_mode.h"

namespace vc {

QStringList QualityItems() { return {"High", "Standard", "Small", "Bit rate"}; }

bool HasQualityMode(const QString& videoCodec) {
  return videoCodec == QLatin1String("libx264") || videoCodec == QLatin1String("libx265") ||
         videoCodec == QLatin1String("libsvtav1") || videoCodec == QLatin1String("libvpx-vp9");
}

TQualityChoice EffectiveQuality(int choice, const QString& videoCodec, bool modernProfile) {
  if (!HasQualityMode(videoCodec)) return qcBitRate;
  if (choice >= qcHigh && choice <= qcBitRate) return static_cast<TQualityChoice>(choice);
  return modernProfile ? qcStandard : qcBitRate;
}

QString QualityOptions(const QString& videoCodec, TQualityChoice step) {
  if (step < qcHigh || step > qcSmall || !HasQualityMode(videoCodec)) return QString();
  // Rate factors per step (High, Standard, Small) on each encoder's own scale,
  // with the speed presets of today's profiles: each step lands within about
  // 0.001 SSIM of x264's 19, 23 and 28 on a grainy 540p test picture (the
  // fast presets need lower factors than the encoders' usual defaults).
  struct TScale {
    const char* Codec;
    int Factor[3];
  };
  static const TScale scales[] = {{"libx264", {19, 23, 28}},
                                  {"libx265", {18, 21, 25}},
                                  {"libsvtav1", {28, 35, 45}},
                                  {"libvpx-vp9", {25, 30, 37}}};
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
