#pragma once
// The media libraries' functions as the engine calls them: ff::av_log(...),
// ff::avcodec_open2(...). Each pointer is nullptr until its library is bound
// (and an optional one stays nullptr when the library lacks it).
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "loader/media_headers.h"
#include "loader/ff_function_list.h"

namespace ff {

#define FF_DECLARE(name) extern decltype(&::name) name;
#define FF_DECLARE_TYPED(name, type) extern std::type_identity_t<type> name;
FF_AVUTIL_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_SWSCALE_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_SWRESAMPLE_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_AVCODEC_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_AVFORMAT_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_AVFILTER_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_AVDEVICE_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_LIBC_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_SDL2_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_SOUNDTOUCH_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
FF_LIBMFX_FUNCTIONS(FF_DECLARE, FF_DECLARE_TYPED, FF_DECLARE_TYPED)
#undef FF_DECLARE
#undef FF_DECLARE_TYPED

}  // namespace ff
