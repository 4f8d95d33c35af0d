#include <exception>
#include <fstream>
#include <vector>

#include "decoder/decoder_interrupt.h"
#include "engine/custom_decoder.h"
#include "engine/error_text.h"
#include "engine/loader.h"
#include "engine/main_thread.h"
#include "loader/ff_api.h"
#include "options/ff_options.h"
#include "options/option_helpers.h"
#include "util/format.h"

namespace engine {

namespace {

// A container recognises the file's first bytes by their content alone (not
// by the name's extension).
bool StartsLikeMedia(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  std::vector<unsigned char> start(4096 + AVPROBE_PADDING_SIZE, 0);
  file.read(reinterpret_cast<char*>(start.data()), 4096);
  const std::streamsize got = file.gcount();
  if (got <= 0) return false;
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = start.data();
  probe.buf_size = static_cast<int>(got);
  int score = AVPROBE_SCORE_MAX / 2;  // a firm claim, beyond a guess
  return ff::av_probe_input_format2(&probe, 1, &score) != nullptr;
}

}  // namespace

bool TCustomDecoder::OpenFile(const std::string& fileName, const std::string& forcedFormat) {
  FFLoader().CheckLibsLoaded(DecoderLibs);
  CloseFile();

  const AVInputFormat* format = nullptr;
  if (!forcedFormat.empty()) {
    format = ff::av_find_input_format(forcedFormat.c_str());
    if (!format) {
      Fail(llError, Format("Unknown input format: %s", forcedFormat.c_str()));
      ResetOptions();
      return false;
    }
  }

  FUnreadableMedia = false;
  FFormatContext = ff::avformat_alloc_context();
  if (!FFormatContext) {
    Fail(llError, ErrorText(fileName, AVERROR(ENOMEM)));
    ResetOptions();
    return false;
  }
  FFormatContext->interrupt_callback = DecoderInterruptCallback(this);
  FOwnsContext = true;
  MarkOpStart();

  // The library takes out what it used; what is left was not understood.
  TDictionary formatOptions = FOptions->FormatOpts.Copy();
  const std::string libraryName = FileNameToLibrary(fileName);
  // On failure the library frees the context and clears the pointer.
  const int result = ff::avformat_open_input(&FFormatContext, libraryName.c_str(), format, formatOptions.Address());
  if (result < 0) {
    FUnreadableMedia = result == AVERROR_INVALIDDATA && !format && StartsLikeMedia(fileName);
    Fail(llError, ErrorText(fileName, result));
    ResetOptions();
    CloseFile();
    return false;
  }
  for (const AVDictionaryEntry* entry = formatOptions.Next(nullptr); entry; entry = formatOptions.Next(entry))
    FFLogger().LogFmt(this, llWarning, "Option %s not found, ignored.", entry->key);

  FFormatContext->flags |= AVFMT_FLAG_NONBLOCK;
  RaiseBeforeFindStreamInfo();

  if (!FindStreamInfo(fileName)) {
    ResetOptions();
    CloseFile();
    return false;
  }

  RefreshInfo();
  FileOpened();
  ResetOptions();
  FForcedFormat = forcedFormat;
  return true;
}

void TCustomDecoder::RaiseBeforeFindStreamInfo() {
  if (!FOnBeforeFindStreamInfo) return;
  const TBeforeFindStreamInfoEvent handler = FOnBeforeFindStreamInfo;
  AVFormatContext* context = FFormatContext;
  if (FTriggerEventInMainThread)
    Synchronize([this, &handler, context] { handler(this, context); });
  else
    handler(this, context);
}

bool TCustomDecoder::FindStreamInfo(const std::string& fileName) {
  std::vector<TDictionary> streamOptions;
  try {
    streamOptions = SetupFindStreamInfoOptions(FFormatContext, FOptions->CodecOpts);
  } catch (const std::exception& e) {
    // A bad stream specifier in the codec options.
    Fail(llError, e.what());
    return false;
  }
  std::vector<AVDictionary*> dictionaries;
  for (TDictionary& options : streamOptions) dictionaries.push_back(options.Get());
  // The library may replace the dictionaries it is given; they go back into
  // their owners afterwards so that each is freed once.
  MarkOpStart();
  const int result =
      ff::avformat_find_stream_info(FFormatContext, dictionaries.empty() ? nullptr : dictionaries.data());
  for (size_t i = 0; i < dictionaries.size(); ++i) {
    if (dictionaries[i] != streamOptions[i].Get()) *streamOptions[i].Address() = dictionaries[i];
  }
  if (result < 0) {
    Fail(llError, Format("%s: could not find codec parameters", fileName.c_str()));
    return false;
  }
  if (FFormatContext->pb) {
    FFormatContext->pb->eof_reached = 0;
    FFormatContext->pb->error = 0;
  }
  return true;
}

}  // namespace engine
