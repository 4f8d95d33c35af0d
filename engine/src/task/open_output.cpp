// Opening a task's output: parse its options, create the container, its
// streams, attachments and filter bindings, open the file for writing and
// carry over chapters, metadata and programs. A failed open takes all of it
// back out again and deletes an output file it left empty.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "engine/error_text.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "options/option_helpers.h"
#include "task/ffmpeg_opt.h"
#include "task/io_interrupt.h"
#include "util/format.h"

namespace engine {

namespace {

// The local file a library URL names, or "" for other protocols.
std::string LocalPath(const std::string& url) {
  // A URL counts as local only if the library resolves it to the file protocol. "file:/tmp/a.mkv"
  // and "/tmp/a.mkv" both give "/tmp/a.mkv"; any other protocol gives "".
  const char* protocol = ff::avio_find_protocol_name(url.c_str());
  if (protocol == nullptr || std::string(protocol) != "file") return std::string();
  if (url.rfind("file:", 0) == 0) return url.substr(5);
  return url;
}

// Compares device and inode, so two spellings or links of one file match. If either path cannot be
// stat'ed, for example an output that does not exist yet, the result is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

// Each attachment is read whole into a zeroed, padded buffer that becomes a new attachment
// stream's extradata. A stream-level "filename" tag is added without replacing one already set.
void TCustomFFmpegOpt::AddAttachments(TOptionsContext* o, AVFormatContext* oc) {
  for (const std::string& file : o->AttachmentFiles) {
    AVIOContext* pb = nullptr;
    const AVIOInterruptCB callback = InputInterruptCallback(this);
    if (ff::avio_open2(&pb, file.c_str(), AVIO_FLAG_READ, &callback, nullptr) < 0)
      FatalErrorFmt("Could not open attachment file %s.", file.c_str());
    // The closer closes the reader on every exit from the iteration, including through the fatal
    // errors.
    struct TCloser {
      AVIOContext*& Pb;
      ~TCloser() { ff::avio_closep(&Pb); }
    } closer{pb};
    const int64_t size = ff::avio_size(pb);
    if (size <= 0) FatalErrorFmt("Could not get size of the attachment %s.", file.c_str());
    // The bound keeps size plus padding within int, the type of extradata_size.
    if (size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) FatalErrorFmt("Attachment %s too large.", file.c_str());
    auto* data = static_cast<uint8_t*>(ff::av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (data == nullptr) FatalErrorFmt("Attachment %s too large.", file.c_str());
    const int got = ff::avio_read(pb, data, static_cast<int>(size));
    TOutputStream* ost = nullptr;
    try {
      // A short read is fatal. Until the stream takes the buffer, the catch block frees it so that
      // no failure leaks it.
      if (got != size) FatalErrorFmt("Could not get size of the attachment %s.", file.c_str());
      ost = NewAttachmentStream(o, oc, -1);
    } catch (...) {
      ff::av_free(data);
      throw;
    }
    ost->AttachmentFileName = file;
    ost->St->codecpar->extradata = data;  // the stream owns it from here
    ost->St->codecpar->extradata_size = static_cast<int>(size);

    // The name without its folder, with either kind of separator.
    size_t cut = file.rfind('/');
    // A backslash is used only when no slash exists: "dir/x.ttf" gives "x.ttf", and "a\b/c" gives
    // "c".
    if (cut == std::string::npos) cut = file.rfind('\\');
    const std::string shortName = cut == std::string::npos ? file : file.substr(cut + 1);
    ff::av_dict_set(&ost->St->metadata, "filename", shortName.c_str(), AV_DICT_DONT_OVERWRITE);
  }
}

// Only this output's streams, from firstStream on, are visited. An encoded stream with a source
// input marks that input for decoding, and audio or video also gets a simple graph. Every stream
// with a filter then gets the encoder's constraints.
void TCustomFFmpegOpt::SetUpSimpleFilterGraphs(int firstStream) {
  for (size_t i = firstStream; i < OutputStreams.size(); ++i) {
    TOutputStream& ost = *OutputStreams[i];
    const AVMediaType type = ost.St->codecpar->codec_type;
    if (ost.EncodingNeeded && ost.SourceIndex >= 0) {
      TInputStream& ist = *InputStreams[ost.SourceIndex];
      ist.DecodingNeeded |= DecodingForOst;
      if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) {
        try {
          InitSimpleFilterGraph(&ist, &ost);
        } catch (const std::bad_alloc&) {
          FatalErrorFmt("Error initializing a simple filtergraph between streams %d:%d->%d:%d", ist.FileIndex,
                        ist.St->index, ost.FileIndex, ost.Index);
        }
      }
    }
    // Streams without a filter (stream copy, or a simple graph not made) need no constraints.
    if (ost.Filter == nullptr) continue;

    // What the encoder asks of the graph's output.
    TOutputFilter& f = *ost.Filter;
    const AVCodecContext* enc = ost.EncCtx;
    const AVCodec* codec = ost.Enc;
    if (type == AVMEDIA_TYPE_VIDEO) {
      f.FrameRate = ost.FrameRate;
      f.Format = enc->pix_fmt;
      // When the encoder has no fixed format, the codec's whole list, which ends at NONE, is
      // offered to the graph.
      if (enc->pix_fmt == AV_PIX_FMT_NONE && codec && codec->pix_fmts)
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) f.Formats.push_back(*p);
      f.Width = enc->width;
      f.Height = enc->height;
    } else if (type == AVMEDIA_TYPE_AUDIO) {
      f.Format = enc->sample_fmt;
      if (enc->sample_fmt == AV_SAMPLE_FMT_NONE && codec && codec->sample_fmts)
        for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) f.Formats.push_back(*p);
      // A zero sample rate means the encoder has none fixed, so the codec's zero-terminated list
      // is offered instead.
      if (enc->sample_rate)
        f.SampleRate = enc->sample_rate;
      else if (codec && codec->supported_samplerates)
        for (const int* p = codec->supported_samplerates; *p; ++p) f.SampleRates.push_back(*p);
      if (enc->ch_layout.nb_channels) {
        // A bare channel count means the usual layout for that count.
        if (enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
          ff::av_channel_layout_default(&f.ChannelLayout, enc->ch_layout.nb_channels);
        else
          ff::av_channel_layout_copy(&f.ChannelLayout, &enc->ch_layout);
      } else if (codec && codec->ch_layouts) {
        // The codec's layout list ends at an entry with zero channels; each layout is deep-copied
        // into the filter.
        for (const AVChannelLayout* p = codec->ch_layouts; p->nb_channels; ++p) {
          AVChannelLayout copy{};
          ff::av_channel_layout_copy(&copy, p);
          f.ChannelLayouts.push_back(copy);
        }
      }
    }
  }
}

// Returns the file index or a negative code; the fatal errors throw instead. The file record must
// already be the last entry in OutputFiles, and OpenOutputFile undoes all of this on either kind
// of failure.
int TCustomFFmpegOpt::SetUpOutputFile(TOptionsContext* o, const std::string& name, AVFormatContext* oc) {
  TOutputFile& of = *OutputFiles.back();
  const int fileIndex = static_cast<int>(OutputFiles.size()) - 1;

  CreateOutputStreams(o, oc, name);
  AddAttachments(o, oc);

  // An output without streams is fatal unless its format allows that; the layout is dumped first
  // so the user can see it.
  if (oc->nb_streams == 0 && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
    ff::av_dump_format(oc, fileIndex, oc->url, 1);
    FatalErrorFmt("Output file #%d does not contain any stream", fileIndex);
  }
  CheckCodecOptionsUsed(o, fileIndex, name, true);
  SetUpSimpleFilterGraphs(of.OstIndex);

  // Formats marked AVFMT_NEEDNUMBER need a frame-number pattern in the file name.
  if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !ff::av_filename_number_test(oc->url)) {
    LastErrorText = ErrorText(name, AVERROR(EINVAL));
    FFLogger().Log(this, llError, LastErrorText);
    return AVERROR(EINVAL);
  }
  if (!(oc->oformat->flags & AVFMT_NOSTREAMS) && InputStreams.empty()) {
    LastErrorText = "No input streams but output needs an input stream";
    FFLogger().Log(this, llError, LastErrorText);
    return AVERROR(EINVAL);
  }

  // Formats with AVFMT_NOFILE open nothing here.
  if (!(oc->oformat->flags & AVFMT_NOFILE)) {
    // Overwriting an input while it is being read would destroy the source.
    const std::string path = LocalPath(name);
    // The same-file check runs only when the output itself is a local file.
    for (size_t i = 0; !path.empty() && i < InputFiles.size(); ++i) {
      const std::string input = LocalPath(InputFiles[i]->Ctx->url);
      if (!input.empty() && SameFile(path, input)) {
        LastErrorText = Format("Output %s same as Input #%d - refusing to overwrite it.", name.c_str(), int(i));
        FFLogger().Log(this, llError, LastErrorText);
        return AVERROR(EINVAL);
      }
    }
    LastWriteTime = ff::av_gettime_relative();
    // The file's own format options go to the open, with the task's output interrupt callback set
    // earlier.
    const int result = ff::avio_open2(&oc->pb, name.c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, of.Opts.Address());
    if (result < 0) {
      LastErrorText = ErrorText(name, result);
      FFLogger().Log(this, llError, LastErrorText);
      return result;
    }
  }

  // Seconds are converted to AV_TIME_BASE units: a preload of 0.5 gives 500000 and a max delay of
  // 0.7 gives 700000.
  if (o->MuxPreload != 0)
    of.Opts.Set("preload", std::to_string(static_cast<int64_t>(o->MuxPreload * AV_TIME_BASE)));
  oc->max_delay = static_cast<int>(o->MuxMaxDelay * AV_TIME_BASE);

  // Chapters, metadata and programs are copied only after the file is open.
  CopyChapters(o, of);
  ApplyMetadataMaps(o, oc);
  CopyDefaultMetadata(o, oc, of.OstIndex);
  AddPrograms(o, oc);
  ApplyMetadataOptions(o, oc, of.OstIndex);
  return fileIndex;
}

// Graphs created since firstGraph are removed last-first. Each one's inputs are first taken out of
// their input stream's Filters list, so no input keeps a pointer to a freed filter. This output's
// streams go next and the file record last.
void TCustomFFmpegOpt::RemoveFailedOutput(size_t firstStream, size_t firstGraph) {
  // Graphs made for this output's streams, and their hold on the inputs.
  while (FilterGraphs.size() > firstGraph) {
    TFilterGraph& fg = *FilterGraphs.back();
    for (const auto& ifilter : fg.Inputs) std::erase(ifilter->Ist->Filters, ifilter.get());
    FilterGraphs.pop_back();
  }
  OutputStreams.resize(firstStream);

  TOutputFile& of = *OutputFiles.back();
  AVFormatContext* oc = of.Ctx;
  // Closing comes before any deletion. The file is unlinked only when it is a regular local file
  // of size zero.
  if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) {
    ff::avio_closep(&oc->pb);
    // Only what this open created and left empty goes.
    const std::string path = LocalPath(oc->url ? oc->url : "");
    struct stat info {};
    if (!path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
      unlink(path.c_str());
  }
  OutputFiles.pop_back();
}

int TCustomFFmpegOpt::OpenOutputFile(TOptionsContext* o, const std::string& options, const std::string& fileName,
                                     const std::string& presets) {
  const std::string name = FileNameToLibrary(fileName);
  int result = ParseOptions(o, options, ofOutput, name, "output file", presets);
  if (result < 0) return result;

  // Complex graphs are initialized before this output's streams, so their outputs exist when
  // streams bind to them.
  result = InitComplexFilters();
  if (result < 0) {
    LastErrorText = ErrorText("Error initializing complex filters", result);
    FFLogger().Log(this, llError, LastErrorText);
    return result;
  }

  // This path returns -1, not an AVERROR code.
  if (!ResolveRecordingTime(o)) return -1;

  AVFormatContext* oc = nullptr;
  result = ff::avformat_alloc_output_context2(&oc, nullptr, o->Format.empty() ? nullptr : o->Format.c_str(),
                                              name.c_str());
  if (result < 0 || oc == nullptr) {
    LastErrorText = ErrorText(name, result < 0 ? result : AVERROR(ENOMEM));
    FFLogger().Log(this, llError, LastErrorText);
    return -1;
  }

  auto file = std::make_unique<TOutputFile>();
  file->Ctx.reset(oc);  // the record frees the context from here on
  file->OstIndex = static_cast<int>(OutputStreams.size());
  file->RecordingTime = o->RecordingTime;
  file->StartTime = o->StartTime;
  file->LimitFileSize = o->LimitFileSize;
  file->Shortest = o->Shortest;
  file->Opts = o->Group->FormatOpts.Copy();
  // TotalDuration keeps the longest set recording time; undo restores the previous value.
  if (o->RecordingTime != MaxInt64 && o->RecordingTime > TotalDuration) TotalDuration = o->RecordingTime;
  oc->interrupt_callback = OutputInterruptCallback(this);
  if (const char* fflags = o->Group->FormatOpts.Get("fflags")) {
    // fflags text is evaluated through the context's own option table into FormatFlags; an unknown
    // option leaves the flags unchanged.
    const AVOption* option = ff::av_opt_find(oc, "fflags", nullptr, 0, 0);
    if (option) ff::av_opt_eval_flags(oc, option, fflags, &file->FormatFlags);
  }
  if (o->BitExact) {
    file->FormatFlags |= AVFMT_FLAG_BITEXACT;
    oc->flags |= AVFMT_FLAG_BITEXACT;
  }

  // Everything an output changes is snapshotted here: stream and graph counts, each input's
  // discard and decoding state, graph-output bindings and TotalDuration.
  const size_t firstStream = OutputStreams.size();
  const size_t firstGraph = FilterGraphs.size();
  // Input streams an output starts to use are marked so; undone on failure.
  struct TInputState {
    int Discard, DecodingNeeded;
    AVDiscard StreamDiscard;
  };
  std::vector<TInputState> inputState;
  // inputState is indexed like InputStreams, and undo restores it by the same index.
  for (const auto& ist : InputStreams) inputState.push_back({ist->Discard, ist->DecodingNeeded, ist->St->discard});
  // Complex graph outputs this output binds wait for a stream again.
  struct TBinding {
    TOutputFilter* Filter;
    std::optional<std::string> OutTmp;
    TOutputStream* Ost;
  };
  std::vector<TBinding> bindings;
  for (const auto& fg : FilterGraphs)
    for (const auto& f : fg->Outputs) bindings.push_back({f.get(), f->OutTmp, f->Ost});
  const int64_t totalDuration = TotalDuration;
  // Bindings are restored before RemoveFailedOutput frees this output's streams, the graphs and
  // the file record. The inputs and TotalDuration are restored after it.
  auto undo = [&] {
    for (const TBinding& b : bindings) {
      b.Filter->OutTmp = b.OutTmp;
      b.Filter->Ost = b.Ost;
    }
    RemoveFailedOutput(firstStream, firstGraph);
    for (size_t i = 0; i < InputStreams.size(); ++i) {
      InputStreams[i]->Discard = inputState[i].Discard;
      InputStreams[i]->DecodingNeeded = inputState[i].DecodingNeeded;
      InputStreams[i]->St->discard = inputState[i].StreamDiscard;
    }
    TotalDuration = totalDuration;
  };

  // The record is appended first because SetUpOutputFile and its helpers use OutputFiles.back().
  OutputFiles.push_back(std::move(file));
  try {
    result = SetUpOutputFile(o, name, oc);
  } catch (...) {
    undo();
    throw;
  }
  // A negative result and a thrown error both undo the output; the thrown error is then rethrown.
  if (result < 0) undo();
  return result;
}

}  // namespace engine
