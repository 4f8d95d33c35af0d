/*
 * Drives TTaskSession only through its public calls and checks both its state and the signals it
 * emits. Tasks are added with a file and settings, probed to fill their facts, stored, made
 * current, removed and cleared. TSpies records every session signal from the moment it is built,
 * so a test that wants a quiet setup (a clip set, a first probe) builds it only after those steps.
 * ChosenSettings and ProbedFacts give fixed values to compare against, and Record joins a task's
 * facts, settings and clip into one TCusOutputOptions.
 */
#include <QSignalSpy>
#include <QTest>

#include "session/task_session.h"

using namespace vc;

namespace {

// Settings that differ from a default TTaskSettings, so an equality check tells a task's own
// settings from defaults; the folder ends in '/', the shape SetOutputFolderOfAll produces.
TTaskSettings ChosenSettings() {
  TTaskSettings settings;
  settings.FormatIndex = 3;
  settings.VideoBitRate = QStringLiteral("800");
  settings.OutputFolder = QStringLiteral("/out/");
  return settings;
}

// What a probe of a 320x240 video with stereo audio finds.
TSourceFacts ProbedFacts() {
  TSourceFacts facts;
  // A file name unlike any task's, so a test can see that probing keeps the task's own name rather
  // than the probe's.
  facts.FileName = QStringLiteral("/elsewhere/probe-copy.mp4");
  facts.Valid = true;
  facts.SrcWidth = 320;
  facts.SrcHeight = 240;
  facts.SrcDuration = 5'000'000;
  facts.SrcChannels = 2;
  facts.CutEnabled = true;
  return facts;
}

// Every signal of a session, recorded.
struct TSpies {
  // Each spy counts only emissions after construction; building TSpies late is how tests leave
  // their setup steps out of the counts.
  explicit TSpies(TTaskSession& s)
      : Added(&s, &TTaskSession::TaskAdded), Removed(&s, &TTaskSession::TaskRemoved),
        Probed(&s, &TTaskSession::SourceProbed), Settings(&s, &TTaskSession::SettingsChanged),
        Clip(&s, &TTaskSession::ClipChanged), Current(&s, &TTaskSession::CurrentChanged) {}
  QSignalSpy Added, Removed, Probed, Settings, Clip, Current;
};

// Reads the first argument of the i-th recorded emission as a TTaskId; every session signal
// checked this way carries the task id first.
TTaskId IdOf(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<TTaskId>(); }

}  // namespace

class TaskSessionTest : public QObject {
  Q_OBJECT
 private slots:
  void addedTasksAreUnprobedWithTheirSettings() {
    TTaskSession session;
    TSpies spies(session);
    const TTaskId a = session.Add(QStringLiteral("/src/a.mp4"), ChosenSettings());
    const TTaskId b = session.Add(QStringLiteral("/src/b.mkv"), TTaskSettings());
    // 0 is never handed out as an id; it means "no task", which Current() returns before any
    // SetCurrent.
    QVERIFY(a != 0 && b != 0 && a != b);
    QCOMPARE(session.Ids(), (QList<TTaskId>{a, b}));
    QCOMPARE(spies.Added.count(), 2);
    QCOMPARE(IdOf(spies.Added, 1), b);
    const TSessionTask* task = session.Task(a);
    QVERIFY(task);
    QCOMPARE(task->Facts.FileName, QStringLiteral("/src/a.mp4"));
    QVERIFY(!task->Facts.Valid);  // not convertible before its probe
    QVERIFY(!task->SettingsSaved);
    QVERIFY(task->Settings == ChosenSettings());
    QCOMPARE(session.Current(), TTaskId(0));
  }

  void probeFillsFactsAndLeavesSettingsAndClip() {
    TTaskSession session;
    const TTaskId id = session.Add(QStringLiteral("/src/a.mp4"), ChosenSettings());
    TClipChoice clip;
    clip.CutChecked = true;
    clip.ClipStart = 1'000'000;
    clip.ClipEnd = 2'000'000;
    // The clip is set before the spies exist, so ClipChanged from this call is not counted below.
    session.SetClip(id, clip);
    TSpies spies(session);
    // The third argument comes back as Unreadable, checked below.
    session.SetProbed(id, ProbedFacts(), true);
    QCOMPARE(spies.Probed.count(), 1);
    QCOMPARE(IdOf(spies.Probed, 0), id);
    // A probe fills facts only: it emits neither SettingsChanged nor ClipChanged.
    QCOMPARE(spies.Settings.count() + spies.Clip.count(), 0);
    const TSessionTask& task = *session.Task(id);
    QCOMPARE(task.Facts.SrcWidth, 320);
    QVERIFY(task.Facts.Valid && task.Facts.CutEnabled && task.Unreadable);
    QCOMPARE(task.Facts.FileName, QStringLiteral("/src/a.mp4"));  // the task's file, not the probe's copy
    QVERIFY(task.Settings == ChosenSettings());
    QVERIFY(task.Clip == clip);
    QVERIFY(!task.SettingsSaved);
    // The assembled record carries every part.
    const TCusOutputOptions record = session.Record(id);
    // Each value comes from a different part: 240 from the probed facts, "800" from the settings,
    // 2'000'000 from the clip.
    QCOMPARE(record.SrcHeight, 240);
    QCOMPARE(record.VideoBitRate, QStringLiteral("800"));
    QCOMPARE(record.ClipEnd, 2'000'000);
    QCOMPARE(record.FileName, QStringLiteral("/src/a.mp4"));
  }

  void settingsEditsAreAnnouncedOnlyWhenTheyChange() {
    TTaskSession session;
    const TTaskId id = session.Add(QStringLiteral("/src/a.mp4"), ChosenSettings());
    session.SetProbed(id, ProbedFacts());
    TSpies spies(session);
    // The first store marks the settings stored, even when equal.
    session.SetSettings(id, ChosenSettings());
    QCOMPARE(spies.Settings.count(), 1);
    QVERIFY(session.Task(id)->SettingsSaved);
    // An equal store after the first one emits nothing; the count stays at 1.
    session.SetSettings(id, ChosenSettings());
    QCOMPARE(spies.Settings.count(), 1);
    TTaskSettings edited = ChosenSettings();
    edited.Rotate = QStringLiteral("90");
    TCusOutputOptions panels = session.Record(id);
    // Overwrites only the settings part of the record through its base, leaving the facts and clip
    // that Record gave.
    static_cast<TTaskSettings&>(panels) = edited;
    panels.SrcWidth = 1;  // a store never writes facts
    session.Store(id, panels);
    // Rotate changed, so SettingsChanged fires a second time; the clip part is unchanged, so
    // ClipChanged does not.
    QCOMPARE(spies.Settings.count(), 2);
    QCOMPARE(spies.Clip.count(), 0);
    QCOMPARE(session.Task(id)->Settings.Rotate, QStringLiteral("90"));
    QCOMPARE(session.Task(id)->Facts.SrcWidth, 320);
    QCOMPARE(spies.Probed.count(), 0);

    // The folder is trimmed and given a trailing '/': " /new " becomes "/new/", and the change is
    // announced as a third SettingsChanged.
    session.SetOutputFolderOfAll(QStringLiteral(" /new "));
    QCOMPARE(session.Task(id)->Settings.OutputFolder, QStringLiteral("/new/"));
    QCOMPARE(spies.Settings.count(), 3);
  }

  void removingTheCurrentTaskLeavesNoneAndIdsStay() {
    TTaskSession session;
    const TTaskId a = session.Add(QStringLiteral("/src/a.mp4"), TTaskSettings());
    const TTaskId b = session.Add(QStringLiteral("/src/b.mp4"), TTaskSettings());
    const TTaskId c = session.Add(QStringLiteral("/src/c.mp4"), TTaskSettings());
    TSpies spies(session);
    session.SetCurrent(b);
    QCOMPARE(session.Current(), b);
    session.SetCurrent(b);  // no change, no signal
    QCOMPARE(spies.Current.count(), 1);

    // Removing the current task also resets the current one to 0, announced as a second
    // CurrentChanged carrying 0.
    session.Remove(b);
    QCOMPARE(session.Current(), TTaskId(0));
    QCOMPARE(spies.Current.count(), 2);
    QCOMPARE(IdOf(spies.Current, 1), TTaskId(0));
    QCOMPARE(spies.Removed.count(), 1);
    QCOMPARE(IdOf(spies.Removed, 0), b);
    QVERIFY(!session.Contains(b));
    QVERIFY(!session.Task(b));
    // The others keep their ids, and an id is not given again.
    QCOMPARE(session.Ids(), (QList<TTaskId>{a, c}));
    QCOMPARE(session.Task(c)->Facts.FileName, QStringLiteral("/src/c.mp4"));
    const TTaskId d = session.Add(QStringLiteral("/src/d.mp4"), TTaskSettings());
    QVERIFY(d != a && d != b && d != c);

    // A removed or unknown task cannot become current, nor be changed.
    session.SetCurrent(b);
    QCOMPARE(session.Current(), TTaskId(0));
    session.SetProbed(b, ProbedFacts());
    session.SetSettings(b, ChosenSettings());
    // Calls on a removed id change nothing and emit nothing.
    QCOMPARE(spies.Probed.count() + spies.Settings.count(), 0);

    // Removing one that is not current leaves the current one.
    session.SetCurrent(c);
    session.Remove(a);
    QCOMPARE(session.Current(), c);
    // Clear removes the remaining c and d; with b and a removed before, TaskRemoved totals 4, and
    // the current task is reset to 0.
    session.Clear();
    QCOMPARE(session.Count(), 0);
    QCOMPARE(session.Current(), TTaskId(0));
    QCOMPARE(spies.Removed.count(), 4);
  }

  void restoredRecordKeepsItsParts() {
    TCusOutputOptions record;
    // The facts part comes from ProbedFacts, then the name is replaced so the kept record's own
    // file is what must come back.
    static_cast<TSourceFacts&>(record) = ProbedFacts();
    record.FileName = QStringLiteral("/src/kept.mp4");
    static_cast<TTaskSettings&>(record) = ChosenSettings();
    record.ClipStart = 7;
    record.SettingsSaved = true;
    record.TrackPosition = 42;  // the view's, not kept here
    TTaskSession session;
    // AddRecord takes the whole record; facts, settings, clip start and SettingsSaved survive the
    // round trip, while TrackPosition comes back as 0.
    const TTaskId id = session.AddRecord(record);
    const TCusOutputOptions back = session.Record(id);
    QVERIFY(static_cast<const TSourceFacts&>(back) == static_cast<const TSourceFacts&>(record));
    QVERIFY(static_cast<const TTaskSettings&>(back) == static_cast<const TTaskSettings&>(record));
    QCOMPARE(back.ClipStart, 7);
    QVERIFY(back.SettingsSaved);
    QCOMPARE(back.TrackPosition, 0);
  }
};

QTEST_GUILESS_MAIN(TaskSessionTest)
#include "task_session_test.moc"
