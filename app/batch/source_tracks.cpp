/*
 * Turns the streams of an open source into the record's track facts. FillTrackFacts walks the
 * format context's streams in order and builds a TSourceTrack for each sound and subtitle stream
 * through CommonTrack. It also counts attachment streams and takes the chapter count. Sound tracks
 * also take the decoder's own stream report, with a "BPS" tag as the bit rate when the report
 * gives none.
 */
#include "batch/source_tracks.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/custom_decoder.h"
#include "engine/media_names.h"

namespace vc {

namespace {

QString Tag(const AVStream& stream, const char* key) {
  // Trimmed, so a tag of only spaces reads as empty.
  return QString::fromStdString(engine::StreamTag(stream, key)).trimmed();
}

// What sound and subtitle tracks share: where, what, which language.
TSourceTrack CommonTrack(int index, const AVStream& stream) {
  TSourceTrack track;
  track.Stream = index;
  track.Codec = QString::fromStdString(engine::CodecIdName(stream.codecpar->codec_id));
  track.Language = Tag(stream, "language");
  // "und" is the containers' word for untagged.
  if (track.Language.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0) track.Language.clear();
  track.Title = Tag(stream, "title");
  // Default and Forced are read from the stream's disposition bits.
  track.Default = (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
  track.Forced = (stream.disposition & AV_DISPOSITION_FORCED) != 0;
  return track;
}

// Matroska files made by other muxers keep a stream's bit rate only as a tag.
int32_t TaggedBitRate(const AVStream& stream) {
  bool ok = false;
  const qlonglong value = Tag(stream, "BPS").toLongLong(&ok);
  // A tag of "192000" gives 192000; text that is no whole number, or is zero, negative or beyond
  // int32, gives 0.
  return ok && value > 0 && value <= INT32_MAX ? int32_t(value) : 0;
}

}  // namespace

void FillTrackFacts(engine::TCustomDecoder& decoder, TSourceFacts& facts) {
  // Emptied first, so a decoder with nothing open leaves empty lists and zero counts.
  facts.SrcAudioTracks.clear();
  facts.SrcSubtitleTracks.clear();
  facts.SrcAttachments = facts.SrcChapters = 0;
  const AVFormatContext* context = decoder.FormatContext();
  if (!context) return;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream& stream = *context->streams[i];
    // A stream without codec parameters is skipped, yet the tracks after it keep their own stream
    // numbers.
    if (!stream.codecpar) continue;
    const int index = int(i);
    switch (stream.codecpar->codec_type) {
      case AVMEDIA_TYPE_AUDIO: {
        TSourceTrack track = CommonTrack(index, stream);
        // The decoder's own report, so that the first track reads as the
        // record's SrcAudio* fields do.
        const engine::TAudioStreamInfo audio = decoder.GetAudioInfo(index);
        // A zero or negative reported value is stored as 0.
        track.Channels = audio.Channels > 0 ? audio.Channels : 0;
        track.Layout = QString::fromStdString(engine::ChannelLayoutName(stream.codecpar->ch_layout));
        track.SampleRate = audio.SampleRate > 0 ? audio.SampleRate : 0;
        track.BitRate =
            audio.BitRate > 0 && audio.BitRate <= INT32_MAX ? int32_t(audio.BitRate) : TaggedBitRate(stream);
        track.Bits = audio.BitsPerSample;
        facts.SrcAudioTracks << track;
        break;
      }
      case AVMEDIA_TYPE_SUBTITLE: {
        TSourceTrack track = CommonTrack(index, stream);
        track.Bitmap = engine::IsBitmapSubtitleCodec(stream.codecpar->codec_id);
        facts.SrcSubtitleTracks << track;
        break;
      }
      case AVMEDIA_TYPE_ATTACHMENT: ++facts.SrcAttachments; break;
      default: break;
    }
  }
  facts.SrcChapters = int32_t(context->nb_chapters);
}

}  // namespace vc
