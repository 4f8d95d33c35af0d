#include "window/main_window.h"

#include <QAction>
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
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "clip/clip_controller.h"
#include "core/app_folder.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "batch/parallel_setting.h"
#include "tasks/parallel_choice.h"
#include "core/message_texts.h"
#include "core/source_orientation.h"
#include "core/task_list_store.h"
#include "core/task_record.h"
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
#include "tasks/source_panel.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_list.h"
#include "startup/task_list_keeper.h"
#include "window/current_task.h"
#include "window/form_shadow.h"
#include "window/main_window_style.h"
#include "window/named_widget.h"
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
  FGuard->Close();
  delete FCurrent;  // waits for a probe that runs; its result is dropped
  FCurrent = nullptr;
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

  // The guard is there before any part that asks it; the parts join below.
  FCurrent = new TCurrentTask(FGuard, this);
  TTaskList::TLinks taskLinks;
  taskLinks.Prompts = &FPrompts;
  taskLinks.DialogParent = this;
  FTasks = new TTaskList(*FSource, std::move(taskLinks));
  connect(FTasks, &TTaskList::RemovingRows, FCurrent, [this] { FCurrent->SetSuppressed(true); });
  connect(FTasks, &TTaskList::RowsRemoved, FCurrent, [this] {
    FCurrent->AfterRemoval();
    FCurrent->SetSuppressed(false);
  });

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
  clipLinks.SuppressUpdates = [this] { return SuppressUpdates(); };
  clipLinks.CurrentPTS = [this] { return FPreview->CurrentPTS(); };
  clipLinks.SourceDuration = [this] { return FPreview->SourceDuration(); };
  clipLinks.SeekToTime = [this](bool accurate, bool message, bool back, int64_t target) {
    return FPreview->SeekToTime(accurate, message, back, target);
  };
  clipLinks.ShowDecodedFrame = [this] { FPreview->ShowDecodedFrame(); };
  clipLinks.FocusTrackBar = [this] { FPreview->FocusTrackBar(); };
  clipLinks.CurrentItem = [this] { return CurrentItem(); };
  clipLinks.StoreTaskSettings = [this](TCusOutputOptions& record) { FCurrent->StoreTaskSettings(record); };
  clipLinks.LoadTaskSettings = [this](TCusOutputOptions& record) { FCurrent->LoadTaskSettings(record); };
  FClip = new TClipController(std::move(clipLinks), this);

  TSourcePreview::TLinks previewLinks;
  previewLinks.Decoder = FEncoder->Decoder();
  previewLinks.Source = FSource;
  previewLinks.Output = FOutput;
  previewLinks.LabelFile = LabelFile;
  previewLinks.Prompts = &FPrompts;
  previewLinks.DialogParent = this;
  previewLinks.SuppressUpdates = [this] { return SuppressUpdates(); };
  previewLinks.SetSuppressUpdates = [this](bool on) { SetSuppressUpdates(on); };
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
  simulationLinks.SuppressUpdates = [this] { return SuppressUpdates(); };
  simulationLinks.RefreshPreview = [this] {
    if (FPreview) FPreview->RefreshPreview();
  };
  FSimulation = new TOutputSimulation(std::move(simulationLinks), this);
  TCurrentTask::TParts parts;
  parts.Source = FSource;
  parts.Output = FOutput;
  parts.Tasks = FTasks;
  parts.Preview = FPreview.get();
  parts.Clip = FClip;
  parts.Simulation = FSimulation;
  parts.Decoder = FEncoder->Decoder();
  parts.LabelFile = LabelFile;
  parts.Prompts = &FPrompts;
  parts.DialogParent = this;
  FCurrent->Attach(parts);
  FPreview->ResetPreview();

  TBatchRun::TLinks batchLinks;
  batchLinks.FFEncoderDo = FEncoderDo.get();
  batchLinks.Tasks = FTasks;
  batchLinks.Prompts = &FPrompts;
  batchLinks.MainWindow = this;
  batchLinks.StoreCurrentTask = [this] {
    if (FCurrent) FCurrent->StoreCurrentTask();
  };
  batchLinks.LockInterface = [this] { LockInterface(); };
  batchLinks.UnlockInterface = [this] { UnlockInterface(); };
  batchLinks.Language = [this] { return FCurrentLanguage; };
  batchLinks.LanguagesFolder = FPlaces.LanguagesFolder;
  batchLinks.Log = [](const QString& text) {
    engine::FFLogger().Log(nullptr, engine::llError, text.toStdString());
  };
  batchLinks.ParallelConversions = [this] { return FOutput->Parallel->Value(); };
  FBatch = new TBatchRun(std::move(batchLinks), this);

  TTaskListKeeper::TLinks keeperLinks;
  keeperLinks.StorePath = FPlaces.TaskListStore;
  keeperLinks.Tasks = FTasks;
  keeperLinks.List = FSource->ListViewFiles;
  keeperLinks.Prompts = &FPrompts;
  keeperLinks.DialogParent = this;
  keeperLinks.SettingsPanel = FOutput;
  keeperLinks.SuppressUpdates = [this](bool on) { SetSuppressUpdates(on); };
  keeperLinks.EnsureLibrariesLoaded = [this] { return EnsureLibrariesLoaded(); };
  keeperLinks.StoreCurrentTask = [this] {
    if (!SuppressUpdates()) FCurrent->StoreCurrentTask();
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
  languageLinks.SuppressUpdates = [this](bool on) { SetSuppressUpdates(on); };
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
  connect(FSource->ListViewFiles, &QTreeWidget::itemSelectionChanged, FCurrent,
          &TCurrentTask::SelectionChanged);
  connect(FOutput->BtnSave, &QPushButton::clicked, FBatch, [this] { FBatch->StartConversion(); });
  connect(FOutput->Parallel, &TParallelChoice::Changed, this,
          [this](int parallel) { WriteParallelSetting(FPlaces.OptionsFile, parallel); });
  connect(FOutput->BtnHelp, &QToolButton::clicked, this, [this] { OpenHelp(); });
  connect(FOutput->BtnPath, &QToolButton::clicked, this, [this] { ChooseOutputFolder(); });
  connect(FOutput->ComboBoxFormat, &QComboBox::currentIndexChanged, FCurrent,
          &TCurrentTask::FormatChanged);
}

void TMainWindow::LoadSettings() {
  const TIniFile ini(FPlaces.OptionsFile);
  FTitlePrefixFlag = ReadTitlePrefixFlag(FPlaces.OptionsFile);
  FCurrentLanguage = ini.ReadString(QStringLiteral("LANGUAGE"), QStringLiteral("Default"),
                                    QStringLiteral("English"));
  FOutput->Parallel->SetValue(ReadParallelSetting(FPlaces.OptionsFile));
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
  if (!FClosed && !FBatch->MayCloseWindow()) {
    event->ignore();
    return;
  }
  if (!FClosed) CloseDown();
  event->accept();
}

void TMainWindow::CloseDown() {
  FKeeper->Close();  // a normal close: no list is kept for the next start
  FClosed = true;
  FCurrent->Close();
  FEncoder->Decoder()->CloseFile();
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
  FCurrent->AddSources(ordered, ordered.size() - 1);
}

void TMainWindow::AddFromDialog() {
  if (!EnsureLibrariesLoaded()) return;
  const QStringList files =
      FPrompts.OpenFileNames(this, QString(), QString(), VideoOpenFilter(Messages().MS_Video));
  FCurrent->AddSources(files, files.size() - 1);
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

// Parts that outlive the controller while the window is destroyed see
// nothing current.
TTaskItem* TMainWindow::CurrentItem() const { return FCurrent ? FCurrent->Item() : nullptr; }
bool TMainWindow::SuppressUpdates() const { return FGuard->Active(); }
void TMainWindow::SetSuppressUpdates(bool on) { FGuard->Set(on); }
int TMainWindow::PendingProbes() const { return FCurrent->PendingProbes(); }
const TSourceProbes& TMainWindow::Probes() const { return FCurrent->Probes(); }
void TMainWindow::StoreTaskSettings(TCusOutputOptions& record) { FCurrent->StoreTaskSettings(record); }

}  // namespace vc
