/*
 * Maps one translated "property=value" pair onto a Qt object. SetTranslatedProperty matches the
 * property name without letter case and hands the pair to a setter for that kind of property. Each
 * setter tries the classes it knows with qobject_cast, in a fixed order. It reports Applied,
 * Skipped when it has no rule for that class, or Failed for a value that does not fit; only
 * SetInteger ever reports Failed.
 */
#include "i18n/property_adapter.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace vc {

namespace {

// The comparison ignores letter case, so "caption" and "CAPTION" both match "Caption".
bool Is(const QString& property, const char* name) {
  return property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The QTabWidget a page widget sits in, and the page's index there.
QTabWidget* TabOf(QWidget& page, int& index) {
  // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is the stack
  // and the stack's parent is the tab widget; any other widget gives null and index -1.
  auto* stack = qobject_cast<QStackedWidget*>(page.parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  index = tabs ? tabs->indexOf(&page) : -1;
  return index >= 0 ? tabs : nullptr;
}

TPropertySet SetCaption(QObject& component, const QString& value) {
  // Actions are tried first because a QAction is not a QWidget and would otherwise be skipped.
  if (auto* action = qobject_cast<QAction*>(&component)) {
    action->setText(value);
    return TPropertySet::Applied;
  }
  auto* widget = qobject_cast<QWidget*>(&component);
  if (!widget) return TPropertySet::Skipped;
  // Order matters here: a QMenu is a popup window, so it is matched before the isWindow test and
  // gets a title rather than a window title.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(value);
  } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
    menu->setTitle(value);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(value);
  } else {
    // Anything left can only be a tab page; a page at index 2 gets setTabText(2, value), and a
    // plain widget that is no page is Skipped.
    int index = -1;
    QTabWidget* tabs = TabOf(*widget, index);
    if (!tabs) return TPropertySet::Skipped;
    tabs->setTabText(index, value);
  }
  return TPropertySet::Applied;
}

TPropertySet SetText(QObject& component, const QString& value) {
  if (auto* edit = qobject_cast<QLineEdit*>(&component)) {
    edit->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(&component)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&component)) {
    button->setText(value);
  } else {
    return TPropertySet::Skipped;
  }
  return TPropertySet::Applied;
}

TPropertySet SetItems(QObject& component, const QString& value) {
  const QStringList items = SplitItemList(value);
  if (auto* combo = qobject_cast<QComboBox*>(&component)) {
    // The list is replaced whole; the selected row stays when it still exists.
    const int selected = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    if (selected >= 0 && selected < combo->count()) combo->setCurrentIndex(selected);
    return TPropertySet::Applied;
  }
  if (auto* list = qobject_cast<QListWidget*>(&component)) {
    list->clear();
    list->addItems(items);
    return TPropertySet::Applied;
  }
  if (auto* group = qobject_cast<QGroupBox*>(&component)) {
    const QList<QRadioButton*> buttons =
        group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // Only radio buttons that are direct children of the group count; without any, the line is
    // skipped.
    if (buttons.isEmpty()) return TPropertySet::Skipped;
    // Texts are paired in the order findChildren returns the buttons; with three buttons and two
    // items, the third button keeps its text.
    for (int i = 0; i < buttons.size() && i < items.size(); ++i) buttons[i]->setText(items[i]);
    return TPropertySet::Applied;
  }
  return TPropertySet::Skipped;
}

TPropertySet SetColumns(QObject& component, const QString& value) {
  // This is a plain split, not SplitItemList, so a trailing empty piece is kept: "A||B||" on three
  // columns blanks the third header.
  const QStringList pieces = value.split(QStringLiteral("||"));
  if (auto* tree = qobject_cast<QTreeWidget*>(&component)) {
    QTreeWidgetItem* header = tree->headerItem();
    for (int i = 0; i < pieces.size() && i < tree->columnCount(); ++i)
      header->setText(i, pieces[i]);
    return TPropertySet::Applied;
  }
  if (auto* table = qobject_cast<QTableWidget*>(&component)) {
    for (int i = 0; i < pieces.size() && i < table->columnCount(); ++i) {
      QTableWidgetItem* item = table->horizontalHeaderItem(i);
      // A column without a header item gets a new one, and the table takes ownership of it through
      // setHorizontalHeaderItem.
      if (!item) {
        item = new QTableWidgetItem;
        table->setHorizontalHeaderItem(i, item);
      }
      item->setText(pieces[i]);
    }
    return TPropertySet::Applied;
  }
  return TPropertySet::Skipped;
}

TPropertySet SetInteger(QObject& component, const QString& property, const QString& value) {
  auto* widget = qobject_cast<QWidget*>(&component);
  bool ok = false;
  // Base 10 only, so "0x10" fails to parse.
  const int number = value.toInt(&ok, 10);
  // A bad number is a bad line even where the property would be skipped:
  // the file is wrong, not the window.
  if (!ok) return TPropertySet::Failed;
  // The number is checked before the widget test, so a bad value is Failed even on an action.
  if (!widget) return TPropertySet::Skipped;
  // Starting from the current geometry changes one edge or size only: Left=10 on (50,20 100x30)
  // moves the box to (10,20 100x30) and keeps its width.
  QRect box = widget->geometry();
  if (Is(property, "Left")) {
    box.moveLeft(number);
  } else if (Is(property, "Top")) {
    box.moveTop(number);
  } else if (Is(property, "Width")) {
    // A width or height of zero is accepted and a negative one fails; a font size below 1 fails.
    if (number < 0) return TPropertySet::Failed;
    box.setWidth(number);
  } else if (Is(property, "Height")) {
    if (number < 0) return TPropertySet::Failed;
    box.setHeight(number);
  } else {  // Font.Size
    if (number <= 0) return TPropertySet::Failed;
    QFont font = widget->font();
    font.setPointSize(number);
    widget->setFont(font);
    return TPropertySet::Applied;
  }
  // For a top-level window, move places the frame, including its title bar, while setGeometry
  // would place the client area, so the window is resized and moved in two steps.
  if (widget->isWindow())
    widget->resize(box.size()), widget->move(box.topLeft());
  else
    widget->setGeometry(box);
  return TPropertySet::Applied;
}

}  // namespace

QStringList SplitItemList(const QString& value) {
  QStringList items = value.split(QStringLiteral("||"));
  // Only one trailing empty item is dropped: "a||||" gives a and "".
  if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
  return items;
}

TPropertySet SetTranslatedProperty(QObject& component, const QString& property,
                                   const QString& value) {
  if (Is(property, "Caption")) return SetCaption(component, value);
  if (Is(property, "Hint")) {
    if (auto* action = qobject_cast<QAction*>(&component)) {
      action->setToolTip(value);
      return TPropertySet::Applied;
    }
    if (auto* widget = qobject_cast<QWidget*>(&component)) {
      widget->setToolTip(value);
      return TPropertySet::Applied;
    }
    return TPropertySet::Skipped;
  }
  if (Is(property, "AccessibleName")) {
    auto* widget = qobject_cast<QWidget*>(&component);
    if (!widget) return TPropertySet::Skipped;
    widget->setAccessibleName(value);
    return TPropertySet::Applied;
  }
  if (Is(property, "Text")) return SetText(component, value);
  if (Is(property, "Items")) return SetItems(component, value);
  if (Is(property, "Columns")) return SetColumns(component, value);
  // All five integer properties go to one setter that parses the value once.
  if (Is(property, "Left") || Is(property, "Top") || Is(property, "Width") ||
      Is(property, "Height") || Is(property, "Font.Size"))
    return SetInteger(component, property, value);
  if (Is(property, "Font.Name")) {
    auto* widget = qobject_cast<QWidget*>(&component);
    if (!widget) return TPropertySet::Skipped;
    QFont font = widget->font();
    // The widget's family list is replaced by this single name.
    font.setFamilies({value});
    widget->setFont(font);
    return TPropertySet::Applied;
  }
  return TPropertySet::Skipped;
}

}  // namespace vc
