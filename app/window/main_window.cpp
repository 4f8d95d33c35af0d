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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "clip/clip_controller.h"
#include "clip/track_selection.h"
#include "core/app_folder.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "core/task_list_store.h"
#include "core/task_record.h"
#include "core/time_text.h"
#include "core/watermark_offset.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/logger.h"
#include "i18n/language_switch.h"
#include "i18n/window_translation.h"
#include "preview/output_simulation.h"
#include "preview/source_preview.h"
#include "progress/frm_press.h"
#include "tasks/batch_run.h"
#include "tasks/output_panel.h"
#include "tasks/regular_file.h"
#include "tasks/source_panel.h"
#include "tasks/source_probe_worker.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "startup/task_list_keeper.h"
#include "window/form_shadow.h"
#include "window/main_window_style.h"
#include "window/named_widget.h"
#include "window/plain_tool_tip.h"
#include "window/skin.h"
#include "window/title_strip.h"
#include "window/user_prompts.h"

// The pictures live in a static library: their registration must be pulled in.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace vc {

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
      FPlaces(std::move(places)),
      FEncoder(std::make_unique<engine::TFFEncoder>()),
      FEncoderDo(std::make_unique<engine::TFFEncoder>()) {
  // The language files name the window's section after its object name.
  setObjectName(QStringLiteral("TFrmDUzizudiri"));
  setWindowTitle(tr("Video Converter"));
  BuildWindow();
}

TMainWindow::~TMainWindow() {
  if (!FClosed) CloseDown();
  delete FProbes;  // waits for a probe that runs; its result is dropped
  FProbes = nullptr;
  delete TFrmPress::Instance();  // links into this window's batch
  // The batch's handlers go before the encoders, whose destruction stops
  // what still runs; the panels (children) go last.
  delete FBatch;
  FBatch = nullptr;
  FPreview.reset();  // before the decoder it reads and the view it paints on
  FEncoderDo.reset();
  FEncoder.reset();
}

void TMainWindow::BuildWindow() {
  InitResources();
  engine::TFFBaseComponent::MaskFPUExceptions();
  setFixedSize(ClientWidth, ClientHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setStyleSheet(MainWindowStyleSheet());

  FSkin = QImage(QStringLiteral(":/vc/skin.png"));
  FBackground = QPixmap(size());
  FBackground.fill(QColor(0xE0, 0xE8, 0xF1));  // 15853792, the form's colour
  {
    QPainter painter(&FBackground);
    PaintSkin(painter, FSkin, height(), width());
  }
  setMask(SkinRegion(width(), height()));

  BuildTitle();
  PanelFace = Named(new QWidget(this), "PanelFace");
  PanelFace->setGeometry(6, 44, 830, 480);
  FSource = new TSourcePanel(PanelFace);
  FSource->setGeometry(0, 0, 462, 480);
  FOutput = new TOutputPanel(PanelFace);
  FOutput->setGeometry(468, 0, 362, 480);
  ImageLock = Named(new QLabel(PanelFace), "ImageLock");
  ImageLock->hide();
  BuildStatus();

  FShadow = std::make_unique<TFormShadow>(this, QColor(128, 128, 128));

  TTaskList::TLinks taskLinks;
  taskLinks.Prompts = &FPrompts;
  taskLinks.DialogParent = this;
  taskLinks.SuppressUpdates = [this](bool on) { FSuppressUpdates = on; };
  taskLinks.AfterRemoval = [this] { AfterRemoval(); };
  FTasks = new TTaskList(*FSource, std::move(taskLinks));
  FProbes = new TSourceProbes(this);
  connect(FProbes, &TSourceProbes::Probed, this, &TMainWindow::SourceProbed);

  TClipController::TLinks clipLinks;
  clipLinks.Source = FSource;
  clipLinks.Output = FOutput;
  clipLinks.Decoder = FEncoder->Decoder();
  clipLinks.Tasks = FTasks;
  clipLinks.DialogParent = this;
  clipLinks.TranslateForm = [this](QWidget& form) {
    if (!FPlaces.LanguagesFolder.isEmpty())
      TranslateWindow(form, FPlaces.LanguagesFolder, FCurrentLanguage);
  };
  clipLinks.SuppressUpdates = [this] { return FSuppressUpdates; };
  clipLinks.CurrentPTS = [this] { return FPreview->CurrentPTS(); };
  clipLinks.SourceDuration = [this] { return FPreview->SourceDuration(); };
  clipLinks.SeekToTime = [this](bool accurate, bool message, bool back, int64_t target) {
    return FPreview->SeekToTime(accurate, message, back, target);
  };
  clipLinks.ShowDecodedFrame = [this] { FPreview->ShowDecodedFrame(); };
  clipLinks.FocusTrackBar = [this] { FPreview->FocusTrackBar(); };
  clipLinks.CurrentItem = [this] { return FCurrentItem; };
  clipLinks.StoreTaskSettings = [this](TCusOutputOptions& record) { StoreTaskSettings(record); };
  clipLinks.LoadTaskSettings = [this](TCusOutputOptions& record) { LoadTaskSettings(record); };
  FClip = new TClipController(std::move(clipLinks), this);

  TSourcePreview::TLinks previewLinks;
  previewLinks.Decoder = FEncoder->Decoder();
  previewLinks.Source = FSource;
  previewLinks.Output = FOutput;
  previewLinks.LabelFile = LabelFile;
  previewLinks.Prompts = &FPrompts;
  previewLinks.DialogParent = this;
  previewLinks.SuppressUpdates = [this] { return FSuppressUpdates; };
  previewLinks.SetSuppressUpdates = [this](bool on) { FSuppressUpdates = on; };
  previewLinks.ResetClip = [this] {
    if (FClip) FClip->Reset();
  };
  previewLinks.ClearTrackSelection = [this] {
    if (FClip) FClip->ClearTrackSelection();
  };
  previewLinks.RenderOutput = [this](const QImage& source) {
    return FSimulation ? FSimulation->Render(source) : QImage();
  };
  FPreview = std::make_unique<TSourcePreview>(std::move(previewLinks));

  TOutputSimulation::TLinks simulationLinks;
  simulationLinks.Output = FOutput;
  simulationLinks.Prompts = &FPrompts;
  simulationLinks.DialogParent = this;
  simulationLinks.SuppressUpdates = [this] { return FSuppressUpdates; };
  simulationLinks.RefreshPreview = [this] {
    if (FPreview) FPreview->RefreshPreview();
  };
  FSimulation = new TOutputSimulation(std::move(simulationLinks), this);
  FPreview->ResetPreview();

  TBatchRun::TLinks batchLinks;
  batchLinks.FFEncoderDo = FEncoderDo.get();
  batchLinks.Tasks = FTasks;
  batchLinks.Prompts = &FPrompts;
  batchLinks.MainWindow = this;
  batchLinks.StoreCurrentTask = [this] { StoreCurrentTask(); };
  batchLinks.LockInterface = [this] { LockInterface(); };
  batchLinks.UnlockInterface = [this] { UnlockInterface(); };
  batchLinks.Language = [this] { return FCurrentLanguage; };
  batchLinks.LanguagesFolder = FPlaces.LanguagesFolder;
  batchLinks.Log = [](const QString& text) {
    engine::FFLogger().Log(nullptr, engine::llError, text.toStdString());
  };
  FBatch = new TBatchRun(std::move(batchLinks), this);

  TTaskListKeeper::TLinks keeperLinks;
  keeperLinks.StorePath = FPlaces.TaskListStore;
  keeperLinks.Tasks = FTasks;
  keeperLinks.List = FSource->ListViewFiles;
  keeperLinks.Prompts = &FPrompts;
  keeperLinks.DialogParent = this;
  keeperLinks.SettingsPanel = FOutput;
  keeperLinks.SuppressUpdates = [this](bool on) { FSuppressUpdates = on; };
  keeperLinks.EnsureLibrariesLoaded = [this] { return EnsureLibrariesLoaded(); };
  keeperLinks.StoreCurrentTask = [this] {
    if (!FSuppressUpdates) StoreCurrentTask();
  };
  FKeeper = new TTaskListKeeper(std::move(keeperLinks), this);

  FSource->ListViewFiles->viewport()->installEventFilter(this);
  FOutput->FillFormatList();
  const int row = FOutput->ComboBoxFormat->currentIndex();
  FOutput->ApplyProfileLists(ProfileField(row, 0), ProfileField(row, 1));
  PopupMenuLanguage = Named(new QMenu(this), "PopupMenuLanguage");
  TLanguageSwitch::TLinks languageLinks;
  languageLinks.Window = this;
  languageLinks.LanguagesFolder = FPlaces.LanguagesFolder;
  languageLinks.Menu = PopupMenuLanguage;
  languageLinks.LabelLanguage = LabelLanguage;
  languageLinks.ImageLanguage = ImageLanguage;
  languageLinks.LabelTitle = LabelTitle;
  languageLinks.LabelFile = LabelFile;
  languageLinks.CurrentLanguage = [this] { return FCurrentLanguage; };
  languageLinks.SetCurrentLanguage = [this](const QString& name) { FCurrentLanguage = name; };
  languageLinks.SuppressUpdates = [this](bool on) { FSuppressUpdates = on; };
  languageLinks.TitlePrefixFlag = [this] { return FTitlePrefixFlag; };
  FLanguage = new TLanguageSwitch(std::move(languageLinks), this);
  FLanguage->BuildLanguageMenu();
  LoadSettings();
  FLanguage->ApplySavedLanguage();
  WireHandlers();
}

void TMainWindow::BuildTitle() {
  LabelFormTop = new TTitleStrip(this);
  LabelFormTop->setGeometry(0, 0, ClientWidth, 31);
  LabelTitle = Named(new QLabel(tr("Video Converter"), this), "LabelTitle");
  LabelTitle->setGeometry(16, 6, 300, 24);
  LabelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* glow = new QGraphicsDropShadowEffect(LabelTitle);
  glow->setOffset(1, 1);
  glow->setBlurRadius(3);
  glow->setColor(QColor(0, 0, 0, 170));
  LabelTitle->setGraphicsEffect(glow);

  ImageLanguage = Named(new QLabel(this), "ImageLanguage");
  ImageLanguage->setGeometry(604, 10, 20, 14);
  LabelLanguage = Named(new QLabel(tr("Change Language"), this), "LabelLanguage");
  LabelLanguage->setGeometry(628, 6, 140, 22);
  LabelLanguage->setCursor(Qt::PointingHandCursor);

  BtnSysMinSize = Named(new QToolButton(this), "BtnSysMinSize");
  BtnSysMinSize->setText(QStringLiteral("\u2013"));
  BtnSysMinSize->setToolTip(tr("Minimize"));
  BtnSysMinSize->setGeometry(778, 5, 28, 22);
  BtnSysClose = Named(new QToolButton(this), "BtnSysClose");
  BtnSysClose->setText(QStringLiteral("\u2715"));
  BtnSysClose->setToolTip(tr("Close"));
  BtnSysClose->setGeometry(808, 5, 28, 22);
}

void TMainWindow::BuildStatus() {
  ImageInfo = Named(new QLabel(this), "ImageInfo");
  ImageInfo->setGeometry(12, 526, 14, 14);
  LabelFile = Named(new QLabel(Messages().MS_Ready, this), "LabelFile");
  LabelFile->setTextFormat(Qt::PlainText);  // it shows file names
  LabelFile->setGeometry(30, 524, 780, 18);
}

void TMainWindow::WireHandlers() {
  connect(BtnSysClose, &QToolButton::clicked, this, [this] { close(); });
  connect(BtnSysMinSize, &QToolButton::clicked, this, [this] { showMinimized(); });
  connect(LabelFormTop, &TTitleStrip::DragEnded, this,
          [this] { FollowMainWindow(x(), y()); });
  connect(FSource->BtnAdd, &QPushButton::clicked, this, [this] { AddFromDialog(); });
  connect(FSource->ListViewFiles, &QTreeWidget::itemSelectionChanged, this,
          [this] { SelectionChanged(); });
  connect(FOutput->BtnSave, &QPushButton::clicked, FBatch, [this] { FBatch->BtnSaveClick(); });
  connect(FOutput->BtnHelp, &QToolButton::clicked, this, [this] { OpenHelp(); });
  connect(FOutput->BtnPath, &QToolButton::clicked, this, [this] { ChooseOutputFolder(); });
  connect(FOutput->ComboBoxFormat, &QComboBox::currentIndexChanged, this,
          [this] { FormatChanged(); });
}

void TMainWindow::LoadSettings() {
  const TIniFile ini(FPlaces.OptionsFile);
  FTitlePrefixFlag = ReadTitlePrefixFlag(FPlaces.OptionsFile);
  FCurrentLanguage = ini.ReadString(QStringLiteral("LANGUAGE"), QStringLiteral("Default"),
                                    QStringLiteral("English"));
}

void TMainWindow::SaveLanguageSetting() {
  TIniFile(FPlaces.OptionsFile)
      .WriteString(QStringLiteral("LANGUAGE"), QStringLiteral("Default"), FCurrentLanguage);
}

void TMainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, FBackground);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!FClosed) CloseDown();
  event->accept();
}

void TMainWindow::CloseDown() {
  FKeeper->Close();  // a normal close: no list is kept for the next start
  FClosed = true;
  FSuppressUpdates = true;
  FEncoder->Decoder()->CloseFile();
  FCurrentItem = nullptr;
  FTasks->ClearTaskList();
  FShadow.reset();
  SaveLanguageSetting();
  if (!FPlaces.TmpFolder.isEmpty()) {
    QDir().mkpath(FPlaces.TmpFolder);
    ClearFolder(FPlaces.TmpFolder);
  }
  // The progress window belongs to this window's batch: it goes with it.
  if (TFrmPress* progress = TFrmPress::Instance()) progress->deleteLater();
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FollowMainWindow(x(), y());
}

void TMainWindow::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void TMainWindow::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FSource->ListViewFiles->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->mimeData()->hasUrls()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      QStringList files;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
      drop->acceptProposedAction();
      AddFiles(files);
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool TMainWindow::EnsureLibrariesLoaded() {
  if (FEncoder->LibrariesLoaded()) return true;
  if (FEncoder->LoadLibraries(FPlaces.LibraryFolder.toStdString())) return true;
  FPrompts.Message(this, Messages().MS_ErrorLib, Messages().MS_Error, QMessageBox::Critical,
                   QMessageBox::Ok);
  return false;
}

void TMainWindow::AddFiles(const QStringList& fileNames) {
  if (fileNames.isEmpty() || !EnsureLibrariesLoaded()) return;
  // The first dropped file goes last, so it ends up the selected task.
  QStringList ordered = fileNames.mid(1);
  ordered << fileNames.first();
  AddSources(ordered, ordered.size() - 1);
}

void TMainWindow::AddFromDialog() {
  if (!EnsureLibrariesLoaded()) return;
  const QStringList files =
      FPrompts.OpenFileNames(this, QString(), QString(), VideoOpenFilter(Messages().MS_Video));
  AddSources(files, files.size() - 1);
}

int TMainWindow::PendingProbes() const { return FProbes->Pending(); }

void TMainWindow::AddSources(const QStringList& fileNames, qsizetype selectRow) {
  if (FClosed) return;
  const QString format = FOutput->ComboBoxFormat->currentText();
  QStringList refused;
  TTaskItem* toSelect = nullptr;
  for (qsizetype i = 0; i < fileNames.size(); ++i) {
    const QString& file = fileNames[i];
    // A missing file gets its row (and is marked unreadable by its probe).
    if (FileTypeOf(file) == TFileType::NotRegular) {
      refused << file;
      continue;
    }
    TTaskItem* item = FTasks->AddTaskItem(file, format, {}, Messages().MS_Probing);
    // The settings shown now are the task's, as if it had been shown with
    // them; it is not convertible until the probe says what it is.
    FOutput->ReadSettings(item->Record);
    item->Record.CutChecked = false;
    item->Record.Valid = false;
    item->ProbeId = FProbes->Request(file);
    if (i == selectRow || !toSelect) toSelect = item;
  }
  if (toSelect) FTasks->Select(toSelect);
  if (!refused.isEmpty())
    FPrompts.Message(this, Messages().MS_NotRegular + QLatin1Char('\n') + refused.join(QLatin1Char('\n')),
                     Messages().MS_Info, QMessageBox::Warning, QMessageBox::Ok);
}

void TMainWindow::SourceProbed(const TProbedSource& result) {
  TTaskItem* item = FTasks->ByProbeId(result.Id);
  if (!item) return;  // removed while it was probed
  item->ProbeId = 0;
  TCusOutputOptions& record = item->Record;
  const TCusOutputOptions& found = result.Source;
  record.SrcDuration = found.SrcDuration;
  record.SrcWidth = found.SrcWidth;
  record.SrcHeight = found.SrcHeight;
  record.SrcFrameRate = found.SrcFrameRate;
  record.SrcVideoBitRate = found.SrcVideoBitRate;
  record.SrcAudioBitRate = found.SrcAudioBitRate;
  record.SrcSampleRate = found.SrcSampleRate;
  record.SrcChannels = found.SrcChannels;
  record.Valid = result.Kind == TProbedSource::skVideo;
  // A task never shown keeps the settings it was added with; the current
  // one takes what the panels show when it loads.
  if (record.Valid && item != FCurrentItem) CompleteUnshownTask(record, result.FirstPTS);
  if (!record.Valid) {
    FTasks->SetImage(item, tiOther);
    item->setText(TSourcePanel::ColTotalTime, QString());
    item->setToolTip(TSourcePanel::ColFile,
                     PlainToolTip(record.FileName + QLatin1Char('\n') + tr("Not a video source")));
  } else {
    FTasks->SetImage(item, tiVideo);
    const int64_t duration = record.SrcDuration;
    item->setText(TSourcePanel::ColTotalTime, FormatTime(duration < 0 ? 0 : duration));
    if (item->text(TSourcePanel::ColClipTime).isEmpty())
      item->setText(TSourcePanel::ColClipTime, item->text(TSourcePanel::ColTotalTime));
  }
  if (item == FCurrentItem && !FClosed) LoadSelected(item);
}

void TMainWindow::CompleteUnshownTask(TCusOutputOptions& record, int64_t firstPTS) {
  record.SettingsSaved = true;
  // A video source steps picture by picture, so it can be cut; the track
  // position stays unset (TrackMax 0) and takes the preview's range when shown.
  record.CutEnabled = true;
  record.TrackMax = record.TrackPosition = 0;
  const bool known = firstPTS != UnsetTime && firstPTS != NoTime;
  record.CurrentPTS = known ? firstPTS : 0;
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, firstPTS);
  TWatermarkPlacement placement = FSimulation->Placement(record.SrcWidth, record.SrcHeight);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TMainWindow::StoreCurrentTask() {
  if (FClosed || !FCurrentItem || FCurrentItem->Pending() || !FCurrentItem->Record.Valid) return;
  if (FSource->ListViewFiles->indexOfTopLevelItem(FCurrentItem) < 0) return;
  StoreTaskSettings(FCurrentItem->Record);
}

void TMainWindow::OpenHelp() {
  QString page = FPlaces.HelpPage;
  if (page.isEmpty()) {
    // The page ships inside the program; the browser gets a copy in the
    // scratch folder, which is emptied at close.
    const QString folder = FPlaces.TmpFolder.isEmpty() ? QDir::tempPath() : FPlaces.TmpFolder;
    QDir().mkpath(folder);
    page = QDir(folder).filePath(QStringLiteral("help.html"));
    QFile::remove(page);
    QFile::copy(QStringLiteral(":/vc/help.html"), page);
    QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner);
  }
  if (page.trimmed().isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TMainWindow::ChooseOutputFolder() {
  const QString current = FOutput->EditPath->text().trimmed();
  const QString start = QFileInfo(current).isDir() ? current : QString();
  const QString folder = FPrompts.ExistingFolder(this, QString(), start);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) FOutput->EditPath->setText(folder);
}

void TMainWindow::LockInterface() {
  ImageLock->setPixmap(PanelFace->grab());
  ImageLock->setGeometry(PanelFace->rect());
  ImageLock->show();
  ImageLock->raise();
  FSource->hide();
  FOutput->hide();
  LabelLanguage->setEnabled(false);
  ImageLanguage->setEnabled(false);
}

void TMainWindow::UnlockInterface() {
  FSource->show();
  FOutput->show();
  LabelLanguage->setEnabled(true);
  ImageLanguage->setEnabled(true);
  ImageLock->hide();
}

void TMainWindow::ResetSettings() { FOutput->ResetSettings(); }

void TMainWindow::AfterRemoval() {
  QTreeWidget* list = FSource->ListViewFiles;
  const bool currentGone = FCurrentItem && list->indexOfTopLevelItem(FCurrentItem) < 0;
  if (currentGone) {
    // The view may have moved the selection to a neighbour on its own; that
    // row was never loaded, so it must not look selected.
    list->clearSelection();
    list->setCurrentItem(nullptr);
  }
  if (currentGone || list->selectedItems().isEmpty()) NothingSelected();
}

void TMainWindow::NothingSelected() {
  FPreview->ResetPreview();  // the preview's source goes
  LabelFile->setText(Messages().MS_Ready);
  LabelFile->setProperty("tag", 0);
  ResetSettings();
  FCurrentItem = nullptr;
}

int TMainWindow::ProbeSource(const QString& fileName) {
  engine::TFFDecoder& decoder = *FEncoder->Decoder();
  FPreview->ResetPreview();  // closes the decoder
  // The preview's decoder opens on this thread: nothing that can block an open.
  if (!IsRegularFile(fileName)) return -1;
  if (!decoder.OpenFile(fileName.toStdString())) {
    decoder.CloseFile();
    return -1;
  }
  const bool video = decoder.VideoStreamCount() > 0;
  const bool audio = decoder.AudioStreamCount() > 0;
  if (!video && !audio) {
    decoder.CloseFile();
    return -1;
  }
  const QString format = QString::fromStdString(decoder.GetFormatName());
  // Single pictures open through the image readers ("image2", or a "*_pipe"
  // reader picked by content); they are not a video to convert.
  if (format == QLatin1String("image2") || format.endsWith(QLatin1String("_pipe"))) return 0;
  if (format == QLatin1String("mp3") || !video) return 2;
  return 1;
}

int TMainWindow::OpenSelectedSource(const QString& fileName) {
  const int code = ProbeSource(fileName);
  if (code != 1) {
    FEncoder->Decoder()->CloseFile();
    return code;
  }
  FPreview->LoadSourceInfo();
  LabelFile->setText(QFileInfo(fileName).fileName());
  LabelFile->setProperty("tag", 1);
  FPreview->FocusTrackBar();
  return 1;
}

void TMainWindow::SelectionChanged() {
  if (FSuppressUpdates) return;
  QTreeWidget* list = FSource->ListViewFiles;
  if (FCurrentItem && list->indexOfTopLevelItem(FCurrentItem) < 0) FCurrentItem = nullptr;
  TTaskItem* selected = FTasks->Selected();
  if (selected == FCurrentItem) return;
  // The item losing the selection keeps what the panels show for it; the
  // decoder still holds its source at this point.
  StoreCurrentTask();
  if (!selected) return;
  FCurrentItem = selected;
  if (selected->Pending()) {
    // Loaded when its probe comes back.
    FPreview->ResetPreview();
    LabelFile->setText(Messages().MS_Probing);
    return;
  }
  LoadSelected(selected);
}

void TMainWindow::LoadSelected(TTaskItem* item) {
  TCusOutputOptions& record = item->Record;
  if (!record.Valid) {
    FPreview->ResetPreview();
    LabelFile->setText(Messages().MS_Ready);
    return;
  }
  const int code = OpenSelectedSource(record.FileName);
  if (code != 1) {
    record.Valid = false;
    FTasks->SetImage(item, tiOther);
    item->setToolTip(TSourcePanel::ColFile,
                     PlainToolTip(record.FileName + QLatin1Char('\n') + tr("Not a video source")));
    return;
  }
  FTasks->SetImage(item, tiVideo);
  LoadTaskSettings(record);
}

void TMainWindow::StoreTaskSettings(TCusOutputOptions& record) {
  if (!record.Valid) return;
  record.SettingsSaved = true;
  const QSlider* track = FSource->TrackBarPlay;
  record.TrackMax = track->maximum();
  record.TrackPosition = track->value();
  FClip->StoreInto(record);
  record.CurrentPTS = FPreview->CurrentPTS();

  engine::TFFDecoder& decoder = *FEncoder->Decoder();
  record.SrcDuration = decoder.GetFileInfo().Duration;
  const engine::TVideoStreamInfo video = decoder.GetVideoInfo(FPreview->VideoStreamIndex());
  record.SrcWidth = video.Width;
  record.SrcHeight = video.Height;
  record.SrcFrameRate =
      video.FrameRateDen != 0 ? double(video.FrameRateNum) / double(video.FrameRateDen) : 0.0;
  record.SrcVideoBitRate = static_cast<int32_t>(video.BitRate);
  if (FPreview->AudioStreamIndex() >= 0) {
    const engine::TAudioStreamInfo audio = decoder.GetAudioInfo(FPreview->AudioStreamIndex());
    record.SrcAudioBitRate = static_cast<int32_t>(audio.BitRate);
    record.SrcSampleRate = audio.SampleRate;
    record.SrcChannels = audio.Channels;
  } else {
    record.SrcAudioBitRate = record.SrcSampleRate = record.SrcChannels = -1;
  }

  FOutput->ReadSettings(record);
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, FPreview->FirstPTS());

  // The offset the preview shows, on the picture it shows it on.
  const engine::TBitmap& frame = FPreview->SourceFrame();
  const bool framed = !frame.Empty();
  TWatermarkPlacement placement = FSimulation->Placement(framed ? frame.Width() : record.SrcWidth,
                                                         framed ? frame.Height() : record.SrcHeight);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TMainWindow::LoadTaskSettings(TCusOutputOptions& record) {
  if (!record.Valid) return;
  FSuppressUpdates = true;
  if (!record.SettingsSaved) {
    FOutput->CheckBoxCut->setChecked(false);
  } else {
    FClip->LoadFrom(record);
    FPreview->SetCurrentPTS(record.CurrentPTS);
    FOutput->WriteSettings(record);
    if (record.TrackMax > 0) {
      QSlider* track = FSource->TrackBarPlay;
      track->setMaximum(record.TrackMax);
      track->setValue(record.TrackPosition);
    }
  }
  FSuppressUpdates = false;
  FSource->LabelPTS->setText(FormatTime(FPreview->CurrentPTS()));
  FClip->ShowLoadedClip();
  // The picture the task was left at comes back.
  if (FPreview->HasVideo()) {
    FPreview->SeekToTime(true, false, false, FPreview->CurrentPTS());
    if (FEncoder->Decoder()->PictureReady()) FPreview->ShowDecodedFrame();
  }
}

void TMainWindow::FormatChanged() {
  if (FSuppressUpdates) return;
  if (FCurrentItem && (FCurrentItem->Record.Valid || FCurrentItem->Pending()))
    FCurrentItem->setText(TSourcePanel::ColFormat, FOutput->ComboBoxFormat->currentText());
  const int row = FOutput->ComboBoxFormat->currentIndex();
  FOutput->ApplyProfileLists(ProfileField(row, 0), ProfileField(row, 1));
  FOutput->ApplyFormatLayout();
  FPreview->RefreshPreview();
}

}  // namespace vc
