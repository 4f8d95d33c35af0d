#pragma once
// Task layer 1: the option table, the parsing of each file's argument text
// and the opening of the task's input and output files. The run itself is
// the next layer's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "options/ff_options.h"
#include "filter/filter_graph.h"
#include "options/option_def.h"
#include "task/io_interrupt.h"
#include "task/options_context.h"
#include "task/task_records.h"

namespace engine {

class TCustomFFmpegOpt : public TObject {
public:
  TCustomFFmpegOpt();
  ~TCustomFFmpegOpt() override;
  TCustomFFmpegOpt(const TCustomFFmpegOpt&) = delete;
  TCustomFFmpegOpt& operator=(const TCustomFFmpegOpt&) = delete;

  const char* ClassName() const override { return "TCustomFFmpegOpt"; }

  // --- option table ---------------------------------------------------------
  // Builds the table once; later calls do nothing.
  void BuildOptionTable();
  const std::vector<TOptionDef>& OptionTable() const { return OptionDefs; }
  // The first row whose name equals name up to its first ':'; nullptr if none.
  const TOptionDef* FindOption(const std::string& name) const;

  // --- parsing --------------------------------------------------------------
  // The whole sequence for one file: log level first, then the arguments,
  // the global group, the presets and the file's group. fileFlags is ofInput
  // or ofOutput. 0, or a negative code with LastErrorText (strict mode).
  int ParseOptions(TOptionsContext* o, const std::string& text, uint32_t fileFlags,
                   const std::string& fileName, const char* fileKind, const std::string& presets);
  int ParseArguments(TOptionsContext* o, const std::vector<std::string>& tokens, bool strict);
  int ParseOptionGroup(TOptionsContext* o, TOptionGroup& group, const char* groupName,
                       uint32_t fileFlags, const std::string& fileName);
  int WriteOption(TOptionsContext* o, const TOptionDef& def, const std::string& key,
                  const std::string& value);
  // Looks up and applies one option at once (used by forwarding handlers).
  int ParseOption(TOptionsContext* o, const std::string& name, const std::string& value);
  // DefaultOption into fresh working dictionaries, then into the current group.
  int DefaultOptionNew(const std::string& name, const std::string& value);
  int ParsePresets(TOptionsContext* o, const std::string& presets, const char* fileKind,
                   const std::string& sourceName = std::string());
  int LogLevelOption(const std::string& value);

  // --- opening files ----------------------------------------------------------
  // Index of the new input file, or a negative code with LastErrorText.
  int OpenInputFile(TOptionsContext* o, const std::string& options, const std::string& fileName,
                    const std::string& presets);
  // Called before an input's streams are analysed (the application may
  // adjust the context).
  std::function<void(TCustomFFmpegOpt* task, AVFormatContext* ctx)> OnBeforeFindStreamInfo;
  // Removes from formatOptions what the codec options hold too; complains
  // about what is left (fatal in strict mode).
  void ReportUnusedFormatOptions(TDictionary& formatOptions, const TDictionary& codecOptions);
  // An encoder or decoder by name, or by codec name through its default one.
  const AVCodec* FindCodec(const std::string& name, AVMediaType type, bool encoder);

  // Index of the new output file within the task, or a negative code with
  // LastErrorText. Throws FFmpegException on the fatal errors; either way a
  // failed output leaves nothing of itself in the task, and an output file
  // it created and left empty is deleted.
  int OpenOutputFile(TOptionsContext* o, const std::string& options, const std::string& fileName,
                     const std::string& presets);

  // --- output streams ---------------------------------------------------------
  // A new stream of type in output oc, fed by input stream sourceIndex (-1:
  // none), with every per-stream option of o that applies to it.
  TOutputStream* NewOutputStream(TOptionsContext* o, AVFormatContext* oc, AVMediaType type, int sourceIndex);
  TOutputStream* NewVideoStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  TOutputStream* NewAudioStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  TOutputStream* NewSubtitleStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  TOutputStream* NewDataStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  TOutputStream* NewUnknownStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  TOutputStream* NewAttachmentStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex);
  // A stream fed by an output of a complex filter graph.
  TOutputStream* NewStreamForGraphOutput(TOptionsContext* o, AVFormatContext* oc, TOutputFilter* ofilter);

  // --- filter graph binding -----------------------------------------------------
  // A one-input, one-output graph between ist and ost (ost's filter text).
  void InitSimpleFilterGraph(TInputStream* ist, TOutputStream* ost);
  // Binds the inputs of a -filter_complex graph to input streams and lists
  // its outputs; 0 or a library error code for an unparsable text.
  int InitComplexFilterGraph(TFilterGraph* fg);
  // InitComplexFilterGraph for every complex graph not bound yet.
  int InitComplexFilters();
  void InitOutputFilter(TOutputFilter* ofilter, TOutputStream* ost);
  // The pad's filter instance name, plus ":pad" when the filter has more
  // than one pad on that side.
  static std::string DescribeFilterLink(const AVFilterInOut* inout, bool input);

  void AbortCodecExperimental();

  // --- fatal errors ---------------------------------------------------------
  [[noreturn]] void FatalError(const std::string& text);
  [[noreturn]] void FatalErrorFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // --- task state -----------------------------------------------------------
  std::string LastErrorText;
  std::string ParseMessage;
  bool StrictOptions = true;
  std::atomic<bool> StopRequested{false};
  std::atomic<int> ReadTimeout{30000};
  std::atomic<int> WriteTimeout{30000};
  std::atomic<int64_t> LastReadTime{NoTime};
  std::atomic<int64_t> LastWriteTime{NoTime};
  TOutputStallWatch OutputStall;  // the output check's, after a stop
  int64_t LongestInputDuration = -1;
  int64_t TotalDuration = -1;
  bool RateEmuUsed = false;
  bool InputOpened = false;

  TFFOptions Opts;

  std::vector<std::unique_ptr<TInputFile>> InputFiles;
  std::vector<std::unique_ptr<TInputStream>> InputStreams;
  std::vector<std::unique_ptr<TOutputFile>> OutputFiles;
  std::vector<std::unique_ptr<TOutputStream>> OutputStreams;
  // Declared after the streams: graphs go first, as they point at streams.
  std::vector<std::unique_ptr<TFilterGraph>> FilterGraphs;

  // Task-wide option variables (set by global rows).
  float AudioDriftThreshold = 0.1f;
  float DtsDeltaThreshold = 10;
  float DtsErrorThreshold = 3600 * 30;
  int AudioVolume = 256;
  int AudioSyncMethod = 0;
  int VideoSyncMethod = -1;
  float FrameDropThreshold = 0;
  int DoDeinterlace = 0;
  int DoHexDump = 0;
  int DoPacketDump = 0;
  int CopyTs = 0;
  int StartAtZero = 0;
  int CopyTb = -1;
  int DebugTs = 0;
  int ExitOnError = 0;
  int PrintStats = -1;
  int QpHist = 0;
  int FrameBitsPerRawSample = 0;
  float MaxErrorRate = 2.0f / 3;
  int FilterThreads = 0;
  int FilterComplexThreads = 0;
  int VstatsVersion = 2;
  int IntraOnly = 0;
  int FileOverwrite = 0;
  int NoFileOverwrite = 0;
  int DoPsnr = 0;
  int InputSync = 0;
  int IgnoreUnknownStreams = 0;
  int CopyUnknownStreams = 0;
  int FindStreamInfo = 1;
  std::string QsvDevice;
  std::string VstatsFileName;
  std::string SdpFileName;
  std::string FilterHwDeviceName;
  AVIOContext* ProgressAvio = nullptr;

protected:
  // The depth of the hook and preview bitmaps; the component layer applies it.
  virtual void SetVideoHookBitsPixel(int bits);

private:
  std::vector<TOptionDef> OptionDefs;

  TOptionDef& AddDef(const char* name, uint32_t flags, const char* help, const char* argName);
  void AddRow(const char* name, uint32_t flags, TTaskVariable variable, const char* help,
              const char* argName = nullptr);
  void AddField(const char* name, uint32_t flags, TContextField field, const char* help,
                const char* argName = nullptr);
  void AddHandler(const char* name, uint32_t flags, TOptionHandler handler, const char* help,
                  const char* argName = nullptr);
  void CheckPerFileRule() const;
  int ApplyLogLevelFirst(const std::vector<std::string>& tokens);
  void AddInputStreams(TOptionsContext* o, AVFormatContext* ic);
  void CheckCodecOptionsUsed(TOptionsContext* o, int fileIndex, const std::string& fileName, bool output);
  void DumpAttachment(AVStream* st, const std::string& target);

  // -t wins over -to; -to alone becomes a length after -ss. False (with
  // LastErrorText) when -to is not after -ss.
  bool ResolveRecordingTime(TOptionsContext* o);
  // Opening an output, after its context exists (steps that may fail).
  int SetUpOutputFile(TOptionsContext* o, const std::string& name, AVFormatContext* oc);
  void RemoveFailedOutput(size_t firstStream, size_t firstGraph);
  void CreateOutputStreams(TOptionsContext* o, AVFormatContext* oc, const std::string& name);
  void ChooseStreamsAutomatically(TOptionsContext* o, AVFormatContext* oc, const std::string& name,
                                  const bool typeChosen[AVMEDIA_TYPE_NB]);
  void CreateMappedStreams(TOptionsContext* o, AVFormatContext* oc);
  void AddAttachments(TOptionsContext* o, AVFormatContext* oc);
  void SetUpSimpleFilterGraphs(int firstStream);
  void CopyChapters(TOptionsContext* o, TOutputFile& of);
  void ApplyMetadataMaps(TOptionsContext* o, AVFormatContext* oc);
  void CopyDefaultMetadata(TOptionsContext* o, AVFormatContext* oc, int firstStream);
  void AddPrograms(TOptionsContext* o, AVFormatContext* oc);
  void ApplyMetadataOptions(TOptionsContext* o, AVFormatContext* oc, int firstStream);
  void ChooseEncoder(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost);
  void SetVideoEncodingOptions(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost);
  void SetUpTwoPass(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost, int rcOverrideCount);
  // The filter text of a filtered stream: -filter, -filter_script or the
  // type's pass-through filter.
  std::string OutputStreamFilters(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost);
  void CheckStreamcopyFilters(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost);
  // Reads -filter / -filter_script for a video or audio stream; false for
  // a stream copy (which must have neither).
  bool TakeStreamFilters(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost);
  void InitInputFilter(TFilterGraph* fg, AVFilterInOut* in);
  // The last value of list that applies to st (specifiers matched against
  // the stream); nullptr when none does.
public:
  const TSpecifierOpt* MatchPerStream(const TSpecList& list, AVFormatContext* s, AVStream* st);
private:

  // Option handlers (options context, option name as written, argument).
  int OptNotSupportedIgnore(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptNotSupported(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptRemoved(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptLogLevel(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptMaxAlloc(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptCpuFlags(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVideoCodec(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptAudioCodec(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptSubtitleCodec(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptDataCodec(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptMap(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptMapChannel(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptRecordingTimestamp(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptProgress(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptTarget(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVsync(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVideoFrames(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptAudioFrames(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptDataFrames(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptQScale(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptProfile(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVideoFilters(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptAudioFilters(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptFilterComplex(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptFilterComplexScript(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptAttach(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptTimecode(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVstats(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVstatsFile(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptOldToNew(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptStreamId(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptBitrate(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptAudioQScale(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptChannelLayout(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptDeprecatedChannel(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptDeprecatedStandard(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptPresetFile(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptSdpFile(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptInitHwDevice(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptFilterHwDevice(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptVideoHookBitsPixel(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptTimeStart(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptTimeLength(TOptionsContext* o, const std::string& opt, const std::string& arg);
  int OptHookName(TOptionsContext* o, const std::string& opt, const std::string& arg);

  // Stream ids given by -streamid (output stream index -> id).
public:
  std::vector<int> StreamIdMap;
};

}  // namespace engine
