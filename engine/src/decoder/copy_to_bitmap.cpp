#include <cstring>

#include "decoder/decoder_internals.h"
#include "engine/decoder.h"

namespace engine {

bool TFFDecoder::CopyToBitmap(TBitmap& bitmap) {
  const AVFrame* picture = Picture();
  if (!picture) {
    Fail(llError, "picture not ready, please decode first");
    return false;
  }
  TFormatConverter& converter = F->Converter;
  if (converter.FrameToBitmap(picture->data, picture->linesize, picture->height, picture->width,
                              static_cast<AVPixelFormat>(picture->format), true)) {
    bitmap = converter.Bitmap();
    return true;
  }
  // A picture of the right size, all black, stands in for one that could
  // not be converted.
  bitmap.SetSize(picture->width, picture->height);
  if (bitmap.SizeInBytes() > 0) std::memset(bitmap.Bits(), 0, bitmap.SizeInBytes());
  Fail(llError, converter.LastError());
  return false;
}

}  // namespace engine
