/*
 * Drives the main window the way a person would, for GUI tests, and reads back its rows, session,
 * batch and progress window. The constructor settles the home folder and the places the window
 * uses; Start writes the chosen language into the options file and builds the window; Restart and
 * Destroy rebuild or drop it. Controls are looked up by object name, and calls that reach the
 * window through Main must come after Start, or the process ends at once. Drivers that want engine
 * events share one main-thread bridge, counted across all live drivers.
 */
#include "window_driver.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "batch/batch_runner.h"
#include "clip/clip_controller.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "i18n/language_switch.h"
#include "preview/source_preview.h"
#include "progress/frm_press.h"
#include "progress/live_preview_feed.h"
#include "startup/task_list_keeper.h"
#include "tasks/batch_run.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/source_probe_worker.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "test_window_places.h"

namespace vc {

namespace test_detail {

// Reports the failure at the caller's source location, then ends the whole process with code 1
// through _Exit, so no destructors or exit handlers run. Both streams are flushed first so the log
// is complete. Callers such as Main and Row rely on this never returning, since they go on to
// dereference what they looked up.
void FailMissing(const QString& what, const std::source_location& where) {
  QTest::qFail(qPrintable(what), where.file_name(), int(where.line()));
  // A test cannot go on without the control; the failure above is in the log.
  std::fprintf(stderr, "FAIL: %s (%s:%u)\n", qPrintable(what), where.file_name(), unsigned(where.line()));
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// Gives the name a screen reader would speak: the widget's own accessible name if one is set,
// otherwise the name its accessibility interface reports, or an empty string when Qt offers no
// interface for it.
QString SpokenName(QWidget* widget) {
  if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
  return node ? node->text(QAccessible::Name) : QString();
}

}  // namespace test_detail

namespace {

// The engine's events are served while any driver lives; one bridge at a time.
int GDrivers = 0;
// Created by the first driver that asks for engine events and deleted by the last such driver;
// drivers without EngineEvents never touch GDrivers.
TQtMainThreadBridge* GBridge = nullptr;

}  // namespace

TWindowDriver::TWindowDriver(TWindowOptions options) : FOptions(std::move(options)) {
  // Test mode points QStandardPaths' writable locations away from the user's real ones.
  QStandardPaths::setTestModeEnabled(true);
  if (FOptions.CLocale) QLocale::setDefault(QLocale::c());
  if (FOptions.EngineEvents) {
    FHasBridge = true;
    // Post-increment: only the driver that finds the count at 0 makes the bridge. With two
    // drivers, the first takes it from 0 to 1 and creates it, and the second takes it from 1 to 2
    // and reuses it.
    if (GDrivers++ == 0) GBridge = new TQtMainThreadBridge;
  }
  // With no Home given, the driver owns a temporary folder that is removed along with the driver;
  // a given Home is used and left in place.
  if (FOptions.Home.isEmpty()) {
    FOwnHome = std::make_unique<QTemporaryDir>();
    FHomePath = FOwnHome->path();
  } else {
    FHomePath = FOptions.Home;
  }
  const QDir home(FHomePath);
  // Without TestPlaces, the options file, scratch folder and library folder all sit under the home
  // folder, and LanguagesFolder keeps its default.
  if (FOptions.TestPlaces) {
    FPlaces = TestWindowPlaces(FHomePath);
  } else {
    FPlaces.OptionsFile = home.filePath(QStringLiteral("Options.ini"));
    FPlaces.TmpFolder = home.filePath(QStringLiteral("Tmp/"));
    FPlaces.LibraryFolder = home.filePath(QStringLiteral("LibAV"));
  }
  // Each non-empty option overrides whichever set of places was chosen above.
  if (!FOptions.LanguagesFolder.isEmpty()) FPlaces.LanguagesFolder = FOptions.LanguagesFolder;
  if (!FOptions.LibraryFolder.isEmpty()) FPlaces.LibraryFolder = FOptions.LibraryFolder;
  if (!FOptions.TaskListStore.isEmpty()) FPlaces.TaskListStore = FOptions.TaskListStore;
}

TWindowDriver::~TWindowDriver() {
  // The window goes first, while the bridge still exists. The bridge is deleted only when the last
  // driver holding one ends: with two such drivers, the first destructor takes the count from 2 to
  // 1 and keeps it.
  Destroy();
  if (FHasBridge && --GDrivers == 0) {
    delete GBridge;
    GBridge = nullptr;
  }
}

QString TWindowDriver::BuildLanguages() {
  // The trailing slash lets callers append a file name directly.
  return qEnvironmentVariable("VC_TEST_BIN_DIR") + QStringLiteral("/app/Languages/");
}

QString TWindowDriver::ProgramLibraries() { return TMainWindow::DefaultPlaces().LibraryFolder; }

void TWindowDriver::Start() {
  // The language goes into the options file before the window is built, so the window starts in
  // it. If the write fails, QVERIFY returns from Start and no window is made.
  if (!FOptions.Language.isEmpty())
    QVERIFY(TIniFile(FPlaces.OptionsFile).WriteString(QStringLiteral("LANGUAGE"), QStringLiteral("Default"),
                                                      FOptions.Language));
  FWindow = std::make_unique<TMainWindow>(FPrompts, FPlaces);
  // SetText rather than Type, for the reason given in SetText.
  if (!FOptions.OutputFolder.isEmpty()) SetText(QStringLiteral("EditPath"), FOptions.OutputFolder);
  if (FOptions.Show) Show();
}

void TWindowDriver::Show() {
  Window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&Window()));
}

// Passes on close's answer, which is false when the window refuses to close.
bool TWindowDriver::Close() { return Window().close(); }

void TWindowDriver::Destroy() {
  DiscardProgressWindow();
  FWindow.reset();
}

void TWindowDriver::Restart() {
  // The new window gets the same prompts and places, so it reads the same options file. The
  // language and output folder are not written again.
  Destroy();
  FWindow = std::make_unique<TMainWindow>(FPrompts, FPlaces);
  if (FOptions.Show) Show();
}

TMainWindow& TWindowDriver::Main() const {
  if (!FWindow) test_detail::FailMissing(QStringLiteral("the window was not started"), std::source_location::current());
  return *FWindow;
}

QWidget& TWindowDriver::Window() const { return Main(); }

QString TWindowDriver::HomeFile(const QString& name) const { return QDir(FHomePath).filePath(name); }

// Only visible windows count, so a hidden progress window yields nullptr here;
// ProgressWindowExists counts hidden ones too.
QWidget* TWindowDriver::TopLevel(const QString& objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == objectName && widget->isVisible()) return widget;
  return nullptr;
}

// --- a person's actions ---

void TWindowDriver::Click(const QString& button) { Find<QAbstractButton>(button)->click(); }

void TWindowDriver::Trigger(const QString& action) { Find<QAction>(action)->trigger(); }

void TWindowDriver::Choose(const QString& combo, const QString& itemText) {
  auto* box = Find<QComboBox>(combo);
  // The item's text must match exactly. A missing item ends the process.
  const int index = box->findText(itemText, Qt::MatchExactly);
  if (index < 0)
    test_detail::FailMissing(QStringLiteral("no item \"%1\" in %2").arg(itemText, combo),
                             std::source_location::current());
  ChooseIndex(combo, index);
}

void TWindowDriver::ChooseIndex(const QString& combo, int index) {
  auto* box = Find<QComboBox>(combo);
  // The user_edits.h Choose also emits activated, as a person's choice does; a bad index fails the
  // test and returns.
  QVERIFY2(index >= 0 && index < box->count(), qPrintable(combo));
  ::Choose(box, index);
}

static QButtonGroup* RadioGroup(QWidget& box) {
  // Takes the first QButtonGroup among the group box's children. It may be null, which both
  // callers check.
  auto* group = box.findChild<QButtonGroup*>();
  return group;
}

void TWindowDriver::ChooseRadio(const QString& group, int index) {
  // The index is the button's id in the group; RadioIndex gives -1 when no group exists or no
  // button is checked.
  QButtonGroup* buttons = RadioGroup(*Find<QGroupBox>(group));
  QVERIFY2(buttons && buttons->button(index), qPrintable(group));
  buttons->button(index)->click();
}

int TWindowDriver::RadioIndex(const QString& group) const {
  QButtonGroup* buttons = RadioGroup(*Find<QGroupBox>(group));
  return buttons ? buttons->checkedId() : -1;
}

void TWindowDriver::Check(const QString& box, bool on) { Tick(Find<QAbstractButton>(box), on); }

void TWindowDriver::Type(const QString& field, const QString& text) {
  auto* edit = Find<QLineEdit>(field);
  edit->setFocus();
  // The typed keys replace the selected text. With empty text, keyClicks would type nothing and
  // leave the old text, hence the Delete.
  edit->selectAll();
  // Nothing to type: the old text is deleted, as a person clears a field.
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void TWindowDriver::SetText(const QString& field, const QString& text) {
  // Not left: leaving the output folder's field would choose the folder for
  // every task and remember it.
  ::Type(Find<QLineEdit>(field), text);
}

void TWindowDriver::PressKey(const QString& control, int key, Qt::KeyboardModifiers modifiers) {
  // The int key is cast to Qt::Key unchecked, with any modifiers the caller passes.
  QTest::keyClick(Find<QWidget>(control), Qt::Key(key), modifiers);
}

void TWindowDriver::PressKeyOnWindow(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(&Window(), Qt::Key(key), modifiers);
}

QWidget* TWindowDriver::RightClickTasks(const QPoint& at) {
  RightClick(QStringLiteral("ListViewFiles"), at);
  // Returns the task menu by its name rather than the active popup that RightClick gives back.
  return Find<QMenu>(QStringLiteral("PopupMenuTask"));
}

QWidget* TWindowDriver::RightClick(const QString& control, const QPoint& at) {
  QWidget* target = Find<QWidget>(control);
  // Scroll areas take context-menu events on their viewport, so the event goes there, and at is in
  // the viewport's coordinates.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  // sendEvent is synchronous, so any menu opened by the event is already the active popup; this is
  // null if none opened.
  return QApplication::activePopupWidget();
}

void TWindowDriver::ChooseLanguage(const QString& language) {
  // Language menu items are named "PM_" plus the language, for example "PM_German".
  Trigger(QStringLiteral("PM_") + language);
}

// --- files and tasks ---

void TWindowDriver::AddWithDialog(const QStringList& files) {
  // The prompts hand these files over in place of a file dialog.
  FPrompts.FilesToOpen = files;
  Click(QStringLiteral("BtnAdd"));
  WaitForProbes();
}

void TWindowDriver::DropOnTasks(const QStringList& files) { Drop(TaskList()->viewport(), files); }

void TWindowDriver::Drop(QWidget* target, const QStringList& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  mime.setUrls(urls);
  const QPointF at(20, 20);
  // Drag-enter goes before the drop, as in a real drag, both at (20, 20) in target coordinates
  // with a copy action.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  WaitForProbes();
}

void TWindowDriver::AddFiles(const QStringList& files) { Main().AddFiles(files); }

void TWindowDriver::AddStartFiles(const QStringList& files) { Main().AddStartFiles(files); }

void TWindowDriver::WaitForProbes(int timeoutMs) {
  QTRY_COMPARE_WITH_TIMEOUT(PendingProbes(), 0, timeoutMs);
  // Waits until no probe is pending, then until the preview is idle.
  WaitForPreview();  // the selected row's source opened
}

void TWindowDriver::WaitForPreview(int timeoutMs) {
  QTRY_VERIFY_WITH_TIMEOUT(!Main().Preview().Busy(), timeoutMs);
}

int TWindowDriver::PendingProbes() const { return Main().PendingProbes(); }

const QThread* TWindowDriver::LastProbeThread() const { return Main().Probes().LastProbeThread(); }

bool TWindowDriver::EnsureLibrariesLoaded() { return Main().EnsureLibrariesLoaded(); }

QTreeWidget* TWindowDriver::TaskList() const { return Find<QTreeWidget>(QStringLiteral("ListViewFiles")); }

int TWindowDriver::TaskCount() const { return TaskList()->topLevelItemCount(); }

QTreeWidgetItem* TWindowDriver::Row(int index) const {
  QTreeWidgetItem* item = TaskList()->topLevelItem(index);
  if (!item)
    test_detail::FailMissing(QStringLiteral("no task row %1 (of %2)").arg(index).arg(TaskCount()),
                             std::source_location::current());
  return item;
}

QStringList TWindowDriver::TaskNames() const {
  QStringList names;
  for (int i = 0; i < TaskCount(); ++i) names << Row(i)->text(ColFile);
  return names;
}

QString TWindowDriver::RowText(int row, int column) const { return Row(row)->text(column); }

QString TWindowDriver::RowToolTip(int row, int column) const { return Row(row)->toolTip(column); }

// The image index sits as user-role data in the file column; a row without it reads as 0.
int TWindowDriver::RowImage(int row) const { return Row(row)->data(ColFile, Qt::UserRole).toInt(); }

Qt::CheckState TWindowDriver::RowCheck(int row) const { return Row(row)->checkState(ColFile); }

// Sets the check from code, not as a click, so no person's-edit signal goes out.
void TWindowDriver::CheckRow(int row, bool on) { Row(row)->setCheckState(ColFile, on ? Qt::Checked : Qt::Unchecked); }

bool TWindowDriver::RowHighlighted(int row) const { return Row(row)->isSelected(); }

int TWindowDriver::HighlightedCount() const { return int(TaskList()->selectedItems().size()); }

void TWindowDriver::SelectRow(int row) {
  // Makes the row current and selected, then waits because selecting opens its source in the
  // preview. HighlightRow only selects and does not wait.
  QTreeWidgetItem* item = Row(row);
  TaskList()->setCurrentItem(item);
  item->setSelected(true);
  WaitForPreview();
}

void TWindowDriver::HighlightRow(int row) { Row(row)->setSelected(true); }

void TWindowDriver::ClearHighlight() { TaskList()->clearSelection(); }

int TWindowDriver::CurrentRow() const {
  // Uses the window's current item, which can differ from SelectedRow's Tasks().Selected(); each
  // gives -1 when there is none.
  TTaskItem* current = Main().CurrentItem();
  return current ? TaskList()->indexOfTopLevelItem(current) : -1;
}

TCusOutputOptions TWindowDriver::Record(int row) const { return Main().RecordOf(TTaskItem::From(Row(row))); }

QList<TTaskId> TWindowDriver::SessionIds() const { return Main().Session().Ids(); }

TTaskId TWindowDriver::SessionCurrent() const { return Main().Session().Current(); }

TTaskSession& TWindowDriver::Session() const { return Main().Session(); }

TTaskId TWindowDriver::RowId(int row) const { return TTaskItem::From(Row(row))->Id; }

TTaskSettings TWindowDriver::SessionSettings(int row) const {
  const TSessionTask* task = Main().Session().Task(RowId(row));
  // A row with no session task ends the process.
  if (!task) test_detail::FailMissing(QStringLiteral("no task behind row %1").arg(row), std::source_location::current());
  return task->Settings;
}

void TWindowDriver::SetSourceFacts(int row, const TSourceFacts& facts) {
  Main().Session().SetProbed(RowId(row), facts);
}

TCusOutputOptions TWindowDriver::ShownSettings() const {
  TCusOutputOptions shown;
  Main().OutputPanel().ReadSettings(shown);
  return shown;
}

int TWindowDriver::SelectedRow() const {
  TTaskItem* selected = Main().Tasks().Selected();
  return selected ? TaskList()->indexOfTopLevelItem(selected) : -1;
}

TCusOutputOptions TWindowDriver::StoreShownTask() {
  // Copies what the panel shows into the current task, then returns that task's stored record;
  // with no task shown the process ends.
  if (!Main().CurrentItem())
    test_detail::FailMissing(QStringLiteral("no task is shown"), std::source_location::current());
  Main().StoreCurrentTask();
  return Main().CurrentRecord();
}

void TWindowDriver::ShowSettings(const TCusOutputOptions& settings) { Main().OutputPanel().WriteSettings(settings); }

void TWindowDriver::ResetShownSettings() { Main().OutputPanel().ResetSettings(); }

int TWindowDriver::OfferRestore() { return Main().Keeper().OfferRestore(); }

void TWindowDriver::MoveRows(const QList<int>& rows, int before) { Main().Tasks().MoveRows(rows, before); }

void TWindowDriver::SaveTaskListNow() { Main().Keeper().SaveNow(); }

// --- the batch ---

void TWindowDriver::Convert() { Click(QStringLiteral("BtnSave")); }

bool TWindowDriver::BatchWorking() const { return Main().FFEncoderDo().Working(); }

int TWindowDriver::EngineTaskCount() const { return Main().FFEncoderDo().TasksCount(); }

bool TWindowDriver::RunnerRunning() const { return Main().Batch().Runner().Running(); }

void TWindowDriver::PauseBatch() { Main().FFEncoderDo().Pause(); }

void TWindowDriver::ResumeBatch() { Main().FFEncoderDo().Resume(); }

void TWindowDriver::ReportProgress(int taskIndex, qint64 currentUs, qint64 totalUs) {
  // Feeds the runner a progress report as if the engine had sent it, using the task's index and
  // the current and total durations.
  engine::TProgressInfo info;
  info.TaskIndex = taskIndex;
  info.CurrentDuration = currentUs;
  info.TotalDuration = totalUs;
  Main().Batch().Runner().ReportProgress(info);
}

int TWindowDriver::CountIn(TJobState state) const { return Main().Batch().Runner().CountIn(state); }

bool TWindowDriver::BatchPaused() const { return Main().FFEncoderDo().Paused(); }

void TWindowDriver::StopBatch() { Main().Batch().Runner().Stop(); }

bool TWindowDriver::EngineWantsPreviewPicture() const { return Main().FFEncoderDo().PreviewBitmap(); }

bool TWindowDriver::EngineWantsPreviewSound() const { return Main().FFEncoderDo().PreviewAudio(); }

void TWindowDriver::SetDesktop(IDesktopServices* desktop) { Main().Batch().SetDesktop(desktop); }

QMetaObject::Connection TWindowDriver::OnJobProgress(QObject* context, std::function<void()> handler) {
  // The handler ignores the signal's arguments; the connection ends when context is destroyed.
  return QObject::connect(&Main().Batch().Runner(), &TBatchRunner::JobProgress, context,
                          [handler = std::move(handler)] { handler(); });
}

QMetaObject::Connection TWindowDriver::OnPreviewPicture(QObject* context, std::function<void()> handler) {
  return QObject::connect(&Main().Batch().PreviewFeed(), &TLivePreviewFeed::Picture, context,
                          [handler = std::move(handler)] { handler(); });
}

void TWindowDriver::WaitForBatch(int timeoutMs) {
  // After the batch stops, the progress window must still be shown, and its Cancel button's text
  // must turn into the close text of the messages in use.
  QTRY_VERIFY_WITH_TIMEOUT(!BatchWorking(), timeoutMs);
  QVERIFY(ProgressWindow());
  QTRY_COMPARE(InProgress<QPushButton>(QStringLiteral("BtnCancel"))->text(), Messages().MS_Close);
}

QWidget* TWindowDriver::ProgressWindow() { return TopLevel(QStringLiteral("FrmPress")); }

void TWindowDriver::CloseProgressWindow() {
  QVERIFY(ProgressWindow());
  // After the batch, this button closes the window; the wait ends when no visible progress window
  // remains.
  InProgress<QPushButton>(QStringLiteral("BtnCancel"))->click();
  QTRY_VERIFY(!ProgressWindow());
}

bool TWindowDriver::ProgressWindowExists() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("FrmPress")) return true;
  return false;
}

QWidget* TWindowDriver::AutoCutDialog() { return TopLevel(QStringLiteral("FrmAutoCut")); }

void TWindowDriver::DiscardProgressWindow() {
  // One at a time: deleting a window deletes windows it owns (its shadow).
  for (bool found = true; found;) {
    found = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QLatin1String("FrmPress")) {
        // After a delete, the list of top-level windows may hold freed owned windows, so the scan
        // starts over rather than going on.
        delete widget;
        found = true;
        break;
      }
  }
}

QWidget* TWindowDriver::OpenProgressWindow(QWidget* owner, IUserPrompts& prompts, const QString& language,
                                           const QString& languagesFolder) {
  // Builds a progress window on its own, without a batch, in the given language and languages
  // folder, and shows it over the owner.
  TProgressWindowLinks links;
  links.Prompts = &prompts;
  links.Language = language;
  links.LanguagesFolder = languagesFolder;
  auto* window = new TFrmPress(links, owner);  // deletes itself when closed
  window->ShowOverMain();
  return window;
}

void TWindowDriver::ShowProgress(QWidget* progress, int percent, const QString& output, const QString& speed) {
  // Any widget that is not a progress window is ignored without a failure; the same holds for the
  // two helpers below.
  if (auto* window = qobject_cast<TFrmPress*>(progress)) window->UpdateProgress(percent, output, speed);
}

void TWindowDriver::ShowProgressDone(QWidget* progress, int errorCount) {
  if (auto* window = qobject_cast<TFrmPress*>(progress)) window->ShowDone(errorCount);
}

void TWindowDriver::RefreshTimeLeft(QWidget* progress) {
  if (auto* window = qobject_cast<TFrmPress*>(progress)) window->RefreshTimeLeft();
}

// --- the window's state ---

void TWindowDriver::LockInterface() { Main().LockInterface(); }
void TWindowDriver::UnlockInterface() { Main().UnlockInterface(); }
QString TWindowDriver::CurrentLanguage() const { return Main().CurrentLanguage(); }
bool TWindowDriver::TitlePrefixFlag() const { return Main().TitlePrefixFlag(); }

TSourcePreview& TWindowDriver::Preview() const { return Main().Preview(); }
TClipState TWindowDriver::ClipState() const { return Main().Clip().Clip(); }

}  // namespace vc
