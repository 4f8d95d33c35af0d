// The main window driven as a person uses it: files added and dropped, tasks
// removed, settings chosen per task, batches converted; every question is
// answered through the prompts seam.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QElapsedTimer>
#include <memory>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/profile_names.h"
#include "core/task_list_store.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "batch/batch_job.h"
#include "batch/batch_runner.h"
#include "tasks/batch_run.h"
#include "tasks/confirm_text.h"
#include "tasks/folder_sources.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "tasks/source_probe_worker.h"
#include "preview/source_preview.h"
#include "window/main_window.h"
#include "session/remembered_settings.h"
#include "startup/file_handoff.h"
#include "startup/single_instance.h"
#include "startup/task_list_keeper.h"
#include "answering_prompts.h"
#include "test_window_places.h"
#include "widgets/user_prompts.h"
#include "user_edits.h"

using namespace vc;

namespace {

QString Encoder() {
  return QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath(QStringLiteral("cli/video-encode"));
}

// A source made by our command-line front end from generated pictures and tone.
bool MakeSource(const QString& path, int seconds, const QString& format = {}) {
  QStringList args{QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1[out0];"
                                  "sine=duration=%1[out1]")
                       .arg(seconds),
                   QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                   QStringLiteral("mp2")};
  if (!format.isEmpty()) args << QStringLiteral("-f") << format;
  args << path;
  QProcess process;
  process.start(Encoder(), args);
  return process.waitForFinished(120000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
}

bool CopyTo(const QString& from, const QString& to) {
  QFile::remove(to);
  return QFile::copy(from, to);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TQtMainThreadBridge> FBridge;
  QTemporaryDir FMedia;
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<TAnsweringPrompts> FPrompts;
  std::unique_ptr<TMainWindow> FWindow;
  QString FClip, FLong;

  QString Media(const QString& name) const { return FMedia.filePath(name); }
  QString OutFolder() const { return FHome->filePath(QStringLiteral("out")); }
  QTreeWidget* List() const { return FWindow->SourcePanel().ListViewFiles; }
  TOutputPanel& Output() const { return FWindow->OutputPanel(); }
  TTaskItem* Row(int i) const { return TTaskItem::From(List()->topLevelItem(i)); }
  int Image(int i) const { return Row(i)->data(TSourcePanel::ColFile, Qt::UserRole).toInt(); }

  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) names << Row(i)->text(0);
    return names;
  }

  // Copies of the 2-second clip under the given names.
  QStringList Clips(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
      const QString path = Media(name);
      if (!QFileInfo::exists(path)) CopyTo(FClip, path);
      paths << path;
    }
    return paths;
  }

  // Added files are probed on a worker; the rows are complete once all came back.
  void WaitForProbes() {
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!FWindow->Preview().Busy(), 60000);  // the selected row's source opened
  }

  void Add(const QStringList& files) {
    FPrompts->FilesToOpen = files;
    FWindow->SourcePanel().BtnAdd->click();
    WaitForProbes();
  }

  void Select(int row) {
    List()->setCurrentItem(Row(row));
    Row(row)->setSelected(true);
    QTRY_VERIFY_WITH_TIMEOUT(!FWindow->Preview().Busy(), 60000);
  }

  void Drop(QWidget* target, const QStringList& files) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime->setUrls(urls);
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete mime;
    WaitForProbes();
  }

  // n names of the 2-second clip (links: a copy each would only cost time).
  QStringList Links(const QString& stem, int n) {
    QStringList paths;
    for (int i = 0; i < n; ++i) {
      const QString path = Media(QStringLiteral("%1%2.mp4").arg(stem).arg(i, 3, 10, QLatin1Char('0')));
      if (!QFileInfo::exists(path) && !QFile::link(FClip, path)) CopyTo(FClip, path);
      paths << path;
    }
    return paths;
  }

  void Convert() { Output().BtnSave->click(); }

  // A second of sound at an unusual rate in AAC; empty when it cannot be made.
  QString Tone() {
    const QString tone = Media(QStringLiteral("tone.m4a"));
    if (QFileInfo::exists(tone)) return tone;
    QProcess process;
    process.start(Encoder(), {"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1",
                              "-c:a", "aac", tone});
    return process.waitForFinished(120000) && process.exitCode() == 0 ? tone : QString();
  }

  // Waits for the batch to end and the progress window to show the result.
  void WaitForBatch() {
    QTRY_VERIFY_WITH_TIMEOUT(!FWindow->FFEncoderDo().Working(), 120000);
    QVERIFY(TFrmPress::Instance());
    QTRY_COMPARE(TFrmPress::Instance()->BtnCancel->text(), Messages().MS_Close);
  }

  void CloseProgressWindow() {
    TFrmPress* progress = TFrmPress::Instance();
    QVERIFY(progress);
    progress->BtnCancel->click();
    QTRY_VERIFY(!TFrmPress::Instance());
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    FBridge = std::make_unique<TQtMainThreadBridge>();
    QVERIFY(FMedia.isValid());
    FClip = Media(QStringLiteral("clip.mp4"));
    QVERIFY2(MakeSource(FClip, 2), "video-encode could not make the test clip");
    FLong = Media(QStringLiteral("long.ts"));
    QVERIFY(MakeSource(FLong, 6, QStringLiteral("mpegts")));
  }

  void init() {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    QDir(FHome->path()).mkpath(QStringLiteral("out"));
    FPrompts = std::make_unique<TAnsweringPrompts>();
    TMainWindowPlaces places = TestWindowPlaces(FHome->path());
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    Type(Output().EditPath, OutFolder());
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

  void outline() {
    QCOMPARE(FWindow->size(), QSize(842, 544));
    QVERIFY(FWindow->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!FWindow->mask().isEmpty());
    QVERIFY(!FWindow->mask().contains(QPoint(0, 0)));  // rounded corner
    QVERIFY(FWindow->mask().contains(QPoint(421, 272)));
    const char* const names[] = {
        "LabelFormTop", "LabelTitle", "LabelLanguage", "ImageLanguage", "BtnSysMinSize",
        "BtnSysClose", "ImageInfo", "LabelFile", "PanelSource", "LabelSource", "BtnAdd",
        "BtnClear", "ListViewFiles", "PanelViewBk", "ImagePrev", "TrackBarPlay", "LabelPTS",
        "BtnPrvKeyFrame", "BtnNextFrame", "BtnNextKeyFrame", "LabelVideoSize", "BtnPreview",
        "PanelOutput", "LabelOutput", "BtnSave", "BtnHelp", "ComboBoxFormat", "EditPath",
        "PageControlVideo", "PanelVideo", "PanelAudio", "CheckBoxCut", "LabelCutClip",
        "LabelStart", "LabelEnd", "BtnSetStart", "BtnSetEnd", "BtnGotoStart", "BtnGotoEnd",
        "BtnAutoCut", "ImageLock", "ComboBoxEncoder", "ComboBoxFrameSize", "RadioGroupSize",
        "ComboBoxVideoBitRate", "ComboBoxFrameRate", "ComboBoxAspectRatio", "ComboBoxAudioEncoder",
        "ComboBoxAudioBitRate", "ComboBoxAudioSR", "ComboBoxAudioChannel", "ComboBoxRotate",
        "ComboBoxFlip", "ComboBoxPostion", "SpinEditX", "SpinEditY", "SpinSizeScale",
        "CheckBoxWatermark", "EditPathWatermark", "PopupMenuRemove", "PopupMenuTask",
        "PopupMenuPreview", "PopupMenuLanguage"};
    for (const char* name : names)
      QVERIFY2(FWindow->findChild<QObject*>(QString::fromLatin1(name)), name);
    QCOMPARE(Output().ComboBoxFormat->count(), vc::FormatProfileCount);
    QCOMPARE(Output().ComboBoxFormat->currentText(), QStringLiteral("MP4 - MPEG-4 Video"));
    QCOMPARE(Output().PanelAudio->y(), 347);
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("Ready"));
  }

  void imagesByExtension_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("image");
    QTest::newRow("video, mixed case") << "clip.Mp4" << 0;
    QTest::newRow("transport stream") << "/x/y/show.ts" << 0;
    QTest::newRow("audio") << "song.flac" << 1;
    QTest::newRow("picture") << "photo.jpeg" << 2;
    QTest::newRow("unknown") << "data.xyz" << 3;
    QTest::newRow("no extension") << "README" << 3;
    QTest::newRow("part of an extension only") << "odd.M" << 3;
  }
  void imagesByExtension() {
    QFETCH(QString, file);
    QFETCH(int, image);
    QCOMPARE(int(TaskImageForFile(file)), image);
  }

  void addWithTheOpenDialog() {
    Add(Clips({QStringLiteral("one.mp4"), QStringLiteral("two.MOV")}));
    QCOMPARE(Names(), QStringList({"one.mp4", "two.MOV"}));
    QVERIFY(FPrompts->LastFilter.startsWith(QStringLiteral("Video(*.3GP;*.ASF;")));
    QVERIFY(FPrompts->LastFilter.contains(QStringLiteral("*.mp4")));
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(Row(i)->checkState(0), Qt::Checked);
      QCOMPARE(Image(i), 0);
      QCOMPARE(Row(i)->text(TSourcePanel::ColFormat), QStringLiteral("MP4 - MPEG-4 Video"));
      QVERIFY(Row(i)->text(TSourcePanel::ColTotalTime).startsWith(QStringLiteral("00:00:02.0")));
      QCOMPARE(Row(i)->text(TSourcePanel::ColClipTime), Row(i)->text(TSourcePanel::ColTotalTime));
      QVERIFY(FWindow->RecordOf(Row(i)).Valid);
    }
    // The last one added is selected; the first was stored when it lost the selection.
    QCOMPARE(FWindow->CurrentItem(), Row(1));
    QVERIFY(FWindow->RecordOf(Row(0)).SettingsSaved);
    QVERIFY(!FWindow->RecordOf(Row(1)).SettingsSaved);
    QCOMPARE(FWindow->RecordOf(Row(0)).SrcWidth, 160);
    QCOMPARE(FWindow->RecordOf(Row(0)).SrcHeight, 120);
    QCOMPARE(FWindow->RecordOf(Row(0)).OutputFolder, OutFolder() + QLatin1Char('/'));
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("two.MOV"));
  }

  // Files of a command line keep their order; the first is selected.
  void startFilesKeepTheirOrder() {
    const QStringList files = Clips({"S1.mp4", "S2.mp4", "S3.mp4"});
    FWindow->AddStartFiles(files);
    QCOMPARE(Names(), QStringList({"S1.mp4", "S2.mp4", "S3.mp4"}));
    QCOMPARE(FWindow->CurrentItem(), Row(0));
    WaitForProbes();
  }

  void dropOrder() {
    const QStringList files = Clips({"A.mp4", "B.mp4", "C.mp4"});
    Drop(List()->viewport(), files);
    QCOMPARE(Names(), QStringList({"B.mp4", "C.mp4", "A.mp4"}));
    QCOMPARE(FWindow->CurrentItem(), Row(2));
    QVERIFY(Row(2)->isSelected());
    // Anywhere but the list a drop does nothing.
    Drop(FWindow->OutputPanel().ComboBoxFormat, Clips({"D.mp4"}));
    QCOMPARE(List()->topLevelItemCount(), 3);
    QVERIFY(FPrompts->Asked.isEmpty());
  }

  void removeCommands() {
    auto& panel = FWindow->SourcePanel();
    // An empty list asks nothing.
    panel.PM_Removeall->trigger();
    panel.PM_RemoveSelected->trigger();
    panel.PM_RemoveUnselected->trigger();
    QVERIFY(FPrompts->Asked.isEmpty());

    Add(Clips({"r1.mp4", "r2.mp4", "r3.mp4", "r4.mp4"}));
    Row(1)->setCheckState(0, Qt::Unchecked);
    Row(3)->setCheckState(0, Qt::Unchecked);
    Select(0);  // highlighted, not what decides "Remove Selected"

    FPrompts->Answers = {QMessageBox::No};
    panel.PM_RemoveSelected->trigger();
    QCOMPARE(List()->topLevelItemCount(), 4);
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, QStringLiteral("Remove checked tasks, are you sure?"));
    QCOMPARE(FPrompts->Asked[0].Caption, QStringLiteral("Information"));
    QCOMPARE(FPrompts->Asked[0].Icon, QMessageBox::Question);
    QCOMPARE(FPrompts->Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No);

    FPrompts->Answers = {QMessageBox::Yes};
    panel.PM_RemoveSelected->trigger();
    QCOMPARE(Names(), QStringList({"r2.mp4", "r4.mp4"}));
    // The current task went with the checked ones: panels reset, nothing current.
    QVERIFY(FWindow->CurrentItem() == nullptr);
    QVERIFY(List()->selectedItems().isEmpty());
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("Ready"));
    // The tasks went with their rows.
    QCOMPARE(FWindow->Session().Ids(), (QList<TTaskId>{Row(0)->Id, Row(1)->Id}));
    QCOMPARE(FWindow->Session().Current(), TTaskId(0));
    // Selecting a remaining task loads it again.
    Select(1);
    QCOMPARE(FWindow->CurrentItem(), Row(1));
    QCOMPARE(FWindow->Session().Current(), Row(1)->Id);
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("r4.mp4"));

    Row(0)->setCheckState(0, Qt::Checked);
    FPrompts->Answers = {QMessageBox::Yes};
    panel.PM_RemoveUnselected->trigger();
    QCOMPARE(FPrompts->Asked.last().Text, QStringLiteral("Remove unchecked tasks, are you sure?"));
    QCOMPARE(Names(), QStringList({"r2.mp4"}));

    // The context menu's command removes the highlighted task without a question.
    Add(Clips({"r5.mp4"}));
    Select(0);
    const qsizetype asked = FPrompts->Asked.size();
    panel.PM_RemoveSel->trigger();
    QCOMPARE(Names(), QStringList({"r5.mp4"}));
    QCOMPARE(FPrompts->Asked.size(), asked);
    List()->clearSelection();
    emit List()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!panel.PM_RemoveSel->isEnabled());
    panel.PopupMenuTask->hide();
    Select(0);
    emit List()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(panel.PM_RemoveSel->isEnabled());
    panel.PopupMenuTask->hide();

    FPrompts->Answers = {QMessageBox::No, QMessageBox::Yes};
    panel.PM_Removeall->trigger();
    QCOMPARE(List()->topLevelItemCount(), 1);
    panel.PM_Removeall->trigger();
    QCOMPARE(FPrompts->Asked.last().Text, QStringLiteral("Remove all tasks, are you sure?"));
    QCOMPARE(List()->topLevelItemCount(), 0);
  }

  void confirmText_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QStringList{"a.mp4"}
                         << "1 conversion tasks are about to start:\n1 - a.mp4\nAre you sure?";
    QTest::newRow("three") << QStringList{"a", "b", "c"}
                           << "3 conversion tasks are about to start:\n1 - a\n2 - b\n3 - c\nAre "
                              "you sure?";
    QTest::newRow("five") << QStringList{"a", "b", "c", "d", "e"}
                          << "5 conversion tasks are about to start:\n1 - a\n2 - b\n......\n5 - "
                             "e\nAre you sure?";
  }
  void confirmText() {
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(ConversionConfirmText(Messages().MS_InfoConfirm, names), text);
  }

  void confirmationAskedBeforeAnything() {
    FPrompts->Answers = {};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, QStringLiteral("Please add and select video files."));
    QCOMPARE(FPrompts->Asked[0].Icon, QMessageBox::Information);

    Add(Clips({"c1.mp4", "c2.mp4", "c3.mp4"}));
    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text,
             QStringLiteral("3 conversion tasks are about to start:\n1 - c1.mp4\n2 - c2.mp4\n3 - "
                            "c3.mp4\nAre you sure?"));
    QCOMPARE(FPrompts->Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(FWindow->FFEncoderDo().TasksCount(), 0);
    QVERIFY(!TFrmPress::Instance());
  }

  void badInputBecomesInvalid_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << "notes.mp4" << QByteArray("just some words\n");
    QTest::newRow("zero bytes") << "empty.avi" << QByteArray();
    QTest::newRow("truncated video") << "broken.mp4" << QByteArray("truncate");
    QTest::newRow("missing file") << "gone.mkv" << QByteArray("missing");
  }
  void badInputBecomesInvalid() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = FHome->filePath(name);
    if (content == "truncate") {
      QFile source(FClip);
      QVERIFY(source.open(QIODevice::ReadOnly));
      const QByteArray half = source.read(source.size() / 2);
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(half);
    } else if (content != "missing") {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content);
    }
    Add({path});
    QCOMPARE(List()->topLevelItemCount(), 1);
    QVERIFY(!FWindow->RecordOf(Row(0)).Valid);
    QCOMPARE(Image(0), 3);
    QVERIFY(FPrompts->Asked.isEmpty());  // no message while adding
    // The only checked task is skipped: "No conversion tasks!" says which and why.
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QVERIFY(FPrompts->Asked[0].Text.startsWith(QStringLiteral("No conversion tasks!\n\nNot converted:\n")));
    QVERIFY(FPrompts->Asked[0].Text.contains(QFileInfo(path).fileName() + QStringLiteral(": ")));
    QCOMPARE(FPrompts->Asked[0].Caption, QStringLiteral("Information"));
    QVERIFY(!TFrmPress::Instance());
  }

  void stillPicturesAndAudioAreNotVideoSources() {
    const QString picture = FHome->filePath(QStringLiteral("still.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    Add({picture});
    QVERIFY(!FWindow->RecordOf(Row(0)).Valid);
    QCOMPARE(Image(0), 3);
  }

  void settingsSurviveSwitchingTasks() {
    Add(Clips({"s1.mp4", "s2.mp4"}));
    Select(0);
    Choose(Output().ComboBoxFormat, 3);  // mkv
    ChooseText(Output().ComboBoxEncoder, QStringLiteral("XviD"));
    ChooseText(Output().ComboBoxAudioBitRate, QStringLiteral("192"));
    Output().SetResizeIndex(2);
    Choose(Output().ComboBoxAudioChannel, 2);  // Stereo
    QCOMPARE(Row(0)->text(TSourcePanel::ColFormat), QStringLiteral("MKV - MKV Video"));
    // Each edit is in the session at once, before the row loses the selection.
    QCOMPARE(FWindow->Session().Task(Row(0)->Id)->Settings.VideoEncoder, QStringLiteral("XviD"));
    QCOMPARE(FWindow->Session().Task(Row(0)->Id)->Settings.ChannelIndex, 2);
    Select(1);
    Choose(Output().ComboBoxFormat, 16);  // mp3: the video panel goes
    QVERIFY(Output().PanelVideo->isHidden());
    QCOMPARE(Output().PanelAudio->y(), Output().PanelVideo->y());
    Select(0);
    QCOMPARE(Output().ComboBoxFormat->currentIndex(), 3);
    QCOMPARE(Output().ComboBoxEncoder->currentText(), QStringLiteral("XviD"));
    QCOMPARE(Output().ComboBoxAudioBitRate->currentText(), QStringLiteral("192"));
    QCOMPARE(Output().ResizeIndex(), 2);
    QVERIFY(!Output().PanelVideo->isHidden());
    QCOMPARE(Output().PanelAudio->y(), 347);
    Select(1);
    QCOMPARE(Output().ComboBoxFormat->currentIndex(), 16);
    QCOMPARE(FWindow->RecordOf(Row(1)).FormatIndex, 16);
    QCOMPARE(FWindow->RecordOf(Row(0)).VideoEncoder, QStringLiteral("XviD"));
    QCOMPARE(FWindow->RecordOf(Row(0)).ChannelIndex, 2);
    QCOMPARE(FWindow->RecordOf(Row(0)).AudioBitRate, QStringLiteral("192"));
    QCOMPARE(FWindow->RecordOf(Row(0)).FrameSize, QString());  // Auto is stored as the empty text
  }

  void progressWindowFollowsTheMainWindow() {
    Add(Clips({"p1.mp4"}));
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    TFrmPress* progress = TFrmPress::Instance();
    QVERIFY(progress);
    const QPoint before = progress->pos();
    FWindow->move(FWindow->pos() + QPoint(30, 20));
    QTRY_COMPARE(progress->pos(), before + QPoint(30, 20));
    WaitForBatch();
    CloseProgressWindow();
  }

  void formatChangeKeepsOrDropsSettings() {
    Choose(Output().ComboBoxFormat, 5);
    ChooseText(Output().ComboBoxEncoder, QStringLiteral("XviD"));
    Choose(Output().ComboBoxFormat, 3);
    QCOMPARE(Output().ComboBoxEncoder->currentText(), QStringLiteral("XviD"));
    Choose(Output().ComboBoxFormat, 2);
    QCOMPARE(Output().ComboBoxEncoder->currentIndex(), 0);
    Choose(Output().ComboBoxRotate, 2);
    Choose(Output().ComboBoxFormat, 6);
    QVERIFY(!Output().ComboBoxRotate->isEnabled());
    QCOMPARE(Output().ComboBoxRotate->currentText(), QStringLiteral("0"));
    Choose(Output().ComboBoxFormat, 1);
    QVERIFY(Output().ComboBoxRotate->isEnabled());
    QCOMPARE(Output().ComboBoxRotate->currentText(), QStringLiteral("0"));
  }

  void missingOutputFolderListsTheEnginesText() {
    Add(Clips({"m1.mp4"}));
    Type(Output().EditPath, FHome->filePath(QStringLiteral("no/such/folder")));
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 2);
    const TAsked& error = FPrompts->Asked[1];
    QCOMPARE(error.Caption, QStringLiteral("Error"));
    QCOMPARE(error.Icon, QMessageBox::Warning);
    QVERIFY2(error.Text.trimmed().size() > 10, qPrintable(error.Text));
    QVERIFY(!TFrmPress::Instance());
    QVERIFY(!FWindow->FFEncoderDo().Working());
  }

  void batchConvertsAndCanRunAgain() {
    Add(Clips({"b1.mp4", "b2.mp4"}));
    Choose(Output().ComboBoxFormat, 1);  // avi for the second
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    QVERIFY(TFrmPress::Instance());
    QVERIFY(FWindow->ImageLock->isVisible());
    // Locked, but the list stays readable: it shows the tasks' states.
    QVERIFY(FWindow->OutputPanel().isHidden());
    QVERIFY(List()->isVisible());
    // Two tasks at 50 % and 0 % make 25 % overall (paused: no real reports).
    FWindow->FFEncoderDo().Pause();
    engine::TProgressInfo half;
    half.TaskIndex = 0;
    half.CurrentDuration = 1'000'000;
    half.TotalDuration = 2'000'000;
    FWindow->Batch().Runner().ReportProgress(half);
    engine::TProgressInfo none;
    none.TaskIndex = 1;
    none.TotalDuration = 2'000'000;
    FWindow->Batch().Runner().ReportProgress(none);
    QTRY_COMPARE(TFrmPress::Instance()->ProgressBarTotal->value(), 25);
    QCOMPARE(Row(0)->text(TSourcePanel::ColProgress), Messages().MS_Converting.arg(50));
    FWindow->FFEncoderDo().Resume();
    WaitForBatch();
    QCOMPARE(Row(0)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    QCOMPARE(Row(1)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("b1_new001.mp4")));
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("b2_new001.avi")));
    QCOMPARE(TFrmPress::Instance()->LabelOutPut->text(), QStringLiteral("Completed all the tasks."));
    QCOMPARE(FWindow->FFEncoderDo().TasksCount(), 0);
    CloseProgressWindow();
    QVERIFY(!FWindow->ImageLock->isVisible());
    QVERIFY(FWindow->SourcePanel().isVisible());
    // Finished tasks are unchecked: a second Convert has nothing new to do
    // until they are checked again.
    QCOMPARE(Row(0)->checkState(TSourcePanel::ColFile), Qt::Unchecked);
    FPrompts->Asked.clear();
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, Messages().MS_InfoNoFile);
    for (int i = 0; i < 2; ++i) Row(i)->setCheckState(TSourcePanel::ColFile, Qt::Checked);
    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QVERIFY(FPrompts->Asked[0].Text.startsWith(QStringLiteral("2 conversion tasks")));
  }

  void shortOutputsAreKeptWithAWarningAndTheBatchGoesOn() {
    // Two sources cut short after their length was read: each finishes with
    // far less than asked. The engine did not fail: the outputs stay, marked
    // with a warning and its reason, never as a plain 100 % or deleted.
    const QStringList shortOnes = {Media("f1.ts"), Media("f3.ts")};
    for (const QString& path : shortOnes) QVERIFY(CopyTo(FLong, path));
    Add({shortOnes[0], Clips({"f2.mp4"})[0], shortOnes[1]});
    Select(0);  // stores the last one
    for (const QString& path : shortOnes) {
      QFile file(path);
      QVERIFY(file.resize(file.size() / 10));
    }
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    WaitForBatch();
    QVERIFY(Row(0)->text(TSourcePanel::ColProgress).startsWith(QStringLiteral("Warning: ")));
    QCOMPARE(Row(1)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    QVERIFY(Row(2)->text(TSourcePanel::ColProgress).startsWith(QStringLiteral("Warning: ")));
    QVERIFY2(Row(0)->toolTip(TSourcePanel::ColProgress).contains(QStringLiteral("shorter")),
             qPrintable(Row(0)->toolTip(TSourcePanel::ColProgress)));
    QCOMPARE(FWindow->Batch().Runner().CountIn(TJobState::DoneWithWarning), 2);
    QCOMPARE(TFrmPress::Instance()->LabelOutPut->text(),
             QStringLiteral("Completed all the tasks. (2 Warning)"));
    QVERIFY(QFileInfo(QDir(OutFolder()).filePath("f1_new001.mp4")).size() > 0);
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("f2_new001.mp4")));
    QVERIFY(QFileInfo(QDir(OutFolder()).filePath("f3_new001.mp4")).size() > 0);
    CloseProgressWindow();
  }

  void fullDiskEndsAsError() {
    const QString full = FHome->filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=24k") != 0)
      QSKIP("a small tmpfs cannot be mounted here");
    struct TUnmount {
      QByteArray Path;
      ~TUnmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(full)};
    QVERIFY(CopyTo(FLong, Media("d1.ts")));
    Add({Media("d1.ts")});
    Type(Output().EditPath, full);
    Add(Clips({"d2.mp4"}));  // stores d1 with the full folder
    Type(Output().EditPath, OutFolder());
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    WaitForBatch();
    QVERIFY(Row(0)->text(TSourcePanel::ColProgress).startsWith(QStringLiteral("Error: ")));
    QCOMPARE(Row(1)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    // The reason a user can act on, not the engine's generic text.
    QVERIFY2(Row(0)->toolTip(TSourcePanel::ColProgress).contains(QStringLiteral("No space left on device")),
             qPrintable(Row(0)->toolTip(TSourcePanel::ColProgress)));
    // Nothing under the output name: what was written is at most a ".partial".
    for (const QString& left : QDir(full).entryList(QDir::Files))
      QVERIFY2(left.endsWith(QStringLiteral(".partial")), qPrintable(left));
    CloseProgressWindow();
  }

  // Closing while a batch runs asks first; No keeps it running, Yes stops it
  // and leaves no partial file under the output name.
  void closingDuringARunAsksFirst() {
    QVERIFY(CopyTo(FLong, Media("c1.ts")));
    Add({Media("c1.ts")});
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    FWindow->FFEncoderDo().Pause();  // the run must not end before the close
    QVERIFY(FWindow->Batch().Runner().Running());
    FPrompts->Answers = {QMessageBox::No};
    QVERIFY(!FWindow->close());
    QCOMPARE(FPrompts->Asked.last().Text, Messages().MS_InfoCloseRunning);
    QVERIFY(FWindow->isVisible());
    QVERIFY(FWindow->Batch().Runner().Running());
    QCOMPARE(QDir(OutFolder()).entryList(QDir::Files), QStringList{"c1_new001.mp4"});
    FPrompts->Answers = {QMessageBox::Yes};
    QVERIFY(FWindow->close());
    const QStringList left = QDir(OutFolder()).entryList(QDir::Files);
    QVERIFY2(left.isEmpty() || left == QStringList{"c1_new001.mp4.partial"}, qPrintable(left.join(' ')));
    QVERIFY(!FWindow->FFEncoderDo().Working());
  }

  void closeEmptiesTmpAndWritesLanguage() {
    const QString tmp = FWindow->Places().TmpFolder;
    QDir().mkpath(tmp + QStringLiteral("sub/deeper"));
    QFile(tmp + QStringLiteral("1.png")).open(QIODevice::WriteOnly);
    QFile(tmp + QStringLiteral("sub/deeper/2.png")).open(QIODevice::WriteOnly);
    FWindow->close();
    QVERIFY(QDir(tmp).exists());
    QVERIFY(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QFile ini(FWindow->Places().OptionsFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY(text.contains(QStringLiteral("[LANGUAGE]")));
    QVERIFY(text.contains(QStringLiteral("Default=English")));
  }

  void lockShowsAFrozenPicture() {
    FWindow->LockInterface();
    QVERIFY(FWindow->ImageLock->isVisible());
    QVERIFY(!FWindow->ImageLock->pixmap().isNull());
    QCOMPARE(FWindow->ImageLock->size(), FWindow->PanelFace->size());
    QVERIFY(!FWindow->LabelLanguage->isEnabled());
    FWindow->UnlockInterface();
    QVERIFY(!FWindow->ImageLock->isVisible());
    QVERIFY(FWindow->OutputPanel().isVisible());
    QVERIFY(FWindow->LabelLanguage->isEnabled());
  }

  void outputFolderBrowser() {
    QCOMPARE(TMainWindow(*FPrompts, FWindow->Places()).OutputPanel().EditPath->text(),
             QDir::homePath());
    FPrompts->FolderToPick = FHome->path();
    Output().BtnPath->click();
    QCOMPARE(Output().EditPath->text(), FHome->path());
    FPrompts->FolderToPick = FHome->filePath(QStringLiteral("not-there"));
    Output().BtnPath->click();
    QCOMPARE(Output().EditPath->text(), FHome->path());
  }


  // What a person chose is there again at the next start: two windows one
  // after the other over one settings file.
  void choicesAreKeptAcrossARestart() {
    QVERIFY(FWindow->SourcePanel().CheckBoxSameFolder->isChecked());  // on by default
    const int mkv = FindProfile(QStringLiteral("mkv"));
    QVERIFY(mkv >= 0);
    FPrompts->FolderToPick = FHome->filePath(QStringLiteral("out"));
    Output().BtnPath->click();
    Choose(Output().ComboBoxFormat, mkv);
    ChooseText(Output().ComboBoxEncoder, QStringLiteral("XviD"));
    ChooseText(Output().ComboBoxAudioBitRate, QStringLiteral("192"));
    ChooseText(Output().ComboBoxFrameRate, QStringLiteral("25"));
    Output().SetResizeIndex(2);
    Choose(Output().ComboBoxAudioChannel, 1);
    Choose(Output().ComboBoxQuality, 2);
    FWindow->SourcePanel().CheckBoxSameFolder->setChecked(false);
    TCusOutputOptions before;
    Output().ReadSettings(before);
    const TMainWindowPlaces places = FWindow->Places();
    QVERIFY(FWindow->close());
    FWindow.reset();

    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    TCusOutputOptions after;
    Output().ReadSettings(after);
    QCOMPARE(Output().EditPath->text(), FHome->filePath(QStringLiteral("out")));
    QCOMPARE(Output().ComboBoxFormat->currentIndex(), mkv);
    QCOMPARE(Output().ComboBoxEncoder->currentText(), QStringLiteral("XviD"));
    QVERIFY(!FWindow->SourcePanel().CheckBoxSameFolder->isChecked());
    QVERIFY(!Output().PanelVideo->isHidden());
    QCOMPARE(RecordToJson(after), RecordToJson(before));
    QCOMPARE(FWindow->CurrentLanguage(), QStringLiteral("English"));
    // An audio format comes back with its own layout.
    Choose(Output().ComboBoxFormat, FindProfile(QStringLiteral("mp3")));
    FWindow.reset();
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    QCOMPARE(Output().ComboBoxFormat->currentText(), QStringLiteral("MP3 - MPEG Layer-3 Audio"));
    QVERIFY(Output().PanelVideo->isHidden());
  }

  // Values written by hand or by another version: what cannot be used is
  // left at its default, nothing else is lost.
  void rememberedSettingsFileIsReadWithCare() {
    const QString file = FHome->filePath(QStringLiteral("hand.ini"));
    const TRememberedChoices none = TRememberedSettings(file).Load();
    QVERIFY(none.SameFolderForAll);
    QVERIFY(none.OutputFolder.isEmpty());
    QVERIFY(!none.HasOutputSettings);
    QCOMPARE(none.Language, QStringLiteral("English"));
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[output]\nformat=NoSuchFormat\nVideoEncoder=XviD\nSameFolderForAll=0\n");
    ini.close();
    const TRememberedChoices unknown = TRememberedSettings(file).Load();
    QVERIFY(!unknown.HasOutputSettings);  // settings without their format are not used
    QVERIFY(!unknown.SameFolderForAll);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[OUTPUT]\nFormat=MKV\nResizeMode=9\nChannelIndex=x\nAudioBitRate=192\n");
    ini.close();
    const TRememberedChoices odd = TRememberedSettings(file).Load();
    QVERIFY(odd.HasOutputSettings);
    QCOMPARE(odd.Output.FormatIndex, FindProfile(QStringLiteral("mkv")));
    QCOMPARE(odd.Output.ResizeMode, int(rmStretch));
    QCOMPARE(odd.Output.ChannelIndex, 0);
    QCOMPARE(odd.Output.AudioBitRate, QStringLiteral("192"));
  }

  // With "same folder for all tasks" a chosen folder is every task's;
  // without it only the shown task's, as before.
  void sameFolderForAllTasks() {
    Add(Clips({"sf1.mp4", "sf2.mp4", "sf3.mp4"}));
    const QString first = FHome->filePath(QStringLiteral("first"));
    const QString second = FHome->filePath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    FPrompts->FolderToPick = first;
    Output().BtnPath->click();
    for (int i = 0; i < 3; ++i) QCOMPARE(FWindow->RecordOf(Row(i)).OutputFolder, first + QLatin1Char('/'));
    // Typed into the field, it counts the same.
    Select(0);
    Output().EditPath->selectAll();
    QTest::keyClicks(Output().EditPath, second);
    QTest::keyClick(Output().EditPath, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCOMPARE(FWindow->RecordOf(Row(i)).OutputFolder, second + QLatin1Char('/'));
    FWindow->SourcePanel().CheckBoxSameFolder->setChecked(false);
    FPrompts->FolderToPick = first;
    Output().BtnPath->click();
    Select(1);  // stores row 0
    QCOMPARE(FWindow->RecordOf(Row(0)).OutputFolder, first + QLatin1Char('/'));
    QCOMPARE(FWindow->RecordOf(Row(1)).OutputFolder, second + QLatin1Char('/'));
    QCOMPARE(FWindow->RecordOf(Row(2)).OutputFolder, second + QLatin1Char('/'));
  }

  void naturalNameOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("numbers by value") << "clip 2.mp4" << "clip 10.mp4" << -1;
    QTest::newRow("letters without case") << "Beach.mp4" << "angkor.mp4" << 1;
    QTest::newRow("leading zeros") << "take 007.mp4" << "take 7.mp4" << 0;
    QTest::newRow("shorter first") << "a.mp4" << "a 1.mp4" << 1;  // '.' after ' '
    QTest::newRow("prefix") << "day" << "day2" << -1;
    QTest::newRow("equal") << "x1y" << "X1Y" << 0;
  }
  void naturalNameOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(qBound(-1, NaturalCompare(a, b), 1), order);
    QCOMPARE(qBound(-1, NaturalCompare(b, a), 1), -order);
  }

  // A dropped folder stands for the videos in it, in the order names are read.
  // The Add dialog picks files; a folder comes from the list's menu (or
  // Ctrl+Shift+O), and a cancelled browser adds nothing.
  void folderFromTheMenu() {
    const QString folder = FHome->filePath(QStringLiteral("trip"));
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"b.mp4", "a.mkv"})
      QVERIFY(QFile::copy(FClip, QDir(folder).filePath(QString::fromLatin1(name))));
    FPrompts->FolderToPick.clear();
    FWindow->SourcePanel().PM_AddFolder->trigger();
    QCOMPARE(List()->topLevelItemCount(), 0);
    FPrompts->FolderToPick = folder;
    FWindow->SourcePanel().PM_AddFolder->trigger();
    WaitForProbes();
    QCOMPARE(Names(), QStringList({"a.mkv", "b.mp4"}));
    QVERIFY(FPrompts->Asked.isEmpty());
  }

  void droppedFolderAddsItsVideos() {
    const QString folder = FHome->filePath(QStringLiteral("holiday"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
    for (const char* name : {"clip 10.mp4", "clip 2.MOV", "clip 1.mkv"})
      QVERIFY(QFile::copy(FClip, QDir(folder).filePath(QString::fromLatin1(name))));
    QFile notes(QDir(folder).filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QVERIFY(QFile::copy(FClip, folder + QStringLiteral("/inner/deeper.mp4")));  // one level only
    Drop(List()->viewport(), {folder});
    QCOMPARE(Names(), QStringList({"clip 1.mkv", "clip 2.MOV", "clip 10.mp4"}));
    QVERIFY(FPrompts->Asked.isEmpty());
    for (int i = 0; i < 3; ++i) QVERIFY(FWindow->RecordOf(Row(i)).Valid);
    QCOMPARE(FWindow->CurrentItem(), Row(0));
    // The folder was read on the probes' thread, not the window's.
    QVERIFY(FWindow->Probes().LastProbeThread() != QThread::currentThread());

    // A folder without videos adds nothing and says so.
    const QString empty = FHome->filePath(QStringLiteral("papers"));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(QFile::copy(notes.fileName(), QDir(empty).filePath(QStringLiteral("a.txt"))));
    FPrompts->FilesToOpen = {empty};
    FWindow->SourcePanel().BtnAdd->click();
    WaitForProbes();
    QCOMPARE(List()->topLevelItemCount(), 3);
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, Messages().MS_FolderNoVideos + QLatin1Char('\n') + empty);
    QCOMPARE(FPrompts->Asked[0].Icon, QMessageBox::Information);

    // With an audio format chosen, a folder's sound files count too.
    const QString tone = Tone();
    QVERIFY(!tone.isEmpty());
    QVERIFY(QFile::copy(tone, QDir(empty).filePath(QStringLiteral("song.m4a"))));
    Choose(Output().ComboBoxFormat, FindProfile(QStringLiteral("m4a")));
    Drop(List()->viewport(), {empty});
    QCOMPARE(Names().last(), QStringLiteral("song.m4a"));
    QCOMPARE(List()->topLevelItemCount(), 4);
    QVERIFY(FWindow->RecordOf(Row(3)).Valid);
    QCOMPARE(Image(3), int(tiAudio));
  }

  // A sound file converts with an audio format; with a video format it is
  // skipped and the question says why.
  void audioSourceConvertsWithAnAudioFormat() {
    const QString tone = Tone();
    QVERIFY(!tone.isEmpty());
    Add({tone});
    QVERIFY(FWindow->RecordOf(Row(0)).Valid);
    QCOMPARE(Image(0), int(tiAudio));
    QVERIFY(Row(0)->text(TSourcePanel::ColTotalTime).startsWith(QStringLiteral("00:00:01")));
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("tone.m4a"));
    Convert();  // MP4, a video format
    QCOMPARE(FPrompts->Asked.size(), 1);
    QVERIFY2(FPrompts->Asked[0].Text.contains(QStringLiteral("tone.m4a: not a video source")),
             qPrintable(FPrompts->Asked[0].Text));
    QVERIFY(!TFrmPress::Instance());

    Choose(Output().ComboBoxFormat, FindProfile(QStringLiteral("mp3")));
    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    QVERIFY2(FPrompts->Asked.size() == 1 && FPrompts->Asked[0].Text.startsWith(QStringLiteral("1 conversion")),
             qPrintable(FPrompts->Asked.value(0).Text));
    WaitForBatch();
    QCOMPARE(Row(0)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    const QString output = QDir(OutFolder()).filePath(QStringLiteral("tone_new001.mp3"));
    QVERIFY(QFileInfo(output).size() > 1000);
    CloseProgressWindow();
    // The reference reads it as one MP3 audio stream of about a second.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,codec_type:format=duration",
                                            "-of", "default=nw=1", output});
    QVERIFY(probe.waitForFinished(60000));
    const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(facts.contains(QStringLiteral("codec_name=mp3")) && !facts.contains(QStringLiteral("video")),
             qPrintable(facts));
    const double seconds = facts.section(QStringLiteral("duration="), 1).trimmed().toDouble();
    QVERIFY2(seconds > 0.9 && seconds < 1.2, qPrintable(facts));
  }

  // The keyboard: Ctrl+O adds, Ctrl+A highlights every row, Delete removes
  // the highlighted rows after a question, Enter converts as the button does.
  void keyboardShortcuts() {
    FPrompts->FilesToOpen = Clips({"k1.mp4", "k2.mp4", "k3.mp4"});
    QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
    WaitForProbes();
    QCOMPARE(Names(), QStringList({"k1.mp4", "k2.mp4", "k3.mp4"}));
    List()->setFocus();
    Select(1);
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(List()->selectedItems().size(), 3);
    QCOMPARE(FWindow->CurrentItem(), Row(1));  // the shown task stays

    FPrompts->Answers = {QMessageBox::No};
    QTest::keyClick(List(), Qt::Key_Delete);
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, Messages().MS_InfoDelHighlighted);
    QCOMPARE(List()->topLevelItemCount(), 3);
    Select(0);
    Row(2)->setSelected(true);
    FPrompts->Answers = {QMessageBox::Yes};
    QTest::keyClick(List(), Qt::Key_Delete);
    QCOMPARE(Names(), QStringList({"k2.mp4"}));

    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::No};
    QTest::keyClick(List(), Qt::Key_Return);
    QCOMPARE(FPrompts->Asked.size(), 1);
    QVERIFY(FPrompts->Asked[0].Text.startsWith(QStringLiteral("1 conversion tasks")));
    // From a button of the list's half too, but not from the folder field.
    FPrompts->Answers = {QMessageBox::No};
    QTest::keyClick(FWindow->SourcePanel().BtnAdd, Qt::Key_Return);
    QCOMPARE(FPrompts->Asked.size(), 2);
    QTest::keyClick(Output().EditPath, Qt::Key_Return);
    QCOMPARE(FPrompts->Asked.size(), 2);
    FPrompts->Answers = {QMessageBox::Yes};
    QTest::keyClick(List(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(TFrmPress::Instance());
    WaitForBatch();
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("k2_new001.mp4")));
    CloseProgressWindow();
    // While a batch holds the window, Ctrl+O adds nothing.
    FWindow->LockInterface();
    QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
    FWindow->UnlockInterface();
    QCOMPARE(List()->topLevelItemCount(), 1);
    // Simulated Ctrl clicks can leave Ctrl counted as held, which would turn
    // later tests' row selections into toggles.
    QTest::keyRelease(FWindow.get(), Qt::Key_Control);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
  }

  // Rows dragged to a new place: the list order is the batch's order and the
  // crash copy's, and the shown task stays shown with its settings.
  void rowsMovedByDragging() {
    Add(Clips({"m1.mp4", "m2.mp4", "m3.mp4", "m4.mp4"}));
    Select(0);
    Choose(Output().ComboBoxFormat, FindProfile(QStringLiteral("mkv")));
    Select(1);
    FWindow->Tasks().MoveRows({1, 3}, 0);
    QCOMPARE(Names(), QStringList({"m2.mp4", "m4.mp4", "m1.mp4", "m3.mp4"}));
    QCOMPARE(FWindow->CurrentItem(), Row(0));
    QVERIFY(Row(0)->isSelected());
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("m2.mp4"));
    FWindow->Tasks().MoveRows({0}, 4);  // to the end
    QCOMPARE(Names(), QStringList({"m4.mp4", "m1.mp4", "m3.mp4", "m2.mp4"}));
    QCOMPARE(FWindow->RecordOf(Row(1)).FormatIndex, FindProfile(QStringLiteral("mkv")));
    QCOMPARE(Row(1)->text(TSourcePanel::ColFormat), QStringLiteral("MKV - MKV Video"));

    // Rows dragged in from another list would be bare rows without a task:
    // refused.
    std::unique_ptr<QMimeData> foreign(List()->model()->mimeData({List()->model()->index(0, 0)}));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, foreign.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, foreign.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &drop);
    QCOMPARE(Names(), QStringList({"m4.mp4", "m1.mp4", "m3.mp4", "m2.mp4"}));

    FWindow->Keeper().SaveNow();
    std::vector<TStoredTask> kept;
    QVERIFY(LoadTaskList(FWindow->Places().TaskListStore, kept));
    QStringList keptNames;
    for (const TStoredTask& task : kept) keptNames << QFileInfo(task.Record.FileName).fileName();
    QCOMPARE(keptNames, Names());
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text,
             ConversionConfirmText(Messages().MS_InfoConfirm, Names()));
  }

  // Adding runs no event loop of its own: what is queued before (a Remove
  // All, a close, a second start's files) runs after the rows are complete,
  // and probe results for rows gone meanwhile are dropped.
  void addingWhileRemoveAllAndCloseArePressed() {
    const QStringList files = Links(QStringLiteral("race"), 40);
    auto& panel = FWindow->SourcePanel();
    FPrompts->DefaultAnswer = QMessageBox::Yes;
    QTimer::singleShot(0, &panel, [&panel] { panel.PM_Removeall->trigger(); });
    FWindow->AddFiles(files);
    // Nothing ran in between: every row is there, pending, the first one selected.
    QCOMPARE(List()->topLevelItemCount(), 40);
    QCOMPARE(FWindow->PendingProbes(), 40);
    QCOMPARE(FWindow->CurrentItem(), Row(39));
    QCOMPARE(Row(0)->text(TSourcePanel::ColTotalTime), Messages().MS_Probing);
    // The queued Remove All runs now, while the probes are out.
    QTRY_COMPARE(List()->topLevelItemCount(), 0);
    QVERIFY(FWindow->CurrentItem() == nullptr);
    WaitForProbes();
    QCOMPARE(List()->topLevelItemCount(), 0);
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("Ready"));

    // Files handed over, removed one by one and the window closed, all while probing.
    FWindow->AddFiles(files.mid(0, 20));
    QTimer::singleShot(0, FWindow.get(), [this] {
      Select(3);
      FWindow->SourcePanel().PM_RemoveSel->trigger();
      FWindow->AddFiles(Links(QStringLiteral("late"), 5));
      FWindow->close();
    });
    QTRY_VERIFY(!FWindow->isVisible());
    QCOMPARE(List()->topLevelItemCount(), 0);
    // Late files and late results reach a closed window without effect.
    FWindow->AddFiles(files.mid(20, 5));
    QCOMPARE(List()->topLevelItemCount(), 0);
    WaitForProbes();

    // Destroyed with probes still queued: the running one ends, the rest are dropped.
    FWindow = std::make_unique<TMainWindow>(*FPrompts, TestWindowPlaces(FHome->path()));
    FWindow->show();
    FWindow->AddFiles(files);
    QVERIFY(FWindow->PendingProbes() > 0);
    FWindow.reset();
  }

  // The rows come at once; the files are read on another thread while the
  // window keeps answering its timer.
  void hundredFilesKeepTheWindowAnswering() {
    const QStringList files = Links(QStringLiteral("many"), 100);
    // Loading the media libraries is the first add's one-off cost, measured apart.
    QElapsedTimer loading;
    loading.start();
    QVERIFY(FWindow->EnsureLibrariesLoaded());
    std::printf("loading the media libraries: %lld ms (once per run)\n",
                static_cast<long long>(loading.elapsed()));
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, this, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    clock.start();
    tick.start();
    FWindow->AddFiles(files);
    const qint64 adding = clock.elapsed();
    QCOMPARE(List()->topLevelItemCount(), 100);
    QCOMPARE(FWindow->PendingProbes(), 100);  // none was read while adding
    WaitForProbes();
    tick.stop();
    std::printf("100 files: added in %lld ms, all probed after %lld ms, longest gap between "
                "timer ticks %lld ms (goal: under 100)\n",
                static_cast<long long>(adding), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(longest));
    QVERIFY(FWindow->Probes().LastProbeThread() != nullptr);
    QVERIFY(FWindow->Probes().LastProbeThread() != QThread::currentThread());
    for (int i = 0; i < 100; ++i) {
      QVERIFY(FWindow->RecordOf(Row(i)).Valid);
      QVERIFY(FWindow->RecordOf(Row(i)).SettingsSaved || Row(i) == FWindow->CurrentItem());
      QCOMPARE(FWindow->RecordOf(Row(i)).SrcWidth, 160);
      QVERIFY(Row(i)->text(TSourcePanel::ColTotalTime).startsWith(QStringLiteral("00:00:02.0")));
      QCOMPARE(Image(i), 0);
    }
    QCOMPARE(FWindow->CurrentItem(), Row(99));
    QCOMPARE(FWindow->LabelFile->text(), QStringLiteral("many000.mp4"));
    // Every task converts: none is left out for never having been shown.
    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QVERIFY(FPrompts->Asked.value(0).Text.startsWith(QStringLiteral("100 conversion tasks")));
  }

  // A FIFO and a device are refused unopened with one message; the regular
  // files of the same drop are added, and a folder stands for its videos (none).
  void nonRegularFilesAreRefused() {
    const QString fifo = FHome->filePath(QStringLiteral("pipe.mp4"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = FHome->filePath(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList clip = Clips({QStringLiteral("good.mp4")});
    Drop(List()->viewport(), {fifo, QStringLiteral("/dev/zero"), clip.first(), folder});
    QCOMPARE(Names(), QStringList({"good.mp4"}));
    QVERIFY(FWindow->RecordOf(Row(0)).Valid);
    QCOMPARE(FPrompts->Asked.size(), 2);
    const TAsked& asked = FPrompts->Asked.first();
    QVERIFY(asked.Text.startsWith(Messages().MS_NotRegular));
    QVERIFY(asked.Text.contains(QStringLiteral("not a regular file"), Qt::CaseInsensitive));
    for (const QString& refused : {fifo, QStringLiteral("/dev/zero")})
      QVERIFY2(asked.Text.contains(refused), qPrintable(refused));
    QVERIFY(!asked.Text.contains(clip.first()));
    QVERIFY(!asked.Text.contains(folder));
    QCOMPARE(FPrompts->Asked[1].Text, Messages().MS_FolderNoVideos + QLatin1Char('\n') + folder);

    // A file that turned into a FIFO after it was added is not opened when selected.
    Add(Clips({QStringLiteral("turns.mp4")}));
    const QString turns = FWindow->RecordOf(Row(1)).FileName;
    Select(0);
    QVERIFY(QFile::remove(turns));
    QCOMPARE(::mkfifo(QFile::encodeName(turns).constData(), 0600), 0);
    Select(1);
    QCOMPARE(FWindow->CurrentItem(), Row(1));
    QVERIFY(!FWindow->RecordOf(Row(1)).Valid);
    QCOMPARE(Image(1), 3);
  }

  // File names are shown as they are, never as markup.
  void fileNamesAreShownAsPlainText() {
    const QString name = QStringLiteral("<u>x&amp;y.mp4");
    Add(Clips({name}));
    QCOMPARE(FWindow->LabelFile->text(), name);
    QCOMPARE(FWindow->LabelFile->textFormat(), Qt::PlainText);
    const QString tip = Row(0)->toolTip(TSourcePanel::ColFile);
    QTextDocument shown;
    shown.setHtml(tip);
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(shown.toPlainText(), Media(name));
  }

  // A setting the encoder refuses, chosen in the panel, is named with its
  // reason at the question; that task never starts, the others convert. The
  // refused task's file name is markup-like: every place it shows keeps it as
  // text (the row's tool tip, the progress window's name and summary).
  void refusedSettingIsNamedAndSkipped() {
    const QString odd = QStringLiteral("<u>x.mp4");
    Add(Clips({odd, QStringLiteral("ok.mp4")}));
    Select(1);  // shown once with the default profile
    Select(0);
    const int mpg = Output().ComboBoxFormat->findText(QStringLiteral("MPG"), Qt::MatchStartsWith);
    QVERIFY(mpg >= 0);
    Choose(Output().ComboBoxFormat, mpg);
    const int rate = Output().ComboBoxAudioSR->findText(QStringLiteral("22050"));
    QVERIFY(rate >= 0);
    Choose(Output().ComboBoxAudioSR, rate);
    FPrompts->Answers = {QMessageBox::Yes};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    const QString question = FPrompts->Asked[0].Text;
    QVERIFY2(question.startsWith(QStringLiteral("1 conversion tasks are about to start:\n1 - ok.mp4\n")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("\n\nNot converted:\n") + odd + QStringLiteral(": The audio encoder ")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral(" does not take the sample rate 22050 Hz; it takes ")),
             qPrintable(question));
    QVERIFY(TFrmPress::Instance());
    QCOMPARE(TFrmPress::Instance()->LabelOutPut->textFormat(), Qt::PlainText);
    WaitForBatch();
    QVERIFY(Row(0)->text(TSourcePanel::ColProgress).startsWith(Messages().MS_Skipped));
    QCOMPARE(Row(1)->text(TSourcePanel::ColProgress), Messages().MS_Done);
    const QStringList outputs = QDir(OutFolder()).entryList(QDir::Files);
    QCOMPARE(outputs, QStringList{QStringLiteral("ok_new001.mp4")});
    // Tool tips are rich text made from plain text: shown, they read as written.
    const auto shownAs = [](const QString& tip) {
      QTextDocument shown;
      shown.setHtml(tip);
      return shown.toPlainText();
    };
    const QString rowTip = Row(0)->toolTip(TSourcePanel::ColProgress);
    QVERIFY2(shownAs(rowTip).startsWith(QStringLiteral("The audio encoder ")), qPrintable(rowTip));
    const QString summary = TFrmPress::Instance()->LabelOutPut->toolTip();
    QVERIFY2(shownAs(summary).startsWith(QStringLiteral("Not converted:\n") + odd + QStringLiteral(": ")),
             qPrintable(summary));
    CloseProgressWindow();
  }

  // Convert while added files are still being read: those rows are named
  // with the reason, the read ones are asked about, nothing is lost.
  void rowsStillBeingReadAreNamed() {
    Add(Clips({QStringLiteral("read.mp4")}));
    FWindow->AddFiles(Clips({QStringLiteral("late1.mp4"), QStringLiteral("late2.mp4")}));
    QCOMPARE(FWindow->PendingProbes(), 2);  // no event loop ran: both still pending
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    // Named in the list's order.
    QCOMPARE(FPrompts->Asked[0].Text,
             QStringLiteral("1 conversion tasks are about to start:\n1 - read.mp4\nAre you sure?\n\n"
                            "Not converted:\n%1: still being read\n%2: still being read")
                 .arg(Row(1)->text(0), Row(2)->text(0)));
    QVERIFY(!TFrmPress::Instance());
    // Once read, they convert like the others.
    WaitForProbes();
    FPrompts->Asked.clear();
    FPrompts->Answers = {QMessageBox::No};
    Convert();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QVERIFY2(FPrompts->Asked[0].Text.startsWith(QStringLiteral("3 conversion tasks")),
             qPrintable(FPrompts->Asked[0].Text));
  }

  // Whether a task can be cut is the preview's to say: how the check box
  // happens to look is never read back into the stored task.
  void cutStateComesFromThePreview() {
    Add(Clips({QStringLiteral("k1.mp4"), QStringLiteral("k2.mp4")}));
    Select(0);
    QVERIFY(Output().CheckBoxCut->isEnabled());
    Output().CheckBoxCut->setEnabled(false);
    Select(1);  // stores k1
    QVERIFY(FWindow->RecordOf(Row(0)).SettingsSaved);
    QVERIFY(FWindow->RecordOf(Row(0)).CutEnabled);
  }

  // The files of a start (kept for the window or handed to the running one)
  // keep their order and their names, one beginning with "-" included;
  // options are left out.
  void fileArgumentsKeepEveryFile() {
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FHome->path()));
    QFile dash(QStringLiteral("-clip.mp4"));
    QVERIFY(dash.open(QIODevice::WriteOnly));
    dash.close();
    const QStringList files = FileArguments(
        {"b.mp4", "-clip.mp4", "--no-such-option", "file://" + FHome->filePath("c.mp4"), "--", "--late.mp4"});
    QVERIFY(QDir::setCurrent(old));
    const QDir home(FHome->path());
    QCOMPARE(files, QStringList({home.filePath("b.mp4"), home.filePath("-clip.mp4"), home.filePath("c.mp4"),
                                 home.filePath("--late.mp4")}));
  }

  void secondInstanceRefused() {
    const QString name = QStringLiteral("vc-test-lock-%1").arg(QCoreApplication::applicationPid());
    {
      TSingleInstance first(name);
      QVERIFY(first.Acquired());
      TSingleInstance second(name);
      QVERIFY(!second.Acquired());
      QCOMPARE(second.State(), TSingleInstance::isAlreadyRunning);
    }
    TSingleInstance again(name);
    QVERIFY(again.Acquired());
    QFile::remove(again.LockPath());
  }

  // A lock that cannot be used says why, and is not taken for a running copy;
  // without a runtime folder the lock lives in a folder of the user's own.
  void lockFailuresSayWhy() {
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QString runtime = FHome->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QVERIFY(QDir(runtime).mkpath(QStringLiteral("folder-lock")));
    {
      TSingleInstance lock(QStringLiteral("folder-lock"));
      QCOMPARE(lock.State(), TSingleInstance::isFailed);
      QVERIFY2(lock.ErrorText().contains(QStringLiteral("folder-lock")), qPrintable(lock.ErrorText()));
      QVERIFY2(lock.ErrorText().contains(QString::fromLocal8Bit(std::strerror(EISDIR))),
               qPrintable(lock.ErrorText()));
    }
    QVERIFY(QFile::link(FClip, QDir(runtime).filePath(QStringLiteral("linked-lock"))));
    QCOMPARE(TSingleInstance(QStringLiteral("linked-lock")).State(), TSingleInstance::isFailed);
    if (::getuid() == 0) {
      // Someone else's file under our lock's name is never used.
      const QByteArray foreign = QFile::encodeName(QDir(runtime).filePath(QStringLiteral("foreign-lock")));
      QFile foreignFile(QString::fromLocal8Bit(foreign));
      QVERIFY(foreignFile.open(QIODevice::WriteOnly));
      foreignFile.close();
      QCOMPARE(::chown(foreign.constData(), 4321, 4321), 0);
      TSingleInstance lock(QStringLiteral("foreign-lock"));
      QCOMPARE(lock.State(), TSingleInstance::isFailed);
      QVERIFY2(lock.ErrorText().contains(QStringLiteral("another user")), qPrintable(lock.ErrorText()));
    }

    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = FHome->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    {
      TSingleInstance lock(QStringLiteral("private-lock"));
      QVERIFY2(lock.Acquired(), qPrintable(lock.ErrorText()));
      const QFileInfo folder(QFileInfo(lock.LockPath()).absolutePath());
      QCOMPARE(folder.absolutePath(), QFileInfo(tmp).absoluteFilePath());
      QCOMPARE(folder.ownerId(), ::getuid());
      QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
               QFile::Permissions());
      QCOMPARE(QFileInfo(lock.LockPath()).permissions() &
                   (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
               QFile::Permissions());
    }
    if (::getuid() == 0) {
      // The private folder's name taken by another user: refused, with the reason.
      const QString taken = QDir(tmp).filePath(QStringLiteral("video-converter-%1").arg(::getuid()));
      QCOMPARE(::chown(QFile::encodeName(taken).constData(), 4321, 4321), 0);
      TSingleInstance lock(QStringLiteral("private-lock"));
      QCOMPARE(lock.State(), TSingleInstance::isFailed);
      QVERIFY2(lock.ErrorText().contains(QStringLiteral("another user")), qPrintable(lock.ErrorText()));
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    if (oldTmp.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTmp);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
