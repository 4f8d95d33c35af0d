#pragma once
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "session/task_session.h"
#include "widgets/window_prompts.h"

class QLabel;
class QMenu;
class QToolButton;

namespace engine {
class TFFEncoder;
}

namespace vc {

class IUserPrompts;
class TBatchRun;
class TClipController;
class TFormShadow;
class TEdgeResizer;
class TLanguageSwitch;
class TOutputPanel;
class TOutputSimulation;
class TSourcePanel;
class TSourcePreview;
class TSourceProbes;
class TTaskItem;
class TTaskList;
class TTaskBinder;
class TTaskListKeeper;
class TTaskSources;
class TTitleStrip;
class TTrackPanel;
struct TCusOutputOptions;

// Where the window keeps its files; tests point these at temporary folders.
struct TMainWindowPlaces {
  QString OptionsFile;  // "Options.ini"
  QString TmpFolder;    // scratch folder emptied at close, ends in "/"
  QString LibraryFolder;  // where the media libraries are loaded from
  QString HelpPage;     // local help page; empty: the one shipped with the program
  QString TaskListStore;  // where the task list is kept against a crash; empty: not kept
  QString LanguagesFolder;  // language files and "Lug.idx", ends in "/"; empty: none
};

// The converter's main window: a frameless skinned window with the title
// strip, the source panel (task list, preview) and the output panel
// (settings, Convert). It wires the panels to the task list, the batch run
// and the two encoders; the panels hold the controls.
class TMainWindow final : public QWidget {
  Q_OBJECT
 public:
  // The size the window opens at and the smallest it can be made: every
  // control keeps its place at this size.
  static constexpr int ClientWidth = 842;
  static constexpr int ClientHeight = 544;
  // The settings panel's width; the task list and the preview take the rest.
  static constexpr int OutputPanelWidth = 362;

  TMainWindow(IUserPrompts& prompts, TMainWindowPlaces places);
  ~TMainWindow() override;

  static TMainWindowPlaces DefaultPlaces();

  // Start-up pieces other windows and tests call.
  bool EnsureLibrariesLoaded();
  // A drop onto the task list: the rows come at once, pending, and are
  // probed on a worker; the first file ends up selected.
  void AddFiles(const QStringList& fileNames);
  // The files of a command line (this start's or one handed over by a second
  // start): listed in their order, the first one selected.
  void AddStartFiles(const QStringList& fileNames);
  void LockInterface();
  void UnlockInterface();

  // Handlers.
  void AddFromDialog();
  // A folder browser; the folder's videos (or sounds, for an audio format) are added.
  void AddFolderFromDialog();
  void OpenHelp();
  void ChooseOutputFolder();

  // The tasks, the current one among them.
  TTaskSession& Session() { return *FSession; }
  // Shows the current task in the panels and stores the panels back.
  TTaskBinder& Current() { return *FCurrent; }
  // What the panels and the preview show, into record; StoreCurrentTask puts
  // it into the current task.
  void StoreTaskSettings(TCusOutputOptions& record);
  void StoreCurrentTask();
  // A row's task as one record (with the row's track view); the current
  // task's (a default record when none is current).
  TCusOutputOptions RecordOf(const TTaskItem* item) const;
  TCusOutputOptions CurrentRecord() const;
  int PendingProbes() const;
  const TSourceProbes& Probes() const;

  engine::TFFEncoder& FFEncoder() { return *FEncoder; }
  engine::TFFEncoder& FFEncoderDo() { return *FEncoderDo; }
  TSourcePanel& SourcePanel() { return *FSource; }
  TSourcePreview& Preview() { return *FPreview; }
  TOutputPanel& OutputPanel() { return *FOutput; }
  TOutputSimulation& Simulation() { return *FSimulation; }
  TTaskList& Tasks() { return *FTasks; }
  TBatchRun& Batch() { return *FBatch; }
  TTaskListKeeper& Keeper() { return *FKeeper; }
  TLanguageSwitch& Language() { return *FLanguage; }
  TClipController& Clip() { return *FClip; }
  TTaskItem* CurrentItem() const;
  const QString& CurrentLanguage() const { return FCurrentLanguage; }
  bool TitlePrefixFlag() const { return FTitlePrefixFlag; }
  const TMainWindowPlaces& Places() const { return FPlaces; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The controls, named as the language files and tests know them.
  TTitleStrip* LabelFormTop = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel* LabelLanguage = nullptr;
  QLabel* ImageLanguage = nullptr;
  QToolButton* BtnLanguage = nullptr;  // opens the language menu; LabelLanguage names it
  QToolButton* BtnSysMinSize = nullptr;
  QToolButton* BtnSysMaxSize = nullptr;  // shown while the window is not maximised
  QToolButton* BtnSysRestore = nullptr;  // shown while it is
  QToolButton* BtnSysClose = nullptr;
  QLabel* ImageInfo = nullptr;
  QLabel* LabelFile = nullptr;
  QWidget* PanelFace = nullptr;
  QLabel* ImageLock = nullptr;

  void BuildWindow();
  void CloseDown();
  void BuildTitle();
  void BuildStatus();
  // Places the title strip, the panels and the status line for the window's size.
  void LayoutWindow();
  // The skin painted for the current size and screen scale (when it changed).
  void RefreshBackground();
  void RestoreGeometry();
  void ToggleMaximized();
  void WireHandlers();
  // The preview, the simulated output and the clip marks, by signals.
  void WirePreviewAndClip();
  void LoadSettings();
  // The remembered choices (language, folder, format and settings).
  void SaveSettings();
  // The status line under the panels: a message, or the name of the file shown.
  void ShowStatus(const QString& text, bool fileName);

  IUserPrompts& FPrompts;
  TWindowPrompts FWindowPrompts;  // the same, over this window
  TMainWindowPlaces FPlaces;
  std::unique_ptr<engine::TFFEncoder> FEncoder;
  std::unique_ptr<engine::TFFEncoder> FEncoderDo;
  TSourcePanel* FSource = nullptr;
  std::unique_ptr<TSourcePreview> FPreview;
  TOutputPanel* FOutput = nullptr;
  TTrackPanel* FTracks = nullptr;  // placed by the output panel
  TOutputSimulation* FSimulation = nullptr;  // child of the window
  TTaskSession* FSession = nullptr;  // child of the window
  TTaskList* FTasks = nullptr;
  TTaskSources* FSources = nullptr;  // child; its probe thread ends with it
  TBatchRun* FBatch = nullptr;
  TTaskListKeeper* FKeeper = nullptr;
  TLanguageSwitch* FLanguage = nullptr;
  TClipController* FClip = nullptr;
  TTaskBinder* FCurrent = nullptr;  // child of the window
  std::unique_ptr<TFormShadow> FShadow;
  QImage FSkin;
  QImage FSkin2x;       // the same skin for screens scaled to 150 % and more
  QPixmap FBackground;  // the painted skin (ImageBk), at the screen's pixel ratio
  TEdgeResizer* FEdgeResizer = nullptr;

  bool FClosed = false;
  bool FStatusIsFile = false;  // the status line names a file, not a message
  QString FCurrentLanguage = QStringLiteral("English");
  bool FTitlePrefixFlag = true;
};

}  // namespace vc
