#include "tasks/task_sources.h"

#include <QFileInfo>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/pixel_shape.h"
#include "core/regular_file.h"
#include "core/time_text.h"
#include "core/track_choice.h"
#include "tasks/output_view.h"
#include "tasks/track_view.h"
#include "tasks/source_probe_worker.h"
#include "tasks/task_columns.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/window_prompts.h"

namespace vc {

TTaskSources::TTaskSources(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)), FProbes(new TSourceProbes(this)) {
  connect(FProbes, &TSourceProbes::Probed, this, &TTaskSources::SourceProbed);
  connect(FProbes, &TSourceProbes::Listed, this, &TTaskSources::FolderListed);
}

int TTaskSources::PendingProbes() const { return FProbes->Pending(); }

void TTaskSources::AddSources(const QStringList& fileNames, qsizetype selectRow) {
  if (FClosed) return;
  TTaskSession& session = FLinks.Tasks->Session();
  // The settings shown now are each new task's, as if it had been shown
  // with them; it is not convertible until the probe says what it is.
  TCusOutputOptions shown;
  FLinks.Output->ReadSettings(shown);
  if (FLinks.Tracks) {
    FLinks.Tracks->ReadSettings(shown);
    KeepTrackModesOnly(shown);
  }
  const QString format = FormatDisplayNames().value(shown.FormatIndex);
  QStringList refused;
  TTaskItem* toSelect = nullptr;
  for (qsizetype i = 0; i < fileNames.size(); ++i) {
    const QString& file = fileNames[i];
    // A missing file gets its row (and is marked unreadable by its probe).
    if (FileTypeOf(file) == TFileType::NotRegular && QFileInfo(file).isDir()) {
      // A folder stands for its videos; it is listed on the worker.
      FProbes->RequestListing(file, IsAudioOnlyKey(ProfileField(shown.FormatIndex, 1)));
      continue;
    }
    if (FileTypeOf(file) == TFileType::NotRegular) {
      refused << file;
      continue;
    }
    TTaskItem* item = FLinks.Tasks->AddTaskItem(session.Add(file, shown), format, {}, Messages().MS_Probing);
    item->ProbeId = FProbes->Request(file);
    if (i == selectRow || !toSelect) toSelect = item;
  }
  if (toSelect) FLinks.Tasks->Select(toSelect);
  if (!refused.isEmpty())
    FLinks.Prompts->Message(Messages().MS_NotRegular + QLatin1Char('\n') + refused.join(QLatin1Char('\n')),
                            Messages().MS_Info, QMessageBox::Warning, QMessageBox::Ok);
}

void TTaskSources::FolderListed(const QString& folder, const QStringList& files) {
  if (FClosed) return;
  if (files.isEmpty()) {
    FLinks.Prompts->Message(Messages().MS_FolderNoVideos + QLatin1Char('\n') + folder,
                            Messages().MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  AddSources(files, 0);
}

void TTaskSources::SourceProbed(const TProbedSource& result) {
  TTaskList& tasks = *FLinks.Tasks;
  TTaskSession& session = tasks.Session();
  TTaskItem* item = tasks.ByProbeId(result.Id);
  if (!item || !session.Contains(item->Id)) return;  // removed while it was probed
  item->ProbeId = 0;
  TSourceFacts facts = session.Task(item->Id)->Facts;
  CopySourceProperties(result.Source, facts);
  // An audio source converts with an audio profile; the batch names why it
  // is skipped with another.
  const bool audio = result.Kind == TProbedSource::skAudio;
  facts.Valid = result.Kind == TProbedSource::skVideo || audio;
  // A task never shown keeps the settings it was added with; the current
  // one takes what the panels show when it loads. A video source steps
  // picture by picture, so it can be cut.
  const bool unshown = facts.Valid && item->Id != session.Current();
  if (unshown) facts.CutEnabled = !audio;
  session.SetProbed(item->Id, facts, result.Unreadable);
  if (unshown) CompleteUnshownTask(item->Id, result.FirstPTS);
  if (!facts.Valid) {
    tasks.MarkNotVideo(item);
    item->setText(ColTotalTime, QString());
  } else {
    tasks.SetImage(item, audio ? tiAudio : tiVideo);
    // The media that is there, not what a header claims (late starts, cut-off files).
    const int64_t duration = facts.SrcMediaDuration > 0 ? facts.SrcMediaDuration : facts.SrcDuration;
    item->setText(ColTotalTime, FormatTime(duration < 0 ? 0 : duration));
    if (item->text(ColClipTime).isEmpty())
      item->setText(ColClipTime, item->text(ColTotalTime));
  }
  if (!FClosed) emit Probed(item->Id, result.FirstPTS);
}

void TTaskSources::CompleteUnshownTask(TTaskId id, int64_t firstPts) {
  TTaskList& tasks = *FLinks.Tasks;
  TTaskItem* item = tasks.RowOf(id);
  if (!item) return;
  TCusOutputOptions record = tasks.RecordOf(item);
  // The track position stays unset (TrackMax 0) and takes the preview's
  // range when shown.
  record.TrackMax = record.TrackPosition = 0;
  const bool known = firstPts != UnsetTime && firstPts != NoTime;
  record.CurrentPTS = known ? firstPts : 0;
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, firstPts);
  // The watermark is laid on the picture as it is shown (pixels squared).
  TWatermarkPlacement placement = FLinks.Placement(
      ShownWidth(record.SrcWidth, record.SrcSarNum, record.SrcSarDen), record.SrcHeight, record.SrcRotation);
  placement.Active = placement.Active && record.WatermarkActive;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
  tasks.StoreRecord(item, record);
}

}  // namespace vc
