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
  // Rate factors per step (High, Standard, Small) on each encoder's own scale:
  // Standard is the factor that gives each encoder about x264's 23 in
  // picture quality (bench/profiles_quality_bench.py measures it).
  struct TScale {
    const char* Codec;
    int Factor[3];
  };
  static const TScale scales[] = {{"libx264", {19, 23, 28}},
                                  {"libx265", {22, 26, 31}},
                                  {"libsvtav1", {28, 35, 43}},
                                  {"libvpx-vp9", {28, 34, 42}}};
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
