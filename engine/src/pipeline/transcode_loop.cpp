// The run body: start-up, the main loop that always serves the output
// lagging furthest behind, and the end of the run (drain, flush, trailers).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/error_text.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "hw/hw_device.h"
#include "options/option_helpers.h"
#include "pipeline/custom_ffmpeg.h"
#include "task/io_interrupt.h"
#include "util/format.h"

namespace engine {

namespace {

// Guards every task's open-decoder and open-encoder lists.
std::mutex& OpenCodecsLock() {
  // One lock is shared by every instance, since it is a function-local static.
  static std::mutex lock;
  return lock;
}

// A null context is named as type -1.
const char* MediaKindName(const AVCodecContext* ctx) { return MediaTypeName(ctx ? ctx->codec_type : -1); }

}  // namespace

// --- open decoders and encoders ---------------------------------------------------

void TCustomFFmpeg::RegisterDecoder(TInputStream* ist) {
  // The open lists are what CloseDecoder, ReleaseOutputStreams and RunTranscode use to tell what
  // still needs closing.
  std::lock_guard<std::mutex> guard(OpenCodecsLock());
  OpenDecoders.push_back(ist);
}

void TCustomFFmpeg::RegisterEncoder(TOutputStream* ost) {
  std::lock_guard<std::mutex> guard(OpenCodecsLock());
  OpenEncoders.push_back(ost);
  // The flag stays set after UnregisterEncoder removes the stream.
  ost->EncoderOpened = true;
}

void TCustomFFmpeg::UnregisterEncoder(TOutputStream* ost) {
  std::lock_guard<std::mutex> guard(OpenCodecsLock());
  std::erase(OpenEncoders, ost);
}

void TCustomFFmpeg::CloseDecoder(TInputStream* ist) {
  {
    std::lock_guard<std::mutex> guard(OpenCodecsLock());
    // Only a decoder still in the list is closed, so a second call for the same stream does
    // nothing; the lock is released before avcodec_close.
    if (std::find(OpenDecoders.begin(), OpenDecoders.end(), ist) == OpenDecoders.end()) return;
    std::erase(OpenDecoders, ist);
  }
  if (ist->DecCtx) {
    ff::avcodec_close(ist->DecCtx);
    // The hardware hook runs after the context is closed.
    if (ist->HwaccelUninit) ist->HwaccelUninit(ist->DecCtx);
  }
}

void TCustomFFmpeg::InitOutputStreamOrFail(TOutputStream* ost) {
  std::string error;
  // On failure, the step's text is logged with the stream's file and index, then handed to
  // FatalError.
  if (InitOutputStream(ost, error) >= 0) return;
  const std::string text = Format("Error initializing output stream %d:%d -- %s", ost->FileIndex, ost->Index,
                                  error.c_str());
  FFLogger().Log(this, llError, text);
  FatalError(text);
}

TInputStream* TCustomFFmpeg::GetInputStream(const TOutputStream& ost) const {
  // A negative SourceIndex means the output has no input stream.
  return ost.SourceIndex >= 0 ? InputStreams[ost.SourceIndex].get() : nullptr;
}

// --- the run body -------------------------------------------------------------------

void TCustomFFmpeg::RunTranscode() {
  // Runs the whole transcode and then releases what it opened. Each step is wrapped in guarded, so
  // an exception from one is logged, sets Failed and ErrorMessage, and does not stop the steps
  // after it.
  Finished = false;
  auto guarded = [this](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      FFLogger().Log(this, llQuiet, e.what());
      Failed = true;
      ErrorMessage = e.what();
    }
  };
  guarded([this] {
    // A failed prologue becomes an exception carrying its error text, so it is reported the same
    // way as a throw inside Transcode.
    if (TranscodePrologue() < 0) throw FFmpegException(LastErrorText);
    Transcode();
  });

  // Whatever happened: nothing the run opened stays open.
  guarded([this] { AudioPreview.EndRun(); });
  guarded([this] {
    std::lock_guard<std::mutex> guard(OpenCodecsLock());
    OpenEncoders.clear();
  });
  guarded([this] {
    // The loop iterates over a copy because CloseDecoder erases from OpenDecoders.
    const std::vector<TInputStream*> open = OpenDecoders;
    for (TInputStream* ist : open) CloseDecoder(ist);
  });
  guarded([this] { TranscodeCleanup(); });
  guarded([this] {
    if (OnTerminate) OnTerminate(this);
  });
  ff::av_log(nullptr, AV_LOG_QUIET, "%s", "");
}

int TCustomFFmpeg::TranscodePrologue() {
  // Initialization happens once; a later call returns at once.
  if (InitDone) return 0;
  // A negative total duration falls back to the longest input's.
  if (TotalDuration < 0) TotalDuration = LongestInputDuration;
  LastErrorText.clear();
  int result = 0;
  try {
    result = TranscodeInit();
  } catch (const std::exception& e) {
    // A throw from TranscodeInit is turned into -1, with its message kept.
    LastErrorText = e.what();
    ReleaseOutputStreams();
    return -1;
  }
  if (result < 0) {
    // A step that stored its own text keeps it; only an empty text gets the generic one.
    if (LastErrorText.empty())
      LastErrorText = ErrorText("transcode_init() error", result) +
                      ". Please check error log message(reported by FFLogger) to find out more detail information.";
    ReleaseOutputStreams();
    return result;
  }
  InitDone = true;
  return 0;
}

int TCustomFFmpeg::TranscodeInit() {
  // WantSdp stays set only if every output is RTP.
  for (const auto& of : OutputFiles)
    if (std::strcmp(of->Ctx->oformat->name, "rtp") != 0) WantSdp = false;

  // A graph with one input: its outputs count as fed by that input's stream.
  for (const auto& fg : FilterGraphs) {
    if (fg->Inputs.size() != 1) continue;
    // This finds the stream feeding the graph's single input, by its position in InputStreams.
    const auto found = std::find_if(InputStreams.begin(), InputStreams.end(),
                                    [&](const auto& ist) { return ist.get() == fg->Inputs[0]->Ist; });
    for (const auto& ofilter : fg->Outputs)
      if (ofilter->Ost && ofilter->Ost->SourceIndex < 0)
        ofilter->Ost->SourceIndex = static_cast<int>(found - InputStreams.begin());
  }

  std::string error;
  int result = 0;
  for (size_t i = 0; i < InputStreams.size() && result >= 0; ++i) {
    result = InitInputStream(static_cast<int>(i), error);
    // When an input stream fails, encoders already opened are unregistered and closed; the loop
    // condition then stops further inputs.
    if (result < 0)
      for (const auto& ost : OutputStreams)
        if (ost->EncodingNeeded && ost->EncCtx) {
          UnregisterEncoder(ost.get());
          ff::avcodec_close(ost->EncCtx);
        }
  }
  // Filtered outputs are left uninitialized here; ReapFilters and TranscodeStep initialize them
  // once their graph runs.
  for (size_t i = 0; i < OutputStreams.size() && result >= 0; ++i)
    if (OutputStreams[i]->Filter == nullptr) result = InitOutputStream(OutputStreams[i].get(), error);

  if (result >= 0) {
    // Programs none of whose streams are read need not be demuxed.
    for (const auto& file : InputFiles) {
      AVFormatContext* ic = file->Ctx;
      for (unsigned p = 0; p < ic->nb_programs; ++p) {
        AVProgram* program = ic->programs[p];
        // A program is discarded only when every one of its streams is discarded.
        AVDiscard discard = AVDISCARD_ALL;
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
          if (!InputStreams[file->IstIndex + program->stream_index[k]]->Discard) {
            discard = AVDISCARD_DEFAULT;
            break;
          }
        program->discard = discard;
      }
    }
    for (size_t i = 0; i < OutputFiles.size() && result >= 0; ++i) {
      TOutputFile& of = *OutputFiles[i];
      // A format that takes no streams would never have its header written by stream setup, so it
      // is written here.
      if ((of.Ctx->oformat->flags & AVFMT_NOSTREAMS) && of.Ctx->nb_streams == 0)
        result = CheckInitOutputFile(of, static_cast<int>(i));
    }
  }

  // The mapping is printed on failure too.
  PrintStreamMapping();
  if (result < 0) {
    if (error.empty()) error = ErrorText(result);
    FFLogger().Log(this, llError, error);
    // The step's own text tells the user more than the generic one.
    if (LastErrorText.empty()) LastErrorText = error;
    return result;
  }
  return 0;
}

void TCustomFFmpeg::PrintStreamMapping() {
  FFLogger().Log(this, llInfo, "Stream mapping:");
  // Graph numbers are shown only when more than one graph exists.
  const bool manyGraphs = FilterGraphs.size() > 1;
  for (const auto& ist : InputStreams)
    for (const TInputFilter* filter : ist->Filters) {
      // Simple graphs are shown on their output line instead.
      if (filter->Graph->IsSimple()) continue;
      std::string line = Format("  Stream #%d:%d (%s) -> %s", ist->FileIndex, ist->St->index,
                                ist->Dec ? ist->Dec->name : "?", filter->Name.c_str());
      if (manyGraphs) line += Format(" (graph %d)", filter->Graph->Index);
      FFLogger().Log(this, llInfo, line);
    }

  for (const auto& ost : OutputStreams) {
    std::string line;
    if (!ost->AttachmentFileName.empty()) {
      line = Format("  File %s -> Stream #%d:%d", ost->AttachmentFileName.c_str(), ost->FileIndex, ost->Index);
    } else if (ost->Filter && !ost->Filter->Graph->IsSimple()) {
      line = Format("  %s", ost->Filter->Name.c_str());
      if (manyGraphs) line += Format(" (graph %d)", ost->Filter->Graph->Index);
      line += Format(" -> Stream #%d:%d (%s)", ost->FileIndex, ost->Index, ost->Enc ? ost->Enc->name : "?");
      line += Format(" (%s)", MediaKindName(ost->EncCtx));
    } else if (const TInputStream* ist = GetInputStream(*ost)) {
      line = Format("  Stream #%d:%d -> #%d:%d", ist->FileIndex, ist->St->index, ost->FileIndex, ost->Index);
      // The sync source is shown only when it differs from the source.
      if (ost->SyncIndex >= 0 && ost->SyncIndex != ost->SourceIndex) {
        const TInputStream& sync = *InputStreams[ost->SyncIndex];
        line += Format(" [sync #%d:%d]", sync.FileIndex, sync.St->index);
      }
      if (ost->StreamCopy) {
        line += " (copy)";
      } else {
        // A codec whose library name equals its descriptor's shows as "native".
        auto names = [](const AVCodec* codec, AVCodecID id, std::string& descName, std::string& codecName) {
          const AVCodecDescriptor* desc = ff::avcodec_descriptor_get(id);
          descName = desc ? desc->name : "?";
          codecName = codec ? codec->name : "?";
          // Example: a decoder whose name equals its codec descriptor's, such as both being h264,
          // is shown as "native".
          if (codec && desc && codecName == desc->name) codecName = "native";
        };
        std::string inDesc, inCodec, outDesc, outCodec;
        names(ist->Dec, ist->St->codecpar->codec_id, inDesc, inCodec);
        names(ost->Enc, ost->Enc ? ost->Enc->id : AV_CODEC_ID_NONE, outDesc, outCodec);
        line += Format(" (%s (%s) -> %s (%s))", inDesc.c_str(), inCodec.c_str(), outDesc.c_str(), outCodec.c_str());
      }
      line += Format(" (%s)", MediaKindName(ost->EncCtx));
    } else {
      continue;
    }
    FFLogger().Log(this, llInfo, line);
  }
}

// Writes a file's header once all of its streams are initialized, returning 0 and doing nothing
// while any is not. After the header, it may write the SDP, and then sends each stream's packets
// that were queued before the header to WritePacket in arrival order.
int TCustomFFmpeg::CheckInitOutputFile(TOutputFile& of, int fileIndex) {
  for (size_t i = of.OstIndex; i < OutputStreams.size(); ++i)
    if (OutputStreams[i]->FileIndex == fileIndex && !OutputStreams[i]->Initialized) return 0;

  of.Ctx->interrupt_callback = OutputInterruptCallback(this);
  LastWriteTime = ff::av_gettime_relative();
  const int result = ff::avformat_write_header(of.Ctx, of.Opts.Address());
  if (result < 0) {
    LastErrorText = ErrorText(
        Format("Could not write header for output file #%d (incorrect codec parameters ?)", fileIndex), result);
    FFLogger().Log(this, llError, LastErrorText);
    return result;
  }
  of.HeaderWritten = 1;
  // HeaderWritten also gates the SDP below and the trailer in Transcode.
  ff::av_dump_format(of.Ctx, fileIndex, of.Ctx->url, 1);

  // The SDP covers all RTP outputs, so it is made only once every output file's header is written;
  // the buffer holds 16384 bytes, zero-filled.
  if (!SdpFileName.empty() || WantSdp) {
    bool allWritten = true;
    std::vector<AVFormatContext*> rtp;
    for (const auto& file : OutputFiles) {
      if (!file->HeaderWritten) allWritten = false;
      if (std::strcmp(file->Ctx->oformat->name, "rtp") == 0) rtp.push_back(file->Ctx);
    }
    if (allWritten && !rtp.empty()) {
      std::vector<char> sdp(16384, '\0');
      ff::av_sdp_create(rtp.data(), static_cast<int>(rtp.size()), sdp.data(), static_cast<int>(sdp.size()));
      if (SdpFileName.empty()) {
        // Trailing newlines, carriage returns and spaces are cut before logging.
        std::string text = sdp.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        FFLogger().Log(this, llInfo, "SDP:\r\n" + text);
      } else {
        AVIOContext* out = nullptr;
        const AVIOInterruptCB callback = OutputInterruptCallback(this);
        if (ff::avio_open2(&out, SdpFileName.c_str(), AVIO_FLAG_WRITE, &callback, nullptr) < 0) {
          FFLogger().LogFmt(this, llError, "Failed to open sdp file \"%s\"", SdpFileName.c_str());
        } else {
          ff::avio_write(out, reinterpret_cast<const unsigned char*>(sdp.data()), static_cast<int>(std::strlen(sdp.data())));
          ff::avio_closep(&out);
          // The name is cleared so a later call does not write the same file again.
          SdpFileName.clear();
        }
      }
    }
  }

  for (size_t i = of.OstIndex; i < OutputStreams.size(); ++i) {
    TOutputStream* ost = OutputStreams[i].get();
    if (ost->FileIndex != fileIndex) continue;
    // Only a stream with nothing queued takes the stream's time base as fixed by the header; with
    // queued packets, MuxTimebase is left as it was.
    if (ost->MuxingQueue.empty()) ost->MuxTimebase = ost->St->time_base;
    while (!ost->MuxingQueue.empty()) {
      TPacketPtr packet = std::move(ost->MuxingQueue.front());
      ost->MuxingQueue.pop_front();
      WritePacket(of, packet.get(), ost, true);
    }
  }
  return 0;
}

// Returns true while some stream is not finished, is under its file's size limit and has written
// fewer than MaxFrames frames. A stream at its frame limit closes every stream of its file; a file
// at its size limit is skipped, not closed.
bool TCustomFFmpeg::NeedOutput() {
  for (const auto& ost : OutputStreams) {
    if (ost->Finished) continue;
    const TOutputFile& of = *OutputFiles[ost->FileIndex];
    if (of.Ctx->pb && ff::avio_seek(of.Ctx->pb, 0, SEEK_CUR) >= of.LimitFileSize) continue;
    if (ost->FrameNumber < ost->MaxFrames) return true;
    for (size_t i = of.OstIndex; i < OutputStreams.size(); ++i)
      if (OutputStreams[i]->FileIndex == ost->FileIndex) CloseOutputStream(OutputStreams[i].get());
  }
  return false;
}

// Picks the unfinished stream whose last muxed DTS, in microseconds, is lowest; a stream with no
// DTS yet counts as lowest of all. An uninitialized stream whose inputs are not done is returned
// at once. When the lowest so far is Unavailable, the choice becomes null, though a later, lower
// stream can still replace it.
TOutputStream* TCustomFFmpeg::ChooseOutput() {
  int64_t best = MaxInt64;
  TOutputStream* chosen = nullptr;
  for (const auto& ost : OutputStreams) {
    // The last DTS handed to the muxer stands for the muxer's own position,
    // which the library does not publish.
    const int64_t opts = ost->LastMuxDts == NoTime
                             ? std::numeric_limits<int64_t>::min()
                             : ff::av_rescale_q(ost->LastMuxDts, ost->St->time_base, AV_TIME_BASE_Q);
    if (ost->LastMuxDts == NoTime)
      FFLogger().LogFmt(this, llDebug,
                        "cur_dts is invalid st:%d (%d) [init:%d i_done:%d finish:%d] (this is harmless if it occurs "
                        "once at the start per stream)",
                        ost->St->index, ost->St->id, int(ost->Initialized), int(ost->InputsDone), ost->Finished);
    if (!ost->Initialized && !ost->InputsDone) return ost.get();
    if (!ost->Finished && opts < best) {
      best = opts;
      chosen = ost->Unavailable ? nullptr : ost.get();
    }
  }
  return chosen;
}

// Advances a configured graph by one request. A frame or EOF from the graph ends in ReapFilters,
// and EOF also closes the graph's outputs. On EAGAIN, *bestIst is set to the input the graph is
// waiting on; other errors are returned.
int TCustomFFmpeg::TranscodeFromFilter(TFilterGraph* graph, TInputStream** bestIst) {
  *bestIst = nullptr;
  int result = ff::avfilter_graph_request_oldest(graph->Graph);
  if (result >= 0) return ReapFilters(false);
  if (result == AVERROR_EOF) {
    result = ReapFilters(true);
    for (const auto& ofilter : graph->Outputs)
      if (ofilter->Ost) CloseOutputStream(ofilter->Ost);
    return result;
  }
  if (result != AVERROR(EAGAIN)) return result;

  // Feed the input the graph has asked for most often.
  unsigned mostFailed = 0;
  for (const auto& ifilter : graph->Inputs) {
    TInputStream* ist = ifilter->Ist;
    const TInputFile& file = *InputFiles[ist->FileIndex];
    if (file.Eagain || file.EofReached || ifilter->Filter == nullptr) continue;
    // Example: inputs with 3 and 5 failed requests pick the one with 5; with none above 0, nothing
    // is picked.
    const unsigned failed = ff::av_buffersrc_get_nb_failed_requests(ifilter->Filter);
    if (failed > mostFailed) {
      mostFailed = failed;
      *bestIst = ist;
    }
  }
  // No input can be fed now, so the graph's outputs are marked Unavailable for ChooseOutput.
  if (*bestIst == nullptr)
    for (const auto& ofilter : graph->Outputs)
      if (ofilter->Ost) ofilter->Ost->Unavailable = true;
  return 0;
}

// Does one unit of work for the output ChooseOutput picks: configure its graph if possible, find
// the input to read, read one packet from that input's file, then reap the filters.
int TCustomFFmpeg::TranscodeStep() {
  TOutputStream* ost = ChooseOutput();
  // A null result with some stream Unavailable means inputs are busy: the flags and EAGAIN marks
  // are reset and the step sleeps 10 ms before the next try. A null result otherwise means every
  // output is done.
  if (ost == nullptr) {
    bool anyUnavailable = false;
    for (const auto& o : OutputStreams) anyUnavailable |= o->Unavailable;
    if (anyUnavailable) {
      for (const auto& o : OutputStreams) o->Unavailable = false;
      for (const auto& f : InputFiles) f->Eagain = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return 0;
    }
    FFLogger().Log(this, llVerbose, "No more inputs to read from, finishing.");
    return AVERROR_EOF;
  }

  TFilterGraph* graph = ost->Filter ? ost->Filter->Graph : nullptr;
  // A graph that is still unconfigured is built as soon as every input's format is known.
  if (graph && graph->Graph == nullptr && HasAllInputFormats(graph)) {
    const int result = ConfigureFilterGraph(graph);
    if (result < 0) {
      FFLogger().Log(this, llError, "Error reinitializing filters!");
      return result;
    }
  }

  TInputStream* ist = nullptr;
  if (graph && graph->Graph) {
    if (!ost->Initialized) InitOutputStreamOrFail(ost);
    const int result = TranscodeFromFilter(graph, &ist);
    if (result < 0) return result;
    if (ist == nullptr) return 0;
  } else if (graph) {
    // For an unconfigured graph, the first input that has produced no output and whose file is not
    // at EOF is fed; if there is none, InputsDone keeps ChooseOutput from returning this stream
    // ahead of the others.
    for (const auto& ifilter : graph->Inputs)
      if (!ifilter->Ist->GotOutput && !InputFiles[ifilter->Ist->FileIndex]->EofReached) {
        ist = ifilter->Ist;
        break;
      }
    if (ist == nullptr) {
      ost->InputsDone = true;
      return 0;
    }
  } else {
    if (ost->SourceIndex < 0) FatalError("Never occur: output stream without a source");
    ist = InputStreams[ost->SourceIndex].get();
  }

  const int result = ProcessInput(ist->FileIndex);
  if (result == AVERROR(EAGAIN)) {
    // Only an input file that reported EAGAIN makes the stream Unavailable.
    if (InputFiles[ist->FileIndex]->Eagain) ost->Unavailable = true;
    return 0;
  }
  // EOF from one input file is not an error for the loop.
  if (result < 0) return result == AVERROR_EOF ? 0 : result;
  return ReapFilters(false);
}

// Runs one TranscodeStep per pass, followed by a progress report, while output is needed and no
// stop is requested. Afterwards, decoders are drained, encoders flushed and trailers written; a
// trailer failure throws FFmpegException after outputs are released.
void TCustomFFmpeg::Transcode() {
  const int64_t timerStart = ff::av_gettime_relative();
  for (const auto& ist : InputStreams) ist->Start = ff::av_gettime_relative();

  while (!StopRequested) {
    RunGate.WaitFor();
    const int64_t now = ff::av_gettime_relative();
    if (!NeedOutput()) {
      FFLogger().Log(this, llVerbose, "No more output streams to write to, finishing.");
      break;
    }
    const int result = TranscodeStep();
    // TranscodeStep handles EAGAIN itself, so seeing it here is treated as a broken assumption.
    if (result == AVERROR(EAGAIN)) throw EAssertionFailed("transcode step returned EAGAIN");
    if (result < 0) {
      if (result != AVERROR_EOF) FFLogger().Log(this, llError, ErrorText("Error while filtering", result));
      break;
    }
    PrintReport(false, timerStart, now);
  }

  // Drain what the decoders still hold.
  for (const auto& ist : InputStreams)
    if (!InputFiles[ist->FileIndex]->EofReached) ProcessInputPacket(ist.get(), nullptr, false);
  FlushEncoders();

  int failedTrailers = 0;
  for (size_t i = 0; i < OutputFiles.size(); ++i) {
    TOutputFile& of = *OutputFiles[i];
    LastWriteTime = ff::av_gettime_relative();
    // A file without a header gets no trailer and does not count as failed.
    if (!of.HeaderWritten) {
      FFLogger().LogFmt(this, llError,
                        "Nothing was written into output file %d (%s), because at least one of its streams received "
                        "no packets.",
                        int(i), of.Ctx->url);
      continue;
    }
    const int result = ff::av_write_trailer(of.Ctx);
    if (result < 0) {
      LastErrorText = ErrorText(Format("Error writing trailer of %s", of.Ctx->url), result);
      FFLogger().Log(this, llError, LastErrorText);
      if (ExitOnError) FatalError(LastErrorText);
      ++failedTrailers;
    }
  }
  PrintReport(true, timerStart, ff::av_gettime_relative());

  for (const auto& ost : OutputStreams)
    if (ost->EncodingNeeded) UnregisterEncoder(ost.get());
  for (const auto& ist : InputStreams)
    if (ist->DecodingNeeded) CloseDecoder(ist.get());
  HwDevices.Release();

  // Finished is true only for a run that was not stopped and wrote every trailer.
  Finished = !StopRequested && failedTrailers == 0;
  ReleaseOutputStreams();
  // The specific reason ("... No space left on device") is what a user can act on.
  if (failedTrailers == 1) throw FFmpegException(LastErrorText);
  if (failedTrailers > 1)
    throw FFmpegException("At least one output file failed to be written trailer; the last: " + LastErrorText);
}

// Closes open decoders, empties the encoder list and frees per-stream option state. Sets CleanedUp
// so that TranscodeCleanup does not repeat this.
void TCustomFFmpeg::ReleaseOutputStreams() {
  {
    const std::vector<TInputStream*> open = OpenDecoders;
    for (TInputStream* ist : open) CloseDecoder(ist);
  }
  {
    std::lock_guard<std::mutex> guard(OpenCodecsLock());
    OpenEncoders.clear();
  }
  for (const auto& ost : OutputStreams) {
    if (ost->LogFile && std::fclose(ost->LogFile.release()) != 0)
      FFLogger().Log(this, llError, "Error closing logfile, loss of information possible");
    ost->ForcedKfPts.clear();
    ost->Apad.clear();
    ost->Disposition.clear();
    ost->EncoderOpts.Free();
    ost->SwsDict.Free();
    ost->SwrOpts.Free();
    ost->ResampleOpts.Free();
  }
  CleanedUp = true;
}

void TCustomFFmpeg::TranscodeCleanup() {
  // Release runs here only if init succeeded and it has not already run.
  if (InitDone && !CleanedUp) ReleaseOutputStreams();
  HwDevices.Release();
  FilterGraphs.clear();
  SdpFileName.clear();

  // Output files: closed, and deleted when nothing at all was written.
  for (const auto& of : OutputFiles) {
    AVFormatContext* oc = of->Ctx;
    // Formats that do no file I/O, and files without an I/O context, are skipped.
    if (oc == nullptr || !oc->oformat || (oc->oformat->flags & AVFMT_NOFILE) || oc->pb == nullptr) continue;
    ff::avio_closep(&oc->pb);
    const char* protocol = ff::avio_find_protocol_name(oc->url);
    if (protocol == nullptr || std::strcmp(protocol, "file") != 0) continue;
    // Only a local file of size zero is removed; a "file:out.mp4" URL is checked as out.mp4.
    const std::string path = std::strncmp(oc->url, "file:", 5) == 0 ? oc->url + 5 : oc->url;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(path.c_str());
  }
  OutputStreams.clear();
  OutputFiles.clear();
  InputStreams.clear();
  InputFiles.clear();

  if (VstatsFile && std::fclose(VstatsFile.release()) != 0)
    FFLogger().Log(this, llError, "Error closing vstats file, loss of information possible");
  InputHookBuffer = {};
  OutputHookBuffer = {};
  SubtitleOut = {};
}

}  // namespace engine
