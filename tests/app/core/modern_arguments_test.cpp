// The argument texts of today's profiles: what Auto gives on the worked
// example's source, each quality step, the bit-rate mode, the subtitle maps,
// and the lists the window offers for them.
#include <QTest>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/hdr_rules.h"
#include "core/modern_profiles.h"
#include "core/preview_geometry.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/subtitle_options.h"

using vc::TCusOutputOptions;

namespace {

// 1280x720, 25 fps, 48 kHz stereo, 192 kbit/s audio.
TCusOutputOptions TripRecord(const QString& profile) {
  TCusOutputOptions r;
  r.FileName = QStringLiteral("/videos/trip.mp4");
  r.SettingsSaved = true;
  r.SrcDuration = 120'000'000;
  r.SrcWidth = 1280;
  r.SrcHeight = 720;
  r.SrcFrameRate = 25;
  r.SrcAudioBitRate = 192000;
  r.SrcSampleRate = 48000;
  r.SrcChannels = 2;
  r.OutputFolder = QStringLiteral("/out/");
  r.FormatIndex = vc::FindProfile(profile);
  return r;
}

// Builds only the output argument text, with a fixed four-processor environment so that the x265
// rows do not depend on the machine running the test. TmpFolder points at a folder that does not
// exist.
QString OptionsOf(const TCusOutputOptions& r) {
  vc::TBuildEnvironment environment;
  environment.LogicalProcessors = 4;
  environment.TmpFolder = QStringLiteral("/nonexistent/");
  return QString::fromStdString(vc::BuildOutputOptions(r, environment).Options);
}

// Keep is the tail every modern profile writes when the record lists no source subtitle codecs:
// subtitles are dropped, and metadata and chapters are copied from input 0.
const QString Keep = " -sn -map_metadata 0 -map_chapters 0";
// TenBit closes the quoted -vf filter text. The 10-bit profiles let the filter pass either 8-bit
// or 10-bit 4:2:0.
const QString TenBit = ",format=yuv420p|yuv420p10le\"";

}  // namespace

// Each slot pair follows the QtTest data-driven pattern: the _data slot declares columns and rows,
// and the slot of the same name runs once per row, fetching the columns with QFETCH.
class ModernArgumentsTest : public QObject {
  Q_OBJECT
 private slots:
  void autoTexts_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("file");
    // The hevc and av1 texts are shared by both containers of each codec. -aspect 1280:720 is the
    // source's own width:height, written unreduced.
    const QString hevc = " -c:v libx265 -crf 28 -preset superfast -x265-params log-level=error -aspect 1280:720";
    const QString av1 = " -c:v libsvtav1 -crf 46 -preset 11 -aspect 1280:720 -vf \"scale=1280:720" + TenBit;
    // Only the MP4 H.265 row carries -tag:v hvc1, which sits between the encoder part and the
    // filter; otherwise it matches the Matroska row.
    QTest::newRow("mp4-h.265") << "mp4-h.265" << ""
                               << " -c:a aac -b:a 192k" + hevc + " -tag:v hvc1 -vf \"scale=1280:720" + TenBit + Keep
                               << "trip_new001.mp4";
    QTest::newRow("mkv-h.265") << "mkv-h.265" << ""
                               << " -c:a aac -b:a 192k" + hevc + " -vf \"scale=1280:720" + TenBit + Keep
                               << "trip_new001.mkv";
    QTest::newRow("mp4-av1") << "mp4-av1" << "" << " -c:a aac -b:a 192k" + av1 + Keep << "trip_new001.mp4";
    // Opus output is written at 160k and 48000 Hz, while the AAC rows keep the source's 192k.
    QTest::newRow("webm-av1") << "webm-av1" << "" << " -c:a libopus -b:a 160k -ar 48000" + av1 + Keep
                              << "trip_new001.webm";
    QTest::newRow("webm-vp9") << "webm-vp9" << ""
                              << " -c:a libopus -b:a 160k -ar 48000 -c:v libvpx-vp9 -crf 44 -b:v 0 -deadline realtime"
                                 " -cpu-used 8 -row-mt 1 -aspect 1280:720 -vf \"scale=1280:720" + TenBit + Keep
                              << "trip_new001.webm";
    // The lossless row uses FLAC audio, writes no rate factor or bit rate, and its scale filter
    // has no format step.
    QTest::newRow("mkv-ffv1") << "mkv-ffv1" << ""
                              << " -c:a flac -c:v ffv1 -level 3 -g 1 -slices 4 -slicecrc 1 -aspect 1280:720"
                                 " -vf \"scale=1280:720\"" + Keep
                              << "trip_new001.mkv";
    // The GIF is 480 wide at the source's 16:9 shape (480x270) and runs at 10 fps. A split branch
    // builds the palette from the first 100 frames, and paletteuse applies it with a Bayer dither.
    QTest::newRow("gif") << "gif" << ""
                         << " -an -c:v gif -vf \"scale=480:270,fps=10:eof_action=pass,split[all][again];[all]trim=end_frame=100,palettegen=stats_mode=diff"
                            "[palette];[again][palette]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle\"" + Keep
                         << "trip_new001.gif";
    // Audio-only profiles put -vn into both the input text and the output text.
    QTest::newRow("m4a") << "m4a" << " -vn" << " -vn -c:a aac -b:a 192k" + Keep << "trip_new001.m4a";
    QTest::newRow("opus") << "opus" << " -vn" << " -vn -c:a libopus -b:a 160k -ar 48000" + Keep << "trip_new001.opus";
    QTest::newRow("flac") << "flac" << " -vn" << " -vn -c:a flac" + Keep << "trip_new001.flac";
  }
  // Without an OutputFileName in the environment, the builder names the file itself in
  // OutputFolder (trip_new001 from trip.mp4). Once a name is set, that name is used exactly.
  void autoTexts() {
    QFETCH(QString, profile);
    QFETCH(QString, input);
    QFETCH(QString, options);
    QFETCH(QString, file);
    const TCusOutputOptions r = TripRecord(profile);
    // This guards the table: a name that FindProfile places among the spec rows would make every
    // expected text below meaningless.
    QVERIFY(r.FormatIndex >= vc::SpecProfileCount);
    QCOMPARE(QString::fromStdString(vc::BuildInputOptions(r).Options), input);
    QCOMPARE(OptionsOf(r), options);
    vc::TBuildEnvironment environment;
    QCOMPARE(QString::fromStdString(vc::BuildOutputOptions(r, environment).FileName), "/out/" + file);
    // The batch reserves the name first; the builder must write to that one.
    environment.OutputFileName = "/out/reserved_new007." + vc::ProfileField(r.FormatIndex, 0);
    QCOMPARE(QString::fromStdString(vc::BuildOutputOptions(r, environment).FileName), environment.OutputFileName);
  }

  // Each step gives the encoder's own rate factor; the bit-rate mode gives
  // the chosen rate or the estimate. x264 on the old MP4 profile keeps its
  // bit rate at Auto and takes a step only when one is chosen.
  void qualitySteps_data() {
    // Each row names one fragment that must appear, plus up to two words, split on |, that must
    // not appear as whole arguments.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("bitRate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("absent");
    // The x265 steps run High 22, Standard 28, Small 33. Standard equals the Auto text in
    // autoTexts.
    QTest::newRow("x265 high") << "mp4-h.265" << int(vc::qcHigh) << "" << " -crf 22 " << "-b:v";
    QTest::newRow("x265 standard") << "mp4-h.265" << int(vc::qcStandard) << "" << " -crf 28 " << "-b:v";
    QTest::newRow("x265 small") << "mp4-h.265" << int(vc::qcSmall) << "" << " -crf 33 " << "-b:v";
    // With no rate chosen, the bit-rate mode writes an estimate in place of -crf: 1150k for x265,
    // 1040k for AV1 and 1270k for VP9, all on the same source.
    QTest::newRow("x265 bit rate auto") << "mp4-h.265" << int(vc::qcBitRate) << "" << " -b:v 1150k " << "-crf";
    QTest::newRow("x265 bit rate chosen") << "mkv-h.265" << int(vc::qcBitRate) << "25000" << " -b:v 25000k " << "-crf";
    // A chosen bit rate at Auto is the bit-rate mode; a chosen step keeps its
    // quality (the window's bit-rate list is closed beside it).
    QTest::newRow("x265 auto takes a chosen rate") << "mkv-h.265" << int(vc::qcAuto) << "8000" << " -b:v 8000k " << "-crf";
    QTest::newRow("av1 auto takes a chosen rate") << "mp4-av1" << int(vc::qcAuto) << "10000" << " -b:v 10000k " << "-crf";
    QTest::newRow("vp9 auto takes a chosen rate") << "webm-vp9" << int(vc::qcAuto) << "2000" << " -b:v 2000k " << "-crf";
    QTest::newRow("x265 high keeps its step") << "mkv-h.265" << int(vc::qcHigh) << "8000" << " -crf 22 " << "-b:v";
    QTest::newRow("av1 high") << "webm-av1" << int(vc::qcHigh) << "" << " -crf 39 " << "-b:v";
    QTest::newRow("av1 standard") << "mp4-av1" << int(vc::qcStandard) << "" << " -crf 46 " << "-b:v";
    QTest::newRow("av1 small") << "mp4-av1" << int(vc::qcSmall) << "" << " -crf 52 " << "-b:v";
    QTest::newRow("av1 bit rate") << "mp4-av1" << int(vc::qcBitRate) << "" << " -b:v 1040k " << "-crf";
    // The VP9 steps keep -b:v 0 beside -crf, so their absent column is empty.
    QTest::newRow("vp9 high") << "webm-vp9" << int(vc::qcHigh) << "" << " -crf 33 -b:v 0 " << "";
    QTest::newRow("vp9 standard") << "webm-vp9" << int(vc::qcStandard) << "" << " -crf 44 -b:v 0 " << "";
    QTest::newRow("vp9 small") << "webm-vp9" << int(vc::qcSmall) << "" << " -crf 53 -b:v 0 " << "";
    QTest::newRow("vp9 bit rate") << "webm-vp9" << int(vc::qcBitRate) << "" << " -b:v 1270k " << "-crf";
    // FFV1 and GIF ignore the chosen step: neither -crf nor -b:v appears in their text.
    QTest::newRow("ffv1 has no steps") << "mkv-ffv1" << int(vc::qcHigh) << "" << " -c:v ffv1 " << "-crf|-b:v";
    QTest::newRow("gif has no steps") << "gif" << int(vc::qcSmall) << "" << " -c:v gif " << "-crf|-b:v";
    // The older x264 MP4 profile writes a bit rate, 2840k, at Auto instead of a rate factor.
    QTest::newRow("x264 auto keeps the rate") << "mp4" << int(vc::qcAuto) << "" << " -b:v 2840k " << "-crf";
    // The High row also pins the order of the text: the rate factor follows the audio bit rate and
    // comes right before -aspect.
    QTest::newRow("x264 high") << "mp4" << int(vc::qcHigh) << "" << " -b:a 192k -crf 24 -aspect " << "-b:v";
    QTest::newRow("x264 standard") << "mkv" << int(vc::qcStandard) << "" << " -crf 30 " << "-b:v";
    QTest::newRow("x264 small") << "flv" << int(vc::qcSmall) << "" << " -crf 35 " << "-b:v";
    // The AVI profile gets no rate factor: a chosen High still gives -b:v 3000k.
    QTest::newRow("mpeg4 has no steps") << "avi" << int(vc::qcHigh) << "" << " -b:v 3000k " << "-crf";
  }
  // QualityIndex takes the enum value as an int. VideoBitRate holds list text that the builder
  // writes with a k suffix, and an empty string means no rate was chosen.
  void qualitySteps() {
    QFETCH(QString, profile);
    QFETCH(int, choice);
    QFETCH(QString, bitRate);
    QFETCH(QString, text);
    QFETCH(QString, absent);
    TCusOutputOptions r = TripRecord(profile);
    r.QualityIndex = choice;
    r.VideoBitRate = bitRate;
    const QString options = OptionsOf(r);
    QVERIFY2(options.contains(text), qPrintable(options));
    // Each absent word is matched with a space on both sides, so only a whole argument counts. An
    // empty column checks nothing.
    for (const QString& word : absent.split('|', Qt::SkipEmptyParts))
      QVERIFY2(!options.contains(" " + word + " "), qPrintable(options));
  }

  // x265 codes two pictures at once on two or three processors (its own
  // choice there is one, which leaves a processor idle); a task's share of
  // the processors when tasks run side by side counts, not the machine's.
  void x265PicturesAtOnce_data() {
    // A threadsPerTask of 0 makes the whole machine count. Otherwise the task's share is used, so
    // four processors split into two threads behaves like two processors.
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("threadsPerTask");
    QTest::addColumn<bool>("twoAtOnce");
    QTest::newRow("one processor") << 1 << 0 << false;
    QTest::newRow("two processors") << 2 << 0 << true;
    QTest::newRow("three processors") << 3 << 0 << true;
    QTest::newRow("four processors: x265 decides") << 4 << 0 << false;
    QTest::newRow("two side by side on two") << 2 << 1 << false;
    QTest::newRow("two side by side on four") << 4 << 2 << true;
  }
  void x265PicturesAtOnce() {
    QFETCH(int, processors);
    QFETCH(int, threadsPerTask);
    QFETCH(bool, twoAtOnce);
    vc::TBuildEnvironment environment;
    environment.LogicalProcessors = processors;
    environment.ThreadsPerTask = threadsPerTask;
    environment.TmpFolder = QStringLiteral("/nonexistent/");
    const QString options =
        QString::fromStdString(vc::BuildOutputOptions(TripRecord("mkv-h.265"), environment).Options);
    // The trailing space stops the plain expectation from matching a text that continues with
    // :frame-threads.
    const QString params = twoAtOnce ? " -x265-params log-level=error:frame-threads=2 " : " -x265-params log-level=error ";
    // The expected params must directly follow -preset superfast.
    QVERIFY2(options.contains(" -preset superfast" + params), qPrintable(options));
  }

  // An HDR source keeps its tags where the output carries 10 bits; a GIF
  // gets the tone-mapped picture.
  void hdrSources_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("absent");
    // The two tag sets share BT.2020 primaries and the non-constant-luminance matrix, and differ
    // only in the transfer name.
    const QString pq = " -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc ";
    const QString hlg = " -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc ";
    // The MP4 row pins the order of the text: the colour tags come after -aspect and before -tag:v
    // hvc1.
    QTest::newRow("h.265 pq") << "mp4-h.265" << vc::TransferPQ << " -aspect 1280:720" + pq + "-tag:v hvc1 "
                              << "tonemap";
    QTest::newRow("h.265 hlg") << "mkv-h.265" << vc::TransferHLG << hlg << "tonemap";
    QTest::newRow("av1 pq") << "webm-av1" << vc::TransferPQ << pq << "tonemap";
    QTest::newRow("vp9 hlg") << "webm-vp9" << vc::TransferHLG << hlg << "tonemap";
    QTest::newRow("ffv1 keeps hdr") << "mkv-ffv1" << vc::TransferPQ << pq << "tonemap";
    // The GIF applies a hable tone map in its filter and writes no -color_ argument.
    QTest::newRow("gif tone-maps") << "gif" << vc::TransferPQ << "tonemap=hable" << "-color_";
    // A transfer value other than TransferPQ and TransferHLG leaves the AV1 output untagged, so
    // -vf follows -aspect directly.
    QTest::newRow("sdr untagged") << "mp4-av1" << 1 << " -aspect 1280:720 -vf " << "-color_";
  }
  void hdrSources() {
    QFETCH(QString, profile);
    QFETCH(int, transfer);
    QFETCH(QString, text);
    QFETCH(QString, absent);
    TCusOutputOptions r = TripRecord(profile);
    r.SrcColorTransfer = transfer;
    const QString options = OptionsOf(r);
    QVERIFY2(options.contains(text), qPrintable(options));
    QVERIFY2(!options.contains(absent), qPrintable(options));
  }

  // Chosen settings: NTSC rate, 4K size, channels, an Opus rate.
  void chosenSettings() {
    TCusOutputOptions r = TripRecord("webm-vp9");
    r.FrameRate = "29.97";
    r.FrameSize = "3840x2160";
    // ChannelIndex 1 comes out as -ac 1 in the Opus text.
    r.ChannelIndex = 1;
    r.SampleRate = "24000";
    r.AudioBitRate = "64";
    const QString options = OptionsOf(r);
    // The chosen 24000 Hz replaces the 48000 that Opus gets at Auto, and 64 becomes 64k. The 4K
    // size sets both -aspect and the scale filter.
    for (const char* text : {" -c:a libopus -b:a 64k -ac 1 -ar 24000 ", " -r 29.97 ", " -aspect 3840:2160 ",
                             "\"scale=3840:2160,format="})
      QVERIFY2(options.contains(text), qPrintable(options));
    // Encoders can be chosen by their display names. Opus replaces AAC in the Matroska H.265
    // profile, and the audio part still comes first.
    r = TripRecord("mkv-h.265");
    r.AudioEncoder = "Opus";
    r.VideoEncoder = "H.265";
    QVERIFY2(OptionsOf(r).startsWith(" -c:a libopus -b:a 160k -ar 48000 -c:v libx265 "), qPrintable(OptionsOf(r)));
    // An odd source size is made even for 4:2:0; a GIF of a tall clip stays 480 wide.
    r = TripRecord("mp4-av1");
    r.SrcWidth = 641;
    r.SrcHeight = 361;
    QVERIFY2(OptionsOf(r).contains("\"scale=640:360,"), qPrintable(OptionsOf(r)));
    // At 480 wide, 1080x1920 gives 480*1920/1080 = 853.3, which is written as 852, the even number
    // below. An 8 fps source keeps fps=8, where the 25 fps source got 10.
    r = TripRecord("gif");
    r.SrcWidth = 1080;
    r.SrcHeight = 1920;
    r.SrcFrameRate = 8;
    QVERIFY2(OptionsOf(r).contains("\"scale=480:852,fps=8:eof_action=pass,split"), qPrintable(OptionsOf(r)));
  }

  void subtitleMaps_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QString>("options");
    // Four source tracks: a text track (subrip), a picture track (hdmv_pgs_subtitle), an MP4 text
    // track (mov_text) and a codec named other, which no row maps.
    const QStringList mixed = {"subrip", "hdmv_pgs_subtitle", "mov_text", "other"};
    const QString metadata = " -map_metadata 0 -map_chapters 0";
    // Matroska maps source tracks 0 to 2, copies the first two and converts mov_text to srt. The
    // -c:s indexes count the mapped output tracks, not the source's.
    QTest::newRow("mkv keeps pictures, converts mov_text")
        << "mkv-h.265" << mixed
        << "-map 0:V:0 -map 0:a:0? -map 0:s:0 -map 0:s:1 -map 0:s:2 -c:s:0 copy -c:s:1 copy -c:s:2 srt" + metadata;
    // MP4 and WebM take text tracks only: source tracks 0 and 2 become output subtitles 0 and 1,
    // and both are converted.
    QTest::newRow("mp4 text only") << "mp4-av1" << mixed
                                   << "-map 0:V:0 -map 0:a:0? -map 0:s:0 -map 0:s:2 -c:s:0 mov_text -c:s:1 mov_text" +
                                          metadata;
    QTest::newRow("webm as webvtt") << "webm-vp9" << mixed
                                    << "-map 0:V:0 -map 0:a:0? -map 0:s:0 -map 0:s:2 -c:s:0 webvtt -c:s:1 webvtt" +
                                           metadata;
    // When the source has only a picture track, an MP4 gets -sn rather than an empty map list.
    QTest::newRow("pictures only into mp4") << "mp4-h.265" << QStringList{"dvd_subtitle"} << "-sn" + metadata;
    QTest::newRow("gif has none") << "gif" << mixed << "-sn" + metadata;
    QTest::newRow("audio has none") << "opus" << mixed << "-sn" + metadata;
  }
  void subtitleMaps() {
    QFETCH(QString, profile);
    QFETCH(QStringList, source);
    QFETCH(QString, options);
    TCusOutputOptions r = TripRecord(profile);
    r.SrcSubtitleCodecs = source;
    // The leading space in endsWith makes the row's text a whole stretch of arguments at the end.
    QVERIFY2(OptionsOf(r).endsWith(" " + options), qPrintable(OptionsOf(r)));
    // The long-standing profiles keep dropping subtitles at Auto, but for
    // Matroska's (argument_builder_test's track table).
    r.FormatIndex = vc::FindProfile("mp4");
    // The subtitle list stays set here; only the profile row changes.
    QVERIFY(OptionsOf(r).endsWith(" -sn"));
  }

  // The lossless archive keeps a DV or DVD source's stored pixels and
  // writes their shape; a size, turn or watermark chosen by hand works on
  // the squared picture, as in every other profile.
  void losslessKeepsStoredPixels_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("pixel");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    // For PAL DV, 720*16 : 576*15 = 11520:8640 = 4:3, and the scale keeps the stored 720x576.
    QTest::newRow("PAL DV 4:3") << QSize(720, 576) << QSize(16, 15) << 0 << "" << "-aspect 4:3 -vf \"scale=720:576\"";
    // For NTSC DV, 720*40 : 480*33 = 28800:15840 = 20:11.
    QTest::newRow("NTSC DV 16:9") << QSize(720, 480) << QSize(40, 33) << 0 << ""
                                  << "-aspect 20:11 -vf \"scale=720:480\"";
    // For the DVD source, 720*32 : 480*27 gives 16:9. The 90-degree flag turns this into 9:16 and
    // swaps the stored size to 480x720.
    QTest::newRow("DVD 16:9 turned upright") << QSize(720, 480) << QSize(32, 27) << 90 << ""
                                             << "-aspect 9:16 -vf \"scale=480:720\"";
    // With square pixels, the aspect stays the unreduced 1280:720, as in autoTexts.
    QTest::newRow("square pixels") << QSize(1280, 720) << QSize(1, 1) << 0 << ""
                                   << "-aspect 1280:720 -vf \"scale=1280:720\"";
    // The picture is first squared to 768x576 (720*16/15) and marked setsar=1, then scaled to the
    // chosen 640x480.
    QTest::newRow("size chosen") << QSize(720, 576) << QSize(16, 15) << 0 << "size"
                                 << "-aspect 640:480 -vf \"scale=768:576,setsar=1,scale=640:480\"";
    // A chosen aspect changes only the written shape: the stored pixels are scaled as they are,
    // without setsar.
    QTest::newRow("aspect chosen") << QSize(720, 576) << QSize(16, 15) << 0 << "aspect"
                                   << "-aspect 16:9 -vf \"scale=720:576\"";
    // The picture is squared to 768x576, then placed into a 768x768 square before the rotate
    // filter. -aspect 576:768 is the turned shape.
    QTest::newRow("turned by hand") << QSize(720, 576) << QSize(16, 15) << 0 << "rotate"
                                    << "-aspect 576:768 -vf \"scale=768:576,setsar=1,scale=768:768,rotate=";
  }
  void losslessKeepsStoredPixels() {
    QFETCH(QSize, stored);
    QFETCH(QSize, pixel);
    QFETCH(int, rotation);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    TCusOutputOptions r = TripRecord("mkv-ffv1");
    r.SrcWidth = stored.width();
    r.SrcHeight = stored.height();
    r.SrcSarNum = pixel.width();
    r.SrcSarDen = pixel.height();
    r.SrcRotation = rotation;
    r.ResizeMode = vc::rmFit;  // nothing to fit at the source's own size
    if (change == "size") r.FrameSize = "640x480";
    if (change == "aspect") r.AspectRatio = "16:9";
    if (change == "rotate") r.Rotate = "90";
    const QString options = OptionsOf(r);
    // The expected text must follow -slicecrc 1 directly, which pins -aspect and -vf to the end of
    // the FFV1 encoder options.
    QVERIFY2(options.contains(" -slicecrc 1 " + expected), qPrintable(options));
    // setsar=1 appears only when the picture is squared first, which happens in the size and
    // rotate rows.
    QCOMPARE(options.contains("setsar=1"), change == "size" || change == "rotate");
  }

  // The simulated output shows the size the builder writes at Auto.
  void previewSizeAtAuto_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QSize>("shown");
    // On a 1920x1080 source, the modern video profiles keep the source size. The GIF is 480x270,
    // and the iPhone H.264 profile shows 320x180.
    QTest::newRow("mp4-h.265") << "mp4-h.265" << QSize(1920, 1080);
    QTest::newRow("mp4-av1") << "mp4-av1" << QSize(1920, 1080);
    QTest::newRow("webm-vp9") << "webm-vp9" << QSize(1920, 1080);
    QTest::newRow("gif") << "gif" << QSize(480, 270);
    QTest::newRow("old mp4 device") << "iphone-h.264" << QSize(320, 180);
  }
  void previewSizeAtAuto() {
    QFETCH(QString, profile);
    QFETCH(QSize, shown);
    vc::TPreviewSettings s;
    const int row = vc::FindProfile(profile);
    s.Container = vc::ProfileField(row, 0);
    s.Key = vc::ProfileField(row, 1);
    // Rotation text 0 keeps the width and height unswapped.
    s.RotateText = QStringLiteral("0");
    s.SourceSize = QSize(1920, 1080);
    const vc::TPreviewGeometry geometry = vc::PreviewGeometry(s);
    QCOMPARE(QSize(geometry.Width, geometry.Height), shown);
  }

  void lists() {
    // Ten modern profiles follow the spec rows, the same ten that autoTexts covers.
    QCOMPARE(vc::FormatProfileCount, vc::SpecProfileCount + 10);
    // The display name of the last spec row marks where the older list ends.
    QCOMPARE(vc::FormatDisplayNames().mid(0, vc::SpecProfileCount).last(), QString("WMA - Windows Media Audio"));
    QCOMPARE(vc::ProfileField(vc::DefaultFormatIndex, 2), QString("MP4 - MPEG-4 Video"));
    for (int row = vc::SpecProfileCount; row < vc::FormatProfileCount; ++row) {
      const QString container = vc::ProfileField(row, 0), key = vc::ProfileField(row, 1);
      QVERIFY(vc::IsModernProfile(container, key));
      QVERIFY(vc::RotateAllowed(container, key));
      // Each modern short name must resolve back to its own row.
      QCOMPARE(vc::FindProfile(vc::ProfileShortName(row)), row);
      if (vc::IsAudioOnlyKey(key)) continue;
      const QStringList sizes = vc::FrameSizeItems(key);
      QVERIFY(!vc::VideoEncoderItems(container, key).isEmpty());
      // GIF offers video encoders but no bit-rate list and no audio encoder list; its Auto text
      // writes -an.
      if (vc::IsGifProfile(key)) {
        QVERIFY(vc::VideoBitRateItems(container, key).isEmpty());
        QVERIFY(vc::AudioEncoderItems(container, key).isEmpty());
        continue;
      }
      // The other video rows offer sizes up to 3840x2160 and 29.97 among their frame rates. Unless
      // lossless, they also offer bit rates up to 50000.
      QCOMPARE(sizes.last(), QString("3840x2160"));
      QVERIFY(vc::FrameRateItems(container, key).contains("29.97"));
      if (!vc::IsLosslessProfile(key)) QCOMPARE(vc::VideoBitRateItems(container, key).last(), QString("50000"));
    }
    // For the spec rows, each list that takes a key must equal the overload without one, so the
    // key changes nothing for them.
    for (int row = 0; row < vc::SpecProfileCount; ++row) {
      const QString container = vc::ProfileField(row, 0), key = vc::ProfileField(row, 1);
      QVERIFY(!vc::IsModernProfile(container, key));
      QCOMPARE(vc::VideoBitRateItems(container, key), vc::VideoBitRateItems());
      QCOMPARE(vc::FrameRateItems(container, key), vc::FrameRateItems(container));
      QCOMPARE(vc::AudioSampleRateItems(container, key), vc::AudioSampleRateItems());
    }
    QCOMPARE(vc::AudioSampleRateItems("opus", "audio").last(), QString("48000"));
    // The quality list holds exactly four entries, and Auto is not one of them.
    QCOMPARE(vc::QualityItems(), (QStringList{"High", "Standard", "Small", "Bit rate"}));
  }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The .moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(ModernArgumentsTest)
#include "modern_arguments_test.moc"
