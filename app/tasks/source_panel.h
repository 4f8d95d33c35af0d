#pragma once
#include <QFrame>

#include <QImage>
#include <QStringList>

#include "tasks/source_view.h"

class QLabel;
class QMenu;
class QAction;
class QCheckBox;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace vc {

class TImageView;
class TTrackSelection;

// The left half of the main window: the task list with its Add and Remove
// buttons and menus, and under it the preview area with its track bar and
// frame-stepping buttons. A view: the preview and the clip show through its
// methods, the person's actions come out as signals; what the program shows
// fires none of them. The controls carry their component names as object
// names.
class TSourcePanel final : public QFrame, public ISourceView {
  Q_OBJECT
 public:
  explicit TSourcePanel(QWidget* parent);

  // The list the task rows live in (the task list's view).
  QTreeWidget* TaskListView() const { return ListViewFiles; }
  bool SameFolderForAll() const { return FSameFolder; }
  void ShowSameFolder(bool on);
  // Add is open (not while the batch holds the window).
  bool AddAvailable() const;
  void TriggerAdd();
  void FocusAddButton();
  QString AddFolderCaption() const;
  // The task menu (the list's right click): others add their entries, and
  // set them when TaskMenuOpening comes.
  QAction* AddTaskMenuEntry(const char* name, const QString& text) override;
  // Removing the highlighted rows is offered (not while a batch runs).
  void ShowRemoveHighlighted(bool shown) override;

  // The preview: the picture, its time and size.
  void ShowPicture(const QImage& picture) override;
  void ClearPicture() override;
  const QImage& Picture() const override;
  void ShowPictureArea(bool shown) override;
  void ShowTime(const QString& text) override;
  void ShowVideoSize(const QString& text) override;
  // The track bar and the frame steps open, or closed at the start.
  void SetPreviewEnabled(bool enabled, bool frameButtons) override;
  // The preview is working: the picture and the bar say so.
  void SetBusy(bool busy) override;
  // 0 the output, 1 the source: the button says which.
  void ShowPreviewMode(int mode) override;
  void Retranslate();

  // The track bar as the program sets it (no TrackMoved).
  void ShowTrack(int maximum, int position) override;
  void ShowTrackPosition(int position) override;
  void SetTrackPageStep(int step) override;
  int TrackMaximum() const override;
  int TrackPosition() const override;
  // The person holds the handle.
  bool TrackHeld() const override;
  void FocusTrack() override;
  // The clip's span marked on the track bar (0..0 none).
  void ShowClipMarks(int start, int end) override;
  const TTrackSelection& ClipMarks() const override { return *FClipMarks; }

  // Batch-wide: a chosen output folder becomes every task's folder.

  QAction* PM_Removeall = nullptr;
  QAction* PM_RemoveSelected = nullptr;    // tag 0: the checked tasks
  QAction* PM_RemoveUnselected = nullptr;  // tag 1: the unchecked tasks
  QAction* PM_AddFolder = nullptr;
  QAction* PM_RemoveSel = nullptr;
  QAction* PM_OutputVideo = nullptr;
  QAction* PM_SourceVideo = nullptr;

 signals:
  void AddClicked();
  void AddFolderWanted();
  // The remove menu's entries and the task menu's remove entry.
  void RemoveAllWanted();
  void RemoveCheckedWanted(bool checked);
  void RemoveHighlightedWanted();
  void TaskMenuOpening();
  void SameFolderChanged(bool on);
  // The highlighted or the current row moved.
  void SelectionChanged();
  // Files dropped on the list from outside.
  void FilesDropped(const QStringList& files);
  // The person moved the track bar (the program's moves fire nothing).
  void TrackMoved(int position);
  void TrackReleased();
  void PreviousKeyFrameClicked();
  void NextFrameClicked();
  void NextKeyFrameClicked();
  void PreviewModeChosen(int mode);
  void PictureClicked();
  // Enter or Return in the panel outside the list, which its buttons leave
  // unused: the Convert button's command.
  void ConvertKeyPressed();

 protected:
  // The list and the preview share the room beyond the smallest size
  // (462x480, where every control keeps its first place).
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls, named as the language files and tests know them.
  QLabel* LabelSource = nullptr;
  QCheckBox* CheckBoxSameFolder = nullptr;
  QPushButton* BtnAdd = nullptr;
  QPushButton* BtnClear = nullptr;
  QTreeWidget* ListViewFiles = nullptr;
  QFrame* PanelViewBk = nullptr;
  QLabel* ImagePrev = nullptr;
  QSlider* TrackBarPlay = nullptr;
  QLabel* LabelPTS = nullptr;
  QPushButton* BtnPrvKeyFrame = nullptr;
  QPushButton* BtnNextFrame = nullptr;
  QPushButton* BtnNextKeyFrame = nullptr;
  QLabel* LabelVideoSize = nullptr;
  QPushButton* BtnPreview = nullptr;
  QMenu* PopupMenuRemove = nullptr;
  QMenu* PopupMenuTask = nullptr;
  QMenu* PopupMenuPreview = nullptr;

  void Wire();
  // The arrow keys on the track bar step pictures; true when taken.
  bool TrackKey(int key, Qt::KeyboardModifiers modifiers);

  TImageView* FView = nullptr;
  TTrackSelection* FClipMarks = nullptr;
  int FPreviewMode = 0;
  bool FSameFolder = true;  // batch-wide, on at first
};

}  // namespace vc
