/*
 * Builds and runs the converter's frameless main window. The constructor creates the panels and
 * then the controllers that link them, connects their signals, loads the remembered settings and
 * restores the saved placement. The order matters, because later objects take pointers to earlier
 * ones. LayoutWindow places the children for the current size, and paintEvent draws a cached skin.
 * A close asks the batch first; CloseDown then saves the settings and placement and empties the
 * scratch folder. The destructor runs CloseDown if no close did, then deletes the owned
 * controllers in a fixed order.
 */
#include "window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include "batch/parallel_setting.h"
#include "clip/clip_controller.h"
#include "core/app_folder.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "core/track_choice.h"
#include "core/source_orientation.h"
#include "core/task_list_store.h"
#include "core/task_record.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/logger.h"
#include "i18n/help_page.h"
#include "i18n/language_switch.h"
#include "i18n/window_translation.h"
#include "preview/output_simulation.h"
#include "preview/source_preview.h"
#include "session/remembered_settings.h"
#include "startup/task_list_keeper.h"
#include "tasks/batch_rows.h"
#include "tasks/batch_run.h"
#include "tasks/output_panel.h"
#include "tasks/parallel_choice.h"
#include "tasks/source_panel.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "tasks/task_sources.h"
#include "tasks/track_panel.h"
#include "widgets/form_shadow.h"
#include "widgets/named_widget.h"
#include "widgets/user_prompts.h"
#include "window/accessible_names.h"
#include "window/edge_resize.h"
#include "window/main_window_style.h"
#include "window/panel_wiring.h"
#include "window/skin.h"
#include "window/task_binder.h"
#include "window/title_strip.h"
#include "window/window_geometry.h"

// The pictures live in a static library: their registration must be pulled in.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace vc {

// HelpPage is left empty, so OpenHelp writes the page shipped with the program.
TMainWindowPlaces TMainWindow::DefaultPlaces() {
  TMainWindowPlaces places;
  places.OptionsFile = OptionsFilePath();
  places.TmpFolder = TmpFolder();
  places.LibraryFolder = LibAVFolder();
  places.TaskListStore = DefaultTaskListStorePath();
  places.LanguagesFolder = LanguagesFolder();
  return places;
}

TMainWindow::TMainWindow(IUserPrompts& prompts, TMainWindowPlaces places)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      FPrompts(prompts),
      FWindowPrompts(prompts, *this),
      FPlaces(std::move(places)),
      FEncoder(std::make_unique<engine::TFFEncoder>()),
      FEncoderDo(std::make_unique<engine::TFFEncoder>()) {
  // The language files name the window's section after its object name.
  setObjectName(QStringLiteral("TFrmDUzizudiri"));
  setWindowTitle(tr("Video Converter"));
  // RestoreGeometry needs the size and minimum size that BuildWindow sets.
  BuildWindow();
  RestoreGeometry();
}

TMainWindow::~TMainWindow() {
  // FClosed makes CloseDown run at most once, whether it comes from closeEvent or from here.
  if (!FClosed) CloseDown();
  delete FCurrent;
  // With the pointer cleared, CurrentItem reports no task for the rest of the destruction.
  FCurrent = nullptr;
  delete FSources;  // waits for a probe that runs; its result is dropped
  FSources = nullptr;
  // The batch's progress window and handlers go before the encoders, whose
  // destruction stops what still runs; the panels (children) go last.
  delete FBatch;
  FBatch = nullptr;
  FPreview.reset();  // before the view it paints on; waits for a request running
  FEncoderDo.reset();
  FEncoder.reset();
}

void TMainWindow::BuildWindow() {
  InitResources();
  engine::TFFBaseComponent::MaskFPUExceptions();
  setMinimumSize(ClientWidth, ClientHeight);
  resize(ClientWidth, ClientHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setStyleSheet(MainWindowStyleSheet());

  FSkin = QImage(QStringLiteral(":/vc/skin.png"));
  FSkin2x = QImage(QStringLiteral(":/vc/skin@2x.png"));
  // A pixel ratio of 2 makes the large image paint at the same logical size as FSkin.
  FSkin2x.setDevicePixelRatio(2);

  BuildTitle();
  PanelFace = Named(new QWidget(this), "PanelFace");
  PanelFace->setGeometry(6, 44, 830, 480);
  FSource = new TSourcePanel(PanelFace);
  FSource->setGeometry(0, 0, 462, 480);
  FOutput = new TOutputPanel(PanelFace);
  FOutput->setGeometry(468, 0, OutputPanelWidth, 480);
  // The track panel is a child of the output panel and is placed by it through HostTrackPanel.
  FTracks = new TTrackPanel(FPrompts, FOutput);
  FOutput->HostTrackPanel(FTracks);
  ImageLock = Named(new QLabel(PanelFace), "ImageLock");
  ImageLock->hide();
  BuildStatus();

  FShadow = std::make_unique<TFormShadow>(this, QColor(128, 128, 128));
  FEdgeResizer = new TEdgeResizer(this);
  // The title strip covers the top border, so without this watch its top edge and corners could
  // not be grabbed.
  FEdgeResizer->Watch(LabelFormTop);

  FSession = new TTaskSession(this);
  FTasks = new TTaskList(*FSource->TaskListView(), *FSession, {.Prompts = &FWindowPrompts});
  WireTaskRemoval(*FSource, *FTasks);

  FSimulation = new TOutputSimulation({.Output = FOutput, .Prompts = &FWindowPrompts}, this);
  WireSimulation(*FOutput, *FSimulation);

  FPreview = std::make_unique<TSourcePreview>(
      TSourcePreview::TLinks{.Source = FSource, .Simulation = FSimulation, .Prompts = &FWindowPrompts});
  FClip = new TClipController(
      {.Source = FSource, .Output = FOutput, .Tasks = FTasks, .Prompts = &FWindowPrompts, .Shown = &FPreview->Shown()},
      this);
  WirePreviewAndClip();

  // TTaskSources reaches the simulation only through this lambda. The simulation is a child, so it
  // outlives FSources, which the destructor deletes first.
  const auto placement = [this](int width, int height, int rotation) {
    return FSimulation->Placement(width, height, rotation);
  };
  FSources = new TTaskSources(
      {.Tasks = FTasks, .Output = FOutput, .Tracks = FTracks, .Placement = placement, .Prompts = &FWindowPrompts},
      this);
  // The binder is built after all the objects it links.
  FCurrent = new TTaskBinder({.Source = FSource, .Output = FOutput, .Tracks = FTracks, .Tasks = FTasks,
                              .Sources = FSources, .Preview = FPreview.get(), .Clip = FClip, .Simulation = FSimulation},
                             this);
  connect(FCurrent, &TTaskBinder::StatusShown, this, &TMainWindow::ShowStatus);
  connect(FTasks, &TTaskList::RowsRemoved, FCurrent, &TTaskBinder::AfterRemoval);
  connect(FClip, &TClipController::RecordWanted, FCurrent, &TTaskBinder::StoreCurrentTask);
  connect(FClip, &TClipController::RecordChanged, FCurrent, &TTaskBinder::ReloadCurrentTask);
  FPreview->ResetPreview();

  TBatchRun::TLinks batchLinks;
  batchLinks.FFEncoderDo = FEncoderDo.get();
  batchLinks.Tasks = FTasks;
  batchLinks.Source = FSource;
  // Capturing this makes the batch reach FCurrent at the time of the call.
  batchLinks.StoreShownTask = [this] { FCurrent->StoreCurrentTask(); };
  batchLinks.Prompts = &FWindowPrompts;
  // A pointer, so the batch reads the language in force when it runs rather than the one at
  // construction.
  batchLinks.Language = &FCurrentLanguage;
  batchLinks.LanguagesFolder = FPlaces.LanguagesFolder;
  batchLinks.Parallel = FOutput->ParallelChoice();
  FBatch = new TBatchRun(std::move(batchLinks), this);
  connect(FSource, &TSourcePanel::TaskMenuOpening, &FBatch->Rows(), &TBatchRows::Prepare);
  connect(FBatch, &TBatchRun::LockRequested, this, &TMainWindow::LockInterface);
  connect(FBatch, &TBatchRun::UnlockRequested, this, &TMainWindow::UnlockInterface);
  connect(FBatch, &TBatchRun::ResultLogged, this,
          [](const QString& text) { engine::FFLogger().Log(nullptr, engine::llError, text.toStdString()); });

  TTaskListKeeper::TLinks keeperLinks;
  keeperLinks.StorePath = FPlaces.TaskListStore;
  keeperLinks.Tasks = FTasks;
  keeperLinks.Prompts = &FWindowPrompts;
  // The keeper gets library loading and storing of the shown task as callbacks, not the window
  // itself.
  keeperLinks.EnsureLibrariesLoaded = [this] { return EnsureLibrariesLoaded(); };
  keeperLinks.StoreCurrentTask = [this] { FCurrent->StoreCurrentTask(); };
  FKeeper = new TTaskListKeeper(std::move(keeperLinks), this);

  // The format list is filled before LoadSettings applies the remembered choices to the output
  // panel.
  FOutput->FillFormatList();
  FLanguage = new TLanguageSwitch(*this, FPlaces.LanguagesFolder, this);
  // FCurrentLanguage is what SaveSettings writes and what the batch, the help page and the
  // auto-cut form read.
  connect(FLanguage, &TLanguageSwitch::LanguageChanged, this, [this](const QString& name) { FCurrentLanguage = name; });
  connect(FLanguage, &TLanguageSwitch::TextsReplaced, FOutput, &TOutputPanel::Retranslate);
  connect(FLanguage, &TLanguageSwitch::TextsReplaced, FSource, &TSourcePanel::Retranslate);
  connect(FLanguage, &TLanguageSwitch::TextsReplaced, FTracks, &TTrackPanel::Retranslate);
  // A message in the status line takes the new language; a file name stays.
  connect(FLanguage, &TLanguageSwitch::TextsReplaced, this, [this] {
    if (!FStatusIsFile) LabelFile->setText(Messages().MS_Ready);
  });
  FLanguage->BuildLanguageMenu();
  // LoadSettings sets FCurrentLanguage and FTitlePrefixFlag, which ApplySavedLanguage then uses;
  // the menu it chooses from already exists.
  LoadSettings();
  FLanguage->ApplySavedLanguage(FCurrentLanguage, FTitlePrefixFlag);
  WireHandlers();
  NameMainWindowControls(*this);
  SetMainWindowTabOrder(*this);
  FSource->FocusAddButton();  // the keyboard starts where reading does
  // LayoutWindow returns early until FOutput and BtnLanguage exist, so resize events during
  // building are harmless.
  LayoutWindow();
}

void TMainWindow::BuildTitle() {
  LabelFormTop = new TTitleStrip(this);
  LabelFormTop->setGeometry(0, 0, ClientWidth, 31);
  LabelTitle = Named(new QLabel(tr("Video Converter"), this), "LabelTitle");
  LabelTitle->setGeometry(16, 6, 300, 24);
  // Presses pass through the title to the strip beneath it, which handles dragging and double
  // clicks.
  LabelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* glow = new QGraphicsDropShadowEffect(LabelTitle);
  glow->setOffset(1, 1);
  glow->setBlurRadius(3);
  glow->setColor(QColor(0, 0, 0, 170));
  LabelTitle->setGraphicsEffect(glow);

  ImageLanguage = Named(new QLabel(this), "ImageLanguage");
  LabelLanguage = Named(new QLabel(tr("Change Language"), this), "LabelLanguage");
  LabelLanguage->setCursor(Qt::PointingHandCursor);
  // The label and the flag show the choice; this button over them takes the
  // focus and the click, so the menu opens from the keyboard too. The label
  // is its buddy, which gives the button its spoken name.
  BtnLanguage = Named(new QToolButton(this), "BtnLanguage");
  BtnLanguage->setCursor(Qt::PointingHandCursor);
  BtnLanguage->setFocusPolicy(Qt::StrongFocus);

  const auto titleButton = [this](const char* name, const QString& glyph, const QString& hint) {
    auto* button = Named(new QToolButton(this), name);
    button->setText(glyph);
    button->setToolTip(hint);
    return button;
  };
  BtnSysMinSize = titleButton("BtnSysMinSize", QStringLiteral("\u2013"), tr("Minimize"));
  BtnSysMaxSize = titleButton("BtnSysMaxSize", QStringLiteral("\u25A1"), tr("Maximize"));
  BtnSysRestore = titleButton("BtnSysRestore", QStringLiteral("\u2750"), tr("Restore"));
  // changeEvent swaps this button with the maximise button whenever the window state changes.
  BtnSysRestore->hide();
  BtnSysClose = titleButton("BtnSysClose", QStringLiteral("\u2715"), tr("Close"));
}

void TMainWindow::BuildStatus() {
  ImageInfo = Named(new QLabel(this), "ImageInfo");
  LabelFile = Named(new QLabel(Messages().MS_Ready, this), "LabelFile");
  LabelFile->setTextFormat(Qt::PlainText);  // it shows file names
}

void TMainWindow::LayoutWindow() {
  if (!FOutput || !BtnLanguage) return;  // not built yet
  const int w = width();
  const int h = height();
  // At the smallest size these are the places the window was drawn with;
  // beyond it the title's right-hand controls and the settings panel keep
  // to the right edge, the status line to the bottom.
  LabelFormTop->setGeometry(0, 0, w, 31);
  LabelTitle->setGeometry(16, 6, 300, 24);
  // At width 842: close at x 808, maximise or restore at 778, minimise at 748. The language button
  // spans 572 to 740.
  BtnSysClose->setGeometry(w - 34, 5, 28, 22);
  BtnSysMaxSize->setGeometry(w - 64, 5, 28, 22);
  // Maximise and restore share one place; only one of them is visible.
  BtnSysRestore->setGeometry(w - 64, 5, 28, 22);
  BtnSysMinSize->setGeometry(w - 94, 5, 28, 22);
  ImageLanguage->setGeometry(w - 268, 10, 20, 14);
  LabelLanguage->setGeometry(w - 244, 6, 140, 22);
  BtnLanguage->setGeometry(w - 270, 5, 168, 24);
  // Keeps the button above the language label and flag, so it gets their clicks.
  BtnLanguage->raise();

  // At 842×544 the face is 830×480 at (6, 44). The output panel sits at x 468 and the source panel
  // is 462 wide, the same places BuildWindow set.
  PanelFace->setGeometry(6, 44, w - 12, h - 64);
  const int faceWidth = PanelFace->width();
  const int faceHeight = PanelFace->height();
  FOutput->setGeometry(faceWidth - OutputPanelWidth, 0, OutputPanelWidth, faceHeight);
  FSource->setGeometry(0, 0, faceWidth - OutputPanelWidth - 6, faceHeight);

  ImageInfo->setGeometry(12, h - 18, 14, 14);
  LabelFile->setGeometry(30, h - 20, w - 62, 18);

  // Maximised, the window fills the screen edge to edge: no rounded corners.
  if (isMaximized() || isFullScreen())
    clearMask();
  else
    setMask(SkinRegion(w, h));
}

void TMainWindow::RefreshBackground() {
  const qreal ratio = devicePixelRatioF();
  // At 842×544 and a ratio of 1.5 the cache is 1263×816 pixels.
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // The skin is repainted only when the pixel size or the ratio changed; the fuzzy compare
  // tolerates ratios such as 1.25.
  if (FBackground.size() == pixels && qFuzzyCompare(FBackground.devicePixelRatio(), ratio)) return;
  FBackground = QPixmap(pixels);
  FBackground.setDevicePixelRatio(ratio);
  FBackground.fill(QColor(0xE0, 0xE8, 0xF1));  // 15853792, the form's colour
  QPainter painter(&FBackground);
  // Any ratio above 1 uses the large skin when it loaded.
  PaintSkin(painter, ratio > 1.0 && !FSkin2x.isNull() ? FSkin2x : FSkin, height(), width());
}

void TMainWindow::RestoreGeometry() {
  const TWindowGeometry::TPlacement kept = TWindowGeometry(FPlaces.OptionsFile).Read();
  // The primary screen first: a place on no screen goes there.
  QList<QRect> screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  if (!kept.Normal.isEmpty()) {
    // The saved normal frame is handed, with the screen areas and the minimum size, to
    // ClampToScreens before it is applied.
    setGeometry(TWindowGeometry::ClampToScreens(kept.Normal, screens, minimumSize()));
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The first start: centred on the screen, where it fits.
    const QRect area = screen->availableGeometry();
    // A screen smaller than the window leaves the window where Qt places it.
    if (area.width() >= width() && area.height() >= height()) {
      QRect frame(QPoint(0, 0), size());
      frame.moveCenter(area.center());
      move(frame.topLeft());
    }
  }
  // The maximised state is applied after the normal frame, so restoring returns to that frame.
  if (kept.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainWindow::ToggleMaximized() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

void TMainWindow::WireHandlers() {
  connect(BtnSysClose, &QToolButton::clicked, this, [this] { close(); });
  connect(BtnSysMinSize, &QToolButton::clicked, this, [this] { showMinimized(); });
  connect(BtnSysMaxSize, &QToolButton::clicked, this, [this] { ToggleMaximized(); });
  connect(BtnSysRestore, &QToolButton::clicked, this, [this] { ToggleMaximized(); });
  connect(BtnLanguage, &QToolButton::clicked, FLanguage, [this] { FLanguage->LabelLanguageClick(); });
  connect(LabelFormTop, &TTitleStrip::DoubleClicked, this, [this] { ToggleMaximized(); });
  connect(LabelFormTop, &TTitleStrip::DragEnded, this,
          [this] { FBatch->FollowMainWindow(x(), y()); });
  connect(FSource, &TSourcePanel::AddClicked, this, [this] { AddFromDialog(); });
  connect(FSource, &TSourcePanel::FilesDropped, this, &TMainWindow::AddFiles);
  auto* add = new QAction(this);
  add->setShortcut(QKeySequence::Open);
  addAction(add);
  connect(add, &QAction::triggered, this, [this] {
    FSource->TriggerAdd();  // not while the batch holds the window
  });
  connect(FTasks, &TTaskList::ConvertRequested, FOutput, &TOutputPanel::TriggerConvert);
  connect(FSource, &TSourcePanel::ConvertKeyPressed, FOutput, &TOutputPanel::TriggerConvert);
  // The menu's entry, and its key anywhere in the window.
  connect(FSource, &TSourcePanel::AddFolderWanted, this, [this] { AddFolderFromDialog(); });
  connect(FOutput, &TOutputPanel::FolderChosen, this, [this](const QString& folder) {
    // With one folder for all tasks, the choice is written into every task, and the settings are
    // saved each time.
    if (FSource->SameFolderForAll()) FTasks->SetOutputFolderOfAll(folder);
    SaveSettings();
  });
  connect(FSource, &TSourcePanel::SameFolderChanged, this, [this] { SaveSettings(); });
  // A conversion is where a person settles on a format: kept from then on.
  connect(FOutput, &TOutputPanel::ConvertClicked, this, [this] { SaveSettings(); });
  // With several rows highlighted the focus frame names the task shown, and
  // it moves among them without any change of the highlight: both come as one signal.
  connect(FSource, &TSourcePanel::SelectionChanged, FCurrent, &TTaskBinder::SelectionChanged);
  connect(FOutput, &TOutputPanel::ConvertClicked, FBatch, [this] { FBatch->StartConversion(); });
  connect(FOutput->ParallelChoice(), &TParallelChoice::Changed, this,
          [this](int parallel) { WriteParallelSetting(FPlaces.OptionsFile, parallel); });
  connect(FOutput, &TOutputPanel::HelpClicked, this, [this] { OpenHelp(); });
  connect(FOutput, &TOutputPanel::FolderButtonClicked, this, [this] { ChooseOutputFolder(); });
  connect(FOutput, &TOutputPanel::FormatEdited, FCurrent, &TTaskBinder::FormatChanged);
  // Each edit reaches the session at once (after the clip has taken a cut
  // check), so the crash copy and the rows follow it.
  connect(FOutput, &TOutputPanel::SettingsEdited, FCurrent, &TTaskBinder::StoreCurrentTask);
  connect(FOutput, &TOutputPanel::ClipCheckEdited, FCurrent, &TTaskBinder::StoreCurrentTask);
  connect(FTracks, &TTrackPanel::SettingsEdited, FCurrent, &TTaskBinder::StoreCurrentTask);
  // FormatEdited reaches the binder first and then the track panel, in the order of these
  // connections.
  connect(FOutput, &TOutputPanel::FormatEdited, FTracks, [this] { FTracks->ShowFormat(FOutput->FormatIndex()); });
  connect(FTracks, &TTrackPanel::SubtitleFileChosen, FCurrent, &TTaskBinder::AddSubtitleFile);
}

void TMainWindow::WirePreviewAndClip() {
  TSourcePreview* preview = FPreview.get();
  WirePreview(*FSource, *preview);
  WireClip(*FOutput, *FClip);
  connect(FSimulation, &TOutputSimulation::PreviewChanged, preview, &TSourcePreview::RefreshPreview);
  connect(preview, &TSourcePreview::SourceReset, FClip, &TClipController::Reset);
  connect(preview, &TSourcePreview::CutPossibleChanged, FClip, &TClipController::SetCutPossible);
  connect(preview, &TSourcePreview::KeyFrameFound, FClip, &TClipController::KeyFrameFound);
  connect(FClip, &TClipController::KeyFrameWanted, preview, &TSourcePreview::FindKeyFrame);
  connect(FClip, &TClipController::SeekWanted, preview, [preview](qint64 target, bool back, bool message) {
    preview->SeekTo(target, true, back, message);
  });
  connect(FClip, &TClipController::FocusWanted, preview, &TSourcePreview::FocusTrackBar);
  connect(FClip, &TClipController::AutoCutFormOpening, this, [this](QWidget* form) {
    // The auto-cut form is translated only when a languages folder is set.
    if (!FPlaces.LanguagesFolder.isEmpty()) TranslateWindow(*form, FPlaces.LanguagesFolder, FCurrentLanguage);
  });
}

void TMainWindow::ShowStatus(const QString& text, bool fileName) {
  LabelFile->setText(text);
  // LanguageChanged handling rewrites the status line only while this is false.
  FStatusIsFile = fileName;
}

void TMainWindow::LoadSettings() {
  FTitlePrefixFlag = ReadTitlePrefixFlag(FPlaces.OptionsFile);
  const TRememberedChoices choices = TRememberedSettings(FPlaces.OptionsFile).Load();
  FCurrentLanguage = choices.Language;
  FSource->ShowSameFolder(choices.SameFolderForAll);
  FOutput->ApplyRemembered(choices);
  if (choices.HasOutputSettings) {
    // The remembered track modes are what the next added task gets.
    TCusOutputOptions modes = choices.Output;
    modes.Valid = false;
    // The source track lists belong to one file, so only the modes are passed on.
    modes.SrcAudioTracks.clear();
    modes.SrcSubtitleTracks.clear();
    FTracks->WriteSettings(modes);
  }
  FTracks->ShowFormat(FOutput->FormatIndex());
  // The parallel count is read from its own setting, not from the remembered choices.
  FOutput->ParallelChoice()->SetValue(ReadParallelSetting(FPlaces.OptionsFile));
}

void TMainWindow::SaveSettings() {
  TRememberedChoices choices;
  choices.Language = FCurrentLanguage;
  choices.SameFolderForAll = FSource->SameFolderForAll();
  FOutput->ReadRemembered(choices);
  // The track panel writes into choices.Output, which KeepTrackModesOnly then cuts down to the
  // modes, mirroring LoadSettings.
  FTracks->ReadSettings(choices.Output);
  KeepTrackModesOnly(choices.Output);
  TRememberedSettings(FPlaces.OptionsFile).Save(choices);
}

void TMainWindow::paintEvent(QPaintEvent*) {
  RefreshBackground();
  QPainter painter(this);
  // The pixmap covers the whole window, which is why the window is marked as painting opaquely.
  painter.drawPixmap(0, 0, FBackground);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // The batch may refuse, for example while it converts; the ignored event keeps the window open.
  // After CloseDown it is not asked again.
  if (!FClosed && !FBatch->MayCloseWindow()) {
    event->ignore();
    return;
  }
  if (!FClosed) CloseDown();
  event->accept();
}

void TMainWindow::CloseDown() {
  // The settings are saved first, while the panels still show the current task.
  SaveSettings();  // what the panels show, before the list goes
  FKeeper->Close();  // a normal close: no list is kept for the next start
  // Set before the list is cleared, so closeEvent and the destructor skip CloseDown from here on.
  FClosed = true;
  FCurrent->Close();
  FEncoder->Decoder()->CloseFile();
  FTasks->ClearTaskList();
  FShadow.reset();
  // normalGeometry keeps a maximised window's restored frame, and the flag records the maximised
  // state separately.
  TWindowGeometry(FPlaces.OptionsFile).Write(normalGeometry(), isMaximized());
  if (!FPlaces.TmpFolder.isEmpty()) {
    // The folder is created if missing before ClearFolder empties it.
    QDir().mkpath(FPlaces.TmpFolder);
    ClearFolder(FPlaces.TmpFolder);
  }
  // The progress window belongs to this window's batch: it goes with it.
  FBatch->DropProgressWindow();
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // FBatch is null until BuildWindow creates it, and moves can come earlier.
  if (FBatch) FBatch->FollowMainWindow(x(), y());
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutWindow();
}

void TMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool maximized = isMaximized();
  // Exactly one of the two buttons is visible.
  BtnSysMaxSize->setVisible(!maximized);
  BtnSysRestore->setVisible(maximized);
  LayoutWindow();
}

void TMainWindow::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void TMainWindow::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }

bool TMainWindow::EnsureLibrariesLoaded() {
  if (FEncoder->LibrariesLoaded()) return true;
  // The libraries are loaded once. A failure shows an error and returns false, and the add
  // handlers then stop.
  if (FEncoder->LoadLibraries(FPlaces.LibraryFolder.toStdString())) return true;
  FPrompts.Message(this, Messages().MS_ErrorLib, Messages().MS_Error, QMessageBox::Critical,
                   QMessageBox::Ok);
  return false;
}

void TMainWindow::AddFiles(const QStringList& fileNames) {
  if (fileNames.isEmpty() || !EnsureLibrariesLoaded()) return;
  // The first dropped file goes last, so it ends up the selected task.
  QStringList ordered = fileNames.mid(1);
  // Dropping a, b, c gives b, c, a with index 2, so a ends up selected.
  ordered << fileNames.first();
  FSources->AddSources(ordered, ordered.size() - 1);
}

void TMainWindow::AddStartFiles(const QStringList& fileNames) {
  if (fileNames.isEmpty() || !EnsureLibrariesLoaded()) return;
  // A command line's files are listed in their order, the first one selected.
  FSources->AddSources(fileNames, 0);
}

void TMainWindow::AddFromDialog() {
  if (!EnsureLibrariesLoaded()) return;
  const QStringList files =
      FPrompts.OpenFileNames(this, QString(), QString(), VideoOpenFilter(Messages().MS_Video));
  // The last file chosen becomes the selected task.
  FSources->AddSources(files, files.size() - 1);
}

void TMainWindow::AddFolderFromDialog() {
  // Not while the batch holds the window.
  if (!FSource->AddAvailable() || !EnsureLibrariesLoaded()) return;
  const QString folder = FPrompts.ExistingFolder(this, FSource->AddFolderCaption(), QString());
  // A folder is passed as a single source at index 0.
  if (!folder.isEmpty()) FSources->AddSources({folder}, 0);
}

void TMainWindow::OpenHelp() {
  QString page = FPlaces.HelpPage;
  if (page.isEmpty()) {
    // The page ships inside the program; the browser gets a copy in the
    // scratch folder, which is emptied at close.
    page = WriteHelpPage(FCurrentLanguage, FPlaces.TmpFolder.isEmpty() ? QDir::tempPath() : FPlaces.TmpFolder);
  }
  // A blank path means there is no page to open.
  if (page.trimmed().isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TMainWindow::ChooseOutputFolder() {
  const QString current = FOutput->OutputFolder();
  // The dialog starts at the current output folder only if that is an existing directory.
  const QString start = QFileInfo(current).isDir() ? current : QString();
  const QString folder = FPrompts.ExistingFolder(this, QString(), start);
  // The choice is checked again to be a directory before the output panel takes it.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) FOutput->ChooseFolder(folder);
}

void TMainWindow::LockInterface() {
  // A still picture of the panels covers them during the batch.
  ImageLock->setPixmap(PanelFace->grab());
  ImageLock->setGeometry(PanelFace->rect());
  // The task list shows through, live and scrollable: the batch writes each
  // task's state there. The rest of the source panel sits under the picture.
  const QWidget* list = FSource->TaskListView();
  // The mask is the whole picture minus the task list's rectangle in face coordinates, which cuts
  // a hole over the list.
  ImageLock->setMask(QRegion(ImageLock->rect()) - QRect(list->mapTo(PanelFace, QPoint(0, 0)), list->size()));
  ImageLock->show();
  ImageLock->raise();
  FOutput->hide();
  LabelLanguage->setEnabled(false);
  ImageLanguage->setEnabled(false);
  // The language controls stay disabled for the whole run, so the language cannot change
  // mid-batch.
  BtnLanguage->setEnabled(false);
}

void TMainWindow::UnlockInterface() {
  FOutput->show();
  LabelLanguage->setEnabled(true);
  ImageLanguage->setEnabled(true);
  BtnLanguage->setEnabled(true);
  // Reverses each step of LockInterface; the picture is only hidden and is replaced at the next
  // lock.
  ImageLock->hide();
}

// Parts that outlive the controller while the window is destroyed see
// nothing current.
TTaskItem* TMainWindow::CurrentItem() const { return FCurrent ? FCurrent->Item() : nullptr; }
int TMainWindow::PendingProbes() const { return FSources->PendingProbes(); }
const TSourceProbes& TMainWindow::Probes() const { return FSources->Probes(); }
void TMainWindow::StoreTaskSettings(TCusOutputOptions& record) { FCurrent->StoreTaskSettings(record); }
void TMainWindow::StoreCurrentTask() { FCurrent->StoreCurrentTask(); }
TCusOutputOptions TMainWindow::RecordOf(const TTaskItem* item) const { return FTasks->RecordOf(item); }
TCusOutputOptions TMainWindow::CurrentRecord() const {
  const TTaskItem* item = CurrentItem();
  // Without a current task a default record is returned.
  return item ? FTasks->RecordOf(item) : TCusOutputOptions();
}

}  // namespace vc
