// The vocabulary of argument texts, in table order. Lookup takes the first
// row whose name matches, so the order matters where names repeat.
#include "task/ffmpeg_opt.h"

namespace engine {

// Appends one row with the columns every row shares and returns it for the caller to set its
// target. The reference is used at once, because the next emplace_back may move the elements and
// invalidate it.
TOptionDef& TCustomFFmpegOpt::AddDef(const char* name, uint32_t flags, const char* help, const char* argName) {
  // The row starts default-constructed, so the target slots a row does not set keep their default
  // values.
  TOptionDef& def = OptionDefs.emplace_back();
  def.Name = name;
  def.Flags = flags;
  def.Help = help;
  def.ArgName = argName;
  return def;
}

// Rows built here point at a TTaskVariable instead of a context field or a handler.
void TCustomFFmpegOpt::AddRow(const char* name, uint32_t flags, TTaskVariable variable, const char* help,
                              const char* argName) {
  AddDef(name, flags, help, argName).Variable = variable;
}

// Rows built here name a TContextField. The calls below pass members of TOptionsContext (aliased
// C) as &C::Name.
void TCustomFFmpegOpt::AddField(const char* name, uint32_t flags, TContextField field, const char* help,
                                const char* argName) {
  AddDef(name, flags, help, argName).Field = field;
}

// Rows built here call a member function of TCustomFFmpegOpt (aliased T), taken as &T::Name.
void TCustomFFmpegOpt::AddHandler(const char* name, uint32_t flags, TOptionHandler handler, const char* help,
                                  const char* argName) {
  AddDef(name, flags, help, argName).Handler = handler;
}

// Fills OptionDefs once. Flags are given either as the named constants (ofHasArg, ofBool, ofExit,
// ofExpert, ofVideo) or as raw masks, which are stored exactly as written.
void TCustomFFmpegOpt::BuildOptionTable() {
  // A second call returns here, so the rows are never appended twice.
  if (!OptionDefs.empty()) return;
  using T = TCustomFFmpegOpt;
  using C = TOptionsContext;
  // Only a capacity hint. More rows just make the vector reallocate, which is harmless since no
  // reference from AddDef is held across calls.
  OptionDefs.reserve(192);

  // Informational options of the command-line tool: accepted, nothing to show here.
  for (const auto& [name, help] : std::initializer_list<std::pair<const char*, const char*>>{
           {"L", "show license"},
           {"h", "show help"},
           {"?", "show help"},
           {"help", "show help"},
           {"-help", "show help"},
           {"version", "show version"},
           {"buildconf", "show build configuration"},
           {"formats", "show available formats"},
           {"muxers", "show available muxers"},
           {"demuxers", "show available demuxers"},
           {"devices", "show available devices"},
           {"codecs", "show available codecs"},
           {"decoders", "show available decoders"},
           {"encoders", "show available encoders"},
           {"bsfs", "show available bit stream filters"},
           {"protocols", "show available protocols"},
           {"filters", "show available filters"},
           {"pix_fmts", "show available pixel formats"},
           {"layouts", "show standard channel layouts"},
           {"sample_fmts", "show available audio sample formats"},
           {"colors", "show available color names"}})
    AddHandler(name, ofExit, &T::OptNotSupportedIgnore, help);

  // "loglevel" and "v" share OptLogLevel, flags and help. Either spelling leads to the same
  // handler.
  AddHandler("loglevel", ofHasArg, &T::OptLogLevel, "set logging level", "loglevel");
  AddHandler("v", ofHasArg, &T::OptLogLevel, "set logging level", "loglevel");
  // Unlike the informational rows above, which all go to OptNotSupportedIgnore, "report" goes to
  // OptNotSupported.
  AddHandler("report", ofExit, &T::OptNotSupported, "generate a report");
  AddHandler("max_alloc", ofHasArg, &T::OptMaxAlloc, "set maximum size of a single allocated block", "bytes");
  AddHandler("cpuflags", ofHasArg | ofExpert, &T::OptCpuFlags, "force specific cpu flags", "flags");
  // "hide_banner" is handled like the informational rows: ofExit with OptNotSupportedIgnore.
  AddHandler("hide_banner", ofExit, &T::OptNotSupportedIgnore, "do not show program banner");
  // The first row that writes a TOptionsContext field directly, here C::Format.
  AddField("f", 0xc4009, &C::Format, "force format", "fmt");
  // "y" and "n" set two separate variables rather than one value and its opposite.
  AddRow("y", ofBool, &FileOverwrite, "overwrite output files");
  AddRow("n", ofBool, &NoFileOverwrite, "never overwrite output files");
  AddRow("ignore_unknown", ofBool, &IgnoreUnknownStreams, "ignore unknown stream types");
  AddRow("copy_unknown", ofBool | ofExpert, &CopyUnknownStreams, "copy unknown stream types");
  // "c" and "codec" are identical rows for C::CodecNames, so both spellings behave the same.
  AddField("c", 0xc8009, &C::CodecNames, "codec name", "codec");
  AddField("codec", 0xc8009, &C::CodecNames, "codec name", "codec");
  // Takes an argument (ofHasArg) yet still ends in OptNotSupported.
  AddHandler("pre", ofHasArg | ofExit, &T::OptNotSupported, "preset name", "preset");
  // "map" and "map_channel" go through handlers, and their argName shows the argument syntax in
  // full.
  AddHandler("map", 0x82005, &T::OptMap, "set input stream mapping",
             "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]");
  AddHandler("map_channel", 0x82005, &T::OptMapChannel, "map an audio channel from one stream to another",
             "file.stream.channel[:syncfile.syncstream]");
  AddField("map_metadata", 0x88009, &C::MetadataMap, "set metadata information of outfile from infile",
           "outfile[,metadata]:infile[,metadata]");
  AddField("map_chapters", 0x84085, &C::ChaptersInputFile, "set chapters mapping", "input_file_index");
  // "t" and "t_microsecond" both write C::RecordingTime but with different masks, so the mask is
  // all that separates how their arguments are taken.
  AddField("t", 0xd4001, &C::RecordingTime, "record or transcode \"duration\" seconds of audio/video",
           "duration");
  AddField("t_microsecond", 0xc4401, &C::RecordingTime,
           "record or transcode \"duration\" seconds of audio/video", "duration");
  // Same pairing as "t": "to" and "to_microsecond" share C::StopTime with different masks.
  AddField("to", 0xd4001, &C::StopTime, "record or transcode stop time", "time_stop");
  AddField("to_microsecond", 0x84401, &C::StopTime, "record or transcode stop time", "time_stop");
  AddField("fs", 0x84401, &C::LimitFileSize, "set the limit file size in bytes", "limit_size");
  // "ss" and "ss_microsecond" share C::StartTime in the same way, while "sseof" writes its own
  // field, C::StartTimeEof.
  AddField("ss", 0xd4001, &C::StartTime, "set the start time offset", "time_off");
  AddField("ss_microsecond", 0xc4401, &C::StartTime, "set the start time offset", "time_off");
  AddField("sseof", 0x54001, &C::StartTimeEof, "set the start time offset relative to EOF", "time_off");
  AddField("seek_timestamp", 0x44081, &C::SeekTimestamp, "enable/disable seeking by timestamp with -ss");
  AddField("accurate_seek", 0x44006, &C::AccurateSeek, "enable/disable accurate seeking with -ss");
  // "itsoffset" and "itsoffset_microsecond" share C::InputTsOffset with different masks.
  AddField("itsoffset", 0x54005, &C::InputTsOffset, "set the input ts offset", "time_off");
  AddField("itsoffset_microsecond", 0x44405, &C::InputTsOffset, "set the input ts offset", "time_off");
  AddField("itsscale", 0x68005, &C::TsScale, "set the input ts scale", "scale");
  // A handler rather than a field, since the help allows the word "now" as well as a time.
  AddHandler("timestamp", 0x82001, &T::OptRecordingTimestamp, "set the recording timestamp ('now' to set the current time)",
             "time");
  AddField("metadata", 0x88009, &C::Metadata, "add metadata", "string=string");
  AddField("program", 0x88009, &C::Program, "add program with specified streams",
           "title=string:st=number...");
  AddHandler("dframes", 0x82005, &T::OptDataFrames, "set the number of data frames to output", "number");
  // "benchmark" and "benchmark_all" both end in OptNotSupported.
  AddHandler("benchmark", ofExit, &T::OptNotSupported, "add timings for benchmarking");
  AddHandler("benchmark_all", ofExit, &T::OptNotSupported, "add timings for each task");
  AddHandler("progress", 0x5, &T::OptProgress, "write program-readable progress information", "url");
  AddHandler("stdin", ofExit, &T::OptNotSupported, "enable or disable interaction on standard input");
  AddHandler("timelimit", ofHasArg | ofExit, &T::OptNotSupported, "set max runtime in seconds in CPU user time",
             "limit");
  // "dump" and "hex" set separate variables. The help for "hex" ties it to packet dumping.
  AddRow("dump", 0x6, &DoPacketDump, "dump each input packet");
  AddRow("hex", 0x6, &DoHexDump, "when dumping packets, also dump the payload");
  AddField("re", 0x44006, &C::RateEmu, "read input at native frame rate");
  AddHandler("target", 0x82001, &T::OptTarget,
             "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\" or \"dv50\" with optional prefixes "
             "\"pal-\", \"ntsc-\" or \"film-\")",
             "type");
  // "vsync" goes through OptVsync, while the thresholds after it are plain variables.
  AddHandler("vsync", 0x5, &T::OptVsync, "video sync method", "");
  AddRow("frame_drop_threshold", 0x105, &FrameDropThreshold, "frame drop threshold", "");
  AddRow("async", 0x85, &AudioSyncMethod, "audio sync method", "");
  AddRow("adrift_threshold", 0x105, &AudioDriftThreshold, "audio drift threshold", "threshold");
  AddRow("copyts", 0x6, &CopyTs, "copy timestamps");
  AddRow("start_at_zero", 0x6, &StartAtZero, "shift input timestamps to start at 0 when using copyts");
  AddRow("copytb", 0x85, &CopyTb, "copy input stream time base when stream copying", "mode");
  AddField("shortest", 0x84006, &C::Shortest, "finish encoding within shortest input");
  AddField("bitexact", 0xc4006, &C::BitExact, "bitexact mode");
  AddField("apad", 0x88009, &C::Apad, "audio pad", "");
  AddRow("dts_delta_threshold", 0x105, &DtsDeltaThreshold, "timestamp discontinuity delta threshold",
         "threshold");
  AddRow("dts_error_threshold", 0x105, &DtsErrorThreshold, "timestamp error delta threshold", "threshold");
  // The help names an "error" argument, but the row's target is the ExitOnError variable.
  AddRow("xerror", 0x6, &ExitOnError, "exit on error", "error");
  // Takes an argument yet is ignored like the informational rows.
  AddHandler("abort_on", ofHasArg | ofExit, &T::OptNotSupportedIgnore, "abort on the specified condition flags",
             "flags");
  AddField("copyinkf", 0x88006, &C::CopyInitialNonKeyframes, "copy initial non-keyframes");
  AddField("copypriorss", 0x88085, &C::CopyPriorStart, "copy or discard frames before start time");
  AddField("frames", 0x88401, &C::MaxFrames, "set the number of frames to output", "number");
  AddField("tag", 0xc800d, &C::CodecTags, "force codec tag/fourcc", "fourcc/tag");
  // "q" writes C::QScale directly, while "qscale" with the same help goes through OptQScale.
  AddField("q", 0xa8005, &C::QScale, "use fixed quality scale (VBR)", "q");
  AddHandler("qscale", 0x82005, &T::OptQScale, "use fixed quality scale (VBR)", "q");
  AddHandler("profile", 0x82005, &T::OptProfile, "set profile", "profile");
  AddField("filter", 0x88009, &C::Filters, "set stream filtergraph", "filter_graph");
  AddRow("filter_threads", 0x81, &FilterThreads, "number of non-complex filter threads");
  AddField("filter_script", 0x88009, &C::FilterScripts, "read stream filtergraph description from a file",
           "filename");
  AddField("reinit_filter", 0x48081, &C::ReinitFilters, "reinit filtergraph on input parameter changes", "");
  // "filter_complex" and "lavfi" share OptFilterComplex, flags and help.
  AddHandler("filter_complex", 0x5, &T::OptFilterComplex, "create a complex filtergraph", "graph_description");
  AddRow("filter_complex_threads", 0x81, &FilterComplexThreads, "number of threads for -filter_complex");
  AddHandler("lavfi", 0x5, &T::OptFilterComplex, "create a complex filtergraph", "graph_description");
  // The script variant has its own handler, OptFilterComplexScript, separate from
  // "filter_complex".
  AddHandler("filter_complex_script", 0x5, &T::OptFilterComplexScript,
             "read complex filtergraph description from a file", "filename");
  AddRow("stats", 0x2, &PrintStats, "print progress report during encoding");
  AddHandler("attach", 0x82005, &T::OptAttach, "add an attachment to the output file", "filename");
  AddField("dump_attachment", 0x4800d, &C::DumpAttachment, "extract an attachment into a file", "filename");
  AddField("stream_loop", 0x44085, &C::Loop, "set number of times input stream shall be looped", "loop count");
  AddRow("debug_ts", 0x6, &DebugTs, "print timestamp debugging info");
  AddRow("max_error_rate", 0x101, &MaxErrorRate,
         "ratio of decoding errors (0.0: no errors, 1.0: 100% errors) above which the task fails",
         "maximum error rate");
  AddField("discard", 0x48009, &C::Discard, "discard", "");
  AddField("disposition", 0x88009, &C::Disposition, "disposition", "");
  AddField("thread_queue_size", 0x44085, &C::ThreadQueueSize,
           "set the maximum number of queued packets from the demuxer");
  // Registered as a variable, like the other plain variable rows, through AddRow.
  AddRow("find_stream_info", 0x42006, &FindStreamInfo,
         "read and decode the streams to fill missing information with heuristics");

  // video
  AddHandler("vframes", 0x82011, &T::OptVideoFrames, "set the number of video frames to output", "number");
  AddField("r", 0xc8019, &C::FrameRates, "set frame rate (Hz value, fraction or abbreviation)", "rate");
  AddField("s", 0xc8219, &C::FrameSizes, "set frame size (WxH or abbreviation)", "size");
  AddField("aspect", 0x88019, &C::FrameAspectRatios, "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)",
           "aspect");
  AddField("pix_fmt", 0xc801d, &C::FramePixFmts, "set pixel format", "format");
  AddRow("bits_per_raw_sample", 0x91, &FrameBitsPerRawSample, "set the number of bits per raw sample",
         "number");
  AddRow("intra", 0x16, &IntraOnly, "deprecated use -g 1");
  // "vn" and "dn" use the same mask, each with its own field.
  AddField("vn", 0xc4012, &C::VideoDisable, "disable video");
  AddField("rc_override", 0x8801d, &C::RcOverrides, "rate control override for specific intervals",
           "override");
  AddHandler("vcodec", 0xc2011, &T::OptVideoCodec, "force video codec ('copy' to copy stream)", "codec");
  // "sameq" and "same_quant" share OptRemoved, with ofVideo and ofExit.
  AddHandler("sameq", ofVideo | ofExit, &T::OptRemoved, "Removed");
  AddHandler("same_quant", ofVideo | ofExit, &T::OptRemoved, "Removed");
  AddHandler("timecode", 0x82011, &T::OptTimecode, "set initial TimeCode value.", "hh:mm:ss[:;.]ff");
  AddField("pass", 0x88091, &C::Pass, "select the pass number (1 to 3)", "n");
  AddField("passlogfile", 0x8801d, &C::PassLogFiles, "select two pass log file name prefix", "prefix");
  AddRow("deinterlace", 0x16, &DoDeinterlace, "this option is deprecated, use the yadif filter instead");
  AddRow("psnr", 0x16, &DoPsnr, "calculate PSNR of compressed frames");
  // "vstats" and "vstats_file" have separate handlers and differ in mask, and only "vstats_file"
  // names an argument.
  AddHandler("vstats", 0x14, &T::OptVstats, "dump video coding statistics to file");
  AddHandler("vstats_file", 0x15, &T::OptVstatsFile, "dump video coding statistics to file", "file");
  AddRow("vstats_version", 0x95, &VstatsVersion, "Version of the vstats format to use.");
  AddHandler("vf", 0x82011, &T::OptVideoFilters, "set video filters", "filter_graph");
  AddField("intra_matrix", 0x8801d, &C::IntraMatrices, "specify intra matrix coeffs", "matrix");
  AddField("inter_matrix", 0x8801d, &C::InterMatrices, "specify inter matrix coeffs", "matrix");
  AddField("chroma_intra_matrix", 0x8801d, &C::ChromaIntraMatrices, "specify intra matrix coeffs", "matrix");
  AddField("top", 0xc8095, &C::TopFieldFirst, "top=1/bottom=0/auto=-1 field first", "");
  // "vtag", "atag", "stag", "absf" and "vbsf" all route to OptOldToNew with different masks.
  AddHandler("vtag", 0x82015, &T::OptOldToNew, "force video tag/fourcc", "fourcc/tag");
  AddRow("qphist", 0x16, &QpHist, "show QP histogram");
  AddField("force_fps", 0x88016, &C::ForceFps, "force the selected framerate, disable the best supported framerate selection");
  AddHandler("streamid", 0x82015, &T::OptStreamId, "set the value of an outfile streamid",
             "streamIndex:value");
  AddField("force_key_frames", 0x8801d, &C::ForcedKeyFrames, "force key frames at specified timestamps",
           "timestamps");
  // "ab" and "b" share OptBitrate and differ only in mask and help.
  AddHandler("ab", 0x82021, &T::OptBitrate, "audio bitrate (please use -b:a)", "bitrate");
  AddHandler("b", 0x82011, &T::OptBitrate, "video bitrate (please use -b:v)", "bitrate");
  AddField("hwaccel", 0x4801d, &C::HwaccelName, "use HW accelerated decoding", "hwaccel name");
  AddField("hwaccel_device", 0x4801d, &C::HwaccelDevice, "select a device for HW acceleration", "devicename");
  AddField("hwaccel_output_format", 0x4801d, &C::HwaccelOutputFormat, "select output format used with HW accelerated decoding",
           "format");
  // "hwaccels" ends in OptNotSupported, while the three hwaccel rows before it write C fields.
  AddHandler("hwaccels", ofExit, &T::OptNotSupported, "show available HW acceleration methods");
  AddField("autorotate", 0x48007, &C::Autorotate, "automatically insert correct rotate filters");

  // audio
  AddHandler("aframes", 0x82021, &T::OptAudioFrames, "set the number of audio frames to output", "number");
  AddHandler("aq", 0x82021, &T::OptAudioQScale, "set audio quality (codec-specific)", "quality");
  AddField("ar", 0xc80a1, &C::AudioSampleRate, "set audio sampling rate (in Hz)", "rate");
  AddField("ac", 0xc80a1, &C::AudioChannels, "set number of audio channels", "channels");
  AddField("an", 0xc4022, &C::AudioDisable, "disable audio");
  AddHandler("acodec", 0xc2021, &T::OptAudioCodec, "force audio codec ('copy' to copy stream)", "codec");
  AddHandler("atag", 0x82025, &T::OptOldToNew, "force audio tag/fourcc", "fourcc/tag");
  // "vol" is a variable row rather than a C field.
  AddRow("vol", 0xa1, &AudioVolume, "change audio volume (256=normal)", "volume");
  AddField("sample_fmt", 0xc802d, &C::SampleFmts, "set sample format", "format");
  AddHandler("channel_layout", 0xc2025, &T::OptChannelLayout, "set channel layout", "layout");
  AddHandler("af", 0x82021, &T::OptAudioFilters, "set audio filters", "filter_graph");
  AddField("guess_layout_max", 0x480a5, &C::GuessLayoutMax,
           "set the maximum number of channels to try to guess the channel layout");

  // subtitles
  AddField("sn", 0xc4202, &C::SubtitleDisable, "disable subtitle");
  AddHandler("scodec", 0xc2201, &T::OptSubtitleCodec, "force subtitle codec ('copy' to copy stream)", "codec");
  AddHandler("stag", 0x82205, &T::OptOldToNew, "force subtitle tag/fourcc", "fourcc/tag");
  AddField("fix_sub_duration", 0x48206, &C::FixSubDuration, "fix subtitles duration");
  AddField("canvas_size", 0x48209, &C::CanvasSizes, "set canvas size (WxH or abbreviation)", "size");

  // grab and muxing
  AddHandler("vc", ofHasArg | ofExpert | ofVideo | ofExit, &T::OptDeprecatedChannel,
             "deprecated, use -channel", "channel");
  AddHandler("tvstd", ofHasArg | ofExpert | ofVideo | ofExit, &T::OptDeprecatedStandard,
             "deprecated, use -standard", "standard");
  // A variable row like "copyts", although its help says it does nothing.
  AddRow("isync", 0x6, &InputSync, "this option is deprecated and does nothing", "");
  // "muxdelay" and "muxpreload" share one mask and write separate fields.
  AddField("muxdelay", 0x84105, &C::MuxMaxDelay, "set the maximum demux-decode delay", "seconds");
  AddField("muxpreload", 0x84105, &C::MuxPreload, "set the initial demux-decode delay", "seconds");
  AddHandler("sdp_file", 0x80005, &T::OptSdpFile, "specify a file in which to print sdp information", "file");
  AddField("time_base", 0x8800d, &C::TimeBases, "set the desired time base hint for output stream (1:24, 1:48000 or 0.04166, 2.0833e-5)",
           "ratio");
  AddField("enc_time_base", 0x8800d, &C::EncTimeBases, "set the desired time base for the encoder (1:24, 1:48000 or 0.04166, 2.0833e-5). two special values are defined - 0 = use frame rate (video) or sample rate (audio),-1 = match source time base",
           "ratio");
  AddField("bsf", 0x8800d, &C::BitstreamFilters, "A comma-separated list of bitstream filters",
           "bitstream_filters");
  AddHandler("absf", 0x82025, &T::OptOldToNew, "deprecated", "audio bitstream_filters");
  AddHandler("vbsf", 0x82015, &T::OptOldToNew, "deprecated", "video bitstream_filters");
  // "apre", "vpre", "spre" and "fpre" share OptPresetFile and differ in mask and help.
  AddHandler("apre", 0x82025, &T::OptPresetFile, "set the audio options to the indicated preset", "preset");
  AddHandler("vpre", 0x82015, &T::OptPresetFile, "set the video options to the indicated preset", "preset");
  AddHandler("spre", 0x82205, &T::OptPresetFile, "set the subtitle options to the indicated preset", "preset");
  AddHandler("fpre", 0x82005, &T::OptPresetFile, "set options from indicated preset file", "filename");
  AddField("max_muxing_queue_size", 0x88085, &C::MaxMuxingQueueSize,
           "maximum number of packets that can be buffered while waiting for all streams to initialize",
           "packets");
  // "dcodec" has its own handler, OptDataCodec, beside "vcodec", "acodec" and "scodec".
  AddHandler("dcodec", 0xc3005, &T::OptDataCodec, "force data codec ('copy' to copy stream)", "codec");
  AddField("dn", 0xc4012, &C::DataDisable, "disable data");
  AddRow("qsv_device", 0xd, &QsvDevice, "set QSV hardware device (DirectX adapter index, DRM path or X11 display name)",
         "device");
  // Both hardware-device rows go through handlers with the same mask.
  AddHandler("init_hw_device", 0x5, &T::OptInitHwDevice, "initialise hardware device", "args");
  AddHandler("filter_hw_device", 0x5, &T::OptFilterHwDevice, "set hardware device used when filtering",
             "device");

  // this engine's own
  AddHandler("VideoHookBitsPixel", 0x15, &T::OptVideoHookBitsPixel,
             "set the bitmap depth of video hooks and previews (8, 15, 16, 24 or 32)", "bpp");
  // "TimeStart" and "timestart" are twin rows, so either spelling finds a row.
  AddHandler("TimeStart", 0x5, &T::OptTimeStart, "set the start time offset in seconds", "seconds");
  AddHandler("timestart", 0x5, &T::OptTimeStart, "set the start time offset in seconds", "seconds");
  // "TimeLength" and "timelength" are twin rows for OptTimeLength, as with the start time.
  AddHandler("TimeLength", 0x5, &T::OptTimeLength, "set the duration in seconds", "seconds");
  AddHandler("timelength", 0x5, &T::OptTimeLength, "set the duration in seconds", "seconds");
  // Each of the six hook names gets ofExit with OptHookName and the same help text.
  for (const char* hook : {"AudioInputHook", "AudioOutputHook", "VideoInputHook", "VideoOutputHook",
                           "FrameInputHook", "FrameOutputHook"})
    AddHandler(hook, ofExit, &T::OptHookName, "switched on by the output options of the component");
}

}  // namespace engine
