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
#include "engine/decoder.h"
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
  // SuppressUpdates guard keeps the rest out of those changes.
  connect(output.CheckBoxCut, &QCheckBox::toggled, this, [this] { CheckBoxCutClick(); });
  connect(output.BtnSetStart, &QPushButton::clicked, this, [this] { BtnSetStartClick(); });
  connect(output.BtnSetEnd, &QPushButton::clicked, this, [this] { BtnSetEndClick(); });
  connect(output.BtnGotoStart, &QPushButton::clicked, this, [this] { BtnGotoStartClick(); });
  connect(output.BtnGotoEnd, &QPushButton::clicked, this, [this] { BtnGotoEndClick(); });
  connect(output.BtnAutoCut, &QPushButton::clicked, this, [this] { BtnAutoCutClick(); });
}

bool TClipController::Suppressed() const {
  return FLinks.SuppressUpdates && FLinks.SuppressUpdates();
}

int64_t TClipController::CurrentPTS() const {
  return FLinks.CurrentPTS ? FLinks.CurrentPTS() : 0;
}

int64_t TClipController::SourceDuration() const {
  return FLinks.SourceDuration ? FLinks.SourceDuration() : 0;
}

void TClipController::FocusTrackBar() {
  if (FLinks.FocusTrackBar) FLinks.FocusTrackBar();
}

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
  FocusTrackBar();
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

  // An input-side seek starts at a key frame: remember the one at or before
  // the start, then put the decoder back on the start picture.
  engine::TFFDecoder* decoder = FLinks.Decoder;
  if (decoder && decoder->PictureReady() && !decoder->KeyFrame() &&
      decoder->Seek(engine::sfBackward, FClip.ClipStart)) {
    if (decoder->Decode(-1)) FClip.ClipSeek = std::min(decoder->FramePTS(), FClip.ClipStart);
    if (FLinks.SeekToTime) FLinks.SeekToTime(true, false, false, FClip.ClipStart);
  }
  FocusTrackBar();
  UpdateClipColumn();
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
  FocusTrackBar();
  UpdateClipColumn();
}

void TClipController::SeekAndShow(int64_t target, bool showMessage) {
  if (FLinks.SeekToTime) FLinks.SeekToTime(true, showMessage, target < CurrentPTS(), target);
  if (FLinks.ShowDecodedFrame) FLinks.ShowDecodedFrame();
  FocusTrackBar();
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
  TTaskItem* item = FLinks.CurrentItem ? FLinks.CurrentItem() : nullptr;
  if (!item) return;
  const QCheckBox* cut = FLinks.Output->CheckBoxCut;
  TCusOutputOptions shown;
  shown.CutEnabled = cut->isEnabled();
  shown.CutChecked = cut->isChecked();
  shown.ClipStart = FClip.ClipStart;
  shown.ClipEnd = FClip.ClipEnd;
  item->setText(TSourcePanel::ColClipTime, ClipTimeText(shown, item->text(TSourcePanel::ColTotalTime)));
}

TClipController::TAutoCutAnswer TClipController::ShowAutoCutDialog(const QString& caption) {
  TFrmAutoCut form(FLinks.DialogParent);
  if (FLinks.TranslateForm) FLinks.TranslateForm(form);
  form.setWindowTitle(caption);
  form.CentreOn(FLinks.DialogParent);
  const int result = FLinks.ExecAutoCut ? FLinks.ExecAutoCut(form) : form.exec();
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
  TTaskItem* current = FLinks.CurrentItem ? FLinks.CurrentItem() : nullptr;
  if (current && FLinks.StoreTaskSettings) FLinks.StoreTaskSettings(current->Record);
  const auto cut = [&answer](TTaskItem* item) {
    ApplyAutoCut(item->Record, answer.HeadSeconds, answer.TailSeconds);
    item->setText(TSourcePanel::ColClipTime,
                  ClipTimeText(item->Record, item->text(TSourcePanel::ColTotalTime)));
  };
  if (answer.ApplyToAll && FLinks.Tasks) {
    for (int i = 0; i < FLinks.Tasks->Count(); ++i) cut(FLinks.Tasks->Item(i));
  } else if (current) {
    cut(current);
  }
  if (current && FLinks.LoadTaskSettings) FLinks.LoadTaskSettings(current->Record);
}

}  // namespace vc
