// The batch while it runs and when it ends, in the real window: the rows'
// live states, cancelling one task from its row, the notification through a
// fake notification service on a private session bus, opening the output
// folder through the desktop seam, and the progress window's live preview.
#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "batch/batch_runner.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "i18n/language_switch.h"
#include "desktop/desktop_notification.h"
#include "desktop/file_manager.h"
#include "desktop/system_desktop.h"
#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "progress/live_preview_feed.h"
#include "tasks/batch_list_states.h"
#include "tasks/parallel_choice.h"
#include "tasks/batch_rows.h"
#include "tasks/batch_run.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "window/main_window.h"
#include "answering_prompts.h"
#include "test_window_places.h"
#include "user_edits.h"

using namespace vc;

namespace {

// A source made by the reference command line from generated pictures and tone.
bool MakeSource(const QString& path, int seconds, const QString& size) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                 QStringLiteral("-c:a"), QStringLiteral("mp2"), path});
  return process.waitForFinished(120000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
}

}  // namespace

class TPrivateSessionBus {
 public:
  // Empty Address() when dbus-daemon is missing or does not start.
  TPrivateSessionBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(10000)) return;
    while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(10000)) {
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
  }
  ~TPrivateSessionBus() {
    for (const QString& name : FNames) QDBusConnection::disconnectFromBus(name);
    if (FDaemon.state() != QProcess::NotRunning) {
      FDaemon.terminate();
      FDaemon.waitForFinished(5000);
    }
  }
  const QString& Address() const { return FAddress; }
  // A new connection to this bus under a name of its own.
  QDBusConnection Connect(const QString& name) {
    FNames << name;
    return QDBusConnection::connectToBus(FAddress, name);
  }

 private:
  QProcess FDaemon;
  QString FAddress;
  QStringList FNames;
};

struct TNotificationCall {
  QString AppName, Summary, Body;
};

class TFakeNotifications final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  QList<TNotificationCall> Calls;
  bool Register(QDBusConnection bus) {
    return bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
           bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots);
  }
 public slots:
  uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    Calls.append({appName, summary, body});
    return uint(Calls.size());
  }
};

class TFakeFileManager final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QList<QStringList> Shown;
  bool Register(QDBusConnection bus) {
    return bus.registerService(QStringLiteral("org.freedesktop.FileManager1")) &&
           bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots);
  }
 public slots:
  void ShowItems(const QStringList& uris, const QString&) { Shown.append(uris); }
};

// The desktop seam answered in memory.
struct TRecordingDesktop final : vc::IDesktopServices {
  QStringList Opened, ShownFiles;
  QList<TNotificationCall> Notes;
  void OpenFolder(const QString& folder) override { Opened << folder; }
  void ShowInFileManager(const QString& file) override { ShownFiles << file; }
  void Notify(const QString& summary, const QString& body) override { Notes.append({QString(), summary, body}); }
};

// Catches what the desktop would be asked to open for a file: URL.
class TUrlCatcher final : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  void Open(const QUrl& url) { Urls << url; }
};

class BatchWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TQtMainThreadBridge> FBridge;
  QTemporaryDir FMedia;
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<TAnsweringPrompts> FPrompts;
  std::unique_ptr<TMainWindow> FWindow;
  TRecordingDesktop FDesktop;
  QString FClip, FLong;

  QString OutFolder() const { return FHome->filePath(QStringLiteral("out")); }
  QString Out(const QString& name) const { return QDir(OutFolder()).filePath(name); }
  QTreeWidget* List() const { return FWindow->SourcePanel().ListViewFiles; }
  TTaskItem* Row(int i) const { return TTaskItem::From(List()->topLevelItem(i)); }
  QString State(int i) const { return Row(i)->text(TSourcePanel::ColProgress); }
  engine::TFFEncoder& Engine() const { return FWindow->FFEncoderDo(); }

  // Copies of a source under the given names, added to the list.
  void Add(const QString& source, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
      const QString path = FMedia.filePath(name);
      QFile::remove(path);
      QVERIFY(QFile::copy(source, path));
      paths << path;
    }
    FPrompts->FilesToOpen = paths;
    FWindow->SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 120000);
  }

  void Convert() {
    FPrompts->Answers = {QMessageBox::Yes};
    FWindow->OutputPanel().BtnSave->click();
  }

  void WaitForBatch() {
    QTRY_VERIFY_WITH_TIMEOUT(!FWindow->Batch().Runner().Running(), 120000);
    QVERIFY(TFrmPress::Instance());
    QTRY_COMPARE(TFrmPress::Instance()->BtnCancel->text(), Messages().MS_Close);
  }

  // Converts and holds the batch still at its first progress report, so a
  // busy machine cannot let a short task end before the test acts on it.
  void ConvertAndPauseAtFirstProgress() {
    bool paused = false;
    const auto connection = connect(&FWindow->Batch().Runner(), &TBatchRunner::JobProgress, this, [&] {
      if (!paused) Engine().Pause();
      paused = true;
    });
    Convert();
    QTRY_VERIFY_WITH_TIMEOUT(paused, 60000);
    disconnect(connection);
  }

  // As a person picks it from the language menu.
  void SwitchLanguage(const QString& language) {
    auto* item = FWindow->PopupMenuLanguage->findChild<QAction*>(QStringLiteral("PM_") + language);
    QVERIFY2(item, qPrintable(language));
    FWindow->Language().MenuItemClick(item);
    QCOMPARE(FWindow->CurrentLanguage(), language);
  }

  // The row's context menu as a right click opens it; the action named.
  QAction* MenuAction(int row, const char* name) {
    List()->setCurrentItem(Row(row));
    QMenu* menu = FWindow->SourcePanel().PopupMenuTask;
    menu->popup(QPoint(0, 0));
    QAction* action = menu->findChild<QAction*>(QLatin1String(name));
    menu->hide();
    return action;
  }

 private slots:
  void initTestCase() {
    qputenv("SDL_AUDIODRIVER", "dummy");  // the preview's sound goes nowhere
    QStandardPaths::setTestModeEnabled(true);
    FBridge = std::make_unique<TQtMainThreadBridge>();
    QVERIFY(FMedia.isValid());
    FClip = FMedia.filePath(QStringLiteral("clip.mkv"));
    QVERIFY2(MakeSource(FClip, 2, QStringLiteral("160x120")), "ffmpeg could not make the clip");
    FLong = FMedia.filePath(QStringLiteral("long.mkv"));
    QVERIFY(MakeSource(FLong, 30, QStringLiteral("320x240")));
  }

  void init() {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    QDir(FHome->path()).mkpath(QStringLiteral("out"));
    FPrompts = std::make_unique<TAnsweringPrompts>();
    TMainWindowPlaces places = TestWindowPlaces(FHome->path());
    places.LanguagesFolder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    Type(FWindow->OutputPanel().EditPath, OutFolder());
    // One at a time: these cases cancel a task that is still waiting.
    FWindow->OutputPanel().Parallel->SetValue(1);
    FDesktop = {};
    FWindow->Batch().SetDesktop(&FDesktop);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  }

  void cleanup() {
    if (TFrmPress* progress = TFrmPress::Instance()) delete progress;
    FWindow.reset();
    FPrompts.reset();
    FHome.reset();
  }

  void cleanupTestCase() { FBridge.reset(); }

  // Every state the rows show comes while the batch runs; finished rows are
  // unchecked and a second Convert has nothing new to convert.
  void liveListDuringARun() {
    Add(FClip, {"a.mkv", "b.mkv"});
    QStringList seen;  // the Progress column as each report left it
    connect(&FWindow->Batch().Runner(), &TBatchRunner::JobProgress, this, [&] { seen << State(0) << State(1); });
    Convert();
    QVERIFY(TFrmPress::Instance());
    QCOMPARE(State(1), Messages().MS_Waiting);
    // Locked, yet the list is there to read and scroll.
    QVERIFY(FWindow->ImageLock->isVisible());
    QVERIFY(List()->isVisible() && List()->isEnabled());
    QVERIFY(!FWindow->ImageLock->mask().contains(List()->mapTo(FWindow->PanelFace, List()->rect().center())));
    WaitForBatch();
    const QRegularExpression converting(QStringLiteral("^Converting \\d+%$"));
    QVERIFY2(seen.indexOf(converting) >= 0, qPrintable(seen.join(QLatin1Char('|'))));
    QCOMPARE(State(0), Messages().MS_Done);
    QCOMPARE(State(1), Messages().MS_Done);
    for (int i = 0; i < 2; ++i) QCOMPARE(Row(i)->checkState(TSourcePanel::ColFile), Qt::Unchecked);
    TFrmPress::Instance()->BtnCancel->click();
    QTRY_VERIFY(!TFrmPress::Instance());
    QVERIFY(!FWindow->ImageLock->isVisible());

    FPrompts->Asked.clear();
    FWindow->OutputPanel().BtnSave->click();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, Messages().MS_InfoNoFile);
    QVERIFY(!TFrmPress::Instance());
    // Rows left out of a batch keep what their last one showed.
    Row(1)->setCheckState(TSourcePanel::ColFile, Qt::Checked);
    Convert();
    QCOMPARE(State(0), Messages().MS_Done);
    WaitForBatch();
    QVERIFY(QFileInfo::exists(Out("b_new002.mp4")));
    QVERIFY(!QFileInfo::exists(Out("a_new002.mp4")));
  }

  // A task waiting its turn is skipped from its row's menu; the others go on.
  void cancelAWaitingTask() {
    Add(FLong, {"w1.mkv"});
    Add(FClip, {"w2.mkv", "w3.mkv"});
    Convert();
    Engine().Pause();  // the first (long) task holds still while the second is cancelled
    QAction* cancel = MenuAction(1, "PM_CancelTask");
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(!FWindow->SourcePanel().PM_RemoveSel->isVisible());  // no removing while it runs
    cancel->trigger();
    Engine().Resume();
    WaitForBatch();
    QCOMPARE(State(0), Messages().MS_Done);
    QCOMPARE(State(1), Messages().MS_Skipped);
    QCOMPARE(State(2), Messages().MS_Done);
    QVERIFY(QFileInfo::exists(Out("w1_new001.mp4")));
    QVERIFY(QFileInfo::exists(Out("w3_new001.mp4")));
    // Never converted: nothing of it is left in the folder.
    QCOMPARE(QDir(OutFolder()).entryList({QStringLiteral("w2*")}, QDir::Files), QStringList());
    QCOMPARE(Row(1)->checkState(TSourcePanel::ColFile), Qt::Checked);  // still to do
    QVERIFY(!MenuAction(1, "PM_CancelTask")->isVisible());
    QVERIFY(FWindow->SourcePanel().PM_RemoveSel->isVisible());
  }

  // The running task is stopped from its row; the next one still runs, and
  // the stopped one leaves no file under its output name.
  void cancelTheRunningTask() {
    Add(FLong, {"r1.mkv"});
    Add(FClip, {"r2.mkv"});
    ConvertAndPauseAtFirstProgress();
    QVERIFY(State(0).startsWith(QStringLiteral("Converting")));
    QAction* cancel = MenuAction(0, "PM_CancelTask");
    QVERIFY(cancel->isVisible());
    cancel->trigger();
    Engine().Resume();
    WaitForBatch();
    QCOMPARE(State(0), Messages().MS_Stopped);
    QCOMPARE(State(1), Messages().MS_Done);
    QVERIFY(!QFileInfo::exists(Out("r1_new001.mp4")));
    QVERIFY(QFileInfo::exists(Out("r2_new001.mp4")));
    QCOMPARE(FDesktop.Notes.size(), 1);
    QCOMPARE(FDesktop.Notes[0].Body, QStringLiteral("1 converted, 0 failed, 1 stopped"));
  }

  // At the end: Open folder in the progress window, and on a finished row
  // its folder and its file in the file manager, all through the seam.
  void openFolderThroughTheDesktop() {
    Add(FClip, {"o1.mkv"});
    QAction* open = MenuAction(0, "PM_OpenFolder");
    QVERIFY(!open->isVisible());  // nothing converted yet
    Convert();
    WaitForBatch();
    TFrmPress* progress = TFrmPress::Instance();
    QVERIFY(progress->BtnOpenFolder->isVisible());
    QVERIFY(!progress->BtnPause->isVisible());
    QTest::mouseClick(progress->BtnOpenFolder, Qt::LeftButton);
    QCOMPARE(FDesktop.Opened, QStringList{OutFolder()});
    progress->BtnCancel->click();
    QTRY_VERIFY(!TFrmPress::Instance());
    MenuAction(0, "PM_OpenFolder")->trigger();
    QCOMPARE(FDesktop.Opened.size(), 2);
    QCOMPARE(FDesktop.Opened[1], OutFolder());
    QAction* show = MenuAction(0, "PM_ShowInFolder");
    QVERIFY(show->isVisible());
    show->trigger();
    QCOMPARE(FDesktop.ShownFiles, QStringList{Out("o1_new001.mp4")});
  }

  // The notification of the batch's end reaches the desktop's notification
  // service over D-Bus: here a fake one on a bus of the test's own.
  void notificationOnAPrivateSessionBus() {
    TPrivateSessionBus bus;
    if (bus.Address().isEmpty()) QSKIP("dbus-daemon is not installed");
    TFakeNotifications service;
    QVERIFY(service.Register(bus.Connect(QStringLiteral("service"))));
    TSystemDesktop desktop(bus.Connect(QStringLiteral("window")));
    FWindow->Batch().SetDesktop(&desktop);
    Add(FClip, {"n1.mkv", "n2.mkv"});
    QVERIFY(QFile::remove(FMedia.filePath(QStringLiteral("n2.mkv"))));  // gone since it was added: fails
    Convert();
    WaitForBatch();
    QTRY_COMPARE(service.Calls.size(), 1);
    QCOMPARE(service.Calls[0].Summary, QStringLiteral("Conversion finished"));
    QCOMPARE(service.Calls[0].Body, QStringLiteral("1 converted, 1 failed"));
    FWindow->Batch().SetDesktop(&FDesktop);
  }

  // No notification service on the bus, or no bus at all: nothing shows and
  // nothing complains.
  void noNotificationServiceIsNoError() {
    TPrivateSessionBus bus;
    if (bus.Address().isEmpty()) QSKIP("dbus-daemon is not installed");
    TSystemDesktop desktop(bus.Connect(QStringLiteral("lonely")));
    FWindow->Batch().SetDesktop(&desktop);
    Add(FClip, {"q1.mkv"});
    Convert();
    WaitForBatch();
    QCOMPARE(FPrompts->Asked.size(), 1);  // only the question before the start
    QCOMPARE(State(0), Messages().MS_Done);
    FWindow->Batch().SetDesktop(&FDesktop);
    const TDesktopNotification nowhere(QDBusConnection(QStringLiteral("not connected")));
    QVERIFY(!nowhere.Show(QStringLiteral("app"), QStringLiteral("summary"), QStringLiteral("body")));
  }

  // "Show in file manager" asks the desktop's file manager over D-Bus, and
  // opens the folder where no file manager answers there.
  void fileManagerShowsTheFile() {
    TPrivateSessionBus bus;
    if (bus.Address().isEmpty()) QSKIP("dbus-daemon is not installed");
    TUrlCatcher opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    const QString file = FMedia.filePath(QStringLiteral("clip.mkv"));
    TFileManager alone(bus.Connect(QStringLiteral("no-manager")));
    QVERIFY(alone.ShowItem(file));
    QCOMPARE(opened.Urls, QList<QUrl>{QUrl::fromLocalFile(FMedia.path())});

    TFakeFileManager manager;
    QVERIFY(manager.Register(bus.Connect(QStringLiteral("manager"))));
    TFileManager withManager(bus.Connect(QStringLiteral("asker")));
    QVERIFY(withManager.ShowItem(file));
    QTRY_COMPARE(manager.Shown.size(), 1);
    QCOMPARE(manager.Shown[0], QStringList{QUrl::fromLocalFile(file).toString()});
    QCOMPARE(opened.Urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  // Checked, the progress window grows and shows the pictures being
  // encoded; unchecked (the default) the engine is asked for none.
  void previewShowsThePictureOnlyWhenChecked() {
    Add(FLong, {"p1.mkv"});
    int pictures = 0;
    connect(&FWindow->Batch().PreviewFeed(), &TLivePreviewFeed::Picture, this, [&] { ++pictures; });
    ConvertAndPauseAtFirstProgress();
    TFrmPress* progress = TFrmPress::Instance();
    QVERIFY(!progress->CheckBoxPreview->isChecked());
    QVERIFY(!Engine().PreviewBitmap());
    QVERIFY(!Engine().PreviewAudio());
    QCOMPARE(pictures, 0);
    QCOMPARE(progress->height(), TFrmPress::ClientHeight);
    QVERIFY(!progress->ImagePreview->isVisible());

    progress->CheckBoxPreview->click();
    Engine().Resume();
    QVERIFY(Engine().PreviewBitmap());
    QVERIFY(Engine().PreviewAudio());
    QCOMPARE(progress->height(), TFrmPress::ClientHeight + TFrmPress::PreviewHeight);
    QVERIFY(progress->ImagePreview->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!progress->ImagePreview->pixmap().isNull(), 60000);
    const QImage shown = progress->ImagePreview->pixmap().toImage();
    QVERIFY(shown.width() <= TFrmPress::PreviewSize.width() && shown.height() <= TFrmPress::PreviewSize.height());
    QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2) != QColor(Qt::black));  // a picture, not a void

    progress->CheckBoxPreview->click();
    QVERIFY(!Engine().PreviewBitmap());
    QVERIFY(!Engine().PreviewAudio());
    QCOMPARE(progress->height(), TFrmPress::ClientHeight);
    FWindow->Batch().Runner().Stop();  // the rest of the source adds nothing here
    WaitForBatch();
    QVERIFY(!Engine().PreviewBitmap());
  }

  // For a person to look at (VC_SCREENSHOT_DIR names the folder): the
  // progress window with the preview on during a real conversion, in
  // English and German.
  void screenshots() {
    const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("VC_SCREENSHOT_DIR not set");
    Add(FLong, {"Holiday at the sea.mkv"});
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("German")}) {
      SwitchLanguage(language);
      Row(0)->setCheckState(TSourcePanel::ColFile, Qt::Checked);
      ConvertAndPauseAtFirstProgress();
      TFrmPress* progress = TFrmPress::Instance();
      QVERIFY(progress);
      progress->CheckBoxPreview->click();
      Engine().Resume();
      QTRY_VERIFY_WITH_TIMEOUT(!progress->ImagePreview->pixmap().isNull(), 60000);
      QTRY_VERIFY_WITH_TIMEOUT(!progress->LabelOutPut->text().isEmpty(), 60000);
      Engine().Pause();
      QTest::qWait(300);
      QVERIFY(progress->grab().save(QDir(folder).filePath("progress-preview-" + language.toLower() + ".png")));
      QVERIFY(FWindow->grab().save(QDir(folder).filePath("live-list-" + language.toLower() + ".png")));
      Engine().Resume();
      FWindow->Batch().Runner().Stop();
      WaitForBatch();
      TFrmPress::Instance()->BtnCancel->click();
      QTRY_VERIFY(!TFrmPress::Instance());
    }
  }

  // The notice on the real session bus, for a picture of what the desktop
  // shows (VC_NOTIFY_ON_SESSION_BUS=1, run under a notification server).
  void notifyOnTheSessionBus() {
    if (qEnvironmentVariable("VC_NOTIFY_ON_SESSION_BUS") != QLatin1String("1"))
      QSKIP("VC_NOTIFY_ON_SESSION_BUS not set");
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("German")}) {
      SwitchLanguage(language);
      std::vector<TBatchJob> jobs(4);
      jobs[0].State = jobs[1].State = TJobState::Done;
      jobs[2].State = TJobState::Failed;
      jobs[3].State = TJobState::Skipped;
      TSystemDesktop().Notify(Messages().MS_NotifyTitle, BatchSummaryText(jobs));
    }
  }
};

QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
