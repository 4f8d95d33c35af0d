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
#include "batch/batch_job.h"
#include "tasks/confirm_text.h"
#include "tasks/folder_sources.h"
#include "tasks/task_file_kinds.h"
#include "session/remembered_settings.h"
#include "startup/file_handoff.h"
#include "startup/single_instance.h"
#include "answering_prompts.h"
#include "window_driver.h"
#include "widgets/user_prompts.h"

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

  QTemporaryDir FMedia;
  std::unique_ptr<TWindowDriver> FDriver;
  QString FClip, FLong;

  TWindowDriver& Ui() const { return *FDriver; }
  TAnsweringPrompts& Prompts() const { return FDriver->Prompts(); }
  QString Media(const QString& name) const { return FMedia.filePath(name); }
  QString OutFolder() const { return Ui().HomeFile(QStringLiteral("out")); }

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

  // A second of sound at an unusual rate in AAC; empty when it cannot be made.
  QString Tone() {
    const QString tone = Media(QStringLiteral("tone.m4a"));
    if (QFileInfo::exists(tone)) return tone;
    QProcess process;
    process.start(Encoder(), {"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1",
                              "-c:a", "aac", tone});
    return process.waitForFinished(120000) && process.exitCode() == 0 ? tone : QString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(FMedia.isValid());
    FClip = Media(QStringLiteral("clip.mp4"));
    QVERIFY2(MakeSource(FClip, 2), "video-encode could not make the test clip");
    FLong = Media(QStringLiteral("long.ts"));
    QVERIFY(MakeSource(FLong, 6, QStringLiteral("mpegts")));
  }

  void init() {
    TWindowOptions options;
    options.CLocale = true;
    FDriver = std::make_unique<TWindowDriver>(options);
    QDir(Ui().Home()).mkpath(QStringLiteral("out"));
    Ui().Start();
    Ui().SetText("EditPath", OutFolder());
    Ui().Show();
  }

  void cleanup() { FDriver.reset(); }

  void outline() {
    QCOMPARE(Ui().Window().size(), QSize(842, 544));
    QVERIFY(Ui().Window().windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!Ui().Window().mask().isEmpty());
    QVERIFY(!Ui().Window().mask().contains(QPoint(0, 0)));  // rounded corner
    QVERIFY(Ui().Window().mask().contains(QPoint(421, 272)));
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
      QVERIFY2(Ui().TryFind<QObject>(QString::fromLatin1(name)), name);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->count(), vc::FormatProfileCount);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->currentText(), QStringLiteral("MP4 - MPEG-4 Video"));
    QCOMPARE(Ui().Find<QWidget>("PanelAudio")->y(), 347);
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("Ready"));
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
    Ui().AddWithDialog(Clips({QStringLiteral("one.mp4"), QStringLiteral("two.MOV")}));
    QCOMPARE(Ui().TaskNames(), QStringList({"one.mp4", "two.MOV"}));
    QVERIFY(Prompts().LastFilter.startsWith(QStringLiteral("Video(*.3GP;*.ASF;")));
    QVERIFY(Prompts().LastFilter.contains(QStringLiteral("*.mp4")));
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(Ui().RowCheck(i), Qt::Checked);
      QCOMPARE(Ui().RowImage(i), 0);
      QCOMPARE(Ui().RowText(i, TWindowDriver::ColFormat), QStringLiteral("MP4 - MPEG-4 Video"));
      QVERIFY(Ui().RowText(i, TWindowDriver::ColTotalTime).startsWith(QStringLiteral("00:00:02.0")));
      QCOMPARE(Ui().RowText(i, TWindowDriver::ColClipTime), Ui().RowText(i, TWindowDriver::ColTotalTime));
      QVERIFY(Ui().Record(i).Valid);
    }
    // The last one added is selected; the first was stored when it lost the selection.
    QCOMPARE(Ui().CurrentRow(), 1);
    QVERIFY(Ui().Record(0).SettingsSaved);
    QVERIFY(!Ui().Record(1).SettingsSaved);
    QCOMPARE(Ui().Record(0).SrcWidth, 160);
    QCOMPARE(Ui().Record(0).SrcHeight, 120);
    QCOMPARE(Ui().Record(0).OutputFolder, OutFolder() + QLatin1Char('/'));
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("two.MOV"));
  }

  // Files of a command line keep their order; the first is selected.
  void startFilesKeepTheirOrder() {
    const QStringList files = Clips({"S1.mp4", "S2.mp4", "S3.mp4"});
    Ui().AddStartFiles(files);
    QCOMPARE(Ui().TaskNames(), QStringList({"S1.mp4", "S2.mp4", "S3.mp4"}));
    QCOMPARE(Ui().CurrentRow(), 0);
    Ui().WaitForProbes();
  }

  void dropOrder() {
    const QStringList files = Clips({"A.mp4", "B.mp4", "C.mp4"});
    Ui().DropOnTasks(files);
    QCOMPARE(Ui().TaskNames(), QStringList({"B.mp4", "C.mp4", "A.mp4"}));
    QCOMPARE(Ui().CurrentRow(), 2);
    QVERIFY(Ui().RowHighlighted(2));
    // Anywhere but the list a drop does nothing.
    Ui().Drop(Ui().Find<QWidget>("ComboBoxFormat"), Clips({"D.mp4"}));
    QCOMPARE(Ui().TaskCount(), 3);
    QVERIFY(Prompts().Asked.isEmpty());
  }

  void removeCommands() {
    // An empty list asks nothing.
    Ui().Trigger("PM_Removeall");
    Ui().Trigger("PM_RemoveSelected");
    Ui().Trigger("PM_RemoveUnselected");
    QVERIFY(Prompts().Asked.isEmpty());

    Ui().AddWithDialog(Clips({"r1.mp4", "r2.mp4", "r3.mp4", "r4.mp4"}));
    Ui().CheckRow(1, false);
    Ui().CheckRow(3, false);
    Ui().SelectRow(0);  // highlighted, not what decides "Remove Selected"

    Prompts().Answers = {QMessageBox::No};
    Ui().Trigger("PM_RemoveSelected");
    QCOMPARE(Ui().TaskCount(), 4);
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text, QStringLiteral("Remove checked tasks, are you sure?"));
    QCOMPARE(Prompts().Asked[0].Caption, QStringLiteral("Information"));
    QCOMPARE(Prompts().Asked[0].Icon, QMessageBox::Question);
    QCOMPARE(Prompts().Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No);

    Prompts().Answers = {QMessageBox::Yes};
    Ui().Trigger("PM_RemoveSelected");
    QCOMPARE(Ui().TaskNames(), QStringList({"r2.mp4", "r4.mp4"}));
    // The current task went with the checked ones: panels reset, nothing current.
    QVERIFY(Ui().CurrentRow() == -1);
    QVERIFY(Ui().HighlightedCount() == 0);
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("Ready"));
    QCOMPARE(Ui().SessionIds(), (QList<TTaskId>{Ui().RowId(0), Ui().RowId(1)}));
    QCOMPARE(Ui().SessionCurrent(), TTaskId(0));
    // Selecting a remaining task loads it again.
    Ui().SelectRow(1);
    QCOMPARE(Ui().CurrentRow(), 1);
    QCOMPARE(Ui().SessionCurrent(), Ui().RowId(1));
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("r4.mp4"));

    Ui().CheckRow(0, true);
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Trigger("PM_RemoveUnselected");
    QCOMPARE(Prompts().Asked.last().Text, QStringLiteral("Remove unchecked tasks, are you sure?"));
    QCOMPARE(Ui().TaskNames(), QStringList({"r2.mp4"}));

    // The context menu's command removes the highlighted task without a question.
    Ui().AddWithDialog(Clips({"r5.mp4"}));
    Ui().SelectRow(0);
    const qsizetype asked = Prompts().Asked.size();
    Ui().Trigger("PM_RemoveSel");
    QCOMPARE(Ui().TaskNames(), QStringList({"r5.mp4"}));
    QCOMPARE(Prompts().Asked.size(), asked);
    Ui().ClearHighlight();
    QWidget* menu = Ui().RightClickTasks(QPoint(5, 5));
    QVERIFY(menu->isVisible());
    QVERIFY(!Ui().Find<QAction>("PM_RemoveSel")->isEnabled());
    menu->hide();
    Ui().SelectRow(0);
    menu = Ui().RightClickTasks(QPoint(5, 5));
    QVERIFY(Ui().Find<QAction>("PM_RemoveSel")->isEnabled());
    menu->hide();

    Prompts().Answers = {QMessageBox::No, QMessageBox::Yes};
    Ui().Trigger("PM_Removeall");
    QCOMPARE(Ui().TaskCount(), 1);
    Ui().Trigger("PM_Removeall");
    QCOMPARE(Prompts().Asked.last().Text, QStringLiteral("Remove all tasks, are you sure?"));
    QCOMPARE(Ui().TaskCount(), 0);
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
    Prompts().Answers = {};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text, QStringLiteral("Please add and select video files."));
    QCOMPARE(Prompts().Asked[0].Icon, QMessageBox::Information);

    Ui().AddWithDialog(Clips({"c1.mp4", "c2.mp4", "c3.mp4"}));
    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text,
             QStringLiteral("3 conversion tasks are about to start:\n1 - c1.mp4\n2 - c2.mp4\n3 - "
                            "c3.mp4\nAre you sure?"));
    QCOMPARE(Prompts().Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Ui().EngineTaskCount(), 0);
    QVERIFY(!Ui().ProgressWindow());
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
    const QString path = Ui().HomeFile(name);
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
    Ui().AddWithDialog({path});
    QCOMPARE(Ui().TaskCount(), 1);
    QVERIFY(!Ui().Record(0).Valid);
    QCOMPARE(Ui().RowImage(0), 3);
    QVERIFY(Prompts().Asked.isEmpty());  // no message while adding
    // The only checked task is skipped: "No conversion tasks!" says which and why.
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QVERIFY(Prompts().Asked[0].Text.startsWith(QStringLiteral("No conversion tasks!\n\nNot converted:\n")));
    QVERIFY(Prompts().Asked[0].Text.contains(QFileInfo(path).fileName() + QStringLiteral(": ")));
    QCOMPARE(Prompts().Asked[0].Caption, QStringLiteral("Information"));
    QVERIFY(!Ui().ProgressWindow());
  }

  void stillPicturesAndAudioAreNotVideoSources() {
    const QString picture = Ui().HomeFile(QStringLiteral("still.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    Ui().AddWithDialog({picture});
    QVERIFY(!Ui().Record(0).Valid);
    QCOMPARE(Ui().RowImage(0), 3);
  }

  void settingsSurviveSwitchingTasks() {
    Ui().AddWithDialog(Clips({"s1.mp4", "s2.mp4"}));
    Ui().SelectRow(0);
    Ui().ChooseIndex("ComboBoxFormat", 3);  // mkv
    Ui().Choose("ComboBoxEncoder", QStringLiteral("XviD"));
    Ui().Choose("ComboBoxAudioBitRate", QStringLiteral("192"));
    Ui().ChooseRadio("RadioGroupSize", 2);
    Ui().ChooseIndex("ComboBoxAudioChannel", 2);  // Stereo
    QCOMPARE(Ui().RowText(0, TWindowDriver::ColFormat), QStringLiteral("MKV - MKV Video"));
    // The edits are the session's at once, before the row loses the selection.
    QCOMPARE(Ui().SessionSettings(0).VideoEncoder, QStringLiteral("XviD"));
    QCOMPARE(Ui().SessionSettings(0).ChannelIndex, 2);
    Ui().SelectRow(1);
    Ui().ChooseIndex("ComboBoxFormat", 16);  // mp3: the video panel goes
    QVERIFY(Ui().Find<QWidget>("PanelVideo")->isHidden());
    QCOMPARE(Ui().Find<QWidget>("PanelAudio")->y(), Ui().Find<QWidget>("PanelVideo")->y());
    Ui().SelectRow(0);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->currentIndex(), 3);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxEncoder")->currentText(), QStringLiteral("XviD"));
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxAudioBitRate")->currentText(), QStringLiteral("192"));
    QCOMPARE(Ui().RadioIndex("RadioGroupSize"), 2);
    QVERIFY(!Ui().Find<QWidget>("PanelVideo")->isHidden());
    QCOMPARE(Ui().Find<QWidget>("PanelAudio")->y(), 347);
    Ui().SelectRow(1);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->currentIndex(), 16);
    QCOMPARE(Ui().Record(1).FormatIndex, 16);
    QCOMPARE(Ui().Record(0).VideoEncoder, QStringLiteral("XviD"));
    QCOMPARE(Ui().Record(0).ChannelIndex, 2);
    QCOMPARE(Ui().Record(0).AudioBitRate, QStringLiteral("192"));
    QCOMPARE(Ui().Record(0).FrameSize, QString());  // Auto is stored as the empty text
  }

  void progressWindowFollowsTheMainWindow() {
    Ui().AddWithDialog(Clips({"p1.mp4"}));
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QWidget* progress = Ui().ProgressWindow();
    QVERIFY(progress);
    const QPoint before = progress->pos();
    Ui().Window().move(Ui().Window().pos() + QPoint(30, 20));
    QTRY_COMPARE(progress->pos(), before + QPoint(30, 20));
    Ui().WaitForBatch();
    Ui().CloseProgressWindow();
  }

  void formatChangeKeepsOrDropsSettings() {
    Ui().ChooseIndex("ComboBoxFormat", 5);
    Ui().Choose("ComboBoxEncoder", QStringLiteral("XviD"));
    Ui().ChooseIndex("ComboBoxFormat", 3);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxEncoder")->currentText(), QStringLiteral("XviD"));
    Ui().ChooseIndex("ComboBoxFormat", 2);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxEncoder")->currentIndex(), 0);
    Ui().ChooseIndex("ComboBoxRotate", 2);
    Ui().ChooseIndex("ComboBoxFormat", 6);
    QVERIFY(!Ui().Find<QComboBox>("ComboBoxRotate")->isEnabled());
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxRotate")->currentText(), QStringLiteral("0"));
    Ui().ChooseIndex("ComboBoxFormat", 1);
    QVERIFY(Ui().Find<QComboBox>("ComboBoxRotate")->isEnabled());
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxRotate")->currentText(), QStringLiteral("0"));
  }

  void missingOutputFolderListsTheEnginesText() {
    Ui().AddWithDialog(Clips({"m1.mp4"}));
    Ui().SetText("EditPath", Ui().HomeFile(QStringLiteral("no/such/folder")));
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 2);
    const TAsked& error = Prompts().Asked[1];
    QCOMPARE(error.Caption, QStringLiteral("Error"));
    QCOMPARE(error.Icon, QMessageBox::Warning);
    QVERIFY2(error.Text.trimmed().size() > 10, qPrintable(error.Text));
    QVERIFY(!Ui().ProgressWindow());
    QVERIFY(!Ui().BatchWorking());
  }

  void batchConvertsAndCanRunAgain() {
    Ui().AddWithDialog(Clips({"b1.mp4", "b2.mp4"}));
    Ui().ChooseIndex("ComboBoxFormat", 1);  // avi for the second
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QVERIFY(Ui().ProgressWindow());
    QVERIFY(Ui().Find<QLabel>("ImageLock")->isVisible());
    // Locked, but the list stays readable: it shows the tasks' states.
    QVERIFY(Ui().Find<QWidget>("PanelOutput")->isHidden());
    QVERIFY(Ui().TaskList()->isVisible());
    // Two tasks at 50 % and 0 % make 25 % overall (paused: no real reports).
    Ui().PauseBatch();
    Ui().ReportProgress(0, 1'000'000, 2'000'000);
    Ui().ReportProgress(1, 0, 2'000'000);
    QTRY_COMPARE(Ui().InProgress<QProgressBar>("ProgressBarTotal")->value(), 25);
    QCOMPARE(Ui().RowText(0, TWindowDriver::ColProgress), Messages().MS_Converting.arg(50));
    Ui().ResumeBatch();
    Ui().WaitForBatch();
    QCOMPARE(Ui().RowText(0, TWindowDriver::ColProgress), Messages().MS_Done);
    QCOMPARE(Ui().RowText(1, TWindowDriver::ColProgress), Messages().MS_Done);
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("b1_new001.mp4")));
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("b2_new001.avi")));
    QCOMPARE(Ui().InProgress<QLabel>("LabelOutPut")->text(), QStringLiteral("Completed all the tasks."));
    QCOMPARE(Ui().EngineTaskCount(), 0);
    Ui().CloseProgressWindow();
    QVERIFY(!Ui().Find<QLabel>("ImageLock")->isVisible());
    QVERIFY(Ui().Find<QWidget>("PanelSource")->isVisible());
    // Finished tasks are unchecked: a second Convert has nothing new to do
    // until they are checked again.
    QCOMPARE(Ui().RowCheck(0), Qt::Unchecked);
    Prompts().Asked.clear();
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text, Messages().MS_InfoNoFile);
    for (int i = 0; i < 2; ++i) Ui().CheckRow(i, true);
    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QVERIFY(Prompts().Asked[0].Text.startsWith(QStringLiteral("2 conversion tasks")));
  }

  void shortOutputsAreKeptWithAWarningAndTheBatchGoesOn() {
    // Two sources cut short after their length was read: each finishes with
    // far less than asked. The engine did not fail: the outputs stay, marked
    // with a warning and its reason, never as a plain 100 % or deleted.
    const QStringList shortOnes = {Media("f1.ts"), Media("f3.ts")};
    for (const QString& path : shortOnes) QVERIFY(CopyTo(FLong, path));
    Ui().AddWithDialog({shortOnes[0], Clips({"f2.mp4"})[0], shortOnes[1]});
    Ui().SelectRow(0);  // stores the last one
    for (const QString& path : shortOnes) {
      QFile file(path);
      QVERIFY(file.resize(file.size() / 10));
    }
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    Ui().WaitForBatch();
    QVERIFY(Ui().RowText(0, TWindowDriver::ColProgress).startsWith(QStringLiteral("Warning: ")));
    QCOMPARE(Ui().RowText(1, TWindowDriver::ColProgress), Messages().MS_Done);
    QVERIFY(Ui().RowText(2, TWindowDriver::ColProgress).startsWith(QStringLiteral("Warning: ")));
    QVERIFY2(Ui().RowToolTip(0, TWindowDriver::ColProgress).contains(QStringLiteral("shorter")),
             qPrintable(Ui().RowToolTip(0, TWindowDriver::ColProgress)));
    QCOMPARE(Ui().CountIn(TJobState::DoneWithWarning), 2);
    QCOMPARE(Ui().InProgress<QLabel>("LabelOutPut")->text(),
             QStringLiteral("Completed all the tasks. (2 Warning)"));
    QVERIFY(QFileInfo(QDir(OutFolder()).filePath("f1_new001.mp4")).size() > 0);
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("f2_new001.mp4")));
    QVERIFY(QFileInfo(QDir(OutFolder()).filePath("f3_new001.mp4")).size() > 0);
    Ui().CloseProgressWindow();
  }

  void fullDiskEndsAsError() {
    const QString full = Ui().HomeFile(QStringLiteral("full"));
    QDir().mkpath(full);
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=24k") != 0)
      QSKIP("a small tmpfs cannot be mounted here");
    struct TUnmount {
      QByteArray Path;
      ~TUnmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(full)};
    QVERIFY(CopyTo(FLong, Media("d1.ts")));
    Ui().AddWithDialog({Media("d1.ts")});
    Ui().SetText("EditPath", full);
    Ui().AddWithDialog(Clips({"d2.mp4"}));  // stores d1 with the full folder
    Ui().SetText("EditPath", OutFolder());
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    Ui().WaitForBatch();
    QVERIFY(Ui().RowText(0, TWindowDriver::ColProgress).startsWith(QStringLiteral("Error: ")));
    QCOMPARE(Ui().RowText(1, TWindowDriver::ColProgress), Messages().MS_Done);
    // The reason a user can act on, not the engine's generic text.
    QVERIFY2(Ui().RowToolTip(0, TWindowDriver::ColProgress).contains(QStringLiteral("No space left on device")),
             qPrintable(Ui().RowToolTip(0, TWindowDriver::ColProgress)));
    // Nothing under the output name: what was written is at most a ".partial".
    for (const QString& left : QDir(full).entryList(QDir::Files))
      QVERIFY2(left.endsWith(QStringLiteral(".partial")), qPrintable(left));
    Ui().CloseProgressWindow();
  }

  // Closing while a batch runs asks first; No keeps it running, Yes stops it
  // and leaves no partial file under the output name.
  void closingDuringARunAsksFirst() {
    QVERIFY(CopyTo(FLong, Media("c1.ts")));
    Ui().AddWithDialog({Media("c1.ts")});
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    Ui().PauseBatch();  // the run must not end before the close
    QVERIFY(Ui().RunnerRunning());
    Prompts().Answers = {QMessageBox::No};
    QVERIFY(!Ui().Close());
    QCOMPARE(Prompts().Asked.last().Text, Messages().MS_InfoCloseRunning);
    QVERIFY(Ui().Window().isVisible());
    QVERIFY(Ui().RunnerRunning());
    QCOMPARE(QDir(OutFolder()).entryList(QDir::Files), QStringList{"c1_new001.mp4"});
    Prompts().Answers = {QMessageBox::Yes};
    QVERIFY(Ui().Close());
    const QStringList left = QDir(OutFolder()).entryList(QDir::Files);
    QVERIFY2(left.isEmpty() || left == QStringList{"c1_new001.mp4.partial"}, qPrintable(left.join(' ')));
    QVERIFY(!Ui().BatchWorking());
  }

  void closeEmptiesTmpAndWritesLanguage() {
    const QString tmp = Ui().Places().TmpFolder;
    QDir().mkpath(tmp + QStringLiteral("sub/deeper"));
    QFile(tmp + QStringLiteral("1.png")).open(QIODevice::WriteOnly);
    QFile(tmp + QStringLiteral("sub/deeper/2.png")).open(QIODevice::WriteOnly);
    Ui().Close();
    QVERIFY(QDir(tmp).exists());
    QVERIFY(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QFile ini(Ui().Places().OptionsFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY(text.contains(QStringLiteral("[LANGUAGE]")));
    QVERIFY(text.contains(QStringLiteral("Default=English")));
  }

  void lockShowsAFrozenPicture() {
    Ui().LockInterface();
    QVERIFY(Ui().Find<QLabel>("ImageLock")->isVisible());
    QVERIFY(!Ui().Find<QLabel>("ImageLock")->pixmap().isNull());
    QCOMPARE(Ui().Find<QLabel>("ImageLock")->size(), Ui().Find<QWidget>("PanelFace")->size());
    QVERIFY(!Ui().Find<QLabel>("LabelLanguage")->isEnabled());
    Ui().UnlockInterface();
    QVERIFY(!Ui().Find<QLabel>("ImageLock")->isVisible());
    QVERIFY(Ui().Find<QWidget>("PanelOutput")->isVisible());
    QVERIFY(Ui().Find<QLabel>("LabelLanguage")->isEnabled());
  }

  void outputFolderBrowser() {
    {
      TWindowOptions sameHome;
      sameHome.Home = Ui().Home();
      TWindowDriver fresh(sameHome);
      fresh.Start();
      QCOMPARE(fresh.Find<QLineEdit>("EditPath")->text(), QDir::homePath());
    }
    Prompts().FolderToPick = Ui().Home();
    Ui().Click("BtnPath");
    QCOMPARE(Ui().Find<QLineEdit>("EditPath")->text(), Ui().Home());
    Prompts().FolderToPick = Ui().HomeFile(QStringLiteral("not-there"));
    Ui().Click("BtnPath");
    QCOMPARE(Ui().Find<QLineEdit>("EditPath")->text(), Ui().Home());
  }


  // What a person chose is there again at the next start: two windows one
  // after the other over one settings file.
  void choicesAreKeptAcrossARestart() {
    QVERIFY(Ui().Find<QCheckBox>("CheckBoxSameFolder")->isChecked());  // on by default
    const int mkv = FindProfile(QStringLiteral("mkv"));
    QVERIFY(mkv >= 0);
    Prompts().FolderToPick = Ui().HomeFile(QStringLiteral("out"));
    Ui().Click("BtnPath");
    Ui().ChooseIndex("ComboBoxFormat", mkv);
    Ui().Choose("ComboBoxEncoder", QStringLiteral("XviD"));
    Ui().Choose("ComboBoxAudioBitRate", QStringLiteral("192"));
    Ui().Choose("ComboBoxFrameRate", QStringLiteral("25"));
    Ui().ChooseRadio("RadioGroupSize", 2);
    Ui().ChooseIndex("ComboBoxAudioChannel", 1);
    Ui().ChooseIndex("ComboBoxQuality", 2);
    Ui().Check("CheckBoxSameFolder", false);
    const TCusOutputOptions before = Ui().ShownSettings();
    QVERIFY(Ui().Close());
    Ui().Restart();
    const TCusOutputOptions after = Ui().ShownSettings();
    QCOMPARE(Ui().Find<QLineEdit>("EditPath")->text(), Ui().HomeFile(QStringLiteral("out")));
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->currentIndex(), mkv);
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxEncoder")->currentText(), QStringLiteral("XviD"));
    QVERIFY(!Ui().Find<QCheckBox>("CheckBoxSameFolder")->isChecked());
    QVERIFY(!Ui().Find<QWidget>("PanelVideo")->isHidden());
    QCOMPARE(RecordToJson(after), RecordToJson(before));
    QCOMPARE(Ui().CurrentLanguage(), QStringLiteral("English"));
    // An audio format comes back with its own layout.
    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("mp3")));
    Ui().Restart();
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxFormat")->currentText(), QStringLiteral("MP3 - MPEG Layer-3 Audio"));
    QVERIFY(Ui().Find<QWidget>("PanelVideo")->isHidden());
  }

  // Values written by hand or by another version: what cannot be used is
  // left at its default, nothing else is lost.
  void rememberedSettingsFileIsReadWithCare() {
    const QString file = Ui().HomeFile(QStringLiteral("hand.ini"));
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
    Ui().AddWithDialog(Clips({"sf1.mp4", "sf2.mp4", "sf3.mp4"}));
    const QString first = Ui().HomeFile(QStringLiteral("first"));
    const QString second = Ui().HomeFile(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    Prompts().FolderToPick = first;
    Ui().Click("BtnPath");
    for (int i = 0; i < 3; ++i) QCOMPARE(Ui().Record(i).OutputFolder, first + QLatin1Char('/'));
    // Typed into the field, it counts the same.
    Ui().SelectRow(0);
    Ui().Find<QLineEdit>("EditPath")->selectAll();
    QTest::keyClicks(Ui().Find<QLineEdit>("EditPath"), second);
    Ui().PressKey("EditPath", Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCOMPARE(Ui().Record(i).OutputFolder, second + QLatin1Char('/'));
    Ui().Check("CheckBoxSameFolder", false);
    Prompts().FolderToPick = first;
    Ui().Click("BtnPath");
    Ui().SelectRow(1);  // stores row 0
    QCOMPARE(Ui().Record(0).OutputFolder, first + QLatin1Char('/'));
    QCOMPARE(Ui().Record(1).OutputFolder, second + QLatin1Char('/'));
    QCOMPARE(Ui().Record(2).OutputFolder, second + QLatin1Char('/'));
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
    const QString folder = Ui().HomeFile(QStringLiteral("trip"));
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"b.mp4", "a.mkv"})
      QVERIFY(QFile::copy(FClip, QDir(folder).filePath(QString::fromLatin1(name))));
    Prompts().FolderToPick.clear();
    Ui().Trigger("PM_AddFolder");
    QCOMPARE(Ui().TaskCount(), 0);
    Prompts().FolderToPick = folder;
    Ui().Trigger("PM_AddFolder");
    Ui().WaitForProbes();
    QCOMPARE(Ui().TaskNames(), QStringList({"a.mkv", "b.mp4"}));
    QVERIFY(Prompts().Asked.isEmpty());
  }

  void droppedFolderAddsItsVideos() {
    const QString folder = Ui().HomeFile(QStringLiteral("holiday"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
    for (const char* name : {"clip 10.mp4", "clip 2.MOV", "clip 1.mkv"})
      QVERIFY(QFile::copy(FClip, QDir(folder).filePath(QString::fromLatin1(name))));
    QFile notes(QDir(folder).filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QVERIFY(QFile::copy(FClip, folder + QStringLiteral("/inner/deeper.mp4")));  // one level only
    Ui().DropOnTasks({folder});
    QCOMPARE(Ui().TaskNames(), QStringList({"clip 1.mkv", "clip 2.MOV", "clip 10.mp4"}));
    QVERIFY(Prompts().Asked.isEmpty());
    for (int i = 0; i < 3; ++i) QVERIFY(Ui().Record(i).Valid);
    QCOMPARE(Ui().CurrentRow(), 0);
    // The folder was read on the probes' thread, not the window's.
    QVERIFY(Ui().LastProbeThread() != QThread::currentThread());

    // A folder without videos adds nothing and says so.
    const QString empty = Ui().HomeFile(QStringLiteral("papers"));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(QFile::copy(notes.fileName(), QDir(empty).filePath(QStringLiteral("a.txt"))));
    Prompts().FilesToOpen = {empty};
    Ui().Click("BtnAdd");
    Ui().WaitForProbes();
    QCOMPARE(Ui().TaskCount(), 3);
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text, Messages().MS_FolderNoVideos + QLatin1Char('\n') + empty);
    QCOMPARE(Prompts().Asked[0].Icon, QMessageBox::Information);

    // With an audio format chosen, a folder's sound files count too.
    const QString tone = Tone();
    QVERIFY(!tone.isEmpty());
    QVERIFY(QFile::copy(tone, QDir(empty).filePath(QStringLiteral("song.m4a"))));
    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("m4a")));
    Ui().DropOnTasks({empty});
    QCOMPARE(Ui().TaskNames().last(), QStringLiteral("song.m4a"));
    QCOMPARE(Ui().TaskCount(), 4);
    QVERIFY(Ui().Record(3).Valid);
    QCOMPARE(Ui().RowImage(3), int(tiAudio));
  }

  // A sound file converts with an audio format; with a video format it is
  // skipped and the question says why.
  void audioSourceConvertsWithAnAudioFormat() {
    const QString tone = Tone();
    QVERIFY(!tone.isEmpty());
    Ui().AddWithDialog({tone});
    QVERIFY(Ui().Record(0).Valid);
    QCOMPARE(Ui().RowImage(0), int(tiAudio));
    QVERIFY(Ui().RowText(0, TWindowDriver::ColTotalTime).startsWith(QStringLiteral("00:00:01")));
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("tone.m4a"));
    Ui().Convert();  // MP4, a video format
    QCOMPARE(Prompts().Asked.size(), 1);
    QVERIFY2(Prompts().Asked[0].Text.contains(QStringLiteral("tone.m4a: not a video source")),
             qPrintable(Prompts().Asked[0].Text));
    QVERIFY(!Ui().ProgressWindow());

    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("mp3")));
    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QVERIFY2(Prompts().Asked.size() == 1 && Prompts().Asked[0].Text.startsWith(QStringLiteral("1 conversion")),
             qPrintable(Prompts().Asked.value(0).Text));
    Ui().WaitForBatch();
    QCOMPARE(Ui().RowText(0, TWindowDriver::ColProgress), Messages().MS_Done);
    const QString output = QDir(OutFolder()).filePath(QStringLiteral("tone_new001.mp3"));
    QVERIFY(QFileInfo(output).size() > 1000);
    Ui().CloseProgressWindow();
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
    Prompts().FilesToOpen = Clips({"k1.mp4", "k2.mp4", "k3.mp4"});
    QTest::keyClick(&Ui().Window(), Qt::Key_O, Qt::ControlModifier);
    Ui().WaitForProbes();
    QCOMPARE(Ui().TaskNames(), QStringList({"k1.mp4", "k2.mp4", "k3.mp4"}));
    Ui().TaskList()->setFocus();
    Ui().SelectRow(1);
    Ui().PressKey("ListViewFiles", Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Ui().HighlightedCount(), 3);
    QCOMPARE(Ui().CurrentRow(), 1);  // the shown task stays

    Prompts().Answers = {QMessageBox::No};
    Ui().PressKey("ListViewFiles", Qt::Key_Delete);
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text, Messages().MS_InfoDelHighlighted);
    QCOMPARE(Ui().TaskCount(), 3);
    Ui().SelectRow(0);
    Ui().HighlightRow(2);
    Prompts().Answers = {QMessageBox::Yes};
    Ui().PressKey("ListViewFiles", Qt::Key_Delete);
    QCOMPARE(Ui().TaskNames(), QStringList({"k2.mp4"}));

    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::No};
    Ui().PressKey("ListViewFiles", Qt::Key_Return);
    QCOMPARE(Prompts().Asked.size(), 1);
    QVERIFY(Prompts().Asked[0].Text.startsWith(QStringLiteral("1 conversion tasks")));
    // From a button of the list's half too, but not from the folder field.
    Prompts().Answers = {QMessageBox::No};
    Ui().PressKey("BtnAdd", Qt::Key_Return);
    QCOMPARE(Prompts().Asked.size(), 2);
    Ui().PressKey("EditPath", Qt::Key_Return);
    QCOMPARE(Prompts().Asked.size(), 2);
    Prompts().Answers = {QMessageBox::Yes};
    Ui().PressKey("ListViewFiles", Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(Ui().ProgressWindow());
    Ui().WaitForBatch();
    QVERIFY(QFileInfo::exists(QDir(OutFolder()).filePath("k2_new001.mp4")));
    Ui().CloseProgressWindow();
    // While a batch holds the window, Ctrl+O adds nothing.
    Ui().LockInterface();
    QTest::keyClick(&Ui().Window(), Qt::Key_O, Qt::ControlModifier);
    Ui().UnlockInterface();
    QCOMPARE(Ui().TaskCount(), 1);
    // Simulated Ctrl clicks can leave Ctrl counted as held, which would turn
    // later tests' row selections into toggles.
    QTest::keyRelease(&Ui().Window(), Qt::Key_Control);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
  }

  // Rows dragged to a new place: the list order is the batch's order and the
  // crash copy's, and the shown task stays shown with its settings.
  void rowsMovedByDragging() {
    Ui().AddWithDialog(Clips({"m1.mp4", "m2.mp4", "m3.mp4", "m4.mp4"}));
    Ui().SelectRow(0);
    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("mkv")));
    Ui().SelectRow(1);
    Ui().MoveRows({1, 3}, 0);
    QCOMPARE(Ui().TaskNames(), QStringList({"m2.mp4", "m4.mp4", "m1.mp4", "m3.mp4"}));
    QCOMPARE(Ui().CurrentRow(), 0);
    QVERIFY(Ui().RowHighlighted(0));
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("m2.mp4"));
    Ui().MoveRows({0}, 4);  // to the end
    QCOMPARE(Ui().TaskNames(), QStringList({"m4.mp4", "m1.mp4", "m3.mp4", "m2.mp4"}));
    QCOMPARE(Ui().Record(1).FormatIndex, FindProfile(QStringLiteral("mkv")));
    QCOMPARE(Ui().RowText(1, TWindowDriver::ColFormat), QStringLiteral("MKV - MKV Video"));

    // Rows dragged in from another list would be bare rows without a task:
    // refused.
    std::unique_ptr<QMimeData> foreign(Ui().TaskList()->model()->mimeData({Ui().TaskList()->model()->index(0, 0)}));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, foreign.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(Ui().TaskList()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, foreign.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Ui().TaskList()->viewport(), &drop);
    QCOMPARE(Ui().TaskNames(), QStringList({"m4.mp4", "m1.mp4", "m3.mp4", "m2.mp4"}));

    Ui().SaveTaskListNow();
    std::vector<TStoredTask> kept;
    QVERIFY(LoadTaskList(Ui().Places().TaskListStore, kept));
    QStringList keptNames;
    for (const TStoredTask& task : kept) keptNames << QFileInfo(task.Record.FileName).fileName();
    QCOMPARE(keptNames, Ui().TaskNames());
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QCOMPARE(Prompts().Asked[0].Text,
             ConversionConfirmText(Messages().MS_InfoConfirm, Ui().TaskNames()));
  }

  // Adding runs no event loop of its own: what is queued before (a Remove
  // All, a close, a second start's files) runs after the rows are complete,
  // and probe results for rows gone meanwhile are dropped.
  void addingWhileRemoveAllAndCloseArePressed() {
    const QStringList files = Links(QStringLiteral("race"), 40);
    Prompts().DefaultAnswer = QMessageBox::Yes;
    QTimer::singleShot(0, &Ui().Window(), [this] { Ui().Trigger("PM_Removeall"); });
    Ui().AddFiles(files);
    // Nothing ran in between: every row is there, pending, the first one selected.
    QCOMPARE(Ui().TaskCount(), 40);
    QCOMPARE(Ui().PendingProbes(), 40);
    QCOMPARE(Ui().CurrentRow(), 39);
    QCOMPARE(Ui().RowText(0, TWindowDriver::ColTotalTime), Messages().MS_Probing);
    // The queued Remove All runs now, while the probes are out.
    QTRY_COMPARE(Ui().TaskCount(), 0);
    QVERIFY(Ui().CurrentRow() == -1);
    Ui().WaitForProbes();
    QCOMPARE(Ui().TaskCount(), 0);
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("Ready"));

    // Files handed over, removed one by one and the window closed, all while probing.
    Ui().AddFiles(files.mid(0, 20));
    QTimer::singleShot(0, &Ui().Window(), [this] {
      Ui().SelectRow(3);
      Ui().Trigger("PM_RemoveSel");
      Ui().AddFiles(Links(QStringLiteral("late"), 5));
      Ui().Close();
    });
    QTRY_VERIFY(!Ui().Window().isVisible());
    QCOMPARE(Ui().TaskCount(), 0);
    // Late files and late results reach a closed window without effect.
    Ui().AddFiles(files.mid(20, 5));
    QCOMPARE(Ui().TaskCount(), 0);
    Ui().WaitForProbes();

    // Destroyed with probes still queued: the running one ends, the rest are dropped.
    Ui().Restart();
    Ui().Window().show();
    Ui().AddFiles(files);
    QVERIFY(Ui().PendingProbes() > 0);
    Ui().Destroy();
  }

  // The rows come at once; the files are read on another thread while the
  // window keeps answering its timer.
  void hundredFilesKeepTheWindowAnswering() {
    const QStringList files = Links(QStringLiteral("many"), 100);
    // Loading the media libraries is the first add's one-off cost, measured apart.
    QElapsedTimer loading;
    loading.start();
    QVERIFY(Ui().EnsureLibrariesLoaded());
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
    Ui().AddFiles(files);
    const qint64 adding = clock.elapsed();
    QCOMPARE(Ui().TaskCount(), 100);
    QCOMPARE(Ui().PendingProbes(), 100);  // none was read while adding
    Ui().WaitForProbes();
    tick.stop();
    std::printf("100 files: added in %lld ms, all probed after %lld ms, longest gap between "
                "timer ticks %lld ms (goal: under 100)\n",
                static_cast<long long>(adding), static_cast<long long>(clock.elapsed()),
                static_cast<long long>(longest));
    QVERIFY(Ui().LastProbeThread() != nullptr);
    QVERIFY(Ui().LastProbeThread() != QThread::currentThread());
    for (int i = 0; i < 100; ++i) {
      QVERIFY(Ui().Record(i).Valid);
      QVERIFY(Ui().Record(i).SettingsSaved || i == Ui().CurrentRow());
      QCOMPARE(Ui().Record(i).SrcWidth, 160);
      QVERIFY(Ui().RowText(i, TWindowDriver::ColTotalTime).startsWith(QStringLiteral("00:00:02.0")));
      QCOMPARE(Ui().RowImage(i), 0);
    }
    QCOMPARE(Ui().CurrentRow(), 99);
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), QStringLiteral("many000.mp4"));
    // Every task converts: none is left out for never having been shown.
    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QVERIFY(Prompts().Asked.value(0).Text.startsWith(QStringLiteral("100 conversion tasks")));
  }

  // A FIFO and a device are refused unopened with one message; the regular
  // files of the same drop are added, and a folder stands for its videos (none).
  void nonRegularFilesAreRefused() {
    const QString fifo = Ui().HomeFile(QStringLiteral("pipe.mp4"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Ui().HomeFile(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList clip = Clips({QStringLiteral("good.mp4")});
    Ui().DropOnTasks({fifo, QStringLiteral("/dev/zero"), clip.first(), folder});
    QCOMPARE(Ui().TaskNames(), QStringList({"good.mp4"}));
    QVERIFY(Ui().Record(0).Valid);
    QCOMPARE(Prompts().Asked.size(), 2);
    const TAsked& asked = Prompts().Asked.first();
    QVERIFY(asked.Text.startsWith(Messages().MS_NotRegular));
    QVERIFY(asked.Text.contains(QStringLiteral("not a regular file"), Qt::CaseInsensitive));
    for (const QString& refused : {fifo, QStringLiteral("/dev/zero")})
      QVERIFY2(asked.Text.contains(refused), qPrintable(refused));
    QVERIFY(!asked.Text.contains(clip.first()));
    QVERIFY(!asked.Text.contains(folder));
    QCOMPARE(Prompts().Asked[1].Text, Messages().MS_FolderNoVideos + QLatin1Char('\n') + folder);

    // A file that turned into a FIFO after it was added is not opened when selected.
    Ui().AddWithDialog(Clips({QStringLiteral("turns.mp4")}));
    const QString turns = Ui().Record(1).FileName;
    Ui().SelectRow(0);
    QVERIFY(QFile::remove(turns));
    QCOMPARE(::mkfifo(QFile::encodeName(turns).constData(), 0600), 0);
    Ui().SelectRow(1);
    QCOMPARE(Ui().CurrentRow(), 1);
    QVERIFY(!Ui().Record(1).Valid);
    QCOMPARE(Ui().RowImage(1), 3);
  }

  // File names are shown as they are, never as markup.
  void fileNamesAreShownAsPlainText() {
    const QString name = QStringLiteral("<u>x&amp;y.mp4");
    Ui().AddWithDialog(Clips({name}));
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->text(), name);
    QCOMPARE(Ui().Find<QLabel>("LabelFile")->textFormat(), Qt::PlainText);
    const QString tip = Ui().RowToolTip(0, TWindowDriver::ColFile);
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
    Ui().AddWithDialog(Clips({odd, QStringLiteral("ok.mp4")}));
    Ui().SelectRow(1);  // shown once with the default profile
    Ui().SelectRow(0);
    const int mpg = Ui().Find<QComboBox>("ComboBoxFormat")->findText(QStringLiteral("MPG"), Qt::MatchStartsWith);
    QVERIFY(mpg >= 0);
    Ui().ChooseIndex("ComboBoxFormat", mpg);
    const int rate = Ui().Find<QComboBox>("ComboBoxAudioSR")->findText(QStringLiteral("22050"));
    QVERIFY(rate >= 0);
    Ui().ChooseIndex("ComboBoxAudioSR", rate);
    Prompts().Answers = {QMessageBox::Yes};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    const QString question = Prompts().Asked[0].Text;
    QVERIFY2(question.startsWith(QStringLiteral("1 conversion tasks are about to start:\n1 - ok.mp4\n")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("\n\nNot converted:\n") + odd + QStringLiteral(": The audio encoder ")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral(" does not take the sample rate 22050 Hz; it takes ")),
             qPrintable(question));
    QVERIFY(Ui().ProgressWindow());
    QCOMPARE(Ui().InProgress<QLabel>("LabelOutPut")->textFormat(), Qt::PlainText);
    Ui().WaitForBatch();
    QVERIFY(Ui().RowText(0, TWindowDriver::ColProgress).startsWith(Messages().MS_Skipped));
    QCOMPARE(Ui().RowText(1, TWindowDriver::ColProgress), Messages().MS_Done);
    const QStringList outputs = QDir(OutFolder()).entryList(QDir::Files);
    QCOMPARE(outputs, QStringList{QStringLiteral("ok_new001.mp4")});
    // Tool tips are rich text made from plain text: shown, they read as written.
    const auto shownAs = [](const QString& tip) {
      QTextDocument shown;
      shown.setHtml(tip);
      return shown.toPlainText();
    };
    const QString rowTip = Ui().RowToolTip(0, TWindowDriver::ColProgress);
    QVERIFY2(shownAs(rowTip).startsWith(QStringLiteral("The audio encoder ")), qPrintable(rowTip));
    const QString summary = Ui().InProgress<QLabel>("LabelOutPut")->toolTip();
    QVERIFY2(shownAs(summary).startsWith(QStringLiteral("Not converted:\n") + odd + QStringLiteral(": ")),
             qPrintable(summary));
    Ui().CloseProgressWindow();
  }

  // Tracks the chosen profile cannot hold are told at the question; the
  // task still converts.
  void droppedTracksAreToldAtConvert() {
    Ui().AddWithDialog(Clips({QStringLiteral("tracks.mp4"), QStringLiteral("ok.mp4")}));
    Ui().SelectRow(0);
    const int avi = Ui().Find<QComboBox>("ComboBoxFormat")->findText(QStringLiteral("AVI"), Qt::MatchStartsWith);
    QVERIFY(avi >= 0);
    Ui().ChooseIndex("ComboBoxFormat", avi);
    // The other task shown: the choice below is the session's, as the
    // tracks panel stores it, not overwritten by the settings panel's.
    Ui().SelectRow(1);
    const TTaskId id = Ui().RowId(0);
    TSourceFacts facts = Ui().Session().Task(id)->Facts;
    TSourceTrack sound;
    sound.Channels = 2;
    sound.SampleRate = 44100;
    facts.SrcAudioTracks = {sound, sound, sound};
    Ui().Session().SetProbed(id, facts);
    TTaskSettings settings = Ui().SessionSettings(0);
    settings.AudioTracks = atAll;
    Ui().Session().SetSettings(id, settings);
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    const QString question = Prompts().Asked[0].Text;
    QVERIFY2(question.startsWith(QStringLiteral("2 conversion tasks are about to start:\n1 - tracks.mp4\n2 - ok.mp4\n")),
             qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral("\n\ntracks.mp4: The profile AVI - AVI Movie keeps one sound track: "
                                              "track 1 is kept; left out: 2, 3.")),
             qPrintable(question));
    QVERIFY(!question.contains(Messages().MS_InfoSkipped));
  }

  // Convert while added files are still being read: those rows are named
  // with the reason, the read ones are asked about, nothing is lost.
  void rowsStillBeingReadAreNamed() {
    Ui().AddWithDialog(Clips({QStringLiteral("read.mp4")}));
    Ui().AddFiles(Clips({QStringLiteral("late1.mp4"), QStringLiteral("late2.mp4")}));
    QCOMPARE(Ui().PendingProbes(), 2);  // no event loop ran: both still pending
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    // Named in the list's order.
    QCOMPARE(Prompts().Asked[0].Text,
             QStringLiteral("1 conversion tasks are about to start:\n1 - read.mp4\nAre you sure?\n\n"
                            "Not converted:\n%1: still being read\n%2: still being read")
                 .arg(Ui().RowText(1, 0), Ui().RowText(2, 0)));
    QVERIFY(!Ui().ProgressWindow());
    // Once read, they convert like the others.
    Ui().WaitForProbes();
    Prompts().Asked.clear();
    Prompts().Answers = {QMessageBox::No};
    Ui().Convert();
    QCOMPARE(Prompts().Asked.size(), 1);
    QVERIFY2(Prompts().Asked[0].Text.startsWith(QStringLiteral("3 conversion tasks")),
             qPrintable(Prompts().Asked[0].Text));
  }

  // Whether a task can be cut is the preview's to say: how the check box
  // happens to look is never read back into the stored task.
  void cutStateComesFromThePreview() {
    Ui().AddWithDialog(Clips({QStringLiteral("k1.mp4"), QStringLiteral("k2.mp4")}));
    Ui().SelectRow(0);
    QVERIFY(Ui().Find<QCheckBox>("CheckBoxCut")->isEnabled());
    Ui().Find<QCheckBox>("CheckBoxCut")->setEnabled(false);
    Ui().SelectRow(1);  // stores k1
    QVERIFY(Ui().Record(0).SettingsSaved);
    QVERIFY(Ui().Record(0).CutEnabled);
  }

  // The files of a start (kept for the window or handed to the running one)
  // keep their order and their names, one beginning with "-" included;
  // options are left out.
  void fileArgumentsKeepEveryFile() {
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Ui().Home()));
    QFile dash(QStringLiteral("-clip.mp4"));
    QVERIFY(dash.open(QIODevice::WriteOnly));
    dash.close();
    const QStringList files = FileArguments(
        {"b.mp4", "-clip.mp4", "--no-such-option", "file://" + Ui().HomeFile("c.mp4"), "--", "--late.mp4"});
    QVERIFY(QDir::setCurrent(old));
    const QDir home(Ui().Home());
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
    const QString runtime = Ui().HomeFile(QStringLiteral("runtime"));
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
    const QString tmp = Ui().HomeFile(QStringLiteral("tmp"));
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
