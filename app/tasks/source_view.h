#pragma once
// What the parts of the window show on the left half of it, the source
// panel: the preview's picture, time and size, the track bar with the
// clip's marks, and the task menu's entries. The panel's own signals carry
// the person's actions; the window wires them.
#include <QString>

class QAction;
class QImage;

namespace vc {

class TTrackSelection;

class ISourceView {
 public:
  virtual ~ISourceView() = default;

  virtual void ShowPicture(const QImage& picture) = 0;
  virtual void ClearPicture() = 0;
  virtual const QImage& Picture() const = 0;
  virtual void ShowPictureArea(bool shown) = 0;
  virtual void ShowTime(const QString& text) = 0;
  virtual void ShowVideoSize(const QString& text) = 0;
  // The track bar and the frame steps open, or closed at the start.
  virtual void SetPreviewEnabled(bool enabled, bool frameButtons) = 0;
  // The preview is working: the picture and the bar say so.
  virtual void SetBusy(bool busy) = 0;
  // 0 the output, 1 the source: the button says which.
  virtual void ShowPreviewMode(int mode) = 0;

  // The track bar as the program sets it (the person's moves are signals).
  virtual void ShowTrack(int maximum, int position) = 0;
  virtual void ShowTrackPosition(int position) = 0;
  virtual void SetTrackPageStep(int step) = 0;
  virtual int TrackMaximum() const = 0;
  virtual int TrackPosition() const = 0;
  // The person holds the handle.
  virtual bool TrackHeld() const = 0;
  virtual void FocusTrack() = 0;
  // The clip's span marked on the track bar (0..0 none).
  virtual void ShowClipMarks(int start, int end) = 0;
  virtual const TTrackSelection& ClipMarks() const = 0;

  // The task menu (the list's right click): others add their entries and
  // set them when the menu is about to open.
  virtual QAction* AddTaskMenuEntry(const char* name, const QString& text) = 0;
  // Removing the highlighted rows is offered (not while a batch runs).
  virtual void ShowRemoveHighlighted(bool shown) = 0;
};

}  // namespace vc
