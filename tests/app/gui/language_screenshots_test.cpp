// Pictures of the windows in the languages beside the program, for a person
// to look at (CJK glyphs drawn, nothing cut off). Written only when
// VC_SCREENSHOT_DIR names a folder; the windows are built and shown either way.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "i18n/window_translation.h"
#include "progress/frm_press.h"
#include "window/main_window.h"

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
    QTemporaryDir home;
    TMainWindowPlaces places;
    places.OptionsFile = home.filePath("Options.ini");
    places.TmpFolder = home.filePath("Tmp/");
    places.LibraryFolder = home.filePath("LibAV");
    places.LanguagesFolder = folder;
    QVERIFY(TIniFile(places.OptionsFile).WriteString("LANGUAGE", "Default", language));
    TAnsweringPrompts prompts;
    TMainWindow window(prompts, places);
    QCOMPARE(window.CurrentLanguage(), language);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Save(window, "main-window-" + language.toLower() + ".png");

    TProgressWindowLinks links;
    links.Prompts = &prompts;
    links.Language = language;
    links.MainWindow = &window;
    links.LanguagesFolder = folder;
    ShowProgressWindow(window.x(), window.y(), links);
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
};

QTEST_MAIN(LanguageScreenshotsTest)
#include "language_screenshots_test.moc"
