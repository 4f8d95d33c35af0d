// The progress of a run: the report line, the key=value progress text, the
// progress receiver, and the statistics at the end.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

namespace engine {

namespace {

// A start value one above NoTime: std::max replaces it with the first stream end time above it,
// and if it is still this value, no position is known.
constexpr int64_t PtsUnset = NoTime + 1;

// PSNR in dB from the mean squared error divided by the peak power: a ratio of 0.001 gives 30 dB.
double Psnr(double ratio) { return -10.0 * std::log10(ratio); }

// Where the first output has got to in bytes; -1 when that cannot be told.
int64_t OutputSize(const TOutputFile* of) {
  if (of == nullptr || of->Ctx == nullptr || of->Ctx->pb == nullptr) return -1;
  // avio_size gives the full size where the output can report it; at 0 or on an error, the current
  // write position is used instead.
  int64_t size = ff::avio_size(of->Ctx->pb);
  if (size <= 0) size = ff::avio_seek(of->Ctx->pb, 0, SEEK_CUR);
  return size;
}

}  // namespace

// Builds a human-readable report line and a key=value progress block from every output stream. It
// passes figures to the progress receiver, writes the block to ProgressAvio and logs the line. A
// final call (isLast) bypasses the time throttle, closes the progress output and prints the final
// statistics.
void TCustomFFmpeg::PrintReport(bool isLast, int64_t timerStart, int64_t currentTime) {
  // Returns at once when nobody would use the report: no stats printing, no progress output, no
  // receiver, and not the final call.
  if (!PrintStats && !isLast && ProgressAvio == nullptr && !OnProgressReceiver) return;

  if (!isLast) {
    if (LastReportTime == -1) {
      // The first call only arms the timer.
      LastReportTime = currentTime;
      return;
    }
    // Non-final reports come at most once per ProgressInterval, measured in the same units as
    // currentTime.
    if (currentTime - LastReportTime < ProgressInterval) return;
    LastReportTime = currentTime;
  }

  // Elapsed wall time in seconds, since the timestamps are in microseconds.
  const float t = static_cast<float>(currentTime - timerStart) / 1000000.0f;
  // The size always comes from the first output file only; with no output files it is -1 (N/A).
  const int64_t totalSize = OutputSize(OutputFiles.empty() ? nullptr : OutputFiles[0].get());

  std::string line;
  std::string progress;
  int64_t pts = PtsUnset;
  int frame = -1;
  float fps = -1;
  float q = -1;
  int64_t currentDuration = 0;
  bool videoReported = false;

  for (const auto& stream : OutputStreams) {
    TOutputStream* ost = stream.get();
    const AVCodecContext* enc = ost->EncCtx;
    const AVMediaType type = ost->St->codecpar->codec_type;
    // q is recomputed for each stream, so after the loop it holds the last stream's value; copied
    // streams report -1.
    q = ost->StreamCopy ? -1 : static_cast<float>(ost->Quality) / FF_QP2LAMBDA;

    // Only the first video stream with a frame gets frame, fps and PSNR; each later video stream
    // adds just its q.
    if (videoReported && type == AVMEDIA_TYPE_VIDEO) {
      line += Format("q=%2.1f ", q);
      progress += Format("stream_%d_%d_q=%.1f\n", ost->FileIndex, ost->Index, q);
    }
    if (!videoReported && type == AVMEDIA_TYPE_VIDEO) {
      // Nothing to say about a picture stream before its first picture.
      if (ost->FrameNumber < 1) continue;
      frame = static_cast<int>(ost->FrameNumber);
      // fps is shown as 0 during the first second. Values below 9.95 get one decimal, so 7.3
      // prints as "7.3" and 24.0 as "24".
      fps = t > 1 ? static_cast<float>(frame) / t : 0;
      line += Format("frame=%5d fps=%3.*f q=%3.1f ", frame, fps < 9.95f ? 1 : 0, fps, q);
      progress += Format("frame=%d\n", frame);
      progress += Format("fps=%.2f\n", fps);
      progress += Format("stream_%d_%d_q=%.1f\n", ost->FileIndex, ost->Index, q);
      if (isLast) line += "L";
      if (QpHist) {
        // The histogram counts only rounded q values from 0 to 51, and the line shows bins 0 to
        // 31.
        const long qp = std::lrint(q);
        if (qp >= 0 && qp < 52) QpHistogram[qp]++;
        for (int j = 0; j < 32; ++j)
          line += Format("%X", std::bit_width(static_cast<unsigned>(QpHistogram[j] + 1)) - 1);
      }
      // PSNR is shown while the latest picture has a type, or on the final call, and only when the
      // encoder was asked to compute it.
      if (enc != nullptr && (enc->flags & AV_CODEC_FLAG_PSNR) && (ost->PictType != AV_PICTURE_TYPE_NONE || isLast)) {
        static const char planes[3] = {'Y', 'U', 'V'};
        double errorSum = 0;
        double scaleSum = 0;
        line += "PSNR=";
        for (int j = 0; j < 3; ++j) {
          double error;
          // The peak power per plane is width*height*255^2, a quarter of that for the two chroma
          // planes. Final totals use the encoder's accumulated error over all frames, so the scale
          // is multiplied by the frame count.
          double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
          if (isLast) {
            error = static_cast<double>(enc->error[j]);
            scale *= frame;
          } else {
            error = static_cast<double>(ost->Error[j]);
          }
          if (j != 0) scale /= 4;
          errorSum += error;
          scaleSum += scale;
          const double p = Psnr(error / scale);
          line += Format("%c:%2.2f ", planes[j], p);
          progress += Format("stream_%d_%d_psnr_%c=%2.2f\n", ost->FileIndex, ost->Index,
                             std::tolower(static_cast<unsigned char>(planes[j])), p);
        }
        const double p = Psnr(errorSum / scaleSum);
        line += Format("*:%2.2f ", p);
        progress += Format("stream_%d_%d_psnr_all=%2.2f\n", ost->FileIndex, ost->Index, p);
      }
      videoReported = true;
    }

    // The position is the latest end time of any stream, in microseconds.
    const int64_t endPts = ff::av_stream_get_end_pts(ost->St);
    if (endPts != NoTime) {
      const int64_t end = ff::av_rescale_q(endPts, ost->St->time_base, AV_TIME_BASE_Q);
      pts = std::max(pts, end);
      currentDuration = std::max(currentDuration, end);
    }
    // On the final report each stream whose last frame was dropped adds one to the drop count.
    if (isLast) NbFramesDrop += ost->LastDropped ? 1 : 0;
  }

  // No stream has told its position yet: the time is not known.
  const bool ptsKnown = pts != PtsUnset;
  // The time is split from the absolute value, and the sign is printed separately: 3723500000 µs
  // gives 01:02:03.500.
  const uint64_t absPts = ptsKnown ? static_cast<uint64_t>(std::llabs(pts)) : 0;
  const uint64_t secsTotal = absPts / AV_TIME_BASE;
  const int micros = static_cast<int>(absPts % AV_TIME_BASE);
  const int millis = micros * 1000 / AV_TIME_BASE;
  const int hours = static_cast<int>(secsTotal / 3600);
  const int minutes = static_cast<int>((secsTotal / 60) % 60);
  const int seconds = static_cast<int>(secsTotal % 60);

  // Bytes times 8 divided by milliseconds yields kbits/s: 1000000 bytes after 8000000 µs gives
  // 8000000 / 8000 = 1000 kbits/s.
  const double bitrate =
      ptsKnown && pts != 0 && totalSize >= 0 ? static_cast<double>(totalSize) * 8 / (static_cast<double>(pts) / 1000.0) : -1;
  // Output seconds per wall-clock second: 10 s of output after 5 s of work gives 2x.
  const double speed = ptsKnown && t != 0 ? static_cast<double>(pts) / AV_TIME_BASE / t : -1;

  line += totalSize < 0 ? std::string("size=N/A time=") : Format("size=%8.0fkB time=", totalSize / 1024.0);
  if (!ptsKnown) {
    line += "N/A ";
  } else {
    if (pts < 0) line += "-";
    line += Format("%02d:%02d:%02d.%03d ", hours, minutes, seconds, millis);
  }
  if (bitrate < 0) {
    line += "bitrate=N/A";
    progress += "bitrate=N/A\n";
  } else {
    line += Format("bitrate=%6.1fkbits/s", bitrate);
    progress += Format("bitrate=%6.1fkbits/s\n", bitrate);
  }
  progress += totalSize < 0 ? std::string("total_size=N/A\n") : Format("total_size=%" PRId64 "\n", totalSize);
  if (!ptsKnown) {
    progress += "out_time_us=N/A\nout_time_ms=N/A\nout_time=N/A\n";
  } else {
    progress += Format("out_time_us=%" PRId64 "\n", pts);
    progress += Format("out_time_ms=%" PRId64 "\n", pts);
    progress += Format("out_time=%s%02d:%02d:%02d.%06d\n", pts < 0 ? "-" : "", hours, minutes, seconds, micros);
  }

  if (NbFramesDup != 0 || NbFramesDrop != 0) {
    line += Format(" dup=%d drop=%d", NbFramesDup, NbFramesDrop);
    // The periodic line is not logged while a receiver takes the progress;
    // a change of the counts still reaches the log.
    if (DupDropChanged && OnProgressReceiver) {
      DupDropChanged = false;
      FFLogger().Log(this, llInfo, line);
    }
  }
  progress += Format("dup_frames=%d\n", NbFramesDup);
  progress += Format("drop_frames=%d\n", NbFramesDrop);

  if (speed < 0) {
    line += " speed=N/A";
    progress += "speed=N/A\n";
  } else {
    line += Format(" speed=%4.3gx", speed);
    progress += Format("speed=%4.3gx\n", speed);
  }

  if (OnProgressReceiver)
    OnProgressReceiver(this, -1, frame, static_cast<int>(std::lround(fps)), q, bitrate, totalSize < 0 ? 0 : totalSize,
                       currentDuration, TotalDuration);

  // The line is logged periodically only when stats are wanted and no receiver takes them; the
  // final line is always logged.
  if ((PrintStats && !OnProgressReceiver) || isLast) FFLogger().Log(this, llInfo, line);

  if (ProgressAvio != nullptr) {
    // Each block ends with "progress=continue", or "progress=end" on the final call, after which
    // the progress output is closed.
    progress += Format("progress=%s\n", isLast ? "end" : "continue");
    ff::avio_write(ProgressAvio, reinterpret_cast<const unsigned char*>(progress.data()),
                   static_cast<int>(progress.size()));
    ff::avio_flush(ProgressAvio);
    if (isLast) {
      const int result = ff::avio_closep(&ProgressAvio);
      if (result < 0)
        FFLogger().Log(this, llError, ErrorText("Error closing progress log, loss of information possible", result));
    }
  }

  if (isLast) PrintFinalStats(totalSize);
}

// Logs totals per media type and the muxing overhead, then per-stream packet and frame counts for
// every input and output file. It warns when nothing at all was written and ends with the decode
// success and error counts.
void TCustomFFmpeg::PrintFinalStats(int64_t totalSize) {
  uint64_t videoSize = 0;
  uint64_t audioSize = 0;
  uint64_t subtitleSize = 0;
  uint64_t otherSize = 0;
  uint64_t extraSize = 0;
  uint64_t dataSize = 0;
  // Stays true only if every output stream's encoder flags have exactly PASS1 set; a stream
  // without an encoder clears it.
  bool pass1Used = true;

  for (const auto& stream : OutputStreams) {
    const TOutputStream* ost = stream.get();
    const AVCodecContext* enc = ost->EncCtx;
    const AVMediaType type = enc != nullptr ? enc->codec_type : ost->St->codecpar->codec_type;
    switch (type) {
      case AVMEDIA_TYPE_VIDEO: videoSize += ost->DataSize; break;
      case AVMEDIA_TYPE_AUDIO: audioSize += ost->DataSize; break;
      case AVMEDIA_TYPE_SUBTITLE: subtitleSize += ost->DataSize; break;
      default: otherSize += ost->DataSize; break;
    }
    if (enc != nullptr) extraSize += static_cast<uint64_t>(std::max(enc->extradata_size, 0));
    dataSize += ost->DataSize;
    const int passes = enc != nullptr ? enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2) : 0;
    if (passes != AV_CODEC_FLAG_PASS1) pass1Used = false;
  }

  std::string overhead = "unknown";
  // The overhead is the container's bytes beyond the stream data: 1050000 total for 1000000 of
  // data gives 5%. It stays "unknown" when either size is zero or the total is smaller than the
  // data.
  if (dataSize != 0 && totalSize > 0 && static_cast<uint64_t>(totalSize) >= dataSize)
    overhead = Format("%f%%", 100.0 * static_cast<double>(static_cast<uint64_t>(totalSize) - dataSize) /
                                  static_cast<double>(dataSize));

  FFLogger().LogFmt(this, llInfo,
                    "video:%1.0fkB audio:%1.0fkB subtitle:%1.0fkB other streams:%1.0fkB global headers:%1.0fkB "
                    "muxing overhead: %s",
                    videoSize / 1024.0, audioSize / 1024.0, subtitleSize / 1024.0, otherSize / 1024.0,
                    extraSize / 1024.0, overhead.c_str());

  for (size_t i = 0; i < InputFiles.size(); ++i) {
    const TInputFile& file = *InputFiles[i];
    uint64_t totalPackets = 0;
    uint64_t totalBytes = 0;
    FFLogger().LogFmt(this, llVerbose, "Input file #%d (%s):", static_cast<int>(i), file.Ctx->url);
    for (int j = 0; j < file.NbStreams; ++j) {
      // An input file's streams sit contiguously in InputStreams, starting at IstIndex.
      const TInputStream* ist = InputStreams[file.IstIndex + j].get();
      const AVMediaType type = ist->St->codecpar->codec_type;
      const char* typeName = ff::av_get_media_type_string(type);
      totalPackets += ist->NbPackets;
      totalBytes += ist->DataSize;
      std::string text = Format("  Input stream #%d:%d (%s): %" PRIu64 " packets read (%" PRIu64 " bytes); ",
                                static_cast<int>(i), j, typeName ? typeName : "unknown", ist->NbPackets, ist->DataSize);
      if (ist->DecodingNeeded) {
        text += Format("%" PRIu64 " frames decoded", ist->FramesDecoded);
        if (type == AVMEDIA_TYPE_AUDIO) text += Format(" (%" PRIu64 " samples)", ist->SamplesDecoded);
        text += "; ";
      }
      FFLogger().Log(this, llVerbose, text);
    }
    FFLogger().LogFmt(this, llVerbose, "  Total: %" PRIu64 " packets (%" PRIu64 " bytes) demuxed", totalPackets,
                      totalBytes);
  }

  for (size_t i = 0; i < OutputFiles.size(); ++i) {
    const TOutputFile& file = *OutputFiles[i];
    uint64_t totalPackets = 0;
    uint64_t totalBytes = 0;
    FFLogger().LogFmt(this, llVerbose, "Output file #%d (%s):", static_cast<int>(i), file.Ctx->url);
    for (const auto& stream : OutputStreams) {
      const TOutputStream* ost = stream.get();
      // Output streams are kept in one list for all files, so each file picks out its own by
      // FileIndex.
      if (ost->FileIndex != static_cast<int>(i)) continue;
      const AVMediaType type = ost->St->codecpar->codec_type;
      const char* typeName = ff::av_get_media_type_string(type);
      totalPackets += ost->PacketsWritten;
      totalBytes += ost->DataSize;
      std::string text = Format("  Output stream #%d:%d (%s): ", static_cast<int>(i), ost->Index,
                                typeName ? typeName : "unknown");
      if (ost->EncodingNeeded) {
        text += Format("%" PRIu64 " frames encoded", ost->FramesEncoded);
        if (type == AVMEDIA_TYPE_AUDIO) text += Format(" (%" PRIu64 " samples)", ost->SamplesEncoded);
        text += "; ";
      }
      text += Format("%" PRIu64 " packets muxed (%" PRIu64 " bytes); ", ost->PacketsWritten, ost->DataSize);
      FFLogger().Log(this, llVerbose, text);
    }
    FFLogger().LogFmt(this, llVerbose, "  Total: %" PRIu64 " packets (%" PRIu64 " bytes) muxed", totalPackets,
                      totalBytes);
  }

  if (videoSize + audioSize + subtitleSize + otherSize + extraSize == 0) {
    std::string text = "Output file is empty, nothing was encoded";
    // The -ss / -t / -frames hint is left out when every stream ran a first pass only.
    if (!pass1Used) text += " (check -ss / -t / -frames parameters if used)";
    FFLogger().Log(this, llWarning, text);
  }

  // DecodeErrorStat holds the number of successful decodes first and the number of decode errors
  // second.
  FFLogger().LogFmt(this, llInfo, "%" PRId64 " frames successfully decoded, %" PRId64 " decoding errors",
                    DecodeErrorStat[0], DecodeErrorStat[1]);
}

}  // namespace engine
