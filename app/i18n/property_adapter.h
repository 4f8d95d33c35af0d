#pragma once
// Language files keep the property names of the window designer the texts
// were first written for; this adapter maps them onto the Qt widgets.
//
// A window's section holds lines "Component.Property=value"; a line without a
// dot addresses the window itself. Components are found by object name among
// the window's children (widgets and QActions; see vc::Named). The property
// names understood, by kind:
//
//   string
//     Caption   QLabel, QAbstractButton (push/tool button, check box, radio
//               button) text; QGroupBox title; QAction text; QMenu title; a
//               page of a QTabWidget: its tab text; the window itself: its
//               window title.
//     Hint      tool tip of a widget or action.
//     AccessibleName  what a screen reader calls a control that has no
//               caption on screen.
//     Text      QLineEdit, QLabel or QAbstractButton text.
//     Font.Name font family of the widget.
//   integer (decimal; anything else is a bad line)
//     Left, Top, Width, Height   the widget's geometry in its parent.
//     Font.Size                  point size of the widget's font.
//   string list (items joined by "||"; a trailing empty item is dropped,
//   empty items in the middle stay)
//     Items     QComboBox items (the selection is kept by index when it still
//               exists); a QGroupBox of radio buttons: the buttons' texts in
//               order (extra items are ignored); QListWidget items.
//   column captions (joined by "||"; extra pieces are ignored)
//     Columns   header labels of a QTreeWidget or QTableWidget, from the first
//               column on.
//
// Names are compared without letter case. Any other property, or a property
// the component's class does not have, is skipped.
#include <QString>
#include <QStringList>

class QObject;

namespace vc {

enum class TPropertySet {
  Applied,
  Skipped,  // unknown component kind or property: the line is ignored
  Failed,   // the value does not fit the property (a bad integer)
};

// Sets one translated property of a component (a widget, an action or the
// window itself).
TPropertySet SetTranslatedProperty(QObject& component, const QString& property,
                                   const QString& value);

// "a||b||" gives a, b; "a||||b" gives a, "", b.
QStringList SplitItemList(const QString& value);

}  // namespace vc
