#include "i18n/language_switch.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QHash>

#include "core/message_texts.h"
#include "i18n/language_fonts.h"
#include "i18n/language_menu.h"
#include "i18n/message_loader.h"
#include "i18n/program_title.h"
#include "i18n/window_translation.h"
#include "widgets/named_widget.h"
#include "widgets/plain_tool_tip.h"

namespace vc {

namespace {

// A widget's own style rules win over the window's: the weight and size a
// language asks for are set there.
void SetOwnFontRule(QWidget* widget, const QString& rule) {
  if (widget && widget->styleSheet() != rule) widget->setStyleSheet(rule);
}

}  // namespace

TLanguageSwitch::TLanguageSwitch(QWidget& window, QString languagesFolder, QObject* parent)
    : QObject(parent),
      FWindow(window),
      FLanguagesFolder(std::move(languagesFolder)),
      FMenu(Named(new QMenu(&window), "PopupMenuLanguage")),
      FLabelLanguage(window.findChild<QLabel*>(QStringLiteral("LabelLanguage"))),
      FImageLanguage(window.findChild<QLabel*>(QStringLiteral("ImageLanguage"))),
      FLabelTitle(window.findChild<QLabel*>(QStringLiteral("LabelTitle"))) {
  if (FLabelLanguage) FLabelLanguage->installEventFilter(this);
  if (FImageLanguage) {
    FImageLanguage->installEventFilter(this);
    FImageLanguage->setCursor(Qt::PointingHandCursor);
  }
}

void TLanguageSwitch::BuildLanguageMenu() {
  if (FLanguagesFolder.isEmpty()) return;
  FFlags = vc::BuildLanguageMenu(*FMenu, FLanguagesFolder,
                                 [this](QAction* item) { MenuItemClick(item); });
}

void TLanguageSwitch::ApplySavedLanguage(const QString& language, bool titlePrefixFlag) {
  FLanguage = language;
  FTitlePrefixFlag = titlePrefixFlag;
  QAction* found = nullptr;
  for (QAction* item : FMenu->actions())
    if (item->objectName().mid(3) == FLanguage) found = item;
  if (found) ApplyLanguage(found->objectName().mid(3), found->property("tag").toInt());
  CheckCurrentItem();
}

void TLanguageSwitch::LabelLanguageClick() {
  QLabel* flag = FImageLanguage;
  FMenu->popup(flag->mapToGlobal(QPoint(-1, flag->height() + 1)));
}

void TLanguageSwitch::MenuItemClick(QAction* item) {
  const QString name = item->objectName().mid(3);
  if (name != FLanguage) ApplyLanguage(name, item->property("tag").toInt());
  CheckCurrentItem();
}

void TLanguageSwitch::CheckCurrentItem() {
  for (QAction* item : FMenu->actions())
    item->setChecked(item->objectName().mid(3) == FLanguage);
}

void TLanguageSwitch::ApplyLanguage(const QString& name, int flagIndex) {
  const QString file = FLanguagesFolder + name + QStringLiteral(".isl");
  if (FLanguagesFolder.isEmpty() || !QFileInfo(file).isFile()) return;
  QWidget& window = FWindow;
  FLanguage = name;
  // The controls' texts are rewritten by the program: the views hear no
  // edit of theirs in it, and show their own choices again afterwards.
  const TMessageTexts before = Messages();
  LoadMessages(file);
  // Qt's own dialogs and buttons follow; without the system's Qt
  // translations they stay English.
  FQtTranslation.Apply(name);
  TranslateForm(window, file);
  RefreshShownMessages(before);
  ShowFlag(flagIndex);
  emit TextsReplaced();

  ApplyTitlesAndFonts(name);
  emit LanguageChanged(name);
}

void TLanguageSwitch::RefreshShownMessages(const TMessageTexts& before) {
  // Texts the window shows whole from a message (an unset clip point's
  // "N/A", a task's state in the list) take the new language; a row that is
  // no video keeps its file name in the tool tip and gets the new reason.
  const TMessageTexts& now = Messages();
  QHash<QString, QString> whole;
  for (QString TMessageTexts::*key : {&TMessageTexts::MS_NotAvailable, &TMessageTexts::MS_Warning,
                                      &TMessageTexts::MS_Error, &TMessageTexts::MS_Skipped,
                                      &TMessageTexts::MS_Stopped, &TMessageTexts::MS_Probing})
    if (!(before.*key).isEmpty()) whole.insert(before.*key, now.*key);
  for (QLabel* label : FWindow.findChildren<QLabel*>())
    if (const auto it = whole.constFind(label->text()); it != whole.cend()) label->setText(*it);
  // The tool tip is "file name" and the reason on a second line, as rich text.
  const auto reasonTail = [](const QString& reason) {
    const QString sample = PlainToolTip(QStringLiteral("\x01\n") + reason);
    return sample.mid(sample.indexOf(QChar(1)) + 1);
  };
  // The reasons a source row gives in its tool tip: no video, or damaged.
  QList<QPair<QString, QString>> tails;
  for (QString TMessageTexts::*key : {&TMessageTexts::MS_NotVideo, &TMessageTexts::MS_SourceUnreadable})
    if (!(before.*key).isEmpty()) tails.append({reasonTail(before.*key), reasonTail(now.*key)});
  for (QTreeWidget* list : FWindow.findChildren<QTreeWidget*>())
    for (QTreeWidgetItemIterator row(list); *row; ++row)
      for (int column = 0; column < list->columnCount(); ++column) {
        if (const auto it = whole.constFind((*row)->text(column)); it != whole.cend()) (*row)->setText(column, *it);
        const QString tip = (*row)->toolTip(column);
        for (const auto& [oldTail, newTail] : tails)
          if (tip.endsWith(oldTail)) {
            (*row)->setToolTip(column, tip.left(tip.size() - oldTail.size()) + newTail);
            break;
          }
      }
}

void TLanguageSwitch::ShowFlag(int flagIndex) {
  QLabel* image = FImageLanguage;
  if (!image) return;
  QPixmap picture(FlagWidth, FlagHeight);
  picture.fill(Qt::transparent);
  if (flagIndex >= 0 && flagIndex < FFlags.size()) {
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, FFlags[flagIndex]);
  }
  image->setPixmap(picture);
}

void TLanguageSwitch::ApplyTitlesAndFonts(const QString& language) {
  QWidget& window = FWindow;
  const bool withWord = FTitlePrefixFlag;
  window.setWindowTitle(ApplicationTitle(language, withWord));
  if (FLabelTitle) FLabelTitle->setText(TitleStripText(language, withWord));

  // Sizes come from the window's style; the language decides the family and,
  // for Chinese, a larger title strip text and no bold, which blurs CJK
  // glyphs at these sizes.
  const bool chinese = IsChinese(language);
  ApplyWindowFont(window, chinese ? CjkFont(9) : SansFont(8), false);
  const QString plain = chinese ? QStringLiteral("font-weight: normal;") : QString();
  for (const char* name : {"BtnAdd", "BtnClear", "BtnSave", "LabelVideo", "LabelAudio"})
    SetOwnFontRule(window.findChild<QWidget*>(QLatin1String(name)), plain);
  SetOwnFontRule(FLabelLanguage, chinese ? QStringLiteral("font-size: 11pt;") : QString());
}

bool TLanguageSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == FLabelLanguage || watched == FImageLanguage)) {
    auto* label = static_cast<QWidget*>(watched);
    if (label->isEnabled() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      LabelLanguageClick();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vc
