#pragma once
// Test support for the media decoder: the libraries loaded, a log capture,
// sources made once per machine by the reference command-line tool (kept in
// a cache folder, so the many small test processes share them) and what the
// reference prober says about them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decoder.h"
#include "engine/loader.h"
#include "loader/ff_api.h"
#include "log_capture.h"

// One picture as the reference prober reports it.
struct TProbeFrame {
  double Time = 0;  // best-effort presentation time, seconds; NaN when none
  bool Key = false;
};

// Stdout of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  pclose(pipe);
  return output;
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class TDecoderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(engine::FFLoader().LoadLibs(engine::DecoderLibs)) << engine::FFLoader().LoadErrorText();
    MediaFolder = std::filesystem::temp_directory_path() / ("vc-decoder-media-" + std::to_string(getuid()));
    std::filesystem::create_directories(MediaFolder);
    Scratch = std::filesystem::temp_directory_path() /
              (std::string("decoder-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               std::to_string(getpid()));
    std::filesystem::create_directories(Scratch);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(Scratch, error);
  }

  // A file the reference tool makes from arguments (output name last),
  // made once and shared by name and arguments.
  std::string Media(const std::string& name, const std::string& arguments) {
    const size_t key = std::hash<std::string>()(arguments);
    const std::filesystem::path dot = std::filesystem::path(name).extension();
    const std::filesystem::path path =
        MediaFolder / (std::filesystem::path(name).stem().string() + "-" + std::to_string(key) + dot.string());
    if (std::filesystem::exists(path)) return path.string();
    // Made under a private name and renamed: parallel tests never see half a file.
    const std::filesystem::path partial =
        MediaFolder / ("partial-" + std::to_string(getpid()) + "-" + path.filename().string());
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " " + Quoted(partial.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    EXPECT_FALSE(error) << error.message();
    return path.string();
  }

  // H.264 with B-frames, a 2-second GOP (key frames at 0, 2, 4 s) and AAC
  // audio: 150 pictures at 25 fps.
  std::string H264() {
    return Media("h264.mp4",
                 "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 -f lavfi -i sine=frequency=440:duration=6 "
                 "-c:v libx264 -preset veryfast -bf 2 -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p "
                 "-c:a aac -shortest");
  }
  // MPEG-4 part 2 in AVI (decode stamps only), key frames every second.
  std::string Mpeg4() {
    return Media("mpeg4.avi",
                 "-f lavfi -i testsrc2=size=176x144:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                 "-c:v mpeg4 -g 25 -q:v 5 -c:a pcm_s16le");
  }
  // An MP3 with a PNG cover picture.
  std::string Mp3WithCover() {
    const std::string cover =
        Media("cover.png", "-f lavfi -i testsrc2=size=64x48:rate=1:duration=1 -frames:v 1");
    return Media("cover.mp3", "-f lavfi -i sine=duration=2 -i " + Quoted(cover) +
                                  " -map 0 -map 1 -c:a libmp3lame -c:v copy -id3v2_version 3 "
                                  "-disposition:v attached_pic -metadata title=Tone -metadata album=Tests");
  }
  std::string Still() {
    return Media("still.png", "-f lavfi -i testsrc2=size=96x64:rate=1:duration=1 -frames:v 1");
  }
  std::string Wave() { return Media("audio.wav", "-f lavfi -i sine=duration=1 -c:a pcm_s16le"); }
  // H.264 with B-frames in Matroska, all times moved 3 s later.
  std::string Offset() {
    return Media("offset.mkv",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v libx264 -preset veryfast -bf 2 -g 25 "
                 "-sc_threshold 0 -output_ts_offset 3");
  }
  // MPEG transport stream: a start time the muxer chooses (1.4 s).
  std::string Transport() {
    return Media("stream.ts",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -c:v libx264 -preset veryfast -bf 2 -g 25 "
                 "-sc_threshold 0");
  }
  // MPEG-2 video with B-frames and AC-3 audio in a transport stream (start
  // time about 1.4 s, no index): a key frame every 12 pictures.
  std::string TransportMpeg2() {
    return Media("mpeg2.ts",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                 "-c:v mpeg2video -bf 2 -g 12 -q:v 4 -c:a ac3");
  }
  // H.264 with B-frames and AAC audio in a transport stream, key frames
  // every 25 pictures.
  std::string TransportH264() {
    return Media("h264.ts",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                 "-c:v libx264 -preset veryfast -bf 2 -g 25 -keyint_min 25 -sc_threshold 0 -pix_fmt yuv420p "
                 "-c:a aac");
  }
  // Windows Media video and audio in ASF (millisecond stamps, index).
  std::string Asf() {
    return Media("wmv2.asf",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                 "-c:v wmv2 -g 25 -q:v 4 -c:a wmav2");
  }
  // MPEG-2 video with B-frames and MPEG audio in a program stream (start
  // time about 0.5 s).
  std::string ProgramStream() {
    return Media("mpeg2.mpg",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -f lavfi -i sine=duration=4 "
                 "-c:v mpeg2video -bf 2 -g 12 -q:v 4 -c:a mp2");
  }
  // DVD program streams and an MPEG-1 system stream whose moving pictures
  // are broken by stretches of one still picture: the still pictures are so
  // small that many share a packet, and those packets carry no time of
  // their own (the library interpolates). MPEG-2 at 29.97 fps (NTSC, a group
  // of 15 pictures) and at 25 fps (PAL, 12), both with two B-pictures and
  // MPEG audio; MPEG-1 at 25 fps with two B-pictures.
  std::string NtscVob() {
    return Media("ntsc.vob",
                 "-f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=5 -f lavfi -i sine=duration=5 "
                 "-vf loop=loop=25:size=1:start=20,loop=30:size=1:start=80,trim=duration=5 "
                 "-c:v mpeg2video -g 15 -bf 2 -b:v 4M -c:a mp2 -ar 48000 -f vob");
  }
  std::string PalVob() {
    return Media("pal.vob",
                 "-f lavfi -i testsrc2=size=720x576:rate=25:duration=5 -f lavfi -i sine=duration=5 "
                 "-vf loop=loop=20:size=1:start=15,loop=25:size=1:start=70,trim=duration=5 "
                 "-c:v mpeg2video -g 12 -bf 2 -b:v 4M -c:a mp2 -ar 48000 -f vob");
  }
  std::string Mpeg1Stills() {
    return Media("stills.mpg",
                 "-f lavfi -i testsrc2=size=352x288:rate=25:duration=5 -f lavfi -i sine=duration=5 "
                 "-vf loop=loop=20:size=1:start=10,loop=30:size=1:start=60,trim=duration=5 "
                 "-c:v mpeg1video -g 12 -bf 2 -b:v 1500k -c:a mp2 -f mpeg");
  }
  // Matroska whose video starts seconds after the file (and its audio):
  // a recording where the picture came late.
  std::string LateVideo(int seconds) {
    return Media("late" + std::to_string(seconds) + ".mkv",
                 "-f lavfi -i sine=duration=" + std::to_string(seconds + 4) + " -itsoffset " +
                     std::to_string(seconds) +
                     " -f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -map 1:v -map 0:a "
                     "-c:v libx264 -preset veryfast -bf 2 -g 25 -sc_threshold 0 -pix_fmt yuv420p -c:a aac");
  }

  // The H.264 transport stream entered in the middle of its first group of
  // pictures, as a recording cut from a broadcast is: the pictures before
  // its first key frame cannot be decoded.
  std::string CutTransport() {
    const std::filesystem::path whole = TransportH264();
    const std::filesystem::path path = MediaFolder / ("cut-" + whole.filename().string());
    if (std::filesystem::exists(path)) return path.string();
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Transport packets are 188 bytes: the cut keeps them whole.
    const size_t skip = bytes.size() / 188 / 8 * 188;
    const std::filesystem::path partial = MediaFolder / ("partial-" + std::to_string(getpid()) + "-cut.ts");
    {
      std::ofstream out(partial, std::ios::binary);
      out.write(bytes.data() + skip, static_cast<std::streamsize>(bytes.size() - skip));
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    EXPECT_FALSE(error) << error.message();
    return path.string();
  }
  // Variable frame rate: of each five pictures only two are kept (gaps of
  // 40 and 160 ms), plus picture 17.
  std::string Vfr() {
    return Media("vfr.mkv",
                 "-f lavfi -i testsrc2=size=160x120:rate=25:duration=6 "
                 "-vf select='lt(mod(n\\,5)\\,2)+eq(n\\,17)' -fps_mode vfr "
                 "-c:v libx264 -preset veryfast -bf 2 -g 30 -sc_threshold 0");
  }

  // The pictures of the first video stream, in presentation order.
  static std::vector<TProbeFrame> ProbeFrames(const std::string& path) {
    std::vector<TProbeFrame> frames;
    std::istringstream lines(CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time,key_frame "
        "-of csv=p=0 " +
        Quoted(path)));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      TProbeFrame frame;
      const size_t comma = line.find(',');
      frame.Key = line.substr(0, comma) == "1";
      const std::string time = line.substr(comma + 1);
      frame.Time = time == "N/A" ? std::nan("") : std::stod(time);
      frames.push_back(frame);
    }
    return frames;
  }

  // "key=value" lines of the prober, for a section ("stream", "format") of
  // one stream or of the container.
  static std::map<std::string, std::string> Probe(const std::string& path, const std::string& entries,
                                                  const std::string& selection = std::string()) {
    std::map<std::string, std::string> values;
    std::istringstream lines(CommandOutput("ffprobe -v error " + selection + " -show_entries " + entries +
                                           " -of default=nw=1 " + Quoted(path)));
    std::string line;
    while (std::getline(lines, line)) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos && !values.count(line.substr(0, equals)))
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
  }

  // Seconds as the prober prints them, in µs.
  static int64_t Micro(const std::string& seconds) { return std::llround(std::stod(seconds) * 1000000.0); }

  bool Logged(const std::string& part) { return Log.Logged(part); }

  std::string ScratchFile(const std::string& name) const { return (Scratch / name).string(); }

  TLogCapture Log;
  std::filesystem::path MediaFolder;
  std::filesystem::path Scratch;
};

// The picture the decoder shows, boiled down to its time and a digest of
// its pixels.
struct TShownPicture {
  int64_t PTS = 0;
  bool Key = false;
  size_t Digest = 0;
  bool operator==(const TShownPicture& other) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TShownPicture& picture) {
  return out << "{pts " << picture.PTS << (picture.Key ? " key" : "") << " digest " << picture.Digest << "}";
}

inline TShownPicture Shown(engine::TFFDecoder& decoder) {
  TShownPicture picture;
  picture.PTS = decoder.FramePTS();
  picture.Key = decoder.KeyFrame();
  engine::TBitmap bitmap;
  if (decoder.CopyToBitmap(bitmap))
    picture.Digest = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(bitmap.Bits()), bitmap.SizeInBytes()));
  return picture;
}

// Every picture of the first video stream, decoding forward from the start.
inline std::vector<TShownPicture> ForwardSequence(engine::TFFDecoder& decoder) {
  std::vector<TShownPicture> pictures;
  while (decoder.Decode()) pictures.push_back(Shown(decoder));
  return pictures;
}
