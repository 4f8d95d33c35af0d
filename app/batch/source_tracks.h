#pragma once
// The sound and subtitle tracks, attached files and chapters of an open
// source, as the task record's facts hold them.
#include "core/task_record.h"

namespace engine {
class TCustomDecoder;
}

namespace vc {

// Fills SrcAudioTracks and SrcSubtitleTracks (the embedded ones, in stream
// order), SrcAttachments and SrcChapters from the decoder's open file;
// empties them when nothing is open.
void FillTrackFacts(engine::TCustomDecoder& decoder, TSourceFacts& facts);

}  // namespace vc
