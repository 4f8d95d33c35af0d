#pragma once
// Timestamps as the timestamp-debugging lines of the encoding side write
// them: "NOPTS" when unset, ticks as integers, times as "%.6g" seconds.
#include <string>

#include "loader/ff_api.h"
#include "task/options_context.h"
#include "util/format.h"

namespace engine {

inline std::string TsText(int64_t ts) {
  return ts == NoTime ? std::string("NOPTS") : Format("%lld", static_cast<long long>(ts));
}

inline std::string TsTimeText(int64_t ts, AVRational timeBase) {
  return ts == NoTime ? std::string("NOPTS") : Format("%.6g", av_q2d(timeBase) * static_cast<double>(ts));
}

}  // namespace engine
