/*
 * Builds the tracks panel's controls at fixed places, shows one task's sound and subtitle tracks
 * with its choices, and turns a person's edits back into those choices. WriteSettings copies the
 * record's tracks and choices into fields, refills the lists, then shows the choices with the
 * controls' signals blocked. Only activated, clicked and unblocked itemChanged signals reach the
 * edit handlers, which update FChoices and go through Edited: it shows the choices again, then
 * emits SettingsEdited. The constructor's order matters: wiring needs the built controls, and
 * Clear leaves them in the no-task state.
 */
#include "tasks/track_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <initializer_list>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/modern_profiles.h"
#include "core/track_choice.h"
#include "widgets/named_widget.h"
#include "widgets/user_prompts.h"

namespace vc {

namespace {

// One line per track: number, language, codec, channels, title and marks.
QString Describe(const TSourceTrack& track, int number) {
  // Example: track 2 with language "eng", codec "aac", no layout and 6 channels gives "2  ·  eng
  // ·  aac  ·  6 ch"; a layout, when present, replaces the channel count.
  QStringList parts{QString::number(number)};
  if (!track.Language.isEmpty()) parts << track.Language;
  if (!track.Codec.isEmpty()) parts << track.Codec;
  if (!track.Layout.isEmpty())
    parts << track.Layout;
  else if (track.Channels > 0)
    parts << QStringLiteral("%1 ch").arg(track.Channels);
  if (!track.File.isEmpty()) parts << QFileInfo(track.File).fileName();
  if (!track.Title.isEmpty()) parts << QStringLiteral("\u201C%1\u201D").arg(track.Title);
  // These marks are message words, so Retranslate must rebuild the lists to show them in the new
  // language.
  if (track.Default) parts << Messages().MS_TrackDefault;
  if (track.Forced) parts << Messages().MS_TrackForced;
  return parts.join(QStringLiteral("  \u00B7  "));
}

// Every combo is 24 high, the same as its caption's row, so each label and box pair lines up.
QComboBox* Combo(QWidget* parent, const char* name, int x, int y, int width, QLabel* caption) {
  auto* box = Named(new QComboBox(parent), name);
  box->setGeometry(x, y, width, 24);
  caption->setBuddy(box);  // the caption is its spoken name
  return box;
}

// Captions take x 10 to 90, which is why the combos start at x 92.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, int y) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setGeometry(10, y, 80, 24);
  return label;
}

}  // namespace

TTrackPanel::TTrackPanel(IUserPrompts& prompts, QWidget* parent) : QFrame(parent), FPrompts(prompts) {
  setObjectName(QStringLiteral("PanelTracks"));
  setFrameShape(QFrame::NoFrame);
  Build();
  WireEdits();
  Clear();
}

void TTrackPanel::Build() {
  // Sized for the video tabs' page (356x212) and the room under the audio
  // settings of a sound format.
  LabelAudioTracks = Caption(this, "LabelAudioTracks", tr("Audio:"), 6);
  ComboBoxAudioTracks = Combo(this, "ComboBoxAudioTracks", 92, 6, 250, LabelAudioTracks);
  // The item index is stored as the audio mode, so this order must match the mode values that
  // AudioModeEdited and ShowTicks compare.
  ComboBoxAudioTracks->addItems({tr("Default track"), tr("All tracks"), tr("Chosen tracks")});
  ListAudioTracks = Named(new QListWidget(this), "ListAudioTracks");
  ListAudioTracks->setGeometry(10, 34, 332, 62);
  ListAudioTracks->setAccessibleName(tr("Sound tracks"));
  LabelSubtitles = Caption(this, "LabelSubtitles", tr("Subtitles:"), 102);
  ComboBoxSubtitles = Combo(this, "ComboBoxSubtitles", 92, 102, 250, LabelSubtitles);
  // As with audio, the activated index becomes FChoices.Subtitles directly, so the order must
  // follow the subtitle mode values.
  ComboBoxSubtitles->addItems({Messages().MS_Auto, tr("Keep"), tr("Burn into the picture"), tr("None")});
  LabelBurnTrack = Caption(this, "LabelBurnTrack", tr("Burn in:"), 130);
  // Empty until FillTrackLists adds one item per subtitle track.
  ComboBoxBurnTrack = Combo(this, "ComboBoxBurnTrack", 92, 130, 250, LabelBurnTrack);
  CheckBoxForcedSubtitles = Named(new QCheckBox(tr("Forced only"), this), "CheckBoxForcedSubtitles");
  CheckBoxForcedSubtitles->setToolTip(tr("Keep only the subtitles flagged forced"));
  CheckBoxForcedSubtitles->setGeometry(10, 158, 332, 22);
  BtnAddSubtitleFile = Named(new QPushButton(tr("Add subtitle file..."), this), "BtnAddSubtitleFile");
  BtnAddSubtitleFile->setToolTip(tr("A subtitle file becomes a track of this task"));
  BtnAddSubtitleFile->setGeometry(172, 182, 170, 26);
}

void TTrackPanel::WireEdits() {
  // Only the signals a person's edit fires: what the program shows stays quiet.
  connect(ComboBoxAudioTracks, &QComboBox::activated, this, &TTrackPanel::AudioModeEdited);
  // Programmatic ticks run under a QSignalBlocker, so this fires only for a person's ticks.
  connect(ListAudioTracks, &QListWidget::itemChanged, this, [this] { TickEdited(); });
  connect(ComboBoxSubtitles, &QComboBox::activated, this, [this](int mode) {
    FChoices.Subtitles = mode;
    Edited();
  });
  connect(ComboBoxBurnTrack, &QComboBox::activated, this, [this](int track) {
    // The zero-based combo index is stored, whereas the audio list numbers tracks from 1.
    FChoices.BurnTrack = track;
    Edited();
  });
  connect(CheckBoxForcedSubtitles, &QCheckBox::clicked, this, [this](bool on) {
    FChoices.ForcedSubtitlesOnly = on;
    Edited();
  });
  connect(BtnAddSubtitleFile, &QPushButton::clicked, this, &TTrackPanel::AskSubtitleFile);
}

void TTrackPanel::WriteSettings(const TCusOutputOptions& record) {
  // An invalid record, as Clear passes, disables every control through ShowChoices.
  FShowing = record.Valid;
  FAudio = record.SrcAudioTracks;
  FSubtitles = record.SrcSubtitleTracks;
  FSourceFile = record.FileName;
  FChoices = {record.AudioTracks, record.AudioTrackList, record.Subtitles, record.BurnTrack,
              record.ForcedSubtitlesOnly};
  // Lists are filled first because ShowChoices bounds its indices by the filled counts.
  FillTrackLists();
  // With no task the format is not shown, so the subtitle controls keep the visibility they last
  // had.
  if (FShowing) ShowFormat(record.FormatIndex);
  ShowChoices();
}

void TTrackPanel::ShowFormat(int formatIndex) {
  const QString key = ProfileField(formatIndex, 1);
  FSubtitlesOffered = !IsAudioOnlyKey(key) && !IsGifProfile(key);
  for (QWidget* control : std::initializer_list<QWidget*>{LabelSubtitles, ComboBoxSubtitles, LabelBurnTrack,
                                                         ComboBoxBurnTrack, CheckBoxForcedSubtitles,
                                                         BtnAddSubtitleFile})
    control->setVisible(FSubtitlesOffered);
}

void TTrackPanel::ReadSettings(TTaskSettings& settings) const {
  // Only these five fields are written; the rest of settings is left alone.
  settings.AudioTracks = FChoices.AudioTracks;
  settings.AudioTrackList = FChoices.AudioTrackList;
  settings.Subtitles = FChoices.Subtitles;
  settings.BurnTrack = FChoices.BurnTrack;
  settings.ForcedSubtitlesOnly = FChoices.ForcedSubtitlesOnly;
}

void TTrackPanel::Clear() {
  TCusOutputOptions none;
  none.Valid = false;
  WriteSettings(none);
}

void TTrackPanel::Retranslate() {
  // The language file replaced the lists' items: the held choices and the
  // tracks' marks (words of the messages) are shown again.
  FillTrackLists();
  ShowChoices();
}

void TTrackPanel::FillTrackLists() {
  {
    // Blocked so that clearing and adding items fires no itemChanged; TickEdited would otherwise
    // rewrite AudioTrackList from the still-unticked items.
    const QSignalBlocker quiet(ListAudioTracks);
    ListAudioTracks->clear();
    for (int i = 0; i < FAudio.size(); ++i) {
      auto* item = new QListWidgetItem(Describe(FAudio[i], i + 1), ListAudioTracks);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      // Added unticked; ShowTicks sets the real ticks afterwards.
      item->setCheckState(Qt::Unchecked);
    }
  }
  const QSignalBlocker quiet(ComboBoxBurnTrack);
  ComboBoxBurnTrack->clear();
  for (int i = 0; i < FSubtitles.size(); ++i) ComboBoxBurnTrack->addItem(Describe(FSubtitles[i], i + 1));
}

void TTrackPanel::ShowChoices() {
  {
    const QSignalBlocker quietAudio(ComboBoxAudioTracks), quietSubtitles(ComboBoxSubtitles),
        quietBurn(ComboBoxBurnTrack), quietForced(CheckBoxForcedSubtitles);
    // Out-of-range modes are clamped: a stored 5 with three items shows index 2, and a negative
    // one shows index 0.
    ComboBoxAudioTracks->setCurrentIndex(qBound(0, FChoices.AudioTracks, ComboBoxAudioTracks->count() - 1));
    ComboBoxSubtitles->setCurrentIndex(qBound(0, FChoices.Subtitles, ComboBoxSubtitles->count() - 1));
    // A burn track beyond the list, such as 3 with two subtitle tracks, shows no selection while
    // FChoices keeps the 3.
    ComboBoxBurnTrack->setCurrentIndex(FChoices.BurnTrack < ComboBoxBurnTrack->count() ? FChoices.BurnTrack : -1);
    CheckBoxForcedSubtitles->setChecked(FChoices.ForcedSubtitlesOnly);
  }
  ShowTicks();
  // Enabling is set outside the blockers, because setEnabled fires none of the wired signals.
  const bool subtitles = FShowing && !FSubtitles.isEmpty();
  ComboBoxAudioTracks->setEnabled(FShowing && !FAudio.isEmpty());
  ComboBoxSubtitles->setEnabled(FShowing);
  // Picking a burn track matters only in burn mode, and forced-only only in keep mode, each
  // needing subtitle tracks.
  ComboBoxBurnTrack->setEnabled(subtitles && FChoices.Subtitles == smBurn);
  CheckBoxForcedSubtitles->setEnabled(subtitles && FChoices.Subtitles == smKeep);
  BtnAddSubtitleFile->setEnabled(FShowing);
}

void TTrackPanel::ShowTicks() {
  QList<int> kept;
  // For example, three tracks in atAll tick 1, 2 and 3; in default mode a zero from
  // DefaultTrackNumber ticks nothing.
  if (FChoices.AudioTracks == atAll)
    for (int i = 1; i <= FAudio.size(); ++i) kept << i;
  else if (FChoices.AudioTracks == atChosen)
    kept = ChosenTrackNumbers(FAudio, FChoices.AudioTrackList);
  else if (const int number = DefaultTrackNumber(FAudio))
    kept << number;
  const QSignalBlocker quiet(ListAudioTracks);
  for (int i = 0; i < ListAudioTracks->count(); ++i)
    ListAudioTracks->item(i)->setCheckState(kept.contains(i + 1) ? Qt::Checked : Qt::Unchecked);
  // The list always says what is kept; ticking is the chosen mode's.
  ListAudioTracks->setEnabled(FShowing && FChoices.AudioTracks == atChosen);
}

void TTrackPanel::AudioModeEdited(int mode) {
  // Choosing tracks starts from what was kept so far.
  if (mode == atChosen && ChosenTrackNumbers(FAudio, FChoices.AudioTrackList).isEmpty()) {
    QList<int> kept;
    for (int i = 0; i < ListAudioTracks->count(); ++i)
      if (ListAudioTracks->item(i)->checkState() == Qt::Checked) kept << i + 1;
    FChoices.AudioTrackList = TrackListText(kept);
  }
  // The mode is set after the seeding so that Edited's ShowTicks ticks from the seeded list.
  FChoices.AudioTracks = mode;
  Edited();
}

void TTrackPanel::TickEdited() {
  // The whole list is read again rather than just the changed item; unticking everything stores an
  // empty list, which the next switch to atChosen reseeds.
  QList<int> kept;
  for (int i = 0; i < ListAudioTracks->count(); ++i)
    if (ListAudioTracks->item(i)->checkState() == Qt::Checked) kept << i + 1;
  FChoices.AudioTrackList = TrackListText(kept);
  Edited();
}

void TTrackPanel::AskSubtitleFile() {
  // The dialog opens in the shown source's folder; a cancel returns an empty name.
  const QString file =
      FPrompts.OpenFileName(this, BtnAddSubtitleFile->text(), QFileInfo(FSourceFile).absolutePath(),
                            Messages().MS_SubtitleFiles + QStringLiteral(" (*.srt *.ass *.ssa *.vtt "
                                                                         "*.SRT *.ASS *.SSA *.VTT)"));
  if (file.isEmpty()) return;
  // A file added by hand is meant to go into the output.
  if (FChoices.Subtitles == smAuto || FChoices.Subtitles == smNone) FChoices.Subtitles = smKeep;
  ShowChoices();
  // No SettingsEdited is emitted here; the window learns of the change through this signal.
  emit SubtitleFileChosen(file);
}

void TTrackPanel::Edited() {
  // Each edit path ends here, so enabling and ticks follow the new choices before the window reads
  // them.
  ShowChoices();
  emit SettingsEdited();
}

}  // namespace vc
