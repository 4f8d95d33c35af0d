#pragma once
// The check the libraries poll during the decoder's blocking I/O: a call
// that runs longer than ReadTimeout is cut.
#include "loader/ff_api.h"

namespace engine {

class TCustomDecoder;

AVIOInterruptCB DecoderInterruptCallback(TCustomDecoder* decoder);

}  // namespace engine
