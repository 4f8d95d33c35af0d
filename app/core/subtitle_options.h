#pragma once
// The source's subtitle streams and the form a container holds them in
// (MKV every kind, MP4 and MOV text as mov_text, WebM text as WebVTT).
#include <QString>
#include <QStringList>

namespace engine {
class TCustomDecoder;
}

namespace vc {

// The codec names of the open file's subtitle streams, in stream order
// as the libraries name them ("subrip", "ass", "mov_text", "dvd_subtitle", ...).
QStringList SubtitleCodecsOf(const engine::TCustomDecoder& decoder);

// The subtitle codec a source stream gets in the container: "copy", an
// encoder name, or empty when the container cannot hold it.
QString SubtitleCodecFor(const QString& container, const QString& sourceCodec);

// Subtitles drawn as pictures (DVD, DVB, Blu-ray), not written as text.
bool IsPictureSubtitleCodec(const QString& codec);

}  // namespace vc
