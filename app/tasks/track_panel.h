#pragma once
#include <QFrame>

#include "core/task_record.h"
#include "tasks/track_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vc {

class IUserPrompts;

// The current task's sound and subtitle tracks and what the task keeps of
// them: the default sound track, all or the ones ticked; subtitles by the
// profile's rule, kept, one burned into the picture or none, forced ones
// alone; a subtitle file added by hand. A view: it shows a task
// (WriteSettings), holds the track choices as a value, and announces only a
// person's edits; which task is current is the window's business.
class TTrackPanel final : public QFrame, public ITrackView {
  Q_OBJECT
 public:
  TTrackPanel(IUserPrompts& prompts, QWidget* parent);

  // Shows a task's tracks and its choices (no edit announced).
  void WriteSettings(const TCusOutputOptions& record) override;
  // The choices shown into the track fields of settings; the rest stays.
  void ReadSettings(TTaskSettings& settings) const override;
  // No task: empty lists, the choices at their defaults, closed.
  void Clear() override;
  // The format chosen: sound-only and GIF formats take no subtitles, so
  // their controls go.
  void ShowFormat(int formatIndex);
  // After the language changed under the controls: the held choices and the
  // tracks' words shown again.
  void Retranslate();

 signals:
  // The person changed a choice (ReadSettings has it already).
  void SettingsEdited();
  // The person picked a subtitle file for the shown task (the subtitles are
  // kept from then on unless one is burned in); the window adds it to the
  // task and shows the task again.
  void SubtitleFileChosen(const QString& file);

 private:
  // The controls, named as the language files and tests know them.
  QLabel* LabelAudioTracks = nullptr;
  QComboBox* ComboBoxAudioTracks = nullptr;  // TAudioTrackMode by index
  QListWidget* ListAudioTracks = nullptr;    // one check box per sound track
  QLabel* LabelSubtitles = nullptr;
  QComboBox* ComboBoxSubtitles = nullptr;  // TSubtitleMode by index
  QLabel* LabelBurnTrack = nullptr;
  QComboBox* ComboBoxBurnTrack = nullptr;  // the subtitle tracks
  QCheckBox* CheckBoxForcedSubtitles = nullptr;
  QPushButton* BtnAddSubtitleFile = nullptr;

  struct TChoices {
    int32_t AudioTracks = atDefault;
    QString AudioTrackList;
    int32_t Subtitles = smAuto;
    int32_t BurnTrack = 0;
    bool ForcedSubtitlesOnly = false;
  };

  void Build();
  void WireEdits();
  // The held choices and the shown tracks into the controls, quietly.
  void ShowChoices();
  void FillTrackLists();
  // The list's ticks: what the mode keeps; open to ticking in atChosen.
  void ShowTicks();
  void AudioModeEdited(int mode);
  void TickEdited();
  void AskSubtitleFile();
  void Edited();

  IUserPrompts& FPrompts;
  TChoices FChoices;  // what the panel shows; the person's edits land here
  TSourceTracks FAudio, FSubtitles;  // the shown task's tracks
  QString FSourceFile;
  bool FShowing = false;  // a task is shown
  bool FSubtitlesOffered = true;  // the format takes subtitles
};

}  // namespace vc
