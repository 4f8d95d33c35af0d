/*
 * Timestamp debug text: unset stamps read NOPTS, and a time is ticks times the time base, so 90000
 * ticks at 1/90000 print 1.
 */
#include "util/timestamp_text.h"

#include <cinttypes>

#include "util/format.h"

namespace engine {

std::string TsText(int64_t ts) { return ts == AV_NOPTS_VALUE ? std::string("NOPTS") : Format("%" PRId64, ts); }

std::string TsTimeText(int64_t ts, AVRational timeBase) {
  return ts == AV_NOPTS_VALUE ? std::string("NOPTS") : Format("%.6g", av_q2d(timeBase) * static_cast<double>(ts));
}

}  // namespace engine
