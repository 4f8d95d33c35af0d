#include "window/current_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

#include "batch/source_probe.h"
#include "clip/clip_controller.h"
#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/task_record.h"
#include "core/time_text.h"
#include "core/watermark_offset.h"
#include "engine/decoder.h"
#include "preview/output_simulation.h"
#include "preview/source_preview.h"
#include "tasks/output_panel.h"
#include "tasks/regular_file.h"
#include "tasks/source_panel.h"
#include "tasks/source_probe_worker.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "window/plain_tool_tip.h"
#include "window/user_prompts.h"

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
  FDecoder = parts.Decoder;
  FLabelFile = parts.LabelFile;
  FPrompts = parts.Prompts;
  FDialogParent = parts.DialogParent;
}

int TCurrentTask::PendingProbes() const { return FProbes->Pending(); }

void TCurrentTask::Close() {
  FClosed = true;
  FGuard->Close();
  FCurrentItem = nullptr;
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
  if (!record.Valid) {
    FTasks->SetImage(item, tiOther);
    item->setText(TSourcePanel::ColTotalTime, QString());
    item->setToolTip(TSourcePanel::ColFile,
                     PlainToolTip(record.FileName + QLatin1Char('\n') +
                                  Messages().MS_NotVideo));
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
  TWatermarkPlacement placement = FSimulation->Placement(
      record.SrcWidth, record.SrcHeight, record.SrcRotation);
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
  StoreTaskSettings(FCurrentItem->Record);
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
  FCurrentItem = nullptr;
}

int TCurrentTask::ProbeSource(const QString &fileName) {
  engine::TFFDecoder &decoder = *FDecoder;
  FPreview->ResetPreview(); // closes the decoder
  // The preview's decoder opens on this thread: nothing that can block an open.
  if (!IsRegularFile(fileName))
    return -1;
  if (!decoder.OpenFile(fileName.toStdString())) {
    decoder.CloseFile();
    return -1;
  }
  const QString format = QString::fromStdString(decoder.GetFormatName());
  const bool picture = IsPictureFormat(format);
  const TProbedSource::TKind kind =
      SourceKindOf(decoder.VideoStreamCount() > 0,
                   decoder.AudioStreamCount() > 0, picture, format);
  if (kind == TProbedSource::skUnreadable)
    decoder.CloseFile();
  return kind;
}

int TCurrentTask::OpenSelectedSource(const QString &fileName) {
  const int code = ProbeSource(fileName);
  if (code != 1) {
    FDecoder->CloseFile();
    return code;
  }
  // Before the first picture is drawn: the simulated output stands it upright.
  FSimulation->SetSourceRotation(
      FDecoder->GetVideoInfo(FDecoder->FirstVideoStream()).Rotation);
  FPreview->LoadSourceInfo();
  FLabelFile->setText(QFileInfo(fileName).fileName());
  FLabelFile->setProperty("tag", 1);
  FPreview->FocusTrackBar();
  return 1;
}

void TCurrentTask::SelectionChanged() {
  if (FGuard->Active())
    return;
  QTreeWidget *list = FSource->ListViewFiles;
  if (FCurrentItem && list->indexOfTopLevelItem(FCurrentItem) < 0)
    FCurrentItem = nullptr;
  TTaskItem *selected = FTasks->Selected();
  if (selected == FCurrentItem)
    return;
  // The item losing the selection keeps what the panels show for it; the
  // decoder still holds its source at this point.
  StoreCurrentTask();
  if (!selected)
    return;
  FCurrentItem = selected;
  if (selected->Pending()) {
    // Loaded when its probe comes back.
    FPreview->ResetPreview();
    FLabelFile->setText(Messages().MS_Probing);
    return;
  }
  LoadSelected(selected);
}

void TCurrentTask::LoadSelected(TTaskItem *item) {
  TCusOutputOptions &record = item->Record;
  if (!record.Valid) {
    FPreview->ResetPreview();
    FLabelFile->setText(Messages().MS_Ready);
    return;
  }
  const int code = OpenSelectedSource(record.FileName);
  if (code == 2) {
    // Sound only: nothing to show, settings to load.
    FTasks->SetImage(item, tiAudio);
    FLabelFile->setText(QFileInfo(record.FileName).fileName());
    LoadTaskSettings(record);
    return;
  }
  if (code != 1) {
    record.Valid = false;
    FTasks->SetImage(item, tiOther);
    item->setToolTip(TSourcePanel::ColFile,
                     PlainToolTip(record.FileName + QLatin1Char('\n') +
                                  Messages().MS_NotVideo));
    return;
  }
  FTasks->SetImage(item, tiVideo);
  LoadTaskSettings(record);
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

  // An audio source keeps the stream fields its probe found: the preview
  // holds no stream of it.
  if (FPreview->HasVideo())
    FillStreamFields(*FDecoder, FPreview->VideoStreamIndex(),
                     FPreview->AudioStreamIndex(), record);

  FOutput->ReadSettings(record);
  // Whether the source can be cut is the preview's to say, not the check box's
  // look.
  record.CutEnabled = FPreview->CanCut();
  record.ClipOutputStart =
      ClipOutputStartOf(record.ClipStart, FPreview->FirstPTS());

  // The offset the preview shows, on the picture it shows it on.
  const engine::TBitmap &frame = FPreview->SourceFrame();
  const bool framed = !frame.Empty();
  TWatermarkPlacement placement =
      FSimulation->Placement(framed ? frame.Width() : record.SrcWidth,
                             framed ? frame.Height() : record.SrcHeight);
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
  if (FPreview->HasVideo()) {
    FPreview->SeekToTime(true, false, false, FPreview->CurrentPTS());
    if (FDecoder->PictureReady())
      FPreview->ShowDecodedFrame();
  }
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
