/*
 * Supplies the main window's Qt style sheet as one string. Its rules pick widgets by object name
 * (#Name), by class and by a dynamic role property, so a widget takes a rule only when it carries
 * that name or property.
 */
#include "window/main_window_style.h"

namespace vc {

// Each call returns the same sheet. A later rule overrides an earlier one of equal specificity,
// and a selector with an id or a property outranks a bare class. So QPushButton[role="primary"]
// replaces the plain QPushButton gradient, and the 8pt QTreeWidget and header sizes override the
// 9pt QWidget default.
QString MainWindowStyleSheet() {
  // The raw string ends at the first )" sequence, so no rule may contain it. Property selectors
  // such as [role="heading"] are matched when a widget is polished; in Qt, a property changed
  // afterwards shows only once the style is applied again. The pane's top: -1px pulls it one pixel
  // under the tab bar so the selected white tab joins it. QGroupBox's margin-top leaves the room
  // its title is drawn in (subcontrol-origin: margin).
  return QStringLiteral(R"(
QWidget { font-size: 9pt; color: #1c2b40; }
#LabelTitle { color: white; font-weight: bold; font-size: 11pt; }
#LabelLanguage { color: #dbe7f7; text-decoration: underline; }
#LabelLanguage:disabled { color: #8ea3c2; }
QToolButton#BtnSysMinSize, QToolButton#BtnSysMaxSize, QToolButton#BtnSysRestore,
QToolButton#BtnSysClose {
  color: white; background: transparent; border: 1px solid transparent; border-radius: 3px;
  font-size: 11pt; }
QToolButton#BtnSysMinSize:hover, QToolButton#BtnSysMaxSize:hover,
QToolButton#BtnSysRestore:hover { background: rgba(255, 255, 255, 40); }
QToolButton#BtnLanguage { background: transparent; border: 1px solid transparent;
  border-radius: 3px; }
QToolButton#BtnLanguage:hover { background: rgba(255, 255, 255, 25); }
QToolButton#BtnSysMinSize:focus, QToolButton#BtnSysMaxSize:focus,
QToolButton#BtnSysRestore:focus, QToolButton#BtnSysClose:focus,
QToolButton#BtnLanguage:focus { border: 1px dotted rgba(255, 255, 255, 200); }
QToolButton#BtnSysClose:hover { background: #c8392b; }
#LabelFile { color: #3a4f6e; }
QLabel[role="heading"] { font-weight: bold; font-size: 11pt; color: #1e3f73; }
QLabel[role="subheading"] { font-weight: bold; color: #1e3f73; }
QPushButton, QToolButton#BtnHelp, QToolButton#BtnPath, QToolButton#BtnPathWatermark {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe7f2);
  border: 1px solid #8ea3c2; border-radius: 4px; padding: 2px 8px; }
QPushButton:hover, QToolButton#BtnHelp:hover, QToolButton#BtnPath:hover,
QToolButton#BtnPathWatermark:hover { border-color: #2f60a0; }
QPushButton:pressed { background: #d2deee; }
QPushButton:disabled { color: #9aa8bb; border-color: #c3cedd; background: #eef2f7; }
QComboBox:disabled { color: #9aa8bb; }
QPushButton[role="primary"] {
  color: white; font-weight: bold; border: 1px solid #1b4680;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4b84cf, stop:1 #24579c); }
QPushButton[role="primary"]:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b94df, stop:1 #2c63ad); }
QPushButton[role="primary"]:pressed { background: #1f4c88; }
QTreeWidget { font-size: 8pt; background: white; border: 1px solid #9fb2cc; border-radius: 3px;
  alternate-background-color: #f3f6fb; selection-background-color: #cfe0f7;
  selection-color: #102040; }
QHeaderView::section { font-size: 8pt; background: #e6edf7; color: #1c2b40; border: none;
  border-right: 1px solid #c8d2e0; border-bottom: 1px solid #c8d2e0; padding: 3px 4px; }
#PanelViewBk { background: #0f1721; border: 1px solid #0b1118; border-radius: 3px; }
#ImagePrev { background: transparent; }
#LabelPTS, #LabelVideoSize { color: #1e3f73; font-family: monospace; }
QTabWidget::pane { border: 1px solid #9fb2cc; background: white; border-radius: 3px; top: -1px; }
QTabBar::tab { background: #e6edf7; border: 1px solid #9fb2cc; border-bottom: none;
  padding: 4px 8px; margin-right: 2px; border-top-left-radius: 4px; border-top-right-radius: 4px; }
QTabBar::tab:selected { background: white; color: #1e3f73; font-weight: bold; }
#TabSheetNormal, #TabSheetWaterMark, #TabSheetEdit, #TabSheetTracks { background: white; }
#PanelAudio, #PanelCut { background: white; border: 1px solid #9fb2cc; border-radius: 3px; }
#PanelAudio QLabel, #PanelCut QLabel { border: none; background: transparent; }
QGroupBox { border: 1px solid #c8d2e0; border-radius: 3px; margin-top: 8px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1e3f73; }
)");
}

}  // namespace vc
