// What a screen reader finds in the windows: every control a person can use
// has a name it can say (not empty, not just its value, not a lone glyph), in
// every language; each window has a title; the language menu opens from the
// keyboard; a task row's state is there as text; the keyboard walks the
// window in reading order.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "window/accessible_names.h"
#include "window_driver.h"

using namespace vc;

namespace {

// The kinds of control a person operates; their insides (a combo box's list,
// a tree's cells) are the control's own business.
bool IsInteractive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
      return true;
    default:
      return false;
  }
}

// Controls that hold a value (a list's accessible value is only its name again).
bool HasValue(QAccessible::Role role) {
  return role == QAccessible::ComboBox || role == QAccessible::EditableText ||
         role == QAccessible::SpinBox || role == QAccessible::Slider;
}

// A name that is missing, the control's value, or a glyph, unless a caption
// label names the control through the label relation (that is how a combo box
// is named: its own name is its current text).
bool Named(QAccessibleInterface& control) {
  const QString name = control.text(QAccessible::Name);
  if (!IsGlyphText(name) &&
      !(HasValue(control.role()) && name == control.text(QAccessible::Value)))
    return true;
  for (const auto& [label, relation] : control.relations(QAccessible::Label))
    if (label && !IsGlyphText(label->text(QAccessible::Name))) return true;
  return false;
}

void Walk(QAccessibleInterface* node, const QString& window, QStringList& unnamed) {
  if (!node) return;
  if (IsInteractive(node->role())) {
    if (!Named(*node)) {
      const QObject* object = node->object();
      unnamed << QStringLiteral("%1: %2 (role %3) says \"%4\", value \"%5\"")
                     .arg(window, object ? object->objectName() : QStringLiteral("?"))
                     .arg(int(node->role()))
                     .arg(node->text(QAccessible::Name), node->text(QAccessible::Value));
    }
    if (node->role() != QAccessible::PageTab) return;
  }
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), window, unnamed);
}

QStringList Unnamed(QWidget& window) {
  QStringList unnamed;
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
  if (!root || root->text(QAccessible::Name).trimmed().isEmpty())
    unnamed << window.objectName() + ": the window has no title";
  Walk(root, window.objectName(), unnamed);
  return unnamed;
}

QString Languages() { return TWindowDriver::BuildLanguages(); }

QStringList LanguageNames() {
  QFile index(Languages() + QStringLiteral("Lug.idx"));
  if (!index.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const QString& line : QString::fromUtf8(index.readAll()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) names << line.trimmed();
  return names;
}

QAction* LanguageItem(TWindowDriver& window, const QString& language) {
  for (QAction* action : window.Find<QMenu>(QStringLiteral("PopupMenuLanguage"))->actions())
    if (action->objectName() == "PM_" + language) return action;
  return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

  QTemporaryDir FHome;

  // A window with the build's language files, in this test's home; shown when asked.
  std::unique_ptr<TWindowDriver> MakeWindow(bool show = false) {
    TWindowOptions options;
    options.Home = FHome.path();
    options.LanguagesFolder = Languages();
    options.Show = show;
    auto window = std::make_unique<TWindowDriver>(options);
    window->Start();
    return window;
  }

 private slots:
  void initTestCase() {
    QVERIFY(FHome.isValid());
    QVERIFY2(LanguageNames().size() >= 2, "the build's language files are missing");
  }

  void glyphTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("glyph");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("ellipsis") << "\u2026" << true;
    QTest::newRow("arrows") << "\u00AB \u25B6 \u00BB" << true;
    QTest::newRow("question mark") << "?" << true;
    QTest::newRow("word") << "Help" << false;
    QTest::newRow("Chinese word") << "\u5e2e\u52a9" << false;
    QTest::newRow("number") << "0" << false;
  }
  void glyphTexts() {
    QFETCH(QString, text);
    QFETCH(bool, glyph);
    QCOMPARE(IsGlyphText(text), glyph);
  }

  // The main window in every language, and the progress window and the Auto
  // Cut dialog as they come up: nothing a screen reader would leave unnamed.
  void everyControlHasAName() {
    const auto window = MakeWindow(true);
    QStringList unnamed = Unnamed(window->Window());
    for (const QString& language : LanguageNames()) {
      QAction* item = LanguageItem(*window, language);
      QVERIFY2(item, qPrintable(language));
      item->trigger();
      QCOMPARE(window->CurrentLanguage(), language);
      for (const QString& line : Unnamed(window->Window())) unnamed << language + " " + line;
    }

    {
      const std::unique_ptr<QWidget> progress(
          TWindowDriver::OpenProgressWindow(&window->Window(), window->Prompts(), QStringLiteral("English")));
      QVERIFY(progress);
      unnamed << Unnamed(*progress);
    }
    TFrmAutoCut autoCut(&window->Window());
    autoCut.setWindowTitle(QStringLiteral("Auto Cut"));  // its owner titles it when it opens it
    unnamed << Unnamed(autoCut);
    QVERIFY2(unnamed.isEmpty(), qPrintable("\n" + unnamed.join('\n')));
  }

  // The names follow the language: a caption's buddy, a glyph button's tool
  // tip and the names of the list, the track bar and the preview.
  void namesFollowTheLanguage() {
    const auto window = MakeWindow();
    QAction* russian = LanguageItem(*window, QStringLiteral("Russian"));
    if (!russian) QSKIP("no Russian language file");
    russian->trigger();
    const TIniFile file(Languages() + QStringLiteral("Russian.isl"));
    const auto text = [&](const QString& key) {
      return file.ReadString(QStringLiteral("FrmDUzizudiri"), key, QString());
    };
    const auto name = [&](const char* control) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window->Find<QWidget>(control));
      return node ? node->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name("BtnNextFrame"), text("BtnNextFrame.Hint"));
    QCOMPARE(name("BtnPathWatermark"), text("BtnPathWatermark.Hint"));
    QCOMPARE(name("TrackBarPlay"), text("TrackBarPlay.AccessibleName"));
    QCOMPARE(name("ListViewFiles"), text("ListViewFiles.AccessibleName"));
    QCOMPARE(name("ImagePrev"), text("ImagePrev.AccessibleName"));
    QCOMPARE(name("SpinEditX"), text("LabelMarginX.Caption"));
    QCOMPARE(name("BtnLanguage"), text("LabelLanguage.Caption"));
    QAccessibleInterface* format =
        QAccessible::queryAccessibleInterface(window->Find<QWidget>(QStringLiteral("ComboBoxEncoder")));
    const auto labels = format->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), text("LabelEncoder.Caption"));
  }

  // The language menu opens from the keyboard, and not while a batch runs.
  void languageMenuFromTheKeyboard() {
    const auto window = MakeWindow(true);
    auto* button = window->Find<QToolButton>(QStringLiteral("BtnLanguage"));
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(window->Find<QLabel>(QStringLiteral("LabelLanguage"))->buddy(), button);
    button->setFocus();
    window->PressKey(QStringLiteral("BtnLanguage"), Qt::Key_Space);
    auto* menu = window->Find<QMenu>(QStringLiteral("PopupMenuLanguage"));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    window->LockInterface();
    QVERIFY(!button->isEnabled());
    window->UnlockInterface();
    QVERIFY(button->isEnabled());
  }

  // "Not a video source" is the row's accessible description, not only a tool tip.
  void rowStateAsText() {
    const auto window = MakeWindow();
    const QString notes = FHome.filePath(QStringLiteral("notes.mp4"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("these are words, not pictures\n");
    file.close();
    window->AddFiles({notes});
    QTRY_COMPARE_WITH_TIMEOUT(window->PendingProbes(), 0, 30000);
    QTreeWidget* list = window->TaskList();
    QCOMPARE(list->topLevelItemCount(), 1);
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list);
    QVERIFY(tree && tree->tableInterface());
    QAccessibleInterface* cell = tree->tableInterface()->cellAt(0, TWindowDriver::ColFile);
    QVERIFY(cell);
    const QString description = cell->text(QAccessible::Description);
    QVERIFY2(description.contains(Messages().MS_NotVideo), qPrintable(description));  // in the language last chosen
    QVERIFY2(!description.contains(QLatin1Char('<')), qPrintable(description));  // plain text
  }

  // Tab goes through the tasks and the preview, the settings, Convert, and
  // the title strip's buttons last.
  void tabOrderReadsLikeThePage() {
    const auto window = MakeWindow(true);
    QStringList chain;
    QWidget* start = window->Find<QWidget>(QStringLiteral("BtnAdd"));
    for (QWidget* at = start; at && chain.size() < 500; at = at->nextInFocusChain()) {
      if (!at->objectName().isEmpty()) chain << at->objectName();
      if (at->nextInFocusChain() == start) break;
    }
    const QStringList expected = {"BtnAdd",         "ListViewFiles", "TrackBarPlay", "BtnPreview",
                                  "ComboBoxFormat", "EditPath",      "ComboBoxEncoder",
                                  "SpinEditX",      "ComboBoxAudioEncoder", "CheckBoxCut",
                                  "BtnAutoCut",     "BtnSave",       "BtnLanguage",  "BtnSysClose"};
    int last = -1;
    for (const QString& name : expected) {
      const int at = chain.indexOf(name);
      QVERIFY2(at > last, qPrintable(name + " out of order in: " + chain.join(' ')));
      last = at;
    }
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
