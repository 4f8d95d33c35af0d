/*
 * Escapes text so a tool tip shows it plain and unwrapped.
 */
#include "widgets/plain_tool_tip.h"

#include <QTextDocument>

namespace vc {

QString PlainToolTip(const QString& text) {
  // Empty stays empty, so no tool tip appears.
  if (text.isEmpty()) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

}  // namespace vc
