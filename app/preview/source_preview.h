#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>

#include "engine/bitmap.h"

class QLabel;
class QWidget;

namespace engine {
class TFFDecoder;
}

namespace vc {

class IUserPrompts;
class TImageView;
class TOutputPanel;
class TSourcePanel;

// The source preview of the main window: one picture of the selected task's
// source, its time and size, the track bar and the frame steps, and the
// choice between the source picture and the simulated output. Everything
// runs on the main thread through the window's decoder.
class TSourcePreview final : public QObject {
  Q_OBJECT
 public:
  static constexpr int64_t UnsetPTS = std::numeric_limits<int64_t>::max();
  enum TPreviewMode { pmOutput = 0, pmSource = 1 };

  struct TLinks {
    engine::TFFDecoder* Decoder = nullptr;
    TSourcePanel* Source = nullptr;
    TOutputPanel* Output = nullptr;  // the cut controls follow the preview's state
    QLabel* LabelFile = nullptr;
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
    std::function<bool()> SuppressUpdates;
    std::function<void(bool)> SetSuppressUpdates;
    // Clip times and the track bar's selection back to none.
    std::function<void()> ResetClip;
    // The track bar's selection back to 0 (the controls are disabled).
    std::function<void()> ClearTrackSelection;
    // The simulated output of a source picture; a null image shows the source.
    std::function<QImage(const QImage& source)> RenderOutput;
  };

  explicit TSourcePreview(TLinks links, QObject* parent = nullptr);
  ~TSourcePreview() override;

  // Operations other parts of the window call.
  void ResetPreview();
  void EnablePreviewControls(bool enabled, bool frameButtons);
  void LoadSourceInfo();
  void UpdateTrackRange();
  void ShowDecodedFrame();
  bool ShowNextFrame();
  bool ShowNextKeyFrame();
  bool ShowPreviousKeyFrame();
  bool SeekToTime(bool accurate, bool showMessage, bool movingBack, int64_t target);
  void RefreshPreview();
  void UpdateVideoSizeLabel();
  void FocusTrackBar();

  // Handlers.
  void TrackBarPlayChange();
  // The end of a drag: the handle goes to the picture shown.
  void TrackBarPlayReleased();
  // True when the key was taken.
  bool TrackBarPlayKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void BtnPrvKeyFrameClick();
  void BtnNextFrameClick();
  void BtnNextKeyFrameClick();
  void BtnPreviewClick();
  void PM_OutputVideoClick(int tag);
  void ImagePrevClick();

  // Track bar moves arrive here; the decoding waits for the event loop, so
  // moves made meanwhile merge into the last one.
  void ScheduleTrackChange();
  bool TrackChangePending() const { return FTrackTimer.isActive(); }
  // Runs a waiting track change now.
  void FlushTrackChange();

  // Preview state.
  const engine::TBitmap& SourceFrame() const { return FSourceFrame; }
  // The picture shown (source or simulated output); null when none.
  QImage ShownImage() const;
  int64_t SourceDuration() const { return FSourceDuration; }
  int64_t TrackRange() const { return FTrackRange; }
  int VideoStreamIndex() const { return FVideoStreamIndex; }
  int AudioStreamIndex() const { return FAudioStreamIndex; }
  int SourceWidth() const { return FSourceWidth; }
  int SourceHeight() const { return FSourceHeight; }
  int64_t LastFramePTS() const { return FLastFramePTS; }
  int64_t CurrentPTS() const { return FCurrentPTS; }
  void SetCurrentPTS(int64_t pts) { FCurrentPTS = pts; }
  int64_t FirstPTS() const { return FFirstPTS; }
  int LastTrackPos() const { return FLastTrackPos; }
  bool TrackSyncing() const { return FTrackSyncing; }
  int PreviewMode() const { return FPreviewMode; }
  bool HasVideo() const;
  // The open source steps picture by picture, so a clip can be cut from it.
  bool CanCut() const { return FCanCut; }
  // The time a track position stands for.
  int64_t TrackTime(int position) const;
  // A wanted range given from outside (a restored task), then UpdateTrackRange.
  void SetTrackRange(int64_t range) { FTrackRange = range; }

 signals:
  // A new picture was handed to the view (it paints on the next repaint).
  void PictureShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Suppressed() const;
  bool IsMp3() const;
  void WireControls();
  // The handle to the position of the picture shown.
  void MoveTrackToPicture();

  TLinks FLinks;
  QPointer<TImageView> FView;
  engine::TBitmap FSourceFrame;
  QImage FSourceImage;   // over FSourceFrame's memory
  QImage FPreviewImage;  // the simulated output
  QString FFormatName;
  int64_t FSourceDuration = 0;
  int64_t FTrackRange = 0;
  int FVideoStreamIndex = -1;
  int FAudioStreamIndex = -1;
  int FSourceWidth = 0;
  int FSourceHeight = 0;
  int64_t FLastFramePTS = -1;
  int64_t FCurrentPTS = 0;
  int64_t FFirstPTS = UnsetPTS;
  int FLastTrackPos = 0;
  bool FTrackSyncing = false;
  bool FCanCut = false;
  int FPreviewMode = pmOutput;
  QTimer FTrackTimer;
};

}  // namespace vc
