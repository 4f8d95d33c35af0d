#include "window/task_binder.h"

#include <QFileInfo>

#include "batch/source_probe.h"
#include "clip/clip_controller.h"
#include "core/message_texts.h"
#include "core/pixel_shape.h"
#include "core/time_text.h"
#include "core/track_choice.h"
#include "core/watermark_offset.h"
#include "preview/output_simulation.h"
#include "preview/preview_results.h"
#include "preview/source_preview.h"
#include "tasks/output_view.h"
#include "tasks/source_probe_worker.h"
#include "tasks/source_view.h"
#include "tasks/task_columns.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "tasks/task_sources.h"
#include "tasks/track_view.h"

namespace vc {

TTaskBinder::TTaskBinder(TParts parts, QObject* parent)
    : QObject(parent), FParts(std::move(parts)), FSession(FParts.Tasks->Session()) {
  connect(FParts.Preview, &TSourcePreview::SourceOpened, this, &TTaskBinder::SourceOpened);
  connect(FParts.Sources, &TTaskSources::Probed, this, &TTaskBinder::SourceProbed);
}

TTaskItem* TTaskBinder::Item() const { return FParts.Tasks->RowOf(FSession.Current()); }

void TTaskBinder::SetCurrent(TTaskItem* item) {
  FSession.SetCurrent(item ? item->Id : 0);
  FLoaded = false;
  FParts.Clip->SetCurrentItem(item);
}

void TTaskBinder::Close() {
  FClosed = true;
  FParts.Sources->Close();
  SetCurrent(nullptr);
}

void TTaskBinder::SourceProbed(TTaskId id, qint64 firstPts) {
  if (id != FSession.Current() || FClosed) return;
  FCurrentFirstPTS = firstPts;
  if (TTaskItem* item = Item()) LoadSelected(item);
}

void TTaskBinder::StoreCurrentTask() {
  TTaskItem* item = Item();
  if (FClosed || !item || item->Pending()) return;
  TCusOutputOptions record = FParts.Tasks->RecordOf(item);
  if (!record.Valid) return;
  if (FLoaded) {
    StoreTaskSettings(record);
    FParts.Tasks->StoreRecord(item, record);
    // A subtitle burned in (or no longer) shows in the output preview.
    FParts.Preview->SetBurnedSubtitles(BurnedSubtitleFilter(record));
    return;
  }
  // Its source is still opening: the panels hold its settings, the preview
  // nothing yet. One never shown is completed as an unshown one.
  if (!record.SettingsSaved) {
    record.CutEnabled = true;
    FParts.Tasks->StoreRecord(item, record);
    FParts.Sources->CompleteUnshownTask(item->Id, FCurrentFirstPTS);
    record = FParts.Tasks->RecordOf(item);
  }
  FParts.Output->ReadSettings(record);
  FParts.Tracks->ReadSettings(record);
  FParts.Tasks->StoreRecord(item, record);
}

void TTaskBinder::AfterRemoval() {
  const bool currentGone = FSession.Current() == 0 || !Item();
  // The view may have moved the selection to a neighbour on its own; that
  // row was never loaded, so it must not look selected.
  if (currentGone) FParts.Tasks->ForgetSelection();
  if (currentGone || !FParts.Tasks->HasHighlighted()) NothingSelected();
}

void TTaskBinder::NothingSelected() {
  FParts.Preview->ResetPreview();  // the preview's source goes
  emit StatusShown(Messages().MS_Ready, false);
  FParts.Output->ResetSettings();
  FParts.Tracks->Clear();
  SetCurrent(nullptr);
}

void TTaskBinder::SelectionChanged() {
  if (FClosed) return;
  TTaskItem* current = Item();
  if (FSession.Current() != 0 && !current) SetCurrent(nullptr);
  TTaskItem* selected = FParts.Tasks->Selected();
  if (selected == current) return;
  // The task losing the selection keeps what the panels show for it.
  StoreCurrentTask();
  if (!selected) return;
  SetCurrent(selected);
  if (selected->Pending()) {
    // Loaded when its probe comes back.
    FParts.Preview->ResetPreview();
    emit StatusShown(Messages().MS_Probing, false);
    return;
  }
  LoadSelected(selected);
}

void TTaskBinder::ShowNoSource() {
  FParts.Preview->ResetPreview();
  FParts.Tracks->Clear();
  emit StatusShown(Messages().MS_Ready, false);
}

void TTaskBinder::LoadSelected(TTaskItem* item) {
  FLoaded = false;
  const TCusOutputOptions record = FParts.Tasks->RecordOf(item);
  if (!record.Valid) {
    ShowNoSource();
    return;
  }
  // The window answers while the source opens; SourceOpened goes on.
  FParts.Preview->Open(record.FileName);
  emit StatusShown(Messages().MS_InfoLocat, false);
  // Its settings show at once, so what is changed meanwhile is its own.
  if (record.SettingsSaved)
    FParts.Output->WriteSettings(record);
  else
    FParts.Output->ShowClipCheck(false);
  FParts.Tracks->WriteSettings(record);
  // Nothing to cut before the source is there.
  FParts.Clip->SetCutPossible(false);
}

void TTaskBinder::SourceOpened(const TPreviewSource& source) {
  // The preview drops what a replaced open found: this is the current row's.
  TTaskItem* item = Item();
  if (FClosed || !item || FLoaded) return;
  const TSessionTask& task = *FSession.Task(item->Id);
  const bool sound = source.Kind == TProbedSource::skAudio && task.Facts.Valid;
  if (source.Kind != TProbedSource::skVideo && !sound) {
    // Opening it found what its probe did not: nothing to convert.
    TSourceFacts facts = task.Facts;
    facts.Valid = false;
    FSession.SetProbed(item->Id, facts, task.Unreadable);
    FParts.Tasks->MarkNotVideo(item);
    ShowNoSource();
    return;
  }
  if (sound) {
    // Sound only: nothing to show, settings to load.
    FParts.Tasks->SetImage(item, tiAudio);
    FParts.Preview->ResetPreview();
  } else {
    FParts.Tasks->SetImage(item, tiVideo);
    // Before the first picture is drawn: the simulated output stands it upright.
    FParts.Simulation->SetSourceRotation(source.Video.Rotation);
  }
  TCusOutputOptions record = FParts.Tasks->RecordOf(item);
  emit StatusShown(QFileInfo(record.FileName).fileName(), true);
  FLoaded = true;
  // What the panels were given while it opened stays.
  if (record.SettingsSaved) {
    FParts.Output->ReadSettings(record);
    FParts.Tracks->ReadSettings(record);
    FSession.SetSettings(item->Id, record);
  }
  LoadTaskSettings(record);
}

void TTaskBinder::ReloadCurrentTask() {
  TTaskItem* item = Item();
  if (FLoaded && item) LoadTaskSettings(FParts.Tasks->RecordOf(item));
}

void TTaskBinder::StoreTaskSettings(TCusOutputOptions& record) {
  if (!record.Valid) return;
  TSourcePreview& preview = *FParts.Preview;
  record.SettingsSaved = true;
  record.TrackMax = FParts.Source->TrackMaximum();
  record.TrackPosition = FParts.Source->TrackPosition();
  FParts.Clip->StoreInto(record);
  record.CurrentPTS = preview.CurrentPTS();

  FParts.Output->ReadSettings(record);
  FParts.Tracks->ReadSettings(record);
  // Whether the source can be cut is the preview's to say, not the check box's look.
  record.CutEnabled = preview.CanCut();
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, preview.FirstPTS());

  // The offset the preview shows, on the picture it shows it on.
  const QImage& frame = preview.SourceImage();
  const bool framed = !frame.isNull();
  TWatermarkPlacement placement = FParts.Simulation->Placement(
      framed ? frame.width() : ShownWidth(record.SrcWidth, record.SrcSarNum, record.SrcSarDen),
      framed ? frame.height() : record.SrcHeight);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TTaskBinder::LoadTaskSettings(const TCusOutputOptions& record) {
  if (!record.Valid) return;
  TSourcePreview& preview = *FParts.Preview;
  // Showing goes through the panels' own methods, which fire no edit.
  if (!record.SettingsSaved) {
    FParts.Output->ShowClipCheck(false);
  } else {
    FParts.Clip->LoadFrom(record);
    preview.SetCurrentPTS(record.CurrentPTS);
    FParts.Output->WriteSettings(record);
    FParts.Tracks->WriteSettings(record);
    if (record.TrackMax > 0) FParts.Source->ShowTrack(record.TrackMax, record.TrackPosition);
  }
  preview.SetBurnedSubtitles(BurnedSubtitleFilter(record));
  FParts.Source->ShowTime(FormatTime(preview.CurrentPTS()));
  FParts.Clip->ShowLoadedClip();
  // The picture the task was left at comes back.
  if (preview.HasVideo()) preview.SeekTo(preview.CurrentPTS(), true, false, false);
}

void TTaskBinder::AddSubtitleFile(const QString& file) {
  TTaskItem* item = Item();
  if (FClosed || !item || !FSession.AddSubtitleTrack(item->Id, SubtitleFileTrack(file))) return;
  // The panel's choices first, then the task shown again with its new track.
  StoreCurrentTask();
  FParts.Tracks->WriteSettings(FParts.Tasks->RecordOf(item));
}

void TTaskBinder::FormatChanged() {
  if (FClosed) return;
  const IOutputView& output = *FParts.Output;
  if (TTaskItem* item = Item()) {
    const TSessionTask* task = FSession.Task(item->Id);
    if (task && (task->Facts.Valid || item->Pending()))
      item->setText(ColFormat, output.FormatName());
  }
  // The panel has refilled its lists for the format already.
  FParts.Preview->RefreshPreview();
}

}  // namespace vc
