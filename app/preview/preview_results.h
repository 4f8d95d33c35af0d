#pragma once
// What goes to the preview's decoder thread and what comes back: plain
// values, copied across threads. A picture's pixels are shared, not copied:
// its QImage owns the bitmap the decoder filled.
#include <QImage>
#include <QMetaType>
#include <QString>
#include <cstdint>

#include "engine/decoder_info.h"

namespace vc {

enum class TPreviewStep { NextFrame, PreviousFrame, NextKeyFrame, PreviousKeyFrame };

struct TPreviewRequest {
  enum TKind { rkOpen, rkClose, rkStep, rkSeek, rkFindKeyFrame, rkSubtitles };
  TKind Kind = rkClose;
  quint64 Id = 0;
  QString FileName;  // rkOpen
  // rkSubtitles: the filter that draws subtitles burned into the picture
  // (empty: none); the picture shown is drawn again with it.
  QString Subtitles;
  TPreviewStep Step = TPreviewStep::NextFrame;
  int64_t Target = 0;  // rkSeek, rkFindKeyFrame (µs)
  bool Accurate = false;
  bool MovingBack = false;
  bool ShowMessage = false;
  // Waiting requests this one makes pointless are dropped when it comes.
  bool Supersedes() const { return Kind == rkOpen || Kind == rkClose || Kind == rkSeek; }
};

// What opening a source found.
struct TPreviewSource {
  // -1 nothing to read, 0 still picture, 1 video, 2 audio only.
  int Kind = -1;
  QString FormatName;
  int VideoStream = -1;
  int AudioStream = -1;
  int64_t Duration = 0;  // the file's, µs; 0 when unknown
  engine::TVideoStreamInfo Video;
  int64_t LastFramePTS = -1;  // the picture a seek to the end finds
};

struct TPreviewPicture {
  QImage Image;
  int64_t PTS = 0;
  bool Key = false;
};

struct TPreviewResult {
  quint64 Id = 0;
  quint64 SourceId = 0;  // the open (or close) the decoder stood on
  bool Opened = false;
  TPreviewSource Source;  // when Opened
  bool HasPicture = false;
  TPreviewPicture Picture;
  bool SeekFailed = false;  // and a message was asked for
  bool KeyFrameSearched = false;
  int64_t SearchStart = 0;
  int64_t KeyFrame = 0;
};

}  // namespace vc

Q_DECLARE_METATYPE(vc::TPreviewSource)
Q_DECLARE_METATYPE(vc::TPreviewPicture)
