#include "core/hdr_rules.h"

#include <QStringList>

namespace vc {

bool IsHdrTransfer(int colorTransfer) { return colorTransfer == TransferPQ || colorTransfer == TransferHLG; }

bool OutputCarriesHdr(const QString& videoCodec) {
  // Encoders that take 10-bit pictures and whose outputs keep the colour
  // tags; only today's profiles pick them (FFV1 for a lossless archive).
  static const QStringList tenBit = {"libx265", "libvpx-vp9", "libaom-av1", "libsvtav1", "ffv1"};
  return tenBit.contains(videoCodec);
}

bool NeedsToneMapping(const TCusOutputOptions& record, const QString& videoCodec) {
  return IsHdrTransfer(record.SrcColorTransfer) && !OutputCarriesHdr(videoCodec);
}

QString ToneMapChain() {
  // npl=100: the SDR white the curve maps to; desat=0 keeps the colours
  // bright highlights would otherwise lose.
  return QStringLiteral(
      "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
      "zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
}

QString Bt709TagOptions() { return QStringLiteral("-color_primaries bt709 -color_trc bt709 -colorspace bt709"); }

QString HdrTagOptions(int colorTransfer) {
  if (!IsHdrTransfer(colorTransfer)) return QString();
  // PQ and HLG pictures come in BT.2020 colours (the record keeps only the transfer).
  return QStringLiteral("-color_primaries bt2020 -color_trc %1 -colorspace bt2020nc")
      .arg(colorTransfer == TransferPQ ? QStringLiteral("smpte2084") : QStringLiteral("arib-std-b67"));
}

QString SourcePictureFilter(int colorTransfer) { return IsHdrTransfer(colorTransfer) ? ToneMapChain() : QString(); }

}  // namespace vc
