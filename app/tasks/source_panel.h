#pragma once
#include <QFrame>

class QLabel;
class QMenu;
class QAction;
class QCheckBox;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace vc {

// The left half of the main window: the task list with its Add and Remove
// buttons and menus, and under it the preview area with its track bar and
// frame-stepping buttons. The controls carry their component names as object
// names; the handlers live with the window that wires them.
class TSourcePanel final : public QFrame {
  Q_OBJECT
 public:
  explicit TSourcePanel(QWidget* parent);

  // Task list columns.
  enum { ColFile = 0, ColFormat, ColTotalTime, ColClipTime, ColProgress };

  QLabel* LabelSource = nullptr;
  // Batch-wide: a chosen output folder becomes every task's folder.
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
  QAction* PM_Removeall = nullptr;
  QAction* PM_RemoveSelected = nullptr;    // tag 0: the checked tasks
  QAction* PM_RemoveUnselected = nullptr;  // tag 1: the unchecked tasks
  QMenu* PopupMenuTask = nullptr;
  QAction* PM_AddFolder = nullptr;
  QAction* PM_RemoveSel = nullptr;
  QMenu* PopupMenuPreview = nullptr;
  QAction* PM_OutputVideo = nullptr;
  QAction* PM_SourceVideo = nullptr;

 protected:
  // The list and the preview share the room beyond the smallest size
  // (462x480, where every control keeps its first place).
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vc
