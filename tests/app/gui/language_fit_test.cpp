// Every window in every language beside the program, rendered offscreen:
// each label, button, check box, radio button, group title, tab, list
// column and list item must show its whole text in the room its control
// gives it. A failure lists every misfit as language / window / control.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "i18n/window_translation.h"
#include "window_driver.h"

using namespace vc;

namespace {

QStringList IndexedLanguages(const QString& folder) {
  QStringList names;
  QFile index(folder + "Lug.idx");
  if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return names;
  QTextStream lines(&index);
  while (!lines.atEnd()) {
    const QString name = lines.readLine().trimmed();
    // The folder is joined to the name with no separator added, so it must end in a slash, as the
    // folder built in initTestCase does.
    if (!name.isEmpty() && QFileInfo::exists(folder + name + ".isl")) names << name;
  }
  return names;
}

// Checks the controls of one window and collects what does not fit.
class TFitCheck {
 public:
  // FMisfits is held by reference, so the caller's list must outlive the check. Every misfit found
  // by any method is appended to it, tagged with the language and window given here.
  TFitCheck(QString language, QString window, QStringList& misfits)
      : FLanguage(std::move(language)), FWindow(std::move(window)), FMisfits(misfits) {}

  // Goes through all descendants of the window, not only its direct children. The chain of casts
  // sends each control to at most one check, by its kind. Any other kind, such as a tool button or
  // a line edit, is passed over.
  void Window(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
      // A control on a tab page that is not current counts as hidden here, so a caller must show
      // each page in turn. Unnamed controls are skipped, which is why the fixture names every
      // control it places.
      if (!control->isVisibleTo(&window) || control->objectName().isEmpty()) continue;
      // Polishing first lets the style set the final font and metrics before anything is measured.
      control->ensurePolished();
      if (auto* label = qobject_cast<QLabel*>(control)) {
        Label(*label, label->text());
      } else if (auto* push = qobject_cast<QPushButton*>(control)) {
        PushButton(*push, push->text());
      } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        Indicated(*check, check->text(), QStyle::SE_CheckBoxContents);
      } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        Indicated(*radio, radio->text(), QStyle::SE_RadioButtonContents);
      } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        Group(*group);
      } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        Tabs(*tabs);
      } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        Columns(*tree);
      } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        Combo(*combo);
      }
    }
  }

  // A text the control shows at another time (a button's second caption).
  void Label(const QLabel& label, const QString& text) {
    // The plain advance of rich text would count its markup, so such texts are not measured.
    if (text.isEmpty() || Qt::mightBeRichText(text)) return;
    // The room is the contents rect shrunk by the label's margin on each of the four sides.
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                     -label.margin(), -label.margin());
    const QFontMetrics metrics(label.font());
    // A wrapped label only ever runs out of height. Its text is laid out at the room's width under
    // a height far too large to bind, and the height that results is compared.
    if (label.wordWrap()) {
      const int height =
          metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text).height();
      if (height > room.height())
        Misfit(label, text, QStringLiteral("needs %1 px height, has %2").arg(height).arg(room.height()));
      return;
    }
    // An unwrapped label needs the width of its widest line.
    int need = 0;
    for (const QString& line : text.split('\n')) need = std::max(need, metrics.horizontalAdvance(line));
    if (need > room.width()) Misfit(label, text, Widths(need, room.width()));
    const int lines = static_cast<int>(text.count('\n')) + 1;
    // Lines times the font height, with 2 px of slack. Example: a 15 px font and two lines need 30
    // px, so a room 28 px high still passes, because 30 is not more than 28 + 2.
    if (metrics.height() * lines > room.height() + 2)
      Misfit(label, text, QStringLiteral("needs %1 px height, has %2")
                              .arg(metrics.height() * lines)
                              .arg(room.height()));
  }

  // Public like Label, so a caller can check a caption the button shows only at another time. The
  // style gives the contents rect for an option that carries the text. Only the width is compared.
  void PushButton(const QPushButton& button, const QString& text) {
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const int need = QFontMetrics(button.font()).horizontalAdvance(text);
    if (need > room.width()) Misfit(button, text, Widths(need, room.width()));
  }

  // A text a list row shows in a column (a task's state, "Reading...").
  void Cell(const QTreeWidget& tree, int column, const QString& text) {
    // Cells are drawn in the list's font inside the same padding as the header.
    const int need = QFontMetrics(tree.font()).horizontalAdvance(text) + 9;
    // The room is the section's current width, so the result depends on the list's size when the
    // check is made. Example: a 60 px text needs 69 px and fails a 64 px section with "needs 69
    // px, has 64".
    const int room = tree.header()->sectionSize(column);
    if (need > room) Misfit(tree, text, Widths(need, room));
  }

 private:
  // The caller names the sub-element, SE_CheckBoxContents or SE_RadioButtonContents. That is the
  // text's area, which leaves out the indicator.
  void Indicated(const QAbstractButton& button, const QString& text, QStyle::SubElement element) {
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    const QRect room = button.style()->subElementRect(element, &option, &button);
    const int need = QFontMetrics(button.font()).horizontalAdvance(text);
    if (need > room.width()) Misfit(button, text, Widths(need, room.width()));
  }

  // There is no empty-title skip. An empty title needs 0 px, so it fits in any group at least 16
  // px wide.
  void Group(const QGroupBox& group) {
    const int need = QFontMetrics(group.font()).horizontalAdvance(group.title());
    const int room = group.width() - 16;  // the title's indent and frame
    if (need > room) Misfit(group, group.title(), Widths(need, room));
  }

  // Makes two checks. The bar's whole size hint must fit the tab widget, and that misfit is
  // reported under the text "all tabs". Then each tab's text alone must fit the full rect of its
  // own tab.
  void Tabs(const QTabWidget& tabs) {
    const QTabBar* bar = tabs.tabBar();
    const int need = bar->sizeHint().width();
    if (need > tabs.width())
      Misfit(tabs, QStringLiteral("all tabs"), Widths(need, tabs.width()));
    for (int i = 0; i < bar->count(); ++i) {
      const int textNeed = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i));
      if (textNeed > bar->tabRect(i).width())
        Misfit(tabs, bar->tabText(i), Widths(textNeed, bar->tabRect(i).width()));
    }
  }

  // Each header text needs its advance plus 9 px, that is 4 + 4 + 1, and is compared with that
  // column's current section width.
  void Columns(const QTreeWidget& tree) {
    // Sections are drawn in the list's font (the window's style sets both
    // alike), inside 4 px of padding a side and a 1 px rule.
    const QHeaderView* header = tree.header();
    const QFontMetrics metrics(tree.font());
    for (int i = 0; i < tree.columnCount(); ++i) {
      const QString text = tree.headerItem()->text(i);
      const int need = metrics.horizontalAdvance(text) + 9;
      if (need > header->sectionSize(i)) Misfit(tree, text, Widths(need, header->sectionSize(i)));
    }
  }

  // Every item of a list must fit the closed box, since any may be chosen.
  void Combo(const QComboBox& combo) {
    // Editable is set so the style measures the edit field as this box lays it out.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    const QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics metrics(combo.font());
    // All items are measured, not just the current one.
    for (int i = 0; i < combo.count(); ++i) {
      const int need = metrics.horizontalAdvance(combo.itemText(i));
      if (need > room.width()) Misfit(combo, combo.itemText(i), Widths(need, room.width()));
    }
  }

  static QString Widths(int need, int room) {
    return QStringLiteral("needs %1 px, has %2").arg(need).arg(room);
  }

  // The several-argument arg fills all five places in one pass, so a "%" inside a control's text
  // is not taken as a place. The test fixture finds a control by the " / name " this format
  // writes.
  void Misfit(const QWidget& control, const QString& text, const QString& why) {
    FMisfits << QStringLiteral("%1 / %2 / %3 \"%4\": %5")
                    .arg(FLanguage, FWindow, control.objectName(), text, why);
  }

  QString FLanguage, FWindow;
  QStringList& FMisfits;
};

}  // namespace

// Runs the self-check of TFitCheck on a fixture window, then checks the real windows once per
// language row.
class LanguageFitTest : public QObject {
  Q_OBJECT

  QString FFolder;
  // Filled once in initTestCase and read by the data function.
  QStringList FLanguages;
  // Answers the progress window's prompts, so the test never waits on a person.
  TAnsweringPrompts FPrompts;

 private slots:
  void initTestCase() {
    // If VC_TEST_BIN_DIR is unset, the folder becomes "/app/Languages/".
    FFolder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    FLanguages = IndexedLanguages(FFolder);
    // At least two indexed languages must be built; fewer means the language files are missing.
    QVERIFY2(FLanguages.size() >= 2, qPrintable("no languages in " + FFolder));
  }

  // The check itself sees a cut-off text of each kind, and passes texts
  // with room to spare.
  void checkFindsCutOffTexts() {
    QWidget window;
    window.resize(400, 300);
    const QString longText = QStringLiteral("A caption far too long for its control");
    // Every control gets a name, since TFitCheck skips unnamed ones, and a 30 px high strip at the
    // top left.
    auto place = [&](QWidget* control, const char* name, int width) {
      control->setObjectName(name);
      control->setGeometry(0, 0, width, 30);
    };
    place(new QLabel(longText, &window), "LabelNarrow", 60);
    place(new QLabel("Ok", &window), "LabelWide", 200);
    place(new QPushButton(longText, &window), "BtnNarrow", 60);
    place(new QPushButton("Ok", &window), "BtnWide", 200);
    place(new QCheckBox(longText, &window), "CheckBoxNarrow", 60);
    place(new QRadioButton(longText, &window), "RadioNarrow", 60);
    // The wrapped text, two copies of the long caption in an 80 px wide label, must run past the
    // label's height.
    auto* wrapped = new QLabel(longText + " " + longText, &window);
    wrapped->setWordWrap(true);
    place(wrapped, "LabelWrapped", 80);
    auto* combo = new QComboBox(&window);
    combo->addItems({"Ok", longText});
    place(combo, "ComboBoxNarrow", 80);
    auto* tree = new QTreeWidget(&window);
    tree->setHeaderLabels({longText, "Ok"});
    // Only the first column is narrowed to 40 px. The "Ok" column keeps its default width and must
    // not be reported.
    tree->header()->resizeSection(0, 40);
    place(tree, "ListViewNarrow", 200);
    // Showing the window and waiting for it to be exposed makes the controls visible to it and
    // gives them their real sizes.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList misfits;
    TFitCheck("Test", "fixture", misfits).Window(window);
    QString all = misfits.join('\n');
    // Each narrow control must appear in the report. The name is searched as " / name " so that
    // "LabelNarrow" cannot match inside some other text.
    for (const char* name : {"LabelNarrow", "BtnNarrow", "CheckBoxNarrow", "RadioNarrow",
                             "LabelWrapped", "ComboBoxNarrow", "ListViewNarrow"})
      QVERIFY2(all.contains(QString(" / %1 ").arg(name)), qPrintable(name + QString(" missed\n") + all));
    // Wide controls and every "Ok" text, including the combo box item and the header, must fit.
    QVERIFY2(!all.contains("LabelWide") && !all.contains("BtnWide") && !all.contains("\"Ok\""),
             qPrintable(all));
  }

  void windowsFitInEveryLanguage_data() {
    QTest::addColumn<QString>("language");
    // One row per indexed language, named after the language.
    for (const QString& language : FLanguages) QTest::newRow(qPrintable(language)) << language;
  }
  void windowsFitInEveryLanguage() {
    QFETCH(QString, language);
    QStringList misfits;
    {
      TWindowOptions options;
      options.TestPlaces = false;
      options.LanguagesFolder = FFolder;
      options.Language = language;
      // The driver lives only inside this block, so the main window is gone before the progress
      // window and the dialog are opened.
      TWindowDriver driver(options);
      driver.Start();
      // The checks only mean something if the requested language was actually applied.
      QCOMPARE(driver.CurrentLanguage(), language);
      driver.Show();
      QWidget& window = driver.Window();
      // Every page of the settings, and the texts shown at other times.
      TFitCheck check(language, "main window", misfits);
      auto* pages = driver.Find<QTabWidget>("PageControlVideo");
      // Each settings page is made current and events are processed, so its controls lay out and
      // become visible before the whole window is checked. The same misfit can therefore be
      // recorded once per page.
      for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        check.Window(window);
      }
      auto* preview = driver.Find<QPushButton>("BtnPreview");
      // The preview button's two other captions are built here from the message and each menu
      // action's text, then checked on the button.
      check.PushButton(*preview, Messages().MS_Preview + " - " + driver.Find<QAction>("PM_SourceVideo")->text());
      check.PushButton(*preview, Messages().MS_Preview + " - " + driver.Find<QAction>("PM_OutputVideo")->text());
      check.Label(*driver.Find<QLabel>("LabelFile"), Messages().MS_Ready);
      // Texts of the batch and of the probe in the task list's columns.
      const QTreeWidget& list = *driver.TaskList();
      const TMessageTexts& texts = Messages();
      // Batch states shown in the progress column.
      for (const QString& state : {texts.MS_Warning, texts.MS_Error, texts.MS_Skipped, texts.MS_Stopped})
        check.Cell(list, TWindowDriver::ColProgress, state);
      check.Cell(list, TWindowDriver::ColTotalTime, texts.MS_Probing);
      // An unset clip point, and the picture size of a source without video.
      auto* start = driver.Find<QLabel>("LabelStart");
      // This confirms the label really shows the not-available text before that text is measured
      // on it.
      QCOMPARE(start->text(), texts.MS_NotAvailable);
      check.Label(*start, texts.MS_NotAvailable);
      check.Label(*driver.Find<QLabel>("LabelEnd"), texts.MS_NotAvailable);
      check.Label(*driver.Find<QLabel>("LabelVideoSize"), texts.MS_NotAvailable);
      // A common laptop size: the window grew, and a running task's state
      // gets the room a wider list gives its column.
      window.resize(1280, 800);
      QCoreApplication::processEvents();
      check.Window(window);
      check.Cell(list, TWindowDriver::ColProgress, texts.MS_Converting.arg(100));
    }

    QWidget owner;
    // Plays the owner window for the progress window and the auto-cut dialog.
    owner.resize(842, 544);
    QWidget* progress = TWindowDriver::OpenProgressWindow(&owner, FPrompts, language, FFolder);
    QVERIFY(progress);
    progress->show();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    // Puts a progress value, a file name and a speed into the window, so its labels are measured
    // with real texts.
    TWindowDriver::ShowProgress(progress, 42, "clip.mp4", "2.5x");
    TFitCheck running(language, "progress window", misfits);
    running.Window(*progress);
    // The pause button must also fit the Resume caption it shows at another time.
    running.PushButton(*TWindowDriver::FindIn<QPushButton>(*progress, "BtnPause"), Messages().MS_Resume);
    // The finished state changes the window's texts, so it is checked a second time under its own
    // window name.
    TWindowDriver::ShowProgressDone(progress, 3);
    QCoreApplication::processEvents();
    TFitCheck done(language, "progress window (done)", misfits);
    done.Window(*progress);
    delete progress;

    TFrmAutoCut dialog(&owner);
    // The dialog is translated after construction and before it is shown and measured.
    TranslateWindow(dialog, FFolder, language);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TFitCheck(language, "auto-cut dialog", misfits).Window(dialog);

    misfits.removeDuplicates();  // the main window is checked once per settings page
    // Every misfit of every window in this language is reported in one failure, one per line.
    QVERIFY2(misfits.isEmpty(), qPrintable("\n" + misfits.join('\n')));
  }
};

QTEST_MAIN(LanguageFitTest)
#include "language_fit_test.moc"
