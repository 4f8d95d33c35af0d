#include "window/current_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

#include "batch/source_probe.h"
#include "clip/clip_controller.h"
#include "core/pixel_shape.h"
#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/task_record.h"
#include "core/time_text.h"
#include "core/watermark_offset.h"
#include "preview/output_simulation.h"
#include "preview/preview_results.h"
#include "preview/source_preview.h"
#include "tasks/output_panel.h"
#include "core/regular_file.h"
#include "tasks/source_panel.h"
#include "tasks/source_probe_worker.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/user_prompts.h"

namespace vc {

TCurrentTask::TCurrentTask(TUpdateSuppressionRef guard, QObject *parent)
    : QObject(parent), FProbes(new TSourceProbes(this)),
      FGuard(std::move(guard)) {
  connect(FProbes, &TSourceProbes::Probed, this, &TCurrentTask::SourceProbed);
  connect(FProbes, &TSourceProbes::Listed, this, &TCurrentTask::FolderListed);
}

void TCurrentTask::Attach(const TParts &parts) {
  FSource = parts.Source;
  FOutput = parts.Output;
  FTasks = parts.Tasks;
  FPreview = parts.Preview;
  FClip = parts.Clip;
  FSimulation = parts.Simulation;
  FLabelFile = parts.LabelFile;
  FPrompts = parts.Prompts;
  FDialogParent = parts.DialogParent;
  connect(FPreview, &TSourcePreview::SourceOpened, this, &TCurrentTask::SourceOpened);
}

void TCurrentTask::SetCurrent(TTaskItem *item) {
  FCurrentItem = item;
  FLoaded = false;
  FClip->SetCurrentItem(item);
}

int TCurrentTask::PendingProbes() const { return FProbes->Pending(); }

void TCurrentTask::Close() {
  FClosed = true;
  FGuard->Close();
  SetCurrent(nullptr);
}

void TCurrentTask::AddSources(const QStringList &fileNames,
                              qsizetype selectRow) {
  if (FClosed)
    return;
  const QString format = FOutput->ComboBoxFormat->currentText();
  QStringList refused;
  TTaskItem *toSelect = nullptr;
  for (qsizetype i = 0; i < fileNames.size(); ++i) {
    const QString &file = fileNames[i];
    // A missing file gets its row (and is marked unreadable by its probe).
    if (FileTypeOf(file) == TFileType::NotRegular && QFileInfo(file).isDir()) {
      // A folder stands for its videos; it is listed on the worker.
      FProbes->RequestListing(file, IsAudioOnlyKey(ProfileField(FOutput->ComboBoxFormat->currentIndex(), 1)));
      continue;
    }
    if (FileTypeOf(file) == TFileType::NotRegular) {
      refused << file;
      continue;
    }
    TTaskItem *item =
        FTasks->AddTaskItem(file, format, {}, Messages().MS_Probing);
    // The settings shown now are the task's, as if it had been shown with
    // them; it is not convertible until the probe says what it is.
    FOutput->ReadSettings(item->Record);
    item->Record.CutEnabled = item->Record.CutChecked = false;
    item->Record.Valid = false;
    item->ProbeId = FProbes->Request(file);
    if (i == selectRow || !toSelect)
      toSelect = item;
  }
  if (toSelect)
    FTasks->Select(toSelect);
  if (!refused.isEmpty())
    FPrompts->Message(FDialogParent,
                      Messages().MS_NotRegular + QLatin1Char('\n') +
                          refused.join(QLatin1Char('\n')),
                      Messages().MS_Info, QMessageBox::Warning,
                      QMessageBox::Ok);
}

void TCurrentTask::FolderListed(const QString &folder, const QStringList &files) {
  if (FClosed)
    return;
  if (files.isEmpty()) {
    FPrompts->Message(FDialogParent, Messages().MS_FolderNoVideos + QLatin1Char('\n') + folder,
                      Messages().MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  AddSources(files, 0);
}

void TCurrentTask::SourceProbed(const TProbedSource &result) {
  TTaskItem *item = FTasks->ByProbeId(result.Id);
  if (!item)
    return; // removed while it was probed
  item->ProbeId = 0;
  TCusOutputOptions &record = item->Record;
  const TCusOutputOptions &found = result.Source;
  CopySourceProperties(found, record);
  // An audio source converts with an audio profile; the batch names why it
  // is skipped with another.
  const bool audio = result.Kind == TProbedSource::skAudio;
  record.Valid = result.Kind == TProbedSource::skVideo || audio;
  // A task never shown keeps the settings it was added with; the current
  // one takes what the panels show when it loads.
  if (record.Valid && item != FCurrentItem) {
    CompleteUnshownTask(record, result.FirstPTS);
    record.CutEnabled = record.CutEnabled && !audio;
  }
  if (item == FCurrentItem)
    FCurrentFirstPTS = result.FirstPTS;
  item->Unreadable = result.Unreadable;
  if (!record.Valid) {
    MarkNotVideo(item);
    item->setText(TSourcePanel::ColTotalTime, QString());
  } else {
    FTasks->SetImage(item, audio ? tiAudio : tiVideo);
    // The media that is there, not what a header claims (late starts, cut-off
    // files).
    const int64_t duration = record.SrcMediaDuration > 0
                                 ? record.SrcMediaDuration
                                 : record.SrcDuration;
    item->setText(TSourcePanel::ColTotalTime,
                  FormatTime(duration < 0 ? 0 : duration));
    if (item->text(TSourcePanel::ColClipTime).isEmpty())
      item->setText(TSourcePanel::ColClipTime,
                    item->text(TSourcePanel::ColTotalTime));
  }
  if (item == FCurrentItem && !FClosed)
    LoadSelected(item);
}

void TCurrentTask::CompleteUnshownTask(TCusOutputOptions &record,
                                       int64_t firstPTS) {
  record.SettingsSaved = true;
  // A video source steps picture by picture, so it can be cut; the track
  // position stays unset (TrackMax 0) and takes the preview's range when shown.
  record.CutEnabled = true;
  record.TrackMax = record.TrackPosition = 0;
  const bool known = firstPTS != UnsetTime && firstPTS != NoTime;
  record.CurrentPTS = known ? firstPTS : 0;
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, firstPTS);
  // The watermark is laid on the picture as it is shown (pixels squared).
  TWatermarkPlacement placement = FSimulation->Placement(
      ShownWidth(record.SrcWidth, record.SrcSarNum, record.SrcSarDen), record.SrcHeight, record.SrcRotation);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TCurrentTask::StoreCurrentTask() {
  if (FClosed || !FCurrentItem || FCurrentItem->Pending() ||
      !FCurrentItem->Record.Valid)
    return;
  if (FSource->ListViewFiles->indexOfTopLevelItem(FCurrentItem) < 0)
    return;
  if (FLoaded) {
    StoreTaskSettings(FCurrentItem->Record);
    return;
  }
  // Its source is still opening: the panels hold its settings, the preview
  // nothing yet. One never shown is completed as an unshown one.
  TCusOutputOptions &record = FCurrentItem->Record;
  if (!record.SettingsSaved)
    CompleteUnshownTask(record, FCurrentFirstPTS);
  FOutput->ReadSettings(record);
}

void TCurrentTask::AfterRemoval() {
  QTreeWidget *list = FSource->ListViewFiles;
  const bool currentGone =
      FCurrentItem && list->indexOfTopLevelItem(FCurrentItem) < 0;
  if (currentGone) {
    // The view may have moved the selection to a neighbour on its own; that
    // row was never loaded, so it must not look selected.
    list->clearSelection();
    list->setCurrentItem(nullptr);
  }
  if (currentGone || list->selectedItems().isEmpty())
    NothingSelected();
}

void TCurrentTask::NothingSelected() {
  FPreview->ResetPreview(); // the preview's source goes
  FLabelFile->setText(Messages().MS_Ready);
  FLabelFile->setProperty("tag", 0);
  FOutput->ResetSettings();
  SetCurrent(nullptr);
}

void TCurrentTask::SelectionChanged() {
  if (FGuard->Active())
    return;
  QTreeWidget *list = FSource->ListViewFiles;
  if (FCurrentItem && list->indexOfTopLevelItem(FCurrentItem) < 0)
    SetCurrent(nullptr);
  TTaskItem *selected = FTasks->Selected();
  if (selected == FCurrentItem)
    return;
  // The item losing the selection keeps what the panels show for it.
  StoreCurrentTask();
  if (!selected)
    return;
  SetCurrent(selected);
  if (selected->Pending()) {
    // Loaded when its probe comes back.
    FPreview->ResetPreview();
    FLabelFile->setText(Messages().MS_Probing);
    return;
  }
  LoadSelected(selected);
}

void TCurrentTask::LoadSelected(TTaskItem *item) {
  FLoaded = false;
  if (!item->Record.Valid) {
    FPreview->ResetPreview();
    FLabelFile->setText(Messages().MS_Ready);
    FLabelFile->setProperty("tag", 0);
    return;
  }
  // The window answers while the source opens; SourceOpened goes on.
  FPreview->Open(item->Record.FileName);
  FLabelFile->setText(Messages().MS_InfoLocat);
  FLabelFile->setProperty("tag", 0);
  // Its settings show at once, so what is changed meanwhile is its own.
  {
    const TUpdateSuppression::TScope quiet(*FGuard);
    if (item->Record.SettingsSaved)
      FOutput->WriteSettings(item->Record);
    else
      FOutput->CheckBoxCut->setChecked(false);
  }
  // Nothing to cut before the source is there.
  FClip->SetCutPossible(false);
}

void TCurrentTask::SourceOpened(const TPreviewSource &source) {
  // The preview drops what a replaced open found: this is the current row's.
  TTaskItem *item = FCurrentItem;
  if (FClosed || !item || FLoaded)
    return;
  TCusOutputOptions &record = item->Record;
  const bool sound = source.Kind == TProbedSource::skAudio && record.Valid;
  if (source.Kind != TProbedSource::skVideo && !sound) {
    record.Valid = false;
    MarkNotVideo(item);
    FPreview->ResetPreview();
    FLabelFile->setText(Messages().MS_Ready);
    FLabelFile->setProperty("tag", 0);
    return;
  }
  if (sound) {
    // Sound only: nothing to show, settings to load.
    FTasks->SetImage(item, tiAudio);
    FPreview->ResetPreview();
  } else {
    FTasks->SetImage(item, tiVideo);
    // Before the first picture is drawn: the simulated output stands it upright.
    FSimulation->SetSourceRotation(source.Video.Rotation);
  }
  FLabelFile->setText(QFileInfo(record.FileName).fileName());
  FLabelFile->setProperty("tag", 1);
  FLoaded = true;
  // What the panels were given while it opened stays.
  if (record.SettingsSaved)
    FOutput->ReadSettings(record);
  LoadTaskSettings(record);
}

void TCurrentTask::MarkNotVideo(TTaskItem *item) {
  FTasks->SetImage(item, tiOther);
  item->setToolTip(TSourcePanel::ColFile,
                   PlainToolTip(item->Record.FileName + QLatin1Char('\n') +
                                (item->Unreadable ? Messages().MS_SourceUnreadable
                                                  : Messages().MS_NotVideo)));
}

void TCurrentTask::ReloadCurrentTask() {
  if (FLoaded && FCurrentItem)
    LoadTaskSettings(FCurrentItem->Record);
}

void TCurrentTask::StoreTaskSettings(TCusOutputOptions &record) {
  if (!record.Valid)
    return;
  record.SettingsSaved = true;
  const QSlider *track = FSource->TrackBarPlay;
  record.TrackMax = track->maximum();
  record.TrackPosition = track->value();
  FClip->StoreInto(record);
  record.CurrentPTS = FPreview->CurrentPTS();

  FOutput->ReadSettings(record);
  // Whether the source can be cut is the preview's to say, not the check box's
  // look.
  record.CutEnabled = FPreview->CanCut();
  record.ClipOutputStart =
      ClipOutputStartOf(record.ClipStart, FPreview->FirstPTS());

  // The offset the preview shows, on the picture it shows it on.
  const QImage &frame = FPreview->SourceImage();
  const bool framed = !frame.isNull();
  TWatermarkPlacement placement =
      FSimulation->Placement(framed ? frame.width() : ShownWidth(record.SrcWidth, record.SrcSarNum, record.SrcSarDen),
                             framed ? frame.height() : record.SrcHeight);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TCurrentTask::LoadTaskSettings(TCusOutputOptions &record) {
  if (!record.Valid)
    return;
  {
    const TUpdateSuppression::TScope quiet(*FGuard);
    if (!record.SettingsSaved) {
      FOutput->CheckBoxCut->setChecked(false);
    } else {
      FClip->LoadFrom(record);
      FPreview->SetCurrentPTS(record.CurrentPTS);
      FOutput->WriteSettings(record);
      if (record.TrackMax > 0) {
        QSlider *track = FSource->TrackBarPlay;
        track->setMaximum(record.TrackMax);
        track->setValue(record.TrackPosition);
      }
    }
  }
  FSource->LabelPTS->setText(FormatTime(FPreview->CurrentPTS()));
  FClip->ShowLoadedClip();
  // The picture the task was left at comes back.
  if (FPreview->HasVideo())
    FPreview->SeekTo(FPreview->CurrentPTS(), true, false, false);
}

void TCurrentTask::FormatChanged() {
  if (FGuard->Active())
    return;
  if (FCurrentItem && (FCurrentItem->Record.Valid || FCurrentItem->Pending()))
    FCurrentItem->setText(TSourcePanel::ColFormat,
                          FOutput->ComboBoxFormat->currentText());
  const int row = FOutput->ComboBoxFormat->currentIndex();
  FOutput->ApplyProfileLists(ProfileField(row, 0), ProfileField(row, 1));
  FOutput->ApplyFormatLayout();
  FPreview->RefreshPreview();
}

} // namespace vc
