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

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "i18n/window_translation.h"
#include "progress/frm_press.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_file_kinds.h"
#include "window/main_window.h"
#include "user_edits.h"

using namespace vc;

namespace {

// The window is always grabbed, so a window that cannot be drawn fails the test even when no
// folder is set. A picture is written only under VC_SCREENSHOT_DIR, which is created if it is
// missing.
void Save(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
  const QImage picture = window.grab().toImage();
  QVERIFY(!picture.isNull());
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// A window's files in home, in the language; libraries empty: none loaded.
TMainWindowPlaces PlacesIn(const QTemporaryDir& home, const QString& languages, const QString& language,
                           const QString& libraries) {
  // The Options.ini in home gets LANGUAGE/Default set to the language, so the window starts in it.
  // An empty libraries argument points the library folder at home's LibAV instead.
  TMainWindowPlaces places;
  places.OptionsFile = home.filePath("Options.ini");
  places.TmpFolder = home.filePath("Tmp/");
  places.LibraryFolder = libraries.isEmpty() ? home.filePath("LibAV") : libraries;
  places.LanguagesFolder = languages;
  TIniFile(places.OptionsFile).WriteString("LANGUAGE", "Default", language);
  return places;
}

}  // namespace

// Builds each window in a given language and saves a picture of it through Save.
class LanguageScreenshotsTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsInChineseAndGerman_data() {
    QTest::addColumn<QString>("language");
    // Four language rows; a language whose file was not built is skipped.
    for (const char* language : {"Chinese", "German", "Japanese", "Russian"})
      QTest::newRow(language) << QString(language);
  }
  void windowsInChineseAndGerman() {
    QFETCH(QString, language);
    const QString folder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    if (!QFileInfo::exists(folder + language + ".isl")) QSKIP("language file not built");
    QTemporaryDir home;
    TAnsweringPrompts prompts;
    // The window reads the Options.ini that PlacesIn wrote, so it comes up in the row's language.
    TMainWindow window(prompts, PlacesIn(home, folder, language, QString()));
    QCOMPARE(window.CurrentLanguage(), language);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Save(window, "main-window-" + language.toLower() + ".png");
    // The list's menu, where a folder is added.
    QMenu* menu = window.SourcePanel().PopupMenuTask;
    // The menu pops up at a point inside the window and is grabbed once it is exposed, then hidden
    // before the progress window opens.
    menu->popup(window.mapToGlobal(QPoint(100, 120)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    Save(*menu, "task-menu-" + language.toLower() + ".png");
    menu->hide();

    // The links carry the prompts, the language and the folder, so the progress window comes up
    // translated.
    TProgressWindowLinks links;
    links.Prompts = &prompts;
    links.Language = language;
    links.MainWindow = &window;
    links.LanguagesFolder = folder;
    ShowProgressWindow(window.x(), window.y(), links);
    // ShowProgressWindow leaves the window in TFrmPress::Instance(); it is given sample progress,
    // saved, then deleted.
    QVERIFY(TFrmPress::Instance());
    TFrmPress::Instance()->UpdateProgress(42, "Holiday at the sea_new001.mp4", "2.50x");
    Save(*TFrmPress::Instance(), "progress-window-" + language.toLower() + ".png");
    delete TFrmPress::Instance();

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
    // Two language rows for the skip message and Qt's dialogs.
    for (const char* language : {"German", "Chinese"}) QTest::newRow(language) << QString(language);
  }
  void skipReasonAndQtDialogs() {
    QFETCH(QString, language);
    const QString folder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    if (!QFileInfo::exists(folder + language + ".isl")) QSKIP("language file not built");
    TQtMainThreadBridge bridge;
    QTemporaryDir home;
    // A file named like a video whose content is plain text. The inner block closes it before the
    // window adds it.
    const QString notes = home.filePath("notes.mp4");
    {
      QFile file(notes);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a video\n");
    }
    TAnsweringPrompts prompts;
    // The program's libraries are loaded so the added file can be probed.
    TMainWindow window(prompts, PlacesIn(home, folder, language, TMainWindow::DefaultPlaces().LibraryFolder));
    QCOMPARE(window.CurrentLanguage(), language);
    Type(window.OutputPanel().EditPath, home.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The prompts answer the open dialog with the text file, and the test waits up to 60 s for its
    // probe.
    prompts.FilesToOpen = {notes};
    window.SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 60000);
    // Clearing first makes the last recorded prompt the one Convert raises.
    prompts.Asked.clear();
    window.OutputPanel().BtnSave->click();
    QVERIFY(!prompts.Asked.isEmpty());
    const TAsked asked = prompts.Asked.last();
    QVERIFY2(asked.Text.contains(Messages().MS_SkipNotVideo), qPrintable(asked.Text));
    // The recorded prompt is shown again as a real message box, so the picture shows the text as a
    // user would see it.
    QMessageBox box(asked.Icon, asked.Caption, asked.Text, asked.Buttons, &window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    Save(box, "skip-reason-" + language.toLower() + ".png");

    QFileDialog dialog(&window, QString(), home.path(), VideoOpenFilter(Messages().MS_Video));
    // The non-native dialog is Qt's own widget, so its buttons and labels are drawn in the grab.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(640, 400);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Save(dialog, "file-dialog-" + language.toLower() + ".png");
  }
};

QTEST_MAIN(LanguageScreenshotsTest)
#include "language_screenshots_test.moc"
