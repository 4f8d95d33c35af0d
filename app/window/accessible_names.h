#pragma once
#include <QObject>
#include <QString>

class QTreeWidget;
class QWidget;

namespace vc {

// True for a text a screen reader cannot say as a word: empty, or only
// symbols, punctuation and blanks ("?", "…", "«", "▶", "✕").
bool IsGlyphText(const QString& text);

// The main window's controls get the names a screen reader says: each
// caption label becomes the buddy of the field it captions (a combo box
// is named only that way), glyph buttons say their tool tip, and the task
// list, the track bar and the preview get names of their own (English here;
// the language files replace them with "NAME.AccessibleName" lines).
void NameMainWindowControls(QWidget& window);

// A glyph button's accessible name is its tool tip, now and whenever the tip
// changes (a language switch); buttons that say a word are left alone.
void NameGlyphButtons(QWidget& root);

// A task row's state that its tool tips tell ("Not a video source", the
// reason of an error) is kept as the accessible description of the cell,
// so a screen reader can read it without hovering.
void DescribeRowsFromToolTips(QTreeWidget& list);

// The keyboard walks the main window as it reads: tasks and preview, then
// the settings top to bottom, Convert, and the title strip's buttons last.
void SetMainWindowTabOrder(QWidget& window);

}  // namespace vc
