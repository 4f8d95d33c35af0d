#pragma once
// Keeping the source's subtitles, chapters and metadata in today's video
// profiles: which subtitle streams a container can hold and in what form
// (MKV every kind, MP4 text as mov_text, WebM text as WebVTT).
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

// The maps and codecs for the kept subtitle streams (or "-sn" when none is
// kept), then the source's metadata and chapters.
QString SubtitleAndMetadataOptions(const QString& container, const QString& key, const QStringList& sourceCodecs);

}  // namespace vc
