// Texts beyond the windows' own captions follow the language in use, with
// the language files beside the program: Qt's own buttons and dialogs (from
// the system's Qt translations), the batch's reasons (while video-convert
// keeps printing English), and the help page.
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "answering_prompts.h"
#include "batch/output_policy.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "i18n/help_page.h"
#include "i18n/message_loader.h"
#include "i18n/qt_translation.h"
#include "i18n/start_language.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "window/main_window.h"
#include "widgets/plain_tool_tip.h"
#include "user_edits.h"

using namespace vc;

namespace {

QString CancelText() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

bool HasCjk(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x3040 && c.unicode() <= 0x9FFF) return true;
  return false;
}

}  // namespace

// Catches what the window hands to the desktop, instead of a browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  void Open(const QUrl& url) { Opened << url; }
};

class TranslatedTextsTest : public QObject {
  Q_OBJECT

  QString FFolder;
  std::unique_ptr<QTemporaryDir> FHome;
  TAnsweringPrompts FPrompts;

  TMainWindowPlaces Places(const QString& language) const {
    TMainWindowPlaces places;
    places.OptionsFile = FHome->filePath("Options.ini");
    places.TmpFolder = FHome->filePath("Tmp/");
    places.LibraryFolder = TMainWindow::DefaultPlaces().LibraryFolder;
    places.LanguagesFolder = FFolder;
    TIniFile(places.OptionsFile).WriteString("LANGUAGE", "Default", language);
    return places;
  }
  QString Text(const QString& language, const char* key) const {
    return TIniFile(FFolder + language + ".isl").ReadString("Messages", key, QString());
  }
  static void Choose(TMainWindow& window, const QString& language) {
    QAction* item = window.PopupMenuLanguage->findChild<QAction*>("PM_" + language);
    QVERIFY2(item, qPrintable(language));
    item->trigger();
    QCOMPARE(window.CurrentLanguage(), language);
  }

 private slots:
  void initTestCase() {
    FFolder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    QVERIFY2(QFileInfo::exists(FFolder + "Lug.idx"), qPrintable("no languages in " + FFolder));
  }
  void init() {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    Messages() = TMessageTexts::EnglishDefaults();
    FPrompts.Asked.clear();
  }
  void cleanup() { Messages() = TMessageTexts::EnglishDefaults(); }

  // Qt's standard buttons (and with them its message boxes and file
  // dialogs) switch with the window's language and back.
  void qtButtonsFollowTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "German" << "Abbrechen";
    QTest::newRow("Chinese") << "Chinese" << QString::fromUtf8("取消");
    QTest::newRow("Russian") << "Russian" << QString::fromUtf8("Отмена");
  }
  void qtButtonsFollowTheLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    const QString qm = QtTranslationsFolder() + "/qtbase_" + LocaleOfLanguage(language) + ".qm";
    if (!QFileInfo::exists(qm))
      QSKIP(qPrintable("Qt's translations are not installed (" + qm + "; Debian qt6-translations-l10n)"));
    TMainWindow window(FPrompts, Places("English"));
    QCOMPARE(CancelText(), QString("Cancel"));
    Choose(window, language);
    QCOMPARE(CancelText(), cancel);
    Choose(window, "English");
    QCOMPARE(CancelText(), QString("Cancel"));
  }

  // A language without Qt translations leaves Qt's texts English, also after
  // one that had them.
  void missingQtTranslationsLeaveEnglish() {
    TQtTranslation translation;
    if (translation.Apply("German")) QCOMPARE(CancelText(), QString("Abbrechen"));
    QVERIFY(!translation.Apply("German", FHome->path()));
    QCOMPARE(CancelText(), QString("Cancel"));
    QVERIFY(!translation.Apply("Klingon"));
    QVERIFY(translation.Apply("English"));
    QCOMPARE(CancelText(), QString("Cancel"));
  }

  // Before the window exists (a second start): the saved language's texts,
  // Qt's buttons in it while the translation object lives, English after.
  void savedLanguageBeforeTheWindow() {
    const QString options = Places("German").OptionsFile;
    {
      TQtTranslation qtTexts;
      LoadSavedLanguage(options, FFolder, qtTexts);
      QCOMPARE(Messages().MS_AlreadyRunning, Text("German", "MS_AlreadyRunning"));
      QVERIFY(Messages().MS_AlreadyRunning != TMessageTexts::EnglishDefaults().MS_AlreadyRunning);
      if (QFileInfo::exists(QtTranslationsFolder() + "/qtbase_de.qm")) QCOMPARE(CancelText(), QString("Abbrechen"));
    }
    QCOMPARE(CancelText(), QString("Cancel"));
    // A saved language without its file changes nothing.
    Messages() = TMessageTexts::EnglishDefaults();
    TQtTranslation qtTexts;
    LoadSavedLanguage(Places("Klingon").OptionsFile, FFolder, qtTexts);
    QCOMPARE(Messages().MS_AlreadyRunning, TMessageTexts::EnglishDefaults().MS_AlreadyRunning);
  }

  // An MP4 cut off before its index, in the Chinese window: its row says it
  // is damaged, and says so in German once German is chosen.
  void damagedRowFollowsTheLanguage() {
    TQtMainThreadBridge bridge;
    const QString whole = FHome->filePath("whole.mp4"), cut = FHome->filePath("cut.mp4");
    QProcess encode;
    encode.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "mpeg4",
                  whole});
    QVERIFY(encode.waitForFinished(60000) && encode.exitCode() == 0);
    {
      QFile in(whole), out(cut);
      QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
      out.write(in.read(in.size() * 7 / 10));  // the index is written last: it is gone
    }
    TMainWindow window(FPrompts, Places("Chinese"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FPrompts.FilesToOpen = {cut};
    window.SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 60000);
    QTreeWidget* list = window.SourcePanel().ListViewFiles;
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->toolTip(TSourcePanel::ColFile),
             PlainToolTip(cut + "\n" + Text("Chinese", "MS_SourceUnreadable")));
    Choose(window, "German");
    QCOMPARE(list->topLevelItem(0)->toolTip(TSourcePanel::ColFile),
             PlainToolTip(cut + "\n" + Text("German", "MS_SourceUnreadable")));
  }

  // A file that is no video, in the Chinese window: its row and the batch's
  // skip reason are Chinese; video-convert on the same file speaks English.
  void batchReasonInTheWindowsLanguage() {
    TQtMainThreadBridge bridge;
    const QString notes = FHome->filePath("notes.mp4");
    {
      QFile file(notes);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("a shopping list, not a video\n");
    }
    TMainWindow window(FPrompts, Places("Chinese"));
    QCOMPARE(window.CurrentLanguage(), QString("Chinese"));
    Type(window.OutputPanel().EditPath, FHome->path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FPrompts.FilesToOpen = {notes};
    window.SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 60000);
    QTreeWidget* list = window.SourcePanel().ListViewFiles;
    QCOMPARE(list->topLevelItemCount(), 1);
    const QString notVideo = Text("Chinese", "MS_NotVideo");
    QVERIFY(HasCjk(notVideo));
    QVERIFY2(list->topLevelItem(0)->toolTip(TSourcePanel::ColFile).contains(notVideo),
             qPrintable(list->topLevelItem(0)->toolTip(TSourcePanel::ColFile)));

    FPrompts.Asked.clear();
    window.OutputPanel().BtnSave->click();
    QVERIFY(!FPrompts.Asked.isEmpty());
    const TAsked said = FPrompts.Asked.last();
    QCOMPARE(said.Caption, Text("Chinese", "MS_Info"));
    QVERIFY2(said.Text.contains("notes.mp4: " + Text("Chinese", "MS_SkipNotVideo")), qPrintable(said.Text));
    QVERIFY2(said.Text.startsWith(Text("Chinese", "MS_InfoNoTask")), qPrintable(said.Text));

    // Another language: the row's reason and a state in the list follow.
    list->topLevelItem(0)->setText(TSourcePanel::ColProgress, Messages().MS_Skipped);
    Choose(window, "German");
    QCOMPARE(list->topLevelItem(0)->toolTip(TSourcePanel::ColFile),
             PlainToolTip(notes + "\n" + Text("German", "MS_NotVideo")));
    QCOMPARE(list->topLevelItem(0)->text(TSourcePanel::ColProgress), Text("German", "MS_Skipped"));

    const QString program = QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("app/video-convert");
    if (!QFileInfo::exists(program)) QSKIP("video-convert is not built");
    QProcess convert;
    convert.setProcessChannelMode(QProcess::MergedChannels);
    convert.start(program, {"--output-folder", FHome->path(), notes});
    QVERIFY(convert.waitForFinished(120000));
    const QString printed = QString::fromUtf8(convert.readAll());
    QCOMPARE(convert.exitCode(), 1);
    QVERIFY2(printed.contains("notes.mp4: not a media file that can be converted"), qPrintable(printed));
    QVERIFY2(!HasCjk(printed), qPrintable(printed));
  }

  // The output check speaks the language loaded last; without one (as in
  // video-convert), English.
  void outputVerdictInTheLanguageInUse_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English defaults") << QString();
    QTest::newRow("Chinese") << "Chinese";
    QTest::newRow("German") << "German";
  }
  void outputVerdictInTheLanguageInUse() {
    QFETCH(QString, language);
    if (!language.isEmpty()) LoadMessages(FFolder + language + ".isl");
    const QString empty = FHome->filePath("empty.mp4");
    {
      QFile file(empty);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TCusOutputOptions task;
    const QString missing = FHome->filePath("gone.mp4");
    const TOutputVerdict gone = JudgeFinishedOutput(missing, task);
    const TOutputVerdict nothing = JudgeFinishedOutput(empty, task);
    QCOMPARE(gone.State, TJobState::Failed);
    const QString missingText =
        language.isEmpty() ? QString("The output file is missing: %1") : Text(language, "MS_OutputMissing");
    const QString emptyText =
        language.isEmpty() ? QString("Nothing was written into %1") : Text(language, "MS_OutputEmpty");
    QCOMPARE(gone.Reason, missingText.arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(nothing.Reason, emptyText.arg(QDir::toNativeSeparators(empty)));
  }

  // Every language offered has its own help page, which names the buttons
  // as that language's window does; the Help button opens the page of the
  // language in use.
  void helpPageInEveryLanguage() {
    QFile index(FFolder + "Lug.idx");
    QVERIFY(index.open(QIODevice::ReadOnly));
    QStringList problems;
    for (const QString& raw : QString::fromUtf8(index.readAll()).split('\n')) {
      const QString language = raw.trimmed();
      if (language.isEmpty()) continue;
      const QString page = HelpPageResource(language);
      if (language != "English" && page == ":/vc/help.html") {
        problems << language + ": no help page of its own";
        continue;
      }
      QFile file(page);
      if (!file.open(QIODevice::ReadOnly)) {
        problems << language + ": " + page + " cannot be read";
        continue;
      }
      const QString html = QString::fromUtf8(file.readAll());
      const TIniFile texts(FFolder + language + ".isl");
      for (const char* key : {"BtnAdd.Caption", "BtnSave.Caption", "TabSheetWaterMark.Caption"}) {
        const QString caption = texts.ReadString("FrmDUzizudiri", key, QString());
        if (!html.contains("<b>" + caption + "</b>") && !html.contains("<td>" + caption + "</td>"))
          problems << language + ": the page does not name " + key + " \"" + caption + "\"";
      }
    }
    QCOMPARE(HelpPageResource("Klingon"), QString(":/vc/help.html"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    TMainWindow window(FPrompts, Places("German"));
    window.OutputPanel().BtnHelp->click();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.Opened.size(), 1);
    // The copy lives in the scratch folder until the window closes.
    QFile opened(catcher.Opened.first().toLocalFile());
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(opened.readAll()).contains("<html lang=\"de\">"));
    QVERIFY(QFileInfo::exists(QFileInfo(opened).dir().filePath("help.css")));
  }
};

QTEST_MAIN(TranslatedTextsTest)
#include "translated_texts_test.moc"
