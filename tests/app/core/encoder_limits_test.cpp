// Settings an encoder refuses: at Auto the builder picks the nearest value
// the encoder takes, and the conversion runs; a value the user chose that
// the encoder refuses is told, with the reason, before anything starts.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/argument_builder.h"
#include "core/encoder_limits.h"
#include "core/format_profiles.h"
#include "core/profile_names.h"
#include "core/refused_settings.h"
#include "conversion_fixture.h"

namespace {

// Row indexes into the profile list, passed as FormatIndex; later profiles are looked up by name
// with vc::FindProfile.
constexpr int Avi = 1, Flv = 2, Mkv = 3, Mov = 4, Mp4 = 5, IphoneH264 = 6, Mpg = 12, Wmv = 13, Ac3 = 15, Mp3 = 16,
              Wav = 17, Wma = 18;

// No reason where none is expected ("" = accepted), else one reason holding
// every "|"-separated part of the expected one.
void ExpectReason(const QStringList& reasons, const QString& reason) {
  // An empty expected reason means the settings must be accepted with no reason at all.
  if (reason.isEmpty()) {
    QVERIFY2(reasons.isEmpty(), qPrintable(reasons.join('\n')));
    return;
  }
  // Exactly one reason must be given, and each "|" part must appear in it; for "ac3|22050|32000,
  // 44100, 48000" the text must name the encoder, the refused value and the accepted ones,
  // whatever its wording.
  QCOMPARE(reasons.size(), 1);
  // qPrintable shows the whole reason text when a part is missing.
  for (const QString& part : reason.split('|')) QVERIFY2(reasons[0].contains(part), qPrintable(reasons[0]));
}

}  // namespace

class EncoderLimitsTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  // One encoder shared by all slots; its libraries are loaded once in initTestCase, and ConvertOne
  // clears its tasks before and after each run.
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

  // Converts a source with the profile at Auto settings; the output's path.
  QString Convert(const QString& source, int row, const QString& folder) {
    vc::TCusOutputOptions record;
    record.FileName = source;
    // The source's properties are read through the encoder's decoder, as for a shown task; the
    // error text returned is not a file, so the caller's existence check fails and shows it.
    if (!fixture::FillSourceProperties(*Encoder.Decoder(), record)) return "cannot open " + source;
    // Saved settings with no other field set leave every choice at Auto.
    record.SettingsSaved = true;
    record.FormatIndex = row;
    QDir().mkpath(Path(folder));
    // The output folder is given with a trailing slash.
    record.OutputFolder = vc::WithTrailingSlash(Path(folder));
    // The Auto settings must pass the same refusal check the window uses, or the conversion is not
    // tried.
    if (!vc::RefusedSettingReasons(record).isEmpty()) return "refused at Auto";
    vc::TBuildEnvironment environment;
    // A folder for temporary files inside the test directory.
    environment.TmpFolder = Path("tmp/");
    QString output;
    const QString error = fixture::ConvertOne(Encoder, record, environment, output);
    // Either the written file's path or the reason it failed; callers tell them apart by checking
    // that the file exists.
    return error.isEmpty() ? output : error;
  }

 private slots:
  // Builds the sources every conversion row reads, each one second long, with ffmpeg's lavfi test
  // generators.
  void initTestCase() {
    QVERIFY(Dir.isValid());
    // Every later slot needs the loaded libraries; a failure shows LastErrorText.
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    // Sound at 22050 Hz; pictures 333x187, odd both ways.
    const QString graph = "testsrc2=size=320x180:rate=25:duration=1,scale=333:187[out0];"
                          "sine=frequency=440:sample_rate=22050:duration=1[out1]";
    // 333x187 is odd both ways, so encoders that need even sizes must be trimmed to 332x186 at
    // Auto.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", graph, "-c:v", "mpeg4", "-q:v", "3",
                                   "-c:a", "pcm_s16le", Path("odd.mkv")}),
             QString());
    // A screen recording at 15 fps with a voice recorder's sound: 11025 Hz, one channel.
    const QString low = "testsrc2=size=320x180:rate=15:duration=1[out0];"
                        "sine=frequency=440:sample_rate=11025:duration=1[out1]";
    // 15 fps and 11025 Hz mono, both below what MPEG-1 video and MP3 in MP4 take.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", low, "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le",
                                   "-ac", "1", Path("low.mkv")}),
             QString());
    // A film's 5.1 sound.
    const QString surround = "testsrc2=size=320x180:rate=25:duration=1[out0];"
                             "sine=frequency=440:sample_rate=48000:duration=1,"
                             "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[out1]";
    // The pan filter copies the one sine channel into all six channels of 5.1.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", surround, "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le",
                                   Path("surround.mkv")}),
             QString());
    // A quiet phone clip: its AAC measures 8 kb/s, mono at 8000 Hz.
    const QString quiet = "testsrc2=size=320x180:rate=25:duration=1[out0];"
                          "sine=frequency=440:sample_rate=8000:duration=1,volume=0.01[out1]";
    // A low-volume mono AAC track at 8000 Hz and 8 kb/s, below the lowest WMA bit rate the window
    // offers.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", quiet, "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", "-b:a",
                                   "8k", "-ac", "1", Path("quiet.mp4")}),
             QString());
    // A studio recording's 96 kHz sound.
    const QString studio = "testsrc2=size=320x180:rate=25:duration=1[out0];"
                           "sine=frequency=440:sample_rate=96000:duration=1[out1]";
    // FLAC keeps the 96 kHz rate inside Matroska.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", studio, "-c:v", "mpeg4", "-q:v", "3", "-c:a", "flac",
                                   Path("studio.mkv")}),
             QString());
    // Studio sound: 96 kHz, 24 bits.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=96000:duration=1", "-c:a",
                                   "flac", "-sample_fmt", "s32", Path("studio.flac")}),
             QString());
    // Checks that scaling really produced the odd width, so the odd-size rows test what they
    // claim.
    QCOMPARE(fixture::Probe(Path("odd.mkv")).Width, 333);
  }

  // Rows: audio encoder, output extension, source rate, and the rate expected instead.
  void nearestRateTheEncoderTakes_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("taken");
    QTest::newRow("ac3 22050") << "ac3" << ".mpg" << 22050 << 32000;
    QTest::newRow("ac3 8000") << "ac3" << ".ac3" << 8000 << 32000;
    QTest::newRow("ac3 44100") << "ac3" << ".avi" << 44100 << 44100;
    QTest::newRow("ac3 96000") << "ac3" << ".mkv" << 96000 << 48000;
    // 38050 lies 6050 from both 32000 and 44100; on a tie the higher rate is taken.
    QTest::newRow("ac3 tie goes up") << "ac3" << ".mkv" << 38050 << 44100;
    // The container counts as well as the encoder: MP3 at 8000 Hz moves up to 11025 in FLV but
    // stays 8000 in MKV.
    QTest::newRow("mp3 in flv 8000") << "libmp3lame" << ".flv" << 8000 << 11025;
    QTest::newRow("mp3 in mkv 8000") << "libmp3lame" << ".mkv" << 8000 << 8000;
    QTest::newRow("mp3 96000") << "libmp3lame" << ".mp3" << 96000 << 48000;
    // MP4 stores MP3 only from 16000 Hz; MOV takes the low rates.
    QTest::newRow("mp3 in mp4 11025") << "libmp3lame" << ".mp4" << 11025 << 16000;
    QTest::newRow("mp3 in mp4 8000") << "libmp3lame" << ".mp4" << 8000 << 16000;
    QTest::newRow("mp3 in mp4 22050") << "libmp3lame" << ".mp4" << 22050 << 22050;
    QTest::newRow("mp3 in mov 11025") << "libmp3lame" << ".mov" << 11025 << 11025;
    QTest::newRow("aac 22050") << "aac" << ".mp4" << 22050 << 22050;
    QTest::newRow("wma takes any") << "wmav2" << ".wma" << 11025 << 11025;
    // WMA takes low rates as they are but caps high ones at 48000.
    QTest::newRow("wma stops at 48000") << "wmav2" << ".wma" << 96000 << 48000;
    QTest::newRow("wmav1 stops at 48000") << "wmav1" << ".wmv" << 88200 << 48000;
    QTest::newRow("pcm in wav keeps 96000") << "pcm_s24le" << ".wav" << 96000 << 96000;
    // PCM in WAV is capped at 192000 Hz.
    QTest::newRow("pcm in wav stops at 192000") << "pcm_s16le" << ".wav" << 384000 << 192000;
  }

  // MPEG-1 and MPEG-2 take the standard frame rates only.
  void nearestFrameRateTheEncoderTakes_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("taken");
    QTest::newRow("mpeg1 15") << "mpeg1video" << 15 << 24;
    QTest::newRow("mpeg1 18 (variable rate)") << "mpeg1video" << 18 << 24;
    // 27 is 2 from 25 and 3 from 30, so 25 is taken.
    QTest::newRow("mpeg1 27") << "mpeg1video" << 27 << 25;
    QTest::newRow("mpeg1 25") << "mpeg1video" << 25 << 25;
    // 40 is 10 from both 30 and 50; the tie goes up, as with sample rates.
    QTest::newRow("mpeg2 40") << "mpeg2video" << 40 << 50;
    // Rates above the highest accepted one are capped at 60.
    QTest::newRow("mpeg2 120") << "mpeg2video" << 120 << 60;
    QTest::newRow("x264 takes any") << "libx264" << 15 << 15;
    QTest::newRow("h263 takes any") << "h263" << 2 << 2;
  }
  void nearestFrameRateTheEncoderTakes() {
    QFETCH(QString, codec);
    QFETCH(int, fps);
    QFETCH(int, taken);
    QCOMPARE(vc::NearestAcceptedFrameRate(codec, fps), taken);
  }
  void nearestRateTheEncoderTakes() {
    QFETCH(QString, codec);
    QFETCH(QString, ext);
    QFETCH(int, rate);
    QFETCH(int, taken);
    QCOMPARE(vc::NearestAcceptedSampleRate(codec, ext, rate), taken);
  }

  // The choices the window offers that the profile's encoder refuses.
  void refusedChoices_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<QString>("sampleRate");
    QTest::addColumn<QString>("frameSize");
    QTest::addColumn<QString>("reason");  // "" = accepted
    QTest::addColumn<QString>("frameRate");
    // Chosen values go through FormatIndex and the string fields; an empty string leaves that
    // choice at Auto.
    QTest::newRow("mpg 22050") << Mpg << "" << "22050" << "" << "ac3|22050|32000, 44100, 48000" << "";
    QTest::newRow("mpg 11025") << Mpg << "" << "11025" << "" << "ac3|11025" << "";
    QTest::newRow("mpg 8000") << Mpg << "" << "8000" << "" << "ac3|8000" << "";
    QTest::newRow("mpg 44100") << Mpg << "" << "44100" << "" << "" << "";
    QTest::newRow("ac3 profile 22050") << Ac3 << "" << "22050" << "" << "ac3|22050" << "";
    // With the AVI profile the chosen audio encoder decides: AC3 refuses 8000 Hz, MP3 takes it.
    QTest::newRow("avi AC3 8000") << Avi << "AC3" << "8000" << "" << "ac3|8000" << "";
    QTest::newRow("avi MP3 8000") << Avi << "MP3" << "8000" << "" << "" << "";
    QTest::newRow("flv MP3 8000") << Flv << "MP3" << "8000" << "" << "libmp3lame|8000|11025, 22050, 44100" << "";
    QTest::newRow("mp4 AAC 8000") << Mp4 << "AAC" << "8000" << "" << "" << "";
    QTest::newRow("mp4 MP3 11025") << Mp4 << "" << "11025" << "" << "libmp3lame|11025|16000, 22050" << "";
    QTest::newRow("mov MP3 11025") << Mov << "" << "11025" << "" << "" << "";
    // A chosen frame rate that MPEG-1 refuses is reported, while MKV's x264 takes 15.
    QTest::newRow("mpg 15 fps") << Mpg << "" << "" << "" << "mpeg1video|15|24, 25, 30, 50, 60" << "15";
    QTest::newRow("mpg 25 fps") << Mpg << "" << "" << "" << "" << "25";
    QTest::newRow("mkv 15 fps") << Mkv << "" << "" << "" << "" << "15";
    QTest::newRow("wmv 8000") << Wmv << "" << "8000" << "" << "" << "";
    // A chosen odd size is refused with the even size suggested, whereas at Auto the builder trims
    // it without a reason.
    QTest::newRow("mkv odd size") << Mkv << "" << "" << "333x187" << "libx264|333x187|332x186" << "";
    QTest::newRow("mkv even size") << Mkv << "" << "" << "320x240" << "" << "";
    QTest::newRow("Auto everything") << Mpg << "" << "" << "" << "" << "";
    // Today's profiles are judged by their own encoders.
    QTest::newRow("flac 96000") << vc::FindProfile("flac") << "" << "96000" << "" << "" << "";
    QTest::newRow("opus 44100") << vc::FindProfile("opus") << "" << "44100" << ""
                                << "libopus|44100|8000, 12000, 16000, 24000, 48000" << "";
    QTest::newRow("m4a 96000") << vc::FindProfile("m4a") << "" << "96000" << "" << "" << "";
  }
  void refusedChoices() {
    QFETCH(int, row);
    QFETCH(QString, audioEncoder);
    QFETCH(QString, sampleRate);
    QFETCH(QString, frameSize);
    QFETCH(QString, reason);
    QFETCH(QString, frameRate);
    // The record is filled by hand with odd.mkv's properties; nothing is read from the file.
    vc::TCusOutputOptions r;
    r.FileName = "/videos/odd.mkv";
    r.SrcWidth = 333;
    r.SrcHeight = 187;
    r.SrcFrameRate = 25;
    r.SrcSampleRate = 22050;
    r.SrcChannels = 2;
    r.SrcAudioBitRate = 128000;
    r.FormatIndex = row;
    r.AudioEncoder = audioEncoder;
    r.SampleRate = sampleRate;
    r.FrameSize = frameSize;
    r.FrameRate = frameRate;
    ExpectReason(vc::RefusedSettingReasons(r), reason);
  }

  // A bit rate under what the encoder codes, chosen or kept in a stored task
  // list, is told before the start.
  void refusedAudioBitRates_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<QString>("bitRate");
    QTest::addColumn<QString>("reason");  // "" = accepted
    // 16 kb/s is under the 24 kb/s WMA needs; the reason names the encoder, the value and the
    // minimum.
    QTest::newRow("wmv 16") << Wmv << "" << "16" << "wmav2|16 kb/s|24 kb/s";
    QTest::newRow("wmv WMA 1 16") << Wmv << "Windows Media Audio 1" << "16" << "wmav1|16 kb/s|24 kb/s";
    QTest::newRow("wma 16") << Wma << "" << "16" << "wmav2|16 kb/s";
    QTest::newRow("wmv 32") << Wmv << "" << "32" << "";
    // At Auto nothing is refused, even though the source's own audio is only 8 kb/s.
    QTest::newRow("wmv Auto") << Wmv << "" << "" << "";
    // The MP3 encoder codes 16 kb/s, so the same value passes there.
    QTest::newRow("mp3 16") << Mp3 << "" << "16" << "";
  }
  void refusedAudioBitRates() {
    QFETCH(int, row);
    QFETCH(QString, audioEncoder);
    QFETCH(QString, bitRate);
    QFETCH(QString, reason);
    vc::TCusOutputOptions r;
    // The source values match quiet.mp4: 8000 Hz mono at 8 kb/s.
    r.FileName = "/videos/quiet.mp4";
    r.SrcWidth = 320;
    r.SrcHeight = 180;
    r.SrcFrameRate = 25;
    r.SrcSampleRate = 8000;
    r.SrcChannels = 1;
    r.SrcAudioBitRate = 8000;
    r.FormatIndex = row;
    r.AudioEncoder = audioEncoder;
    r.AudioBitRate = bitRate;
    ExpectReason(vc::RefusedSettingReasons(r), reason);
  }

  // What the window and video-convert offer: no bit rate the encoder refuses.
  void offeredAudioBitRates() {
    // For both WMA containers every offered bit rate is at least 24 kb/s.
    for (const char* container : {"wmv", "wma"}) {
      const QStringList items = vc::AudioBitRateItems(container, container == QString("wma") ? "audio" : "wmv");
      QVERIFY(!items.isEmpty());
      for (const QString& item : items) QVERIFY2(item.toDouble() >= 24, qPrintable(item));
    }
    // WAV holds PCM, so no bit rate is offered.
    QVERIFY(vc::AudioBitRateItems("wav", "audio").isEmpty());
    // For mp3, the two-argument call with "audio" gives the same list as the one-argument call.
    QCOMPARE(vc::AudioBitRateItems("mp3", "audio"), vc::AudioBitRateItems("audio"));
  }

  // The sources that failed at run time convert at Auto.
  void autoSettingsConvert_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");  // 0: not checked
    // Expected: video codec, audio codec and sample rate of the output as ffprobe reports them,
    // and the channel count where it matters.
    QTest::newRow("mpg: ac3 at 22050 Hz source, odd size") << "odd.mkv" << Mpg << "mpeg1video" << "ac3" << 32000 << 0;
    QTest::newRow("ac3 profile at 22050 Hz source") << "odd.mkv" << Ac3 << "" << "ac3" << 32000 << 0;
    QTest::newRow("avi: XviD, odd size") << "odd.mkv" << Avi << "mpeg4" << "mp3" << 22050 << 0;
    QTest::newRow("mkv: x264, odd size") << "odd.mkv" << Mkv << "h264" << "mp3" << 22050 << 0;
    QTest::newRow("wmv: odd size") << "odd.mkv" << Wmv << "wmv2" << "wmav2" << 22050 << 0;
    QTest::newRow("mp4: mp3 from 11025 Hz") << "low.mkv" << Mp4 << "h264" << "mp3" << 16000 << 0;
    QTest::newRow("iphone: mp3 from 11025 Hz") << "low.mkv" << IphoneH264 << "h264" << "mp3" << 16000 << 0;
    QTest::newRow("mov: mp3 at 11025 Hz") << "low.mkv" << Mov << "h264" << "mp3" << 11025 << 0;
    QTest::newRow("mpg: 15 fps source") << "low.mkv" << Mpg << "mpeg1video" << "ac3" << 32000 << 0;
    // Windows Media Audio codes two channels at most and does not mix down.
    QTest::newRow("wmv: 5.1 source") << "surround.mkv" << Wmv << "wmv2" << "wmav2" << 48000 << 2;
    QTest::newRow("wma: 5.1 source") << "surround.mkv" << Wma << "" << "wmav2" << 48000 << 2;
    QTest::newRow("wmv: quiet 8 kb/s source") << "quiet.mp4" << Wmv << "wmv2" << "wmav2" << 8000 << 1;
    QTest::newRow("wma: quiet 8 kb/s source") << "quiet.mp4" << Wma << "" << "wmav2" << 8000 << 1;
    QTest::newRow("wma: 96 kHz source") << "studio.flac" << Wma << "" << "wmav2" << 48000 << 1;
    QTest::newRow("wmv: 96 kHz source") << "studio.mkv" << Wmv << "wmv2" << "wmav2" << 48000 << 0;
    // Unlike WMA, MPEG output keeps all six channels.
    QTest::newRow("mpg: 5.1 source keeps 5.1") << "surround.mkv" << Mpg << "mpeg1video" << "ac3" << 48000 << 6;
  }
  void autoSettingsConvert() {
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    // A folder per profile row and source keeps outputs from overwriting each other.
    const QString output = Convert(Path(source), row, "out" + QString::number(row) + source);
    // When the conversion failed, output holds the reason rather than a path, and this check shows
    // it.
    QVERIFY2(QFileInfo::exists(output), qPrintable(output));
    const fixture::TProbe probe = fixture::Probe(output);
    QVERIFY(probe.Ok);
    QCOMPARE(probe.AudioCodec, audioCodec);
    QCOMPARE(probe.SampleRate, sampleRate);
    if (channels > 0) QCOMPARE(probe.Channels, channels);
    QCOMPARE(probe.VideoCodec, videoCodec);
    // The 15 fps source comes out at 24 fps, the nearest rate MPEG-1 takes; 25 fps sources stay.
    if (videoCodec == "mpeg1video") QCOMPARE(probe.FrameRate, source == "low.mkv" ? "24/1" : "25/1");
    // Rows with a video codec that convert odd.mkv must come out trimmed to even sizes; audio-only
    // profiles are skipped.
    if (!videoCodec.isEmpty() && source == "odd.mkv") {
      QCOMPARE(probe.Width, 332);
      QCOMPARE(probe.Height, 186);
    }
  }

  // WAV is PCM that readers outside the media libraries open: 16-bit, or
  // 24-bit from a deeper source, at the source's rate.
  void waveIsPcmOtherReadersOpen_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    // The lavfi sine source is mono, so one channel is expected.
    QTest::newRow("16-bit 22050 Hz") << "odd.mkv" << "pcm_s16le" << 22050 << 16 << 1;
    QTest::newRow("5.1 from 48000 Hz") << "surround.mkv" << "pcm_s16le" << 48000 << 16 << 6;
    QTest::newRow("8 kb/s AAC, 8000 Hz mono") << "quiet.mp4" << "pcm_s16le" << 8000 << 16 << 1;
    // The 32-bit FLAC sample format makes the source deeper than 16 bits, so 24-bit PCM is
    // expected.
    QTest::newRow("96 kHz 24-bit studio sound") << "studio.flac" << "pcm_s24le" << 96000 << 24 << 1;
  }
  void waveIsPcmOtherReadersOpen() {
    QFETCH(QString, source);
    QFETCH(QString, codec);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(int, channels);
    const QString output = Convert(Path(source), Wav, "wav-" + source);
    QVERIFY2(QFileInfo::exists(output), qPrintable(output));
    // Returns the tool's trimmed output, or "failed: " with its error output on a timeout or a
    // nonzero exit, so a missing tool shows as a mismatch.
    const auto run = [](const QString& program, const QStringList& arguments) {
      QProcess process;
      process.start(program, arguments);
      if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "failed: " + QString::fromLocal8Bit(process.readAllStandardError());
      return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    };
    // The expected text puts channels before bits, the order in which ffprobe prints these fields.
    QCOMPARE(run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=codec_name,sample_rate,bits_per_sample,channels", "-of", "csv=p=0", output}),
             QString("%1,%2,%3,%4").arg(codec).arg(rate).arg(channels).arg(bits));
    // sox reads both kinds of header; it says the depth and rate it found.
    QCOMPARE(run("sox", {"--i", "-b", output}), QString::number(bits));
    // sox must find the same rate and channel count that ffprobe reported.
    QCOMPARE(run("sox", {"--i", "-r", output}), QString::number(rate));
    QCOMPARE(run("sox", {"--i", "-c", output}), QString::number(channels));
    // Python's module reads the plain PCM header, the one a 16-bit mono or
    // stereo file at up to 48 kHz has (deeper or faster sound needs the
    // extensible header, which it reads only from Python 3.12 on).
    if (bits == 16 && channels <= 2)
      QCOMPARE(run("python3", {"-c",
                               "import sys, wave\n"
                               "w = wave.open(sys.argv[1])\n"
                               "print(w.getsampwidth() * 8, w.getframerate(), w.getnchannels(), w.getnframes() > 0)",
                               output}),
               QString("%1 %2 %3 True").arg(bits).arg(rate).arg(channels));
  }

  // video-convert tells a refused choice and converts nothing.
  void refusedChoiceStopsVideoConvert() {
    // Merged channels let the refusal text be read from one stream.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(QDir().mkpath(Path("cli")));
    // The mpg profile uses AC3 audio, which refuses the chosen 22050 Hz.
    process.start(fixture::BinDir() + "/app/video-convert",
                  {"--quiet", "--profile", "mpg", "--sample-rate", "22050", "--output-folder", Path("cli"),
                   Path("odd.mkv")});
    QVERIFY(process.waitForFinished(120000));
    const QString text = QString::fromLocal8Bit(process.readAll());
    // Exit code 1 marks the refusal, and the message must name both the rate and the encoder.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(text.contains("22050") && text.contains("ac3"), qPrintable(text));
    // The output folder stays empty: the refusal stops video-convert before any conversion starts.
    QVERIFY2(QDir(Path("cli")).entryList(QDir::Files).isEmpty(), qPrintable(text));
  }
};

QTEST_GUILESS_MAIN(EncoderLimitsTest)
#include "encoder_limits_test.moc"
