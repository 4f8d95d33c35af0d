#pragma once
// Timestamps as the timestamp-debugging lines write them: "NOPTS" when
// unset, ticks as integers, times as "%.6g" seconds.
#include <cstdint>
#include <string>

#include "loader/media_headers.h"

namespace engine {

std::string TsText(int64_t ts);
std::string TsTimeText(int64_t ts, AVRational timeBase);

}  // namespace engine
