// The task list survives a crash: a session killed with SIGKILL after three
// tasks got their settings is offered back at the next start, settings
// included; a normal close leaves nothing behind. Also the program's
// command-line files and their hand-over to a running window.
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/task_list_store.h"
#include "window_driver.h"

using namespace vc;

namespace {

const char* const ChildStoreVariable = "VC_RESTORE_TEST_STORE";
const char* const ChildFilesVariable = "VC_RESTORE_TEST_FILES";

QString BinDir() { return qEnvironmentVariable("VC_TEST_BIN_DIR"); }

bool MakeSource(const QString& path) {
  QProcess process;
  process.start(BinDir() + "/cli/video-encode",
                {"-y", "-v", "error", "-f", "lavfi", "-i",
                 "testsrc2=size=160x120:rate=25:duration=1[out0];sine=duration=1[out1]", "-c:v", "mpeg4", "-c:a",
                 "mp2", path});
  return process.waitForFinished(120000) && process.exitCode() == 0;
}

// The row made the current one and highlighted, as a click does (no waiting).
void Select(TWindowDriver& window, int row) {
  window.TaskList()->setCurrentItem(window.Row(row));
  window.Row(row)->setSelected(true);
}

// The window on a task list kept in store; settings and scratch files in home.
TWindowOptions StoreOptions(const QString& home, const QString& store, bool show) {
  TWindowOptions options;
  options.Home = home;
  options.TaskListStore = store;
  options.Show = show;
  return options;
}

// What each task's settings are made in the killed session.
struct TExpected {
  int Format;
  QString VideoBitRate, Rotate, AudioBitRate, FrameSize;
  int Channels;
  bool Checked;
};
const TExpected Expected[3] = {{1, "1200", "90", "", "", 0, true},
                               {16, "", "0", "192", "", 1, true},
                               {5, "", "0", "", "320x240", 0, false}};

// files[i] got Expected[i]; the list holds them in its own order.
bool StoreShowsSettings(const QString& path, const QStringList& files, const QString& outFolder) {
  std::vector<TStoredTask> tasks;
  if (!LoadTaskList(path, tasks) || tasks.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    const TCusOutputOptions& r = tasks[size_t(i)].Record;
    const int file = files.indexOf(r.FileName);
    if (file < 0) return false;
    const TExpected& e = Expected[file];
    if (r.FormatIndex != e.Format || r.VideoBitRate != e.VideoBitRate || r.Rotate != e.Rotate ||
        r.AudioBitRate != e.AudioBitRate || r.FrameSize != e.FrameSize || r.ChannelIndex != e.Channels ||
        tasks[size_t(i)].Checked != e.Checked || !r.SettingsSaved)
      return false;
    if (file == 2 && r.OutputFolder != WithTrailingSlash(outFolder)) return false;
  }
  return true;
}

// The session that gets killed: three tasks, settings made through the
// panels as a user makes them, the third one still selected.
int RunChildSession() {
  const QString store = qEnvironmentVariable(ChildStoreVariable);
  const QStringList files = qEnvironmentVariable(ChildFilesVariable).split('\n');
  const QString outFolder = QFileInfo(store).absolutePath() + "/out";
  // Never deleted: the process gets killed.
  auto* window = new TWindowDriver(StoreOptions(QFileInfo(store).absolutePath(), store, true));
  window->Start();
  window->AddFiles(files);
  QElapsedTimer probing;
  probing.start();
  while (window->PendingProbes() > 0 && probing.elapsed() < 60000) QTest::qWait(20);
  // AddFiles puts the first file last; find each by name.
  auto rowOf = [&](const QString& file) {
    for (int i = 0; i < window->TaskCount(); ++i)
      if (window->Record(i).FileName == file) return i;
    return -1;
  };
  Select(*window, rowOf(files[0]));
  window->ChooseIndex(QStringLiteral("ComboBoxFormat"), 1);
  window->Choose(QStringLiteral("ComboBoxVideoBitRate"), QStringLiteral("1200"));
  window->Choose(QStringLiteral("ComboBoxRotate"), QStringLiteral("90"));
  Select(*window, rowOf(files[1]));
  window->ChooseIndex(QStringLiteral("ComboBoxFormat"), 16);
  window->Choose(QStringLiteral("ComboBoxAudioBitRate"), QStringLiteral("192"));
  window->ChooseIndex(QStringLiteral("ComboBoxAudioChannel"), 1);
  Select(*window, rowOf(files[2]));
  window->ChooseIndex(QStringLiteral("ComboBoxFormat"), 5);
  window->CheckRow(rowOf(files[2]), false);
  QElapsedTimer timer;
  timer.start();
  // The list is written with the row unchecked first: the edits below change
  // no row, so they reach the file only by reaching the session.
  const auto thirdUnchecked = [&] {
    std::vector<TStoredTask> tasks;
    if (!LoadTaskList(store, tasks)) return false;
    for (const TStoredTask& task : tasks)
      if (task.Record.FileName == files[2]) return !task.Checked;
    return false;
  };
  while (!thirdUnchecked() && timer.elapsed() < 60000) QTest::qWait(50);
  window->Choose(QStringLiteral("ComboBoxFrameSize"), QStringLiteral("320x240"));
  window->SetText("EditPath", outFolder);
  while (!StoreShowsSettings(store, files, outFolder)) {
    if (timer.elapsed() > 60000) {
      std::printf("TIMEOUT\n");
      std::fflush(stdout);
      return 1;
    }
    QTest::qWait(50);
  }
  std::printf("READY\n");
  std::fflush(stdout);
  return QApplication::exec();
}

}  // namespace

class TaskListRestoreTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  QStringList Files;

  QString Path(const QString& name) const { return Dir.filePath(name); }

  // A window over the task list kept in store, as at the next start.
  TWindowOptions Places(const QString& store, bool show = false) const {
    return StoreOptions(Dir.path(), store, show);
  }
  // That window started, its questions answered with answer.
  std::unique_ptr<TWindowDriver> NextStart(const QString& store, QMessageBox::StandardButton answer) const {
    auto window = std::make_unique<TWindowDriver>(Places(store));
    window->Prompts().DefaultAnswer = answer;
    window->Start();
    return window;
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(Dir.isValid());
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
      Files << Path(name);
      QVERIFY2(MakeSource(Files.last()), name);
    }
  }

  void restoredAfterKill() {
    const QString store = Path("killed/state/tasks.json");
    QVERIFY(QDir().mkpath(Path("killed/state/out")));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildStoreVariable, store);
    environment.insert(ChildFilesVariable, Files.join('\n'));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QString out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("READY") && !out.contains("TIMEOUT") && timer.elapsed() < 120000 &&
           child.state() == QProcess::Running) {
      child.waitForReadyRead(200);
      out += QString::fromLocal8Bit(child.readAllStandardOutput());
    }
    QVERIFY2(out.contains("READY"), qPrintable(out));
    QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(store));

    // The next start.
    {
      TWindowDriver window(Places(store, true));
      TAnsweringPrompts& prompts = window.Prompts();
      prompts.DefaultAnswer = QMessageBox::Yes;
      window.Start();
      QCOMPARE(window.OfferRestore(), 3);
      QCOMPARE(prompts.Asked.size(), 1);
      QVERIFY2(prompts.Asked[0].Text.contains("3 task"), qPrintable(prompts.Asked[0].Text));
      QCOMPARE(window.TaskCount(), 3);
      for (int i = 0; i < 3; ++i) {
        const TCusOutputOptions record = window.Record(i);
        const int file = Files.indexOf(record.FileName);
        QVERIFY(file >= 0);
        const TExpected& e = Expected[file];
        QCOMPARE(record.FormatIndex, e.Format);
        QCOMPARE(record.VideoBitRate, e.VideoBitRate);
        QCOMPARE(record.Rotate, e.Rotate);
        QCOMPARE(record.AudioBitRate, e.AudioBitRate);
        QCOMPARE(record.FrameSize, e.FrameSize);
        QCOMPARE(record.ChannelIndex, e.Channels);
        QCOMPARE(window.RowCheck(i) == Qt::Checked, e.Checked);
        QCOMPARE(window.RowText(i, TWindowDriver::ColFormat), FormatDisplayNames().at(e.Format));
      }
      // The panels show the selected task's own settings, and selecting
      // another one brings its settings, not the panels' leftovers.
      auto box = [&](const char* name) { return window.Find<QComboBox>(QString::fromLatin1(name)); };
      const int selected = window.SelectedRow();
      QVERIFY(selected >= 0);
      QCOMPARE(box("ComboBoxFormat")->currentIndex(), window.Record(selected).FormatIndex);
      const int first = [&] {
        for (int i = 0; i < 3; ++i)
          if (window.Record(i).FileName == Files[0]) return i;
        return -1;
      }();
      Select(window, first);
      QCOMPARE(box("ComboBoxFormat")->currentIndex(), 1);
      QCOMPARE(box("ComboBoxVideoBitRate")->currentText(), QString("1200"));
      QCOMPARE(box("ComboBoxRotate")->currentText(), QString("90"));
      // Kept again while it runs.
      QTRY_VERIFY(StoreShowsSettings(store, Files, Path("killed/state/out")));
      window.Close();
    }
    QVERIFY2(!QFile::exists(store), "a normal close left the task list behind");
  }

  void declinedOrDamagedListGoes() {
    const QString store = Path("declined/tasks.json");
    std::vector<TStoredTask> tasks(1);
    tasks[0].Record.FileName = Files[0];
    QString error;
    QVERIFY2(SaveTaskList(store, tasks, error), qPrintable(error));
    QCOMPARE(QFile::permissions(store) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    {
      const auto window = NextStart(store, QMessageBox::No);
      const TAnsweringPrompts& prompts = window->Prompts();
      QCOMPARE(window->OfferRestore(), 0);
      QCOMPARE(prompts.Asked.size(), 1);
      QCOMPARE(window->TaskCount(), 0);
      QVERIFY(!QFile::exists(store));
    }
    // A damaged file is no list: no question, and it goes.
    QFile damaged(store);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"Kind\": \"video-converter task list\", \"Version\": 1, \"Tasks\": [{\"Record\": 7}");
    damaged.close();
    {
      const auto window = NextStart(store, QMessageBox::No);
      QCOMPARE(window->OfferRestore(), 0);
      QVERIFY(window->Prompts().Asked.isEmpty());
      QVERIFY(!QFile::exists(store));
    }
  }

  // A record that cannot be read costs that record only, and the user is told.
  void badRecordsAreLeftOutAndCounted() {
    const QString store = Path("bad-record/tasks.json");
    auto write = [&](const QList<int>& damaged) {
      std::vector<TStoredTask> tasks(3);
      for (int i = 0; i < 3; ++i) tasks[size_t(i)].Record.FileName = Files[i];
      QString error;
      QVERIFY2(SaveTaskList(store, tasks, error), qPrintable(error));
      QFile file(store);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
      file.close();
      QJsonArray list = root.value("Tasks").toArray();
      for (int i : damaged) {
        QJsonObject task = list[i].toObject();
        QJsonObject record = task.value("Record").toObject();
        record.insert("Flip", 7);  // no such flip
        task.insert("Record", record);
        list[i] = task;
      }
      root.insert("Tasks", list);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QJsonDocument(root).toJson());
    };
    write({1});
    {
      const auto window = NextStart(store, QMessageBox::Yes);
      const TAnsweringPrompts& prompts = window->Prompts();
      QCOMPARE(window->OfferRestore(), 2);
      QCOMPARE(prompts.Asked.size(), 1);
      QVERIFY2(prompts.Asked[0].Text.contains("2 task"), qPrintable(prompts.Asked[0].Text));
      QVERIFY2(prompts.Asked[0].Text.contains(Messages().MS_RestoreDropped.arg(1)),
               qPrintable(prompts.Asked[0].Text));
      QStringList restored{window->Record(0).FileName,
                           window->Record(1).FileName};
      restored.sort();
      QStringList expected{Files[0], Files[2]};
      expected.sort();
      QCOMPARE(restored, expected);
      window->Close();
    }
    // Nothing readable: no question, but a word about what was lost.
    write({0, 1, 2});
    {
      const auto window = NextStart(store, QMessageBox::Yes);
      const TAnsweringPrompts& prompts = window->Prompts();
      QCOMPARE(window->OfferRestore(), 0);
      QCOMPARE(prompts.Asked.size(), 1);
      QCOMPARE(prompts.Asked[0].Text, Messages().MS_RestoreDropped.arg(3));
      QCOMPARE(prompts.Asked[0].Icon, QMessageBox::Warning);
      QVERIFY(!QFile::exists(store));
    }
  }

  void goneSourcesAreNamed() {
    const QString store = Path("gone/tasks.json");
    std::vector<TStoredTask> tasks(2);
    tasks[0].Record.FileName = Files[1];
    tasks[1].Record.FileName = Path("deleted-meanwhile.mp4");
    QString error;
    QVERIFY(SaveTaskList(store, tasks, error));
    const auto window = NextStart(store, TAnsweringPrompts().DefaultAnswer);
    const TAnsweringPrompts& prompts = window->Prompts();
    QCOMPARE(window->OfferRestore(), 1);
    QCOMPARE(window->TaskCount(), 1);
    QCOMPARE(prompts.Asked.size(), 2);
    QVERIFY(prompts.Asked[1].Text.contains("deleted-meanwhile.mp4"));
  }

  // Every field, including the 64-bit times at their unset values.
  void recordsRoundTrip() {
    TCusOutputOptions r;
    r.FileName = "/v/a \"b\".mkv";
    r.ClipStart = UnsetTime;
    r.ClipEnd = NoTime;
    r.ClipSeek = 123456789012345;
    r.SrcFrameRate = 29.97;
    r.WatermarkScale = 0.3;
    r.WatermarkActive = true;
    r.WatermarkPosition = 8;
    r.Flip = fmHorizontal;
    r.Rotate = "270";
    r.SrcSarNum = 32;
    r.SrcSarDen = 27;
    r.SrcInterlaced = true;
    r.SrcAudioBits = 24;
    TCusOutputOptions back;
    QVERIFY(RecordFromJson(RecordToJson(r), back));
    QCOMPARE(RecordToJson(back), RecordToJson(r));
    QCOMPARE(back.SrcSarNum, 32);
    QCOMPARE(back.SrcSarDen, 27);
    QVERIFY(back.SrcInterlaced);
    QCOMPARE(back.SrcAudioBits, 24);
    // A list stored before pixel shapes were kept reads them as square, and
    // one from before sound depths were kept reads the depth as unknown.
    TCusOutputOptions older;
    QVERIFY(RecordFromJson(R"({"FileName": "/a.mp4", "SrcWidth": 720, "SrcHeight": 480})", older));
    QCOMPARE(older.SrcSarNum, 1);
    QCOMPARE(older.SrcSarDen, 1);
    QCOMPARE(older.SrcAudioBits, 0);
    QCOMPARE(back.ClipStart, UnsetTime);
    QCOMPARE(back.ClipEnd, NoTime);
    QCOMPARE(back.ClipSeek, r.ClipSeek);
    TCusOutputOptions bad;
    QVERIFY(!RecordFromJson(R"({"FileName": "/a.mp4", "Flip": 7})", bad));
    QVERIFY(!RecordFromJson(R"({"FileName": "/a.mp4", "ClipStart": "soon"})", bad));
  }

  // The program itself: files on its command line become tasks, a second
  // start hands its files to the running window, and a kill keeps the list.
  void programTakesFilesAndHandsThemOver() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QString store = home.filePath("state/video-converter/tasks.json");
    const QString program = BinDir() + "/app/video-converter";
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {Files[0], Files[1]});
    QVERIFY(first.waitForStarted());
    auto storedFiles = [&] {
      std::vector<TStoredTask> tasks;
      QStringList names;
      if (LoadTaskList(store, tasks))
        for (const TStoredTask& task : tasks) names << task.Record.FileName;
      names.sort();
      return names;
    };
    QStringList two{Files[0], Files[1]};
    two.sort();
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles(), two, 60000);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(Dir.path());
    second.start(program, {"three.mp4"});  // relative to the second start's folder
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QStringList all = Files;
    all.sort();
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles(), all, 60000);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(storedFiles(), all);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (qEnvironmentVariableIsSet(ChildStoreVariable)) return RunChildSession();
  TaskListRestoreTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "task_list_restore_test.moc"
