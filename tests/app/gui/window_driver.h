#pragma once
// The one way window tests build and drive the main window: a window in a
// home of its own, its questions answered by TAnsweringPrompts, its controls
// found by object name or accessible name as a user or a screen reader finds
// them, and a person's actions (click, choose, type, check, keys, rows,
// menus) as calls. Whatever a test still needs of the window's C++ API goes
// through a method here, so a change of that API changes only this file.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <source_location>
#include <type_traits>

#include "answering_prompts.h"
#include "user_edits.h"
#include "batch/batch_job.h"
#include "clip/clip_state.h"
#include "core/task_record.h"
#include "session/task_session.h"
#include "window/main_window.h"

class QObject;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class IDesktopServices;
class TQtMainThreadBridge;
class TSourcePreview;

namespace test_detail {
// Records a failure at the caller's place and ends the test program: a
// control a test needs is missing, and there is nothing sensible to go on with.
[[noreturn]] void FailMissing(const QString& what, const std::source_location& where);
// The name a screen reader says for the widget.
QString SpokenName(QWidget* widget);
}  // namespace test_detail

// How the window under test starts. The default is the common test window:
// the build's media libraries, no help page, the task list kept against a
// crash in the home; the language files only when named.
struct TWindowOptions {
  // false: only the settings and scratch files are placed in the home; no
  // help page of the test's (the shipped one), no task list kept, and the
  // libraries from LibraryFolder (empty: a folder in the home, so none load).
  bool TestPlaces = true;
  QString LanguagesFolder;  // language files and "Lug.idx"; empty: as the places say
  QString Language;         // remembered as the last run's language before the start
  QString LibraryFolder;    // empty: as the places say
  QString OutputFolder;     // put into the output folder field once the window is built
  QString Home;             // the window's home; empty: a temporary folder of the driver's
  bool Show = false;        // shown (offscreen) and waited for
  bool CLocale = false;     // numbers in the C locale
  bool EngineEvents = true; // the engine's events served from the Qt event loop
  QString TaskListStore;    // where the task list is kept against a crash; empty: as the places say
};

class TWindowDriver {
 public:
  // Task list columns, as the list shows them.
  static constexpr int ColFile = 0, ColFormat = 1, ColTotalTime = 2, ColClipTime = 3, ColProgress = 4;

  explicit TWindowDriver(TWindowOptions options = {});
  ~TWindowDriver();
  TWindowDriver(const TWindowDriver&) = delete;
  TWindowDriver& operator=(const TWindowDriver&) = delete;

  // The build's language files; the program's own media libraries.
  static QString BuildLanguages();
  static QString ProgramLibraries();

  // --- the window's life ---
  // Builds the window (shown when the options say so).
  void Start();
  // Shows the window and waits until it is exposed.
  void Show();
  // Closes the window as its close button does; false: it stayed open.
  bool Close();
  // Destroys the window (and a progress window left over) without closing it.
  void Destroy();
  // A new window in the same home, as at the next start of the program.
  void Restart();
  bool Started() const { return FWindow != nullptr; }
  QWidget& Window() const;
  TAnsweringPrompts& Prompts() { return FPrompts; }
  QString Home() const { return FHomePath; }
  QString HomeFile(const QString& name) const;
  const TMainWindowPlaces& Places() const { return FPlaces; }

  // --- finding controls ---
  // The control of the main window (menus and actions included) with that
  // object name, else the one a screen reader names so; fails the test when
  // there is none.
  template <class T>
  T* Find(const QString& objectNameOrAccessibleName,
          const std::source_location& where = std::source_location::current()) const {
    return FindIn<T>(Window(), objectNameOrAccessibleName, where);
  }
  // The same, nullptr when absent.
  template <class T>
  T* TryFind(const QString& objectNameOrAccessibleName) const {
    return TryFindIn<T>(Window(), objectNameOrAccessibleName);
  }
  template <class T>
  static T* FindIn(QWidget& root, const QString& name,
                   const std::source_location& where = std::source_location::current()) {
    if (T* found = TryFindIn<T>(root, name)) return found;
    test_detail::FailMissing(QStringLiteral("no control \"%1\" in %2").arg(name, root.objectName()), where);
  }
  template <class T>
  static T* TryFindIn(QWidget& root, const QString& name) {
    if (root.objectName() == name)
      if (T* self = qobject_cast<T*>(&root)) return self;
    const QList<T*> all = root.findChildren<T*>();
    for (T* object : all)
      if (object->objectName() == name) return object;
    for (T* object : all) {
      if constexpr (std::is_base_of_v<QWidget, T>) {
        if (test_detail::SpokenName(object) == name) return object;
      } else if constexpr (std::is_base_of_v<QAction, T>) {
        if (QString(object->text()).remove(QLatin1Char('&')) == name) return object;
      }
    }
    return nullptr;
  }
  // A top-level window of the application by object name (the progress
  // window "FrmPress", the auto-cut dialog "FrmAutoCut"); only shown ones.
  static QWidget* TopLevel(const QString& objectName);

  // --- a person's actions ---
  void Click(const QString& button);
  void Trigger(const QString& action);
  // Chooses the item with exactly that text (or at that index), as picking
  // it from the list does.
  void Choose(const QString& combo, const QString& itemText);
  void ChooseIndex(const QString& combo, int index);
  // The radio button of that index in a group box of radio buttons; -1 when none is checked.
  void ChooseRadio(const QString& group, int index);
  int RadioIndex(const QString& group) const;
  // Clicks the box when it is not already in that state.
  void Check(const QString& box, bool on);
  // Replaces the field's text by typing it (no Enter).
  void Type(const QString& field, const QString& text);
  // Puts the whole text into the field at once, as a paste does (textEdited),
  // without leaving the field (no editingFinished): a setting a test sets up.
  void SetText(const QString& field, const QString& text);
  void PressKey(const QString& control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void PressKeyOnWindow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // The context menu of the task list at a place in it; returns the menu shown.
  QWidget* RightClickTasks(const QPoint& at);
  // A right click on any control (on a list's viewport for a list); returns
  // the pop-up menu shown, nullptr when none came up.
  QWidget* RightClick(const QString& control, const QPoint& at = QPoint(5, 5));
  void ChooseLanguage(const QString& language);

  // --- files and tasks ---
  // Through the Add button's dialog, then waits for the probes.
  void AddWithDialog(const QStringList& files);
  // As dropped on the task list; then waits for the probes.
  void DropOnTasks(const QStringList& files);
  // A drop of files (as URLs) onto any widget; waits for the probes.
  void Drop(QWidget* target, const QStringList& files);
  // Handed over without an event loop running (a drop's rows, a second start's files).
  void AddFiles(const QStringList& files);
  void AddStartFiles(const QStringList& files);
  void WaitForProbes(int timeoutMs = 120000);
  void WaitForPreview(int timeoutMs = 60000);
  int PendingProbes() const;
  const QThread* LastProbeThread() const;
  bool EnsureLibrariesLoaded();

  QTreeWidget* TaskList() const;
  int TaskCount() const;
  QTreeWidgetItem* Row(int index) const;
  QStringList TaskNames() const;
  QString RowText(int row, int column) const;
  QString RowToolTip(int row, int column) const;
  int RowImage(int row) const;
  Qt::CheckState RowCheck(int row) const;
  void CheckRow(int row, bool on);
  bool RowHighlighted(int row) const;
  int HighlightedCount() const;
  // Makes the row the current one and highlights it, then waits for its preview.
  void SelectRow(int row);
  // Highlights one more row, the current one staying.
  void HighlightRow(int row);
  void ClearHighlight();
  // The row whose task the panels show; -1: none.
  int CurrentRow() const;
  // What is stored of a task (the shown one's settings as last stored).
  TCusOutputOptions Record(int row) const;
  // The task session behind the rows: its tasks in order, its current one,
  // a row's task, and the settings it holds for a row now (nothing stored first).
  QList<TTaskId> SessionIds() const;
  TTaskId SessionCurrent() const;
  TTaskId RowId(int row) const;
  TTaskSettings SessionSettings(int row) const;
  // A row's facts replaced as its probe would put them (tracks a test sets by hand).
  void SetSourceFacts(int row, const TSourceFacts& facts);
  // The session itself, for facts only a probe of an unusual film would give.
  TTaskSession& Session() const;
  // What the settings panel shows, as a task's settings.
  TCusOutputOptions ShownSettings() const;
  // The row the task list counts as selected (the current one when
  // highlighted, else the first highlighted); -1: none.
  int SelectedRow() const;
  // Stores the shown task's settings as leaving its row does; what it holds then.
  TCusOutputOptions StoreShownTask();
  // A task's settings shown in the panel, and the panel back at its defaults.
  void ShowSettings(const TCusOutputOptions& settings);
  void ResetShownSettings();
  // The task list kept from a crash offered back as at the start; the tasks restored.
  int OfferRestore();
  // Rows moved as a drag in the list moves them.
  void MoveRows(const QList<int>& rows, int before);
  void SaveTaskListNow();

  // --- the batch ---
  void Convert();
  bool BatchWorking() const;
  int EngineTaskCount() const;
  bool RunnerRunning() const;
  void PauseBatch();
  void ResumeBatch();
  void ReportProgress(int taskIndex, qint64 currentUs, qint64 totalUs);
  int CountIn(TJobState state) const;
  bool BatchPaused() const;
  // Stops the whole batch, as the runner does at Cancel.
  void StopBatch();
  // Whether the engine is asked for the pictures and the sound of what it encodes.
  bool EngineWantsPreviewPicture() const;
  bool EngineWantsPreviewSound() const;
  // Where the batch's end is announced and its folders opened.
  void SetDesktop(IDesktopServices* desktop);
  // Called (in context) at every progress report of a task, and for every
  // picture the progress window's live preview receives.
  QMetaObject::Connection OnJobProgress(QObject* context, std::function<void()> handler);
  QMetaObject::Connection OnPreviewPicture(QObject* context, std::function<void()> handler);
  // Waits for the batch to end and the progress window to offer Close.
  void WaitForBatch(int timeoutMs = 120000);
  // The progress window while shown; nullptr otherwise.
  static QWidget* ProgressWindow();
  // A control of the progress window; fails the test when there is no such window or control.
  template <class T>
  static T* InProgress(const QString& name, const std::source_location& where = std::source_location::current()) {
    QWidget* progress = ProgressWindow();
    if (!progress) test_detail::FailMissing(QStringLiteral("no progress window (for \"%1\")").arg(name), where);
    return FindIn<T>(*progress, name, where);
  }
  void CloseProgressWindow();
  // Whether a progress window exists at all, shown or not (it is deleted when closed).
  static bool ProgressWindowExists();
  // The auto-cut dialog while it is up (its owner opens it modal); nullptr otherwise.
  static QWidget* AutoCutDialog();
  // Deletes a progress window left over, as at the end of a test.
  static void DiscardProgressWindow();
  // A progress window of its own, over owner, in the language (texts from
  // languagesFolder), as a batch opens it; returns it.
  static QWidget* OpenProgressWindow(QWidget* owner, IUserPrompts& prompts, const QString& language,
                                     const QString& languagesFolder = QString());
  // The progress window showing a running task or the end of the batch.
  static void ShowProgress(QWidget* progress, int percent, const QString& output, const QString& speed);
  static void ShowProgressDone(QWidget* progress, int errorCount);
  // The time-left figure worked out again now rather than at its timer.
  static void RefreshTimeLeft(QWidget* progress);

  // --- the window's state ---
  void LockInterface();
  void UnlockInterface();
  QString CurrentLanguage() const;
  bool TitlePrefixFlag() const;
  // The source preview (the picture, its times, its decoder) and the clip marked on it.
  TSourcePreview& Preview() const;
  TClipState ClipState() const;

 private:
  TMainWindow& Main() const;

  TWindowOptions FOptions;
  std::unique_ptr<QTemporaryDir> FOwnHome;
  QString FHomePath;
  TMainWindowPlaces FPlaces;
  TAnsweringPrompts FPrompts;
  bool FHasBridge = false;
  std::unique_ptr<TMainWindow> FWindow;
};

}  // namespace vc
