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
#include "widgets/plain_tool_tip.h"

namespace vc {

namespace {

// A widget's own style rules win over the window's: the weight and size a
// language asks for are set there.
void SetOwnFontRule(QWidget* widget, const QString& rule) {
  if (widget && widget->styleSheet() != rule) widget->setStyleSheet(rule);
}

}  // namespace

TLanguageSwitch::TLanguageSwitch(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)) {
  if (FLinks.LabelLanguage) FLinks.LabelLanguage->installEventFilter(this);
  if (FLinks.ImageLanguage) {
    FLinks.ImageLanguage->installEventFilter(this);
    FLinks.ImageLanguage->setCursor(Qt::PointingHandCursor);
  }
}

void TLanguageSwitch::BuildLanguageMenu() {
  if (FLinks.LanguagesFolder.isEmpty()) return;
  FFlags = vc::BuildLanguageMenu(*FLinks.Menu, FLinks.LanguagesFolder,
                                 [this](QAction* item) { MenuItemClick(item); });
}

void TLanguageSwitch::ApplySavedLanguage(const QString& language, bool titlePrefixFlag) {
  FLanguage = language;
  FTitlePrefixFlag = titlePrefixFlag;
  QAction* found = nullptr;
  for (QAction* item : FLinks.Menu->actions())
    if (item->objectName().mid(3) == FLanguage) found = item;
  if (found) ApplyLanguage(found->objectName().mid(3), found->property("tag").toInt());
  CheckCurrentItem();
}

void TLanguageSwitch::LabelLanguageClick() {
  QLabel* flag = FLinks.ImageLanguage;
  FLinks.Menu->popup(flag->mapToGlobal(QPoint(-1, flag->height() + 1)));
}

void TLanguageSwitch::MenuItemClick(QAction* item) {
  const QString name = item->objectName().mid(3);
  if (name != FLanguage) ApplyLanguage(name, item->property("tag").toInt());
  CheckCurrentItem();
}

void TLanguageSwitch::CheckCurrentItem() {
  for (QAction* item : FLinks.Menu->actions())
    item->setChecked(item->objectName().mid(3) == FLanguage);
}

void TLanguageSwitch::ApplyLanguage(const QString& name, int flagIndex) {
  const QString file = FLinks.LanguagesFolder + name + QStringLiteral(".isl");
  if (FLinks.LanguagesFolder.isEmpty() || !QFileInfo(file).isFile()) return;
  QWidget& window = *FLinks.Window;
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

  if (FLinks.LabelFile && FLinks.LabelFile->property("tag").toInt() == 0)
    FLinks.LabelFile->setText(Messages().MS_Ready);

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
  for (QLabel* label : FLinks.Window->findChildren<QLabel*>())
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
  for (QTreeWidget* list : FLinks.Window->findChildren<QTreeWidget*>())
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
  QLabel* image = FLinks.ImageLanguage;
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
  QWidget& window = *FLinks.Window;
  const bool withWord = FTitlePrefixFlag;
  window.setWindowTitle(ApplicationTitle(language, withWord));
  if (FLinks.LabelTitle) FLinks.LabelTitle->setText(TitleStripText(language, withWord));

  // Sizes come from the window's style; the language decides the family and,
  // for Chinese, a larger title strip text and no bold, which blurs CJK
  // glyphs at these sizes.
  const bool chinese = IsChinese(language);
  ApplyWindowFont(window, chinese ? CjkFont(9) : SansFont(8), false);
  const QString plain = chinese ? QStringLiteral("font-weight: normal;") : QString();
  for (const char* name : {"BtnAdd", "BtnClear", "BtnSave", "LabelVideo", "LabelAudio"})
    SetOwnFontRule(window.findChild<QWidget*>(QLatin1String(name)), plain);
  SetOwnFontRule(FLinks.LabelLanguage, chinese ? QStringLiteral("font-size: 11pt;") : QString());
}

bool TLanguageSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == FLinks.LabelLanguage || watched == FLinks.ImageLanguage)) {
    auto* label = static_cast<QWidget*>(watched);
    if (label->isEnabled() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      LabelLanguageClick();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vc
