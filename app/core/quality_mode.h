#pragma once
// Constant quality as an alternative to the bit-rate list, for the encoders
// that have it. Three named steps are mapped onto each encoder's own scale
// so that one name gives about the same picture quality with every encoder.
#include <QString>
#include <QStringList>

namespace vc {

// The quality box's rows (the record keeps the row, not the translated text).
enum TQualityChoice { qcAuto = 0, qcHigh = 1, qcStandard = 2, qcSmall = 3, qcBitRate = 4 };

// Items after the Auto item, in the row order above (English texts).
QStringList QualityItems();

// libx264, libx265, libsvtav1 and libvpx-vp9 have a constant-quality mode.
bool HasQualityMode(const QString& videoCodec);

// The step in force (qcHigh .. qcSmall), or qcBitRate when the bit-rate list
// applies. Auto means Standard on today's profiles and the bit-rate list on
// the long-standing ones, which keep their old behaviour; a bit rate the
// user chose (bitRateChosen) makes Auto the bit-rate mode everywhere.
TQualityChoice EffectiveQuality(int choice, const QString& videoCodec, bool modernProfile, bool bitRateChosen);

// A chosen bit rate can take effect beside this choice: the bit-rate list is
// open at Auto and at Bit rate, and always for an encoder without steps.
bool BitRateSelectable(int choice, const QString& videoCodec);

// The encoder options of a step, e.g. "-crf 23"; empty for qcBitRate or an
// encoder without a quality mode.
QString QualityOptions(const QString& videoCodec, TQualityChoice step);

}  // namespace vc
