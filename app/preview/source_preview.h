#pragma once
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <limits>

#include "preview/preview_results.h"
#include "preview/shown_picture.h"

class QWidget;

namespace vc {

class ISourceView;
class TWindowPrompts;
class TOutputSimulation;
class TPreviewDecoder;

// The source preview of the main window: one picture of the selected task's
// source, its time and size, the track bar and the frame steps, and the
// choice between the source picture and the simulated output. The decoding
// runs on the preview decoder's thread; the pictures come back as queued
// signals, so the window never waits for a source.
class TSourcePreview final : public QObject {
  Q_OBJECT
 public:
  static constexpr int64_t UnsetPTS = std::numeric_limits<int64_t>::max();
  enum TPreviewMode { pmOutput = 0, pmSource = 1 };

  struct TLinks {
    ISourceView* Source = nullptr;  // outlives the preview
    // Draws the simulated output of a source picture; none shows the source.
    const TOutputSimulation* Simulation = nullptr;
    const TWindowPrompts* Prompts = nullptr;
  };

  explicit TSourcePreview(TLinks links, QObject* parent = nullptr);
  ~TSourcePreview() override;

  // Operations other parts of the window call.
  void ResetPreview();
  // Opens a video source: SourceOpened, then its first picture.
  void Open(const QString& fileName);
  void EnablePreviewControls(bool enabled, bool frameButtons);
  void UpdateTrackRange();
  void Step(TPreviewStep step);
  // To the picture at target (accurate) or a key frame near it; the picture
  // found is shown. A failed accurate seek asked with a message says so.
  void SeekTo(int64_t target, bool accurate, bool movingBack, bool showMessage);
  // The key frame at or before start (KeyFrameFound); the picture shown stays.
  void FindKeyFrame(int64_t start);
  // The task's subtitles burned into the output (the filter that draws
  // them, empty: none): the output preview shows them at the picture's time.
  void SetBurnedSubtitles(const QString& filter);
  void RefreshPreview();
  void UpdateVideoSizeLabel();
  void FocusTrackBar();

  // Handlers.
  void TrackBarPlayChange();
  // The end of a drag: the handle goes to the picture shown.
  void TrackBarPlayReleased();
  void BtnPrvKeyFrameClick();
  void BtnNextFrameClick();
  void BtnNextKeyFrameClick();
  void PM_OutputVideoClick(int tag);
  void ImagePrevClick();

  // Track bar moves arrive here; the request waits for the event loop, so
  // moves made meanwhile merge into the last one.
  void ScheduleTrackChange();
  bool TrackChangePending() const { return FTrackTimer.isActive(); }
  // Runs a waiting track change now.
  void FlushTrackChange();

  // The decoder's thread: requests waiting or running.
  TPreviewDecoder& Decoder() { return *FDecoder; }
  bool Busy() const;

  // Preview state.
  // The source picture shown; null when none.
  const QImage& SourceImage() const { return FSourceImage; }
  // The picture shown (source or simulated output); null when none.
  QImage ShownImage() const;
  int64_t SourceDuration() const { return FShown.SourceDuration; }
  int64_t TrackRange() const { return FTrackRange; }
  int VideoStreamIndex() const { return FSource.VideoStream; }
  int AudioStreamIndex() const { return FSource.AudioStream; }
  int SourceWidth() const { return FSourceWidth; }
  int SourceHeight() const { return FSourceHeight; }
  int64_t LastFramePTS() const { return FSource.LastFramePTS; }
  int64_t CurrentPTS() const { return FShown.PTS; }
  void SetCurrentPTS(int64_t pts) { FShown.PTS = pts; }
  // The picture shown, for the parts that mark on it.
  const TShownPicture& Shown() const { return FShown; }
  int64_t FirstPTS() const { return FFirstPTS; }
  int LastTrackPos() const { return FLastTrackPos; }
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
  // An open ended (Kind 1: a video, its first picture follows); the
  // rotation and settings the picture is drawn with are set from here.
  void SourceOpened(const vc::TPreviewSource& source);
  // The source is gone: no clip, nothing marked.
  void SourceReset();
  // Whether the shown source can be cut, and the track bar's marks go.
  void CutPossibleChanged(bool possible);
  // The key frame at or before a clip start (see FindKeyFrame).
  void KeyFrameFound(qint64 start, qint64 keyFrame);

 private:
  void Opened(const TPreviewSource& source);
  void ShowPicture(const TPreviewPicture& picture);
  void ShowBusy(bool busy);
  void SeekFailed();
  // The handle to the position of the picture shown.
  void MoveTrackToPicture();

  TLinks FLinks;
  TPreviewDecoder* FDecoder;  // child
  TPreviewSource FSource;
  QImage FSourceImage;
  QImage FPreviewImage;  // the simulated output
  int64_t FTrackRange = 0;
  int FSourceWidth = 0;
  int FSourceHeight = 0;
  TShownPicture FShown;
  int64_t FFirstPTS = UnsetPTS;
  int FLastTrackPos = 0;
  bool FCanCut = false;
  bool FPictureArea = true;  // the picture area shows (it does until the first reset)
  int FPreviewMode = pmOutput;
  QString FBurned;      // the task's burned-in subtitles
  QString FBurnedSent;  // what the decoder draws now (nothing while the source shows)
  void SendBurnedSubtitles();
  QTimer FTrackTimer;
};

}  // namespace vc
