#pragma once
// The language menu: one radio item per language listed in "Lug.idx" whose
// ".isl" file exists, with its flag.
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace vc {

constexpr int FlagWidth = 18;
constexpr int FlagHeight = 13;

// The flag of a language: the first 18x13 picture of name + ".bmp" with
// magenta (255, 0, 255) transparent; a blank white picture when the file is
// missing, unreadable or too small.
QPixmap LoadFlag(const QString& bitmapFile);

// Fills the menu from folder (ending in "/"): item i (0, 1, ...) is the i-th
// offered language, text = name, object name "PM_" + name, property "tag" =
// i, icon = flag i of the returned list. Index lines are trimmed, empty
// lines skipped. Without "Lug.idx" the menu stays empty. A click on an item
// calls onClick with it.
QList<QPixmap> BuildLanguageMenu(QMenu& menu, const QString& folder,
                                 const std::function<void(QAction*)>& onClick);

}  // namespace vc
