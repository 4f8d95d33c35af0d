#pragma once
// HDR sources (PQ or HLG transfer, as phones record them) look washed out
// when their values land in an 8-bit BT.709 output unchanged: such outputs
// get a tone-mapped SDR picture, and so does the preview.
#include <QString>

#include "core/task_record.h"

namespace vc {

// The libraries' numbers of the HDR transfer functions.
constexpr int TransferPQ = 16;   // SMPTE ST 2084
constexpr int TransferHLG = 18;  // ARIB STD-B67

bool IsHdrTransfer(int colorTransfer);

// The video encoder can keep 10-bit HDR pictures as they are.
bool OutputCarriesHdr(const QString& videoCodec);

// The source is HDR and the output with this encoder cannot carry it.
bool NeedsToneMapping(const TCusOutputOptions& record, const QString& videoCodec);

// Linear light, BT.709 primaries, Hable curve, back to BT.709 limited-range
// 8-bit 4:2:0.
QString ToneMapChain();

// The output options that tag the tone-mapped picture as BT.709.
QString Bt709TagOptions();

// The output options that keep an HDR source's tags (BT.2020 primaries and
// matrix, its own transfer) on an output that carries HDR: the encoders and
// muxers take the tags from these options, not from the pictures, so without
// them a player would show the PQ or HLG values as plain BT.709. Empty for a
// source that is not HDR.
QString HdrTagOptions(int colorTransfer);

// The chain the preview's decoder runs for a source with that transfer:
// the tone mapping for an HDR source, else nothing.
QString SourcePictureFilter(int colorTransfer);

}  // namespace vc
