/*
 * Keeps the clip of the shown task: a TClipState of times in µs and track-bar positions, the span
 * the source panel marks, and the current item's "Clip Time" column. Handlers take the preview's
 * picture through FLinks.Shown, turn its time into a track position and move the start or end.
 * When the two would meet or cross, they push the other end one second away. Seeks and key-frame
 * lookups leave as signals, and the key frame comes back through KeyFrameFound. StoreInto and
 * LoadFrom carry the clip to and from a record, and ShowLoadedClip redraws the controls after a
 * load.
 */
#include "clip/clip_controller.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>

#include "clip/frm_auto_cut.h"
#include "core/auto_cut.h"
#include "core/message_texts.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "preview/shown_picture.h"
#include "tasks/output_view.h"
#include "tasks/source_view.h"
#include "tasks/task_columns.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/window_prompts.h"

namespace vc {

namespace {

// Microseconds, the unit of all clip times.
constexpr int64_t OneSecond = 1'000'000;

QString NotAvailable() { return Messages().MS_NotAvailable; }

}  // namespace

TClipController::TClipController(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)) {}

const TTrackSelection& TClipController::Selection() const { return FLinks.Source->ClipMarks(); }

void TClipController::ShowMarks(int start, int end) {
  FMarkStart = start;
  FMarkEnd = end;
  FLinks.Source->ShowClipMarks(start, end);
}

void TClipController::ShowNoTimes() {
  FStartShown = FEndShown = false;
  FLinks.Output->ShowClipStart(NotAvailable());
  FLinks.Output->ShowClipEnd(NotAvailable());
}

// With no picture shown, both the current time and the duration read 0.
int64_t TClipController::CurrentPTS() const { return FLinks.Shown ? FLinks.Shown->PTS : 0; }

int64_t TClipController::SourceDuration() const { return FLinks.Shown ? FLinks.Shown->SourceDuration : 0; }

int TClipController::OneSecondSteps() const {
  const int64_t duration = SourceDuration();
  if (duration <= 0) return 0;
  // A 100 s source (100,000,000 µs) on a track of 1000 steps: 1,000,000 / 100,000,000 × 1000 = 10
  // steps. No duration gives 0.
  const double steps = double(OneSecond) / double(duration) * FLinks.Source->TrackMaximum();
  return static_cast<int>(std::nearbyint(steps));
}

int TClipController::PicturePosition(int64_t pts) const {
  // The mark goes where the picture is, not where the handle was dropped:
  // a drag shows the nearest key frame.
  const ISourceView& source = *FLinks.Source;
  const int64_t duration = SourceDuration();
  // Without a duration, the handle's present position stands.
  return duration > 0 ? TrackPositionOf(pts, source.TrackMaximum(), duration) : source.TrackPosition();
}

void TClipController::Reset() {
  FClip.Reset();
  ShowMarks(0, 0);
}

void TClipController::ClearTrackSelection() { ShowMarks(0, 0); }

void TClipController::SetCutPossible(bool possible) {
  FCutPossible = possible;
  // Marks and labels are cleared, but FClip keeps its times for when cutting is possible again.
  if (!possible) {
    ClearTrackSelection();
    ShowNoTimes();
  }
  FLinks.Output->ShowCutPossible(possible);
}

void TClipController::StoreInto(TCusOutputOptions& record) const {
  record.ClipStart = FClip.ClipStart;
  record.ClipSeek = FClip.ClipSeek;
  record.ClipEnd = FClip.ClipEnd;
  record.TrackSelStart = FClip.SelStartPos;
  record.TrackSelEnd = FClip.SelEndPos;
}

void TClipController::LoadFrom(const TCusOutputOptions& record) {
  FClip.ClipStart = record.ClipStart;
  FClip.ClipSeek = record.ClipSeek;
  FClip.ClipEnd = record.ClipEnd;
  FClip.SelStartPos = record.TrackSelStart;
  FClip.SelEndPos = record.TrackSelEnd;
  ShowMarks(record.TrackSelStart, record.TrackSelEnd);
}

void TClipController::ShowStart() {
  FStartShown = FClip.StartSet();
  FLinks.Output->ShowClipStart(FStartShown ? FormatTime(FClip.ClipStart) : NotAvailable());
}

void TClipController::ShowEnd() {
  FEndShown = FClip.EndSet();
  FLinks.Output->ShowClipEnd(FEndShown ? FormatTime(FClip.ClipEnd) : NotAvailable());
}

void TClipController::ShowLoadedClip() {
  // The check as loaded opens its controls, as a click on it would.
  FLinks.Output->ShowClipCheck(FLinks.Output->ClipChecked());
  // The click handler also asks for focus and refreshes the column.
  CheckBoxCutClick();
  if (FLinks.Output->ClipChecked()) {
    ShowStart();
    ShowEnd();
  } else {
    ShowNoTimes();
  }
  UpdateClipColumn();
}

void TClipController::CheckBoxCutClick() {
  const bool checked = FLinks.Output->ClipChecked();
  if (checked) {
    // Only a first tick on an unset clip spans the whole source: a 90 s source gets 0 to
    // 90,000,000 µs and marks from 0 to the track's maximum.
    if (!FClip.StartSet()) {
      FClip.ClipStart = 0;
      FClip.ClipSeek = 0;
      FClip.ClipEnd = SourceDuration();
      FClip.SelStartPos = 0;
      FClip.SelEndPos = FLinks.Source->TrackMaximum();
      ShowStart();
      ShowEnd();
    }
    ShowMarks(FClip.SelStartPos, FClip.SelEndPos);
  } else {
    // Clearing the box hides the marks only; the times wait for a new tick.
    ShowMarks(0, 0);
  }
  emit FocusWanted();
  UpdateClipColumn();
}

void TClipController::BtnSetStartClick() {
  const int64_t current = CurrentPTS();
  const int position = PicturePosition(current);
  // A start at or past the shown end mark pushes the end one second on, capped at the track's
  // maximum and the duration: a start at 60 s of a 60.5 s source puts the end at 60.5 s.
  if (position >= FMarkEnd) {
    FClip.SelEndPos = std::min(position + OneSecondSteps(), FLinks.Source->TrackMaximum());
    FClip.ClipEnd = std::min(current + OneSecond, SourceDuration());
    ShowEnd();
  }
  FClip.SelStartPos = position;
  ShowMarks(FClip.SelStartPos, FClip.SelEndPos);
  FClip.ClipStart = current;
  // The seek point equals the start until a key-frame answer arrives.
  FClip.ClipSeek = current;
  ShowStart();

  // An input-side seek starts at a key frame: the one at or before the
  // start is looked up unless the start is one.
  if (FLinks.Shown && !FLinks.Shown->KeyFrame) emit KeyFrameWanted(FClip.ClipStart);
  emit FocusWanted();
  UpdateClipColumn();
}

void TClipController::KeyFrameFound(qint64 start, qint64 keyFrame) {
  // A start moved meanwhile waits for its own answer.
  if (start == FClip.ClipStart) FClip.ClipSeek = std::min<int64_t>(keyFrame, FClip.ClipStart);
}

void TClipController::BtnSetEndClick() {
  const int64_t current = CurrentPTS();
  const int position = PicturePosition(current);
  // The mirror of setting the start, floored at 0: an end at 0.4 s puts the start at 0. The seek
  // point is the start here, and no key-frame lookup is asked for.
  if (FMarkStart >= position) {
    FClip.SelStartPos = std::max(position - OneSecondSteps(), 0);
    FClip.ClipStart = std::max<int64_t>(current - OneSecond, 0);
    FClip.ClipSeek = FClip.ClipStart;
    ShowStart();
  }
  FClip.SelEndPos = position;
  ShowMarks(FClip.SelStartPos, FClip.SelEndPos);
  FClip.ClipEnd = current;
  ShowEnd();
  emit FocusWanted();
  UpdateClipColumn();
}

void TClipController::SeekAndShow(int64_t target, bool showMessage) {
  // movingBack is true when the target lies before the current picture.
  emit SeekWanted(target, target < CurrentPTS(), showMessage);
  emit FocusWanted();
}

void TClipController::BtnGotoStartClick() {
  // Nothing happens while the start is unset or shows N/A.
  if (!FClip.StartSet() || !FStartShown) return;
  SeekAndShow(FClip.ClipStart, true);
}

void TClipController::BtnGotoEndClick() {
  if (!FClip.EndSet() || !FEndShown) return;
  // An end at the source's end (the whole source, or pushed there) lies past
  // the last picture's time: the seek stops on the last picture, which is
  // the one wanted, so that is no failure to report.
  SeekAndShow(FClip.ClipEnd, FClip.ClipEnd < SourceDuration());
}

void TClipController::UpdateClipColumn() {
  TTaskItem* item = FCurrentItem;
  if (!item) return;
  TCusOutputOptions shown;
  shown.CutEnabled = FCutPossible;
  shown.CutChecked = FLinks.Output->ClipChecked();
  shown.ClipStart = FClip.ClipStart;
  shown.ClipEnd = FClip.ClipEnd;
  // A record holding just the cut flags and times, so the column's text comes from ClipTimeText as
  // for a stored record; the item's total-time text goes along.
  item->setText(ColClipTime, ClipTimeText(shown, item->text(ColTotalTime)));
}

TClipController::TAutoCutAnswer TClipController::ShowAutoCutDialog(const QString& caption) {
  // Without prompts, the dialog has no parent and centres on the screen.
  QWidget* window = FLinks.Prompts ? &FLinks.Prompts->Window() : nullptr;
  TFrmAutoCut form(window);
  // Listeners fill the form's texts before it runs; the caption is set after them.
  emit AutoCutFormOpening(&form);
  form.setWindowTitle(caption);
  form.CentreOn(window);
  const int result = form.exec();
  TAutoCutAnswer answer;
  // The values are read even on Cancel; Ok false makes BtnAutoCutClick ignore them.
  answer.Ok = result == QDialog::Accepted;
  answer.HeadSeconds = form.HeadSeconds();
  answer.TailSeconds = form.TailSeconds();
  answer.ApplyToAll = form.ApplyToAll();
  return answer;
}

void TClipController::BtnAutoCutClick() {
  const TAutoCutAnswer answer = ShowAutoCutDialog(FLinks.Output->AutoCutCaption());
  if (!answer.Ok) return;
  TTaskItem* current = FCurrentItem;
  // The panels are written into the current record first, so AutoCut works on what is shown;
  // RecordChanged then loads the result back.
  if (current) emit RecordWanted(current);
  const auto cut = [this, &answer](TTaskItem* item) {
    FLinks.Tasks->AutoCut(item, answer.HeadSeconds, answer.TailSeconds);
  };
  // With ApplyToAll, every item of the list is cut, the current one included.
  if (answer.ApplyToAll && FLinks.Tasks) {
    for (int i = 0; i < FLinks.Tasks->Count(); ++i) cut(FLinks.Tasks->Item(i));
  } else if (current) {
    cut(current);
  }
  if (current) emit RecordChanged(current);
}

}  // namespace vc
