/*
 * Copies the source stream fields (length, size, rates, bit rates, rotation, color transfer,
 * audio) from one option set to another, leaving the other fields unchanged.
 */
#include "preview/preview_results.h"

namespace vc {

void CopyStreamFields(const TCusOutputOptions& from, TCusOutputOptions& to) {
  to.SrcDuration = from.SrcDuration;
  to.SrcWidth = from.SrcWidth;
  to.SrcHeight = from.SrcHeight;
  to.SrcFrameRate = from.SrcFrameRate;
  to.SrcVideoBitRate = from.SrcVideoBitRate;
  to.SrcRotation = from.SrcRotation;
  to.SrcColorTransfer = from.SrcColorTransfer;
  to.SrcAudioBitRate = from.SrcAudioBitRate;
  to.SrcSampleRate = from.SrcSampleRate;
  to.SrcChannels = from.SrcChannels;
}

}  // namespace vc
