/*
 * Reads times written on the command line. ParseTimeText turns up to three colon-separated fields
 * into microseconds. ParseClipText splits a range at its one dash, reads each side with
 * ParseTimeText and keeps an end only when it comes after the start.
 */
#include "core/clip_text.h"

#include <QStringList>
#include <cmath>

namespace vc {

std::optional<int64_t> ParseTimeText(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  if (parts.size() > 3) return std::nullopt;
  double seconds = 0;
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const QString& part = parts[i];
    // Only the last field may have a fraction; no signs, no exponents.
    for (QChar c : part)
      if (!c.isDigit() && !(c == QLatin1Char('.') && i == parts.size() - 1)) return std::nullopt;
    const double value = part.toDouble(&ok);
    // An empty field, as in "1::30" or an empty text, is refused here.
    if (!ok || part.isEmpty()) return std::nullopt;
    if (i > 0 && value >= 60) return std::nullopt;
    // Each earlier total is shifted up by 60, so "1:02:03.5" gives (1*60+2)*60+3.5 = 3723.5
    // seconds.
    seconds = seconds * 60 + value;
  }
  if (!std::isfinite(seconds) || seconds > 1e9) return std::nullopt;
  return static_cast<int64_t>(std::llround(seconds * 1e6));
}

std::optional<TClipRange> ParseClipText(const QString& text) {
  const int dash = text.indexOf(QLatin1Char('-'));
  // No dash, a dash as the first character, or a second dash makes the text malformed.
  if (dash <= 0 || text.indexOf(QLatin1Char('-'), dash + 1) >= 0) return std::nullopt;
  TClipRange range;
  const std::optional<int64_t> start = ParseTimeText(text.left(dash));
  if (!start) return std::nullopt;
  range.Start = *start;
  const QString endText = text.mid(dash + 1).trimmed();
  if (!endText.isEmpty()) {
    const std::optional<int64_t> end = ParseTimeText(endText);
    if (!end || *end <= range.Start) return std::nullopt;
    range.End = end;
  }
  return range;
}

}  // namespace vc
