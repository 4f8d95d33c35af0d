// Pictures of the windows in the languages beside the program, for a person
// to look at (CJK glyphs drawn, nothing cut off). Written only when
// VC_SCREENSHOT_DIR names a folder; the windows are built and shown either way.
#include <QDir>
#include <QMenu>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "i18n/window_translation.h"
#include "tasks/task_file_kinds.h"
#include "window_driver.h"

using namespace vc;

namespace {

void Save(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
  const QImage picture = window.grab().toImage();
  QVERIFY(!picture.isNull());
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// A window's options: its own files, the language; libraries empty: none loaded.
TWindowOptions OptionsIn(const QString& languages, const QString& language, const QString& libraries) {
  TWindowOptions options;
  options.TestPlaces = false;
  options.LanguagesFolder = languages;
  options.Language = language;
  options.LibraryFolder = libraries;
  return options;
}

}  // namespace

class LanguageScreenshotsTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsInChineseAndGerman_data() {
    QTest::addColumn<QString>("language");
    for (const char* language : {"Chinese", "German", "Japanese", "Russian"})
      QTest::newRow(language) << QString(language);
  }
  void windowsInChineseAndGerman() {
    QFETCH(QString, language);
    const QString folder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    if (!QFileInfo::exists(folder + language + ".isl")) QSKIP("language file not built");
    TWindowDriver driver(OptionsIn(folder, language, QString()));
    driver.Start();
    QCOMPARE(driver.CurrentLanguage(), language);
    driver.Show();
    QWidget& window = driver.Window();
    Save(window, "main-window-" + language.toLower() + ".png");
    // The list's menu, where a folder is added.
    auto* menu = driver.Find<QMenu>("PopupMenuTask");
    menu->popup(window.mapToGlobal(QPoint(100, 120)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    Save(*menu, "task-menu-" + language.toLower() + ".png");
    menu->hide();

    {
      const std::unique_ptr<QWidget> progress(
          TWindowDriver::OpenProgressWindow(&window, driver.Prompts(), language, folder));
      QVERIFY(progress);
      TWindowDriver::ShowProgress(progress.get(), 42, "Holiday at the sea_new001.mp4", "2.50x");
      Save(*progress, "progress-window-" + language.toLower() + ".png");
    }

    TFrmAutoCut dialog(&window);
    TranslateWindow(dialog, folder, language);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Save(dialog, "auto-cut-" + language.toLower() + ".png");
  }

  // Texts the port added, in the window's language: the skip reason of a
  // file that is no video (in the message the window gives at Convert, drawn
  // as the message box shows it) and Qt's own file dialog and buttons.
  void skipReasonAndQtDialogs_data() {
    QTest::addColumn<QString>("language");
    for (const char* language : {"German", "Chinese"}) QTest::newRow(language) << QString(language);
  }
  void skipReasonAndQtDialogs() {
    QFETCH(QString, language);
    const QString folder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    if (!QFileInfo::exists(folder + language + ".isl")) QSKIP("language file not built");
    TWindowDriver driver(OptionsIn(folder, language, TWindowDriver::ProgramLibraries()));
    const QString notes = driver.HomeFile("notes.mp4");
    {
      QFile file(notes);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a video\n");
    }
    driver.Start();
    QWidget& window = driver.Window();
    TAnsweringPrompts& prompts = driver.Prompts();
    QCOMPARE(driver.CurrentLanguage(), language);
    driver.SetText("EditPath", driver.Home());
    driver.Show();
    prompts.FilesToOpen = {notes};
    driver.Click("BtnAdd");
    QTRY_COMPARE_WITH_TIMEOUT(driver.PendingProbes(), 0, 60000);
    prompts.Asked.clear();
    driver.Convert();
    QVERIFY(!prompts.Asked.isEmpty());
    const TAsked asked = prompts.Asked.last();
    QVERIFY2(asked.Text.contains(Messages().MS_SkipNotVideo), qPrintable(asked.Text));
    QMessageBox box(asked.Icon, asked.Caption, asked.Text, asked.Buttons, &window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    Save(box, "skip-reason-" + language.toLower() + ".png");

    QFileDialog dialog(&window, QString(), driver.Home(), VideoOpenFilter(Messages().MS_Video));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(640, 400);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Save(dialog, "file-dialog-" + language.toLower() + ".png");
  }
};

QTEST_MAIN(LanguageScreenshotsTest)
#include "language_screenshots_test.moc"
