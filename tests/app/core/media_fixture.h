/*
 * Runs external tools and the engine for the conversion tests. MakeSource drives the video-encode
 * command line with a lavfi graph, and FillSourceProperties copies the decoder's readings into a
 * task record. RunBatch starts the encoder and pumps its queued calls until the final notice, and
 * Probe turns ffprobe's JSON into a flat TProbe. A source is made first, its record is filled
 * before a conversion, and the output is probed afterwards. RunBatch's callbacks hold a reference
 * to its local outcome, so it removes them before returning.
 */
#pragma once
// Helpers for the tests that convert: generated sources, a batch run to its
// final notice, and what ffprobe reads from an output.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/task_record.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace fixture {

inline QString BinDir() { return qEnvironmentVariable("VC_TEST_BIN_DIR"); }

// Runs video-encode; "" when it succeeded, else its output.
inline QString VideoEncode(const QStringList& arguments) {
  QProcess process;
  // Merged channels put the tool's error output into the returned text.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(BinDir() + "/cli/video-encode", arguments);
  if (!process.waitForFinished(120000)) return "video-encode did not finish";
  // A crash or a nonzero exit returns whatever the tool printed.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QString::fromLocal8Bit(process.readAll());
  return QString();
}

// A test picture with a tone: seconds long, width x height at 25 fps, 48 kHz stereo.
inline QString MakeSource(const QString& path, int seconds, int width = 320, int height = 240,
                          const QStringList& outputOptions = {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac"}) {
  // Two labelled outputs of equal length, video as out0 and audio as out1; seconds = 2 gives 50
  // frames at 25 fps.
  const QString graph = QString("testsrc2=size=%1x%2:rate=25:duration=%3[out0];"
                                "sine=frequency=440:sample_rate=48000:duration=%3,"
                                "aformat=channel_layouts=stereo[out1]")
                            .arg(width)
                            .arg(height)
                            .arg(seconds);
  return VideoEncode(QStringList{"-f", "lavfi", "-i", graph} + outputOptions + QStringList{path});
}

// What StoreTaskSettings takes from the decoder for a source.
inline bool FillSourceProperties(engine::TFFDecoder& decoder, vc::TCusOutputOptions& record) {
  if (!decoder.OpenFile(record.FileName.toStdString())) return false;
  record.SrcDuration = decoder.GetFileInfo().Duration;
  const engine::TVideoStreamInfo video = decoder.GetVideoInfo();
  record.SrcWidth = video.Width;
  record.SrcHeight = video.Height;
  // A zero denominator gives 0 instead of dividing; 30000/1001 gives about 29.97.
  record.SrcFrameRate = video.FrameRateDen ? double(video.FrameRateNum) / video.FrameRateDen : 0;
  record.SrcVideoBitRate = int32_t(video.BitRate);
  record.SrcRotation = video.Rotation;
  record.SrcColorTransfer = video.ColorTransfer;
  if (decoder.AudioStreamCount() > 0) {
    const engine::TAudioStreamInfo audio = decoder.GetAudioInfo();
    record.SrcAudioBitRate = int32_t(audio.BitRate);
    record.SrcSampleRate = audio.SampleRate;
    record.SrcChannels = audio.Channels;
    record.SrcAudioBits = audio.BitsPerSample;
  } else {
    // Without an audio stream, bit rate, sample rate and channels are set to -1, while bits per
    // sample keeps its previous value.
    record.SrcAudioBitRate = record.SrcSampleRate = record.SrcChannels = -1;
  }
  // Closing lets the same decoder open the next file.
  decoder.CloseFile();
  return true;
}

// AllTerminated is set by the notice with a negative task index; every other notice is kept in
// Tasks in arrival order.
struct TBatchOutcome {
  bool AllTerminated = false;
  std::vector<engine::TTerminateInfo> Tasks;
  int ProgressEvents = 0;
};

// StartTask(1) and the main thread serving the engine's calls until the
// final notice (or the time limit).
inline TBatchOutcome RunBatch(engine::TFFEncoder& encoder, int timeoutMs = 300000) {
  TBatchOutcome outcome;
  encoder.SetOnTerminate([&outcome](engine::TObject*, const engine::TTerminateInfo& info) {
    if (info.TaskIndex < 0)
      outcome.AllTerminated = true;
    else
      outcome.Tasks.push_back(info);
  });
  encoder.SetOnProgress([&outcome](engine::TObject*, engine::PProgressInfo) { ++outcome.ProgressEvents; });
  encoder.StartTask(1);
  QElapsedTimer timer;
  timer.start();
  while (!outcome.AllTerminated && timer.elapsed() < timeoutMs) engine::CheckSynchronize(50);
  // A run that hits the limit is stopped and returned with AllTerminated false.
  if (!outcome.AllTerminated) encoder.Stop(true);
  // Both callbacks capture outcome by reference, so they are cleared before it goes out of scope.
  encoder.SetOnTerminate(nullptr);
  encoder.SetOnProgress(nullptr);
  return outcome;
}

// With several streams of one kind, the counts include all of them, but the other fields hold the
// last one read.
struct TProbe {
  bool Ok = false;
  QString FormatName;
  double Duration = 0;
  QString VideoCodec, AudioCodec;
  int Width = 0, Height = 0, SampleRate = 0, Channels = 0;
  QString FrameRate, AverageFrameRate;
  int VideoStreams = 0, AudioStreams = 0;
};

inline TProbe Probe(const QString& path) {
  TProbe probe;
  QProcess process;
  process.start("ffprobe", {"-v", "error", "-show_entries",
                            "format=format_name,duration:stream=codec_type,codec_name,width,height,r_frame_rate,"
                            "avg_frame_rate,sample_rate,channels",
                            "-of", "json", path});
  // A timeout or a failing ffprobe leaves Ok false and every field at its default.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return probe;
  const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  probe.FormatName = root["format"].toObject()["format_name"].toString();
  // ffprobe's JSON carries duration and sample rate as strings, hence toString before converting;
  // frame rates stay as fractions such as 25/1.
  probe.Duration = root["format"].toObject()["duration"].toString().toDouble();
  for (const QJsonValue& value : root["streams"].toArray()) {
    const QJsonObject stream = value.toObject();
    if (stream["codec_type"].toString() == "video") {
      ++probe.VideoStreams;
      probe.VideoCodec = stream["codec_name"].toString();
      probe.Width = stream["width"].toInt();
      probe.Height = stream["height"].toInt();
      probe.FrameRate = stream["r_frame_rate"].toString();
      probe.AverageFrameRate = stream["avg_frame_rate"].toString();
    } else if (stream["codec_type"].toString() == "audio") {
      ++probe.AudioStreams;
      probe.AudioCodec = stream["codec_name"].toString();
      probe.SampleRate = stream["sample_rate"].toString().toInt();
      probe.Channels = stream["channels"].toInt();
    }
  }
  probe.Ok = true;
  return probe;
}

}  // namespace fixture
