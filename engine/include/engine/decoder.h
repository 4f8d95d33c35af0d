#pragma once
// The media decoder component: random access to single decoded pictures of a
// media file for probing and previews. It opens a file (TCustomDecoder),
// moves to a time, decodes video pictures one at a time (forward, to the
// next key frame, to the previous key frame or to the previous picture) and
// copies the current picture into a TBitmap.
//
// Times are µs from the start of the stream: FramePTS of the first picture
// of a file is 0 whatever the container's start time. With
// SetTimesFromFileStart they count from the file's start instead, as players
// and the converter's -ss do. Used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "engine/custom_decoder.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace engine {

struct TDecoderInternals;

class TFFDecoder : public TCustomDecoder {
public:
  explicit TFFDecoder(TFFBaseComponent* owner = nullptr);
  ~TFFDecoder() override;

  const char* ClassName() const override { return "TFFDecoder"; }

  void CloseFile() override;
  virtual void FreeResampler();
  // Positions the container: position in µs from the stream start (or bytes
  // with sfByte). Forgets the current picture. A time seek in the video
  // stream is checked against the packets read: with sfBackward the next
  // Decode gives the latest key frame at or before the position (the first
  // key frame when the position is before it), without it the first key
  // frame at or after it (none left: the one before). Pictures well before a sfBackward position are
  // decoded only as far as later ones need them, so decoding on to the
  // position costs less. False, positioned where the library landed, when
  // no key frame can be found to check the landing.
  virtual bool Seek(TSeekFlags flags, int64_t position);

  // streamIndex -1: the current stream, else the first video stream.
  // The next picture in presentation order.
  bool Decode(int streamIndex = -1);
  // The first key frame after the current picture.
  bool DecodeNextKeyFrame(int streamIndex = -1);
  // The picture just before the current one.
  bool DecodePreviousFrame(int streamIndex = -1);
  // The key frame before the current picture.
  bool SeekPreviousKeyFrame(int streamIndex = -1);
  // The current picture as a 32-bit bitmap; false (bitmap untouched) before
  // a picture was decoded.
  bool CopyToBitmap(TBitmap& bitmap);

  int CurrentStream() const { return FCurrentStream; }
  int SeekStream() const { return FSeekStream; }
  // 0/0 when unknown.
  AVRational FrameRate() const { return FFrameRate; }
  // µs per picture at FrameRate; 40000 when it is unknown.
  int64_t FrameDuration() const;

  bool PictureReady() const;
  int64_t FramePTS() const { return OnFileTimeLine(FFramePTS); }
  int64_t PreviousPTS() const { return OnFileTimeLine(FPreviousPTS); }

  // Times (FramePTS, PreviousPTS, Seek positions) from the file's start
  // rather than the stream's: a video that starts after the audio shows its
  // first picture at its start in the file, not at 0. Kept across files.
  bool TimesFromFileStart() const { return FTimesFromFileStart; }
  void SetTimesFromFileStart(bool fromFileStart) { FTimesFromFileStart = fromFileStart; }
  bool KeyFrame() const;
  bool Interlaced() const;
  bool TopFieldFirst() const;
  int PictType() const;
  // The current picture (nullptr / -1 / 0 when none).
  const AVFrame* Picture() const;
  int PicturePixelFormat() const;
  int PictureWidth() const;
  int PictureHeight() const;
  // Stamps of the current picture in stream time base: the presentation
  // stamp and byte position of the packet that began it, and the decode
  // stamp of the packet that completed it.
  int64_t PacketDTS() const;
  int64_t PacketPTS() const;
  int64_t PacketPos() const;
  int PacketStreamIndex() const;

  // What the last Seek asked the library for: a time in the seek stream's
  // time base (or the container's µs), or a byte position.
  int64_t LastSeekTimestamp() const { return FLastSeekTimestamp; }

  bool EndOfStream() const { return FEndOfStream; }
  bool Draining() const { return FDraining; }

  // A filter chain ("scale=160:-1,hflip") the pictures pass through; empty
  // for none. A failing chain is logged and cleared. A new chain applies to
  // the pictures decoded from then on; held pictures stay as they were.
  const std::string& VideoFilter() const { return FVideoFilter; }
  void SetVideoFilter(const std::string& filters);

  // The decoder keeps the pictures decoded since the last seek (at least the
  // current one and the one before it) so that stepping back needs no
  // decoding; their memory stays within this many bytes. 0 keeps only the
  // minimum.
  size_t PictureCacheLimit() const;
  void SetPictureCacheLimit(size_t bytes);
  size_t PictureCacheBytes() const;
  size_t PictureCacheCount() const;

  // Audio output defaults (nothing decodes audio yet).
  int AudioChannels() const { return FAudioChannels; }
  int AudioSampleRate() const { return FAudioSampleRate; }
  int AudioSampleFormat() const { return FAudioSampleFormat; }

  static constexpr size_t DefaultPictureCacheLimit = size_t(256) << 20;

protected:
  void FileOpened() override;

private:
  bool SelectStream(int& streamIndex);
  void ChooseFrameRate(int streamIndex);
  AVCodecContext* OpenVideoCodec();
  void CloseVideoCodec();
  // Decodes the next picture from the library (the held run is at its end).
  bool DecodeFromStream();
  // The codec has nothing more: the end of the stream or a read error.
  bool EndOfInput();
  bool ReceivePicture(AVFrame* frame);
  bool PullFilteredPicture();
  bool StorePicture(AVFrame* frame, bool filtered);
  // Shows held picture index as the current one.
  void ShowHeldPicture(size_t index);
  int DoSeek(int streamIndex, int64_t timestamp, int flags);
  // A frame number as the time of that picture (µs); false without a frame rate.
  bool FrameNumberToTime(int64_t& position) const;
  // Shows the latest key frame before reference (µs); false with
  // LastErrorText prefixed when there is none.
  bool FindKeyFrameBefore(int64_t reference);
  void ResetPictureState();
  void ResetAudioState();
  int64_t IoPosition() const;

  // Key frames found by reading packets rather than trusting the library's
  // landing, which may be after the time asked for (no index) or well
  // before it (a coarse index). Stamps in the current stream's time base.
  enum class TKeyChoice { AtOrBefore, After };
  enum class TLanding { Exact, Inexact, Failed };
  TLanding LandOnKeyFrame(int64_t stamp, TKeyChoice choice);
  // Late: the first key frame read is already past the limit. None: the
  // input ended first. Exhausted: no key frame in a long run of packets.
  enum class TScan { Found, Late, None, Exhausted, Failed };
  TScan ScanForKeyFrame(int64_t limit, TKeyChoice choice);
  // The demuxer is about to move: what was read ahead and decoded is
  // forgotten (the picture shown becomes PreviousPTS).
  void ForgetPosition();
  // Seeks the current stream to a key frame chosen relative to a stamp.
  TLanding PositionAt(int64_t stamp, TKeyChoice choice);
  int64_t StreamStamp(int64_t microseconds) const;
  // The time a packet of the current stream is shown at (stream time
  // base): its presentation stamp, else one worked out from its decode
  // stamp.
  int64_t PacketStamp(const AVPacket* packet) const;
  // µs from the file's start to the start of a stream's time line; 0
  // unless TimesFromFileStart or when the file's start is unknown.
  int64_t StreamStartInFile(int streamIndex) const;
  // A time of the current stream as the caller sees it.
  int64_t OnFileTimeLine(int64_t streamTime) const;
  // Reads the next packet: those read ahead first.
  int ReadPacket(AVPacket* packet);
  // Pictures far enough before the time a seek asked for are decoded only
  // as far as later pictures need them.
  void StartRunUp(int64_t target);
  void PrepareRunUp(AVCodecContext* codec, const AVPacket* packet);
  // Makes room for a picture in the held run: during a run-up only the
  // picture shown is held.
  void HoldPicture(int64_t pts);
  static const char* DecodeOrigin() { return "Decode() for video"; }

  std::unique_ptr<TDecoderInternals> F;
  AVCodecContext* FCodecContext = nullptr;
  int FCodecStream = -1;
  int FCurrentStream = -1;
  int FSeekStream = -1;
  AVRational FFrameRate{0, 0};
  int64_t FFramePTS = DecoderNoTime;
  int64_t FPreviousPTS = DecoderNoTime;
  bool FEndOfStream = false;
  bool FDraining = false;
  int FReadError = 0;
  // Decode stamp of the first packet of the stream read since the last seek:
  // where the seek landed.
  int64_t FLandingDTS = DecoderNoTime;
  int64_t FLastSeekTimestamp = DecoderNoTime;
  std::string FVideoFilter;
  bool FTimesFromFileStart = false;
  SwrContext* FResampler = nullptr;
  int FAudioChannels = 2;
  int FAudioSampleRate = 44100;
  int FAudioSampleFormat = 1;  // AV_SAMPLE_FMT_S16
};

}  // namespace engine
