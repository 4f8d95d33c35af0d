#include "clip/clip_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <initializer_list>
#include <cmath>

#include "clip/frm_auto_cut.h"
#include "clip/track_selection.h"
#include "core/auto_cut.h"
#include "core/message_texts.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "preview/shown_picture.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"

namespace vc {

namespace {

constexpr int64_t OneSecond = 1'000'000;

QString NotAvailable() { return Messages().MS_NotAvailable; }

}  // namespace

TClipController::TClipController(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)) {
  FSelection = new TTrackSelection(FLinks.Source->TrackBarPlay);
  TOutputPanel& output = *FLinks.Output;
  // Toggled, not clicked: the check box changing under program control
  // (loading a task, disabling the preview) updates the buttons too; the
  // suppression guard keeps the rest out of those changes.
  connect(output.CheckBoxCut, &QCheckBox::toggled, this, [this] { CheckBoxCutClick(); });
  connect(output.BtnSetStart, &QPushButton::clicked, this, [this] { BtnSetStartClick(); });
  connect(output.BtnSetEnd, &QPushButton::clicked, this, [this] { BtnSetEndClick(); });
  connect(output.BtnGotoStart, &QPushButton::clicked, this, [this] { BtnGotoStartClick(); });
  connect(output.BtnGotoEnd, &QPushButton::clicked, this, [this] { BtnGotoEndClick(); });
  connect(output.BtnAutoCut, &QPushButton::clicked, this, [this] { BtnAutoCutClick(); });
}

bool TClipController::Suppressed() const { return FLinks.Guard && FLinks.Guard->Active(); }

int64_t TClipController::CurrentPTS() const { return FLinks.Shown ? FLinks.Shown->PTS : 0; }

int64_t TClipController::SourceDuration() const { return FLinks.Shown ? FLinks.Shown->SourceDuration : 0; }

int TClipController::OneSecondSteps() const {
  const int64_t duration = SourceDuration();
  if (duration <= 0) return 0;
  const double steps = double(OneSecond) / double(duration) * FLinks.Source->TrackBarPlay->maximum();
  return static_cast<int>(std::nearbyint(steps));
}

int TClipController::PicturePosition(int64_t pts) const {
  // The mark goes where the picture is, not where the handle was dropped:
  // a drag shows the nearest key frame.
  const QSlider* track = FLinks.Source->TrackBarPlay;
  const int64_t duration = SourceDuration();
  return duration > 0 ? TrackPositionOf(pts, track->maximum(), duration) : track->value();
}

void TClipController::Reset() {
  FClip.Reset();
  FSelection->SetSelection(0, 0);
}

void TClipController::ClearTrackSelection() { FSelection->SetSelection(0, 0); }

void TClipController::SetCutPossible(bool possible) {
  const TUpdateSuppression::TScope quiet(*FLinks.Guard);
  TOutputPanel& output = *FLinks.Output;
  FCutPossible = possible;
  output.CheckBoxCut->setEnabled(possible);
  if (!possible) {
    ClearTrackSelection();
    output.LabelStart->setText(NotAvailable());
    output.LabelEnd->setText(NotAvailable());
  }
  const bool cut = possible && output.CheckBoxCut->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(output.BtnSetStart), static_cast<QWidget*>(output.BtnSetEnd),
                           static_cast<QWidget*>(output.BtnGotoStart), static_cast<QWidget*>(output.BtnGotoEnd),
                           static_cast<QWidget*>(output.LabelStart), static_cast<QWidget*>(output.LabelEnd)})
    control->setEnabled(cut);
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
  FSelection->SetSelection(record.TrackSelStart, record.TrackSelEnd);
}

void TClipController::ShowStart() {
  FLinks.Output->LabelStart->setText(FClip.StartSet() ? FormatTime(FClip.ClipStart) : NotAvailable());
}

void TClipController::ShowEnd() {
  FLinks.Output->LabelEnd->setText(FClip.EndSet() ? FormatTime(FClip.ClipEnd) : NotAvailable());
}

void TClipController::ShowLoadedClip() {
  CheckBoxCutClick();
  if (FLinks.Output->CheckBoxCut->isChecked()) {
    ShowStart();
    ShowEnd();
  } else {
    FLinks.Output->LabelStart->setText(NotAvailable());
    FLinks.Output->LabelEnd->setText(NotAvailable());
  }
  UpdateClipColumn();
}

void TClipController::CheckBoxCutClick() {
  TOutputPanel& output = *FLinks.Output;
  const bool checked = output.CheckBoxCut->isChecked();
  const std::initializer_list<QWidget*> controls = {
      output.BtnSetStart, output.BtnSetEnd,  output.BtnGotoStart, output.BtnGotoEnd,
      output.LabelStart,  output.LabelEnd,   output.BtnAutoCut};
  for (QWidget* control : controls)
    control->setEnabled(checked);
  if (Suppressed()) return;
  if (checked) {
    if (!FClip.StartSet()) {
      FClip.ClipStart = 0;
      FClip.ClipSeek = 0;
      FClip.ClipEnd = SourceDuration();
      FClip.SelStartPos = 0;
      FClip.SelEndPos = FLinks.Source->TrackBarPlay->maximum();
      ShowStart();
      ShowEnd();
    }
    FSelection->SetSelection(FClip.SelStartPos, FClip.SelEndPos);
  } else {
    FSelection->SetSelection(0, 0);
  }
  emit FocusWanted();
  UpdateClipColumn();
}

void TClipController::BtnSetStartClick() {
  const QSlider* track = FLinks.Source->TrackBarPlay;
  const int64_t current = CurrentPTS();
  const int position = PicturePosition(current);
  if (position >= FSelection->SelEnd()) {
    FClip.SelEndPos = std::min(position + OneSecondSteps(), track->maximum());
    FClip.ClipEnd = std::min(current + OneSecond, SourceDuration());
    ShowEnd();
  }
  FClip.SelStartPos = position;
  FSelection->SetSelection(FClip.SelStartPos, FClip.SelEndPos);
  FClip.ClipStart = current;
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
  if (FSelection->SelStart() >= position) {
    FClip.SelStartPos = std::max(position - OneSecondSteps(), 0);
    FClip.ClipStart = std::max<int64_t>(current - OneSecond, 0);
    FClip.ClipSeek = FClip.ClipStart;
    ShowStart();
  }
  FClip.SelEndPos = position;
  FSelection->SetSelection(FClip.SelStartPos, FClip.SelEndPos);
  FClip.ClipEnd = current;
  ShowEnd();
  emit FocusWanted();
  UpdateClipColumn();
}

void TClipController::SeekAndShow(int64_t target, bool showMessage) {
  emit SeekWanted(target, target < CurrentPTS(), showMessage);
  emit FocusWanted();
}

void TClipController::BtnGotoStartClick() {
  if (!FClip.StartSet() || FLinks.Output->LabelStart->text() == NotAvailable()) return;
  SeekAndShow(FClip.ClipStart, true);
}

void TClipController::BtnGotoEndClick() {
  if (!FClip.EndSet() || FLinks.Output->LabelEnd->text() == NotAvailable()) return;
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
  shown.CutChecked = FLinks.Output->CheckBoxCut->isChecked();
  shown.ClipStart = FClip.ClipStart;
  shown.ClipEnd = FClip.ClipEnd;
  item->setText(TSourcePanel::ColClipTime, ClipTimeText(shown, item->text(TSourcePanel::ColTotalTime)));
}

TClipController::TAutoCutAnswer TClipController::ShowAutoCutDialog(const QString& caption) {
  TFrmAutoCut form(FLinks.DialogParent);
  emit AutoCutFormOpening(&form);
  form.setWindowTitle(caption);
  form.CentreOn(FLinks.DialogParent);
  const int result = form.exec();
  TAutoCutAnswer answer;
  answer.Ok = result == QDialog::Accepted;
  answer.HeadSeconds = form.HeadSeconds();
  answer.TailSeconds = form.TailSeconds();
  answer.ApplyToAll = form.ApplyToAll();
  return answer;
}

void TClipController::BtnAutoCutClick() {
  const TAutoCutAnswer answer = ShowAutoCutDialog(FLinks.Output->BtnAutoCut->text());
  if (!answer.Ok) return;
  TTaskItem* current = FCurrentItem;
  if (current) emit RecordWanted(current);
  const auto cut = [this, &answer](TTaskItem* item) {
    FLinks.Tasks->AutoCut(item, answer.HeadSeconds, answer.TailSeconds);
  };
  if (answer.ApplyToAll && FLinks.Tasks) {
    for (int i = 0; i < FLinks.Tasks->Count(); ++i) cut(FLinks.Tasks->Item(i));
  } else if (current) {
    cut(current);
  }
  if (current) emit RecordChanged(current);
}

}  // namespace vc
