#pragma once
// The output options of today's profiles. They share the clip, the filter
// chain (size, flips, rotation, watermark) and the output name with the
// long-standing profiles, and differ in what Auto means: the source's size,
// frame rate, sample rate and channels are kept, the video is coded at
// constant quality, and the source's metadata and chapters go along.
#include "core/argument_builder.h"

namespace vc {

// The lossless archive at Auto size stores a source's non-square pixels as
// they are, with their shape (no size, turn or watermark chosen).
bool KeepsStoredPixels(const TCusOutputOptions& record);
// The shown aspect of the upright source, exactly ("16:15" pixels of 720x576
// give "4:3"); empty without a size.
QString StoredShownAspect(const TCusOutputOptions& record);

// The encoder's speed options: the fastest presets that keep each encoder's
// compression worth having, chosen for 1080p at about real time on two
// processors (bench/profiles_quality_bench.py prints speed, size and quality),
// and the lossless codec's archive settings. threads: what the encoder may use.
QString EncoderSpeedOptions(const QString& videoCodec, int threads);

// Filters after the size/flip/rotation chain: the pixel formats the encoder
// gets (8 or 10 bits, whichever the source has) and GIF's palette passes.
QString ModernFilterTail(const TResolvedOutput& values);

// Their family (OutputFamilyOf picks it): in the resolved output the fields
// Auto leaves to the source are empty (FpsText, SRateText, ChanText).
const TOutputFamily& ModernOutputFamily();

}  // namespace vc
