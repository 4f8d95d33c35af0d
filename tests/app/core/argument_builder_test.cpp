/*
 * Qt Test cases that pin down the ffmpeg argument text built from a conversion record, from number
 * formatting and clip seeking to filter chains, track choices and output file names. Most cases
 * start from TripRecord, change a few fields, and compare the result of BuildInputOptions or
 * BuildOutputOptions with exact text or with pieces that must or must not appear. Data-driven
 * slots pair each `_data` table with a slot that fetches its columns by name, so column names and
 * types must match on both sides. Cases that write watermark pictures or output files use a
 * QTemporaryDir, and the numbered pictures they check depend on the order of calls against the
 * same folder.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/number_text.h"
#include "core/profile_names.h"
#include "core/track_fixture.h"
#include "engine/argument_quoting.h"

using vc::TCusOutputOptions;

namespace {

// The source of the worked examples: 1280x720, 25 fps, 48 kHz stereo, 192 kbit/s audio.
TCusOutputOptions TripRecord(int formatIndex, const QString& outputFolder) {
  TCusOutputOptions r;
  r.FileName = QStringLiteral("/videos/trip.mp4");
  r.SettingsSaved = true;
  // Times in the record are in microseconds: 120'000'000 is two minutes, which is why
  // SecondsText(30'000'000) gives "30".
  r.SrcDuration = 120'000'000;
  r.SrcWidth = 1280;
  r.SrcHeight = 720;
  r.SrcFrameRate = 25;
  // Bit rates are in bits per second; 192000 appears in the arguments as "-b:a 192k".
  r.SrcAudioBitRate = 192000;
  r.SrcSampleRate = 48000;
  r.SrcChannels = 2;
  r.OutputFolder = outputFolder;
  // The index selects a row of the profile table, so 1 gives the AVI profile and 16 the MP3 one,
  // as the rows of autoDefaultsOfEveryProfile name them.
  r.FormatIndex = formatIndex;
  return r;
}

// Returns only the output options text. The default temp folder is never created, so only records
// without a usable watermark picture should rely on it; the watermark cases pass a real folder.
QString OptionsOf(const TCusOutputOptions& r, int processors = 4, const QString& tmp = QStringLiteral("/nonexistent/")) {
  vc::TBuildEnvironment environment;
  environment.LogicalProcessors = processors;
  environment.TmpFolder = tmp;
  return QString::fromStdString(vc::BuildOutputOptions(r, environment).Options);
}

// Returns only the input options text, which holds options such as " -vn" or an input seek " -ss
// 124" that go before the input file.
QString InputOf(const TCusOutputOptions& r) { return QString::fromStdString(vc::BuildInputOptions(r).Options); }

// The option names in the order they appear.
QStringList OptionNames(const QString& options) {
  // Splitting on spaces also splits quoted filter text, but pieces such as "scale=320:240" or
  // "[0:V:0]..." do not start with '-', so they are dropped.
  QStringList names;
  // A dash followed by a digit is a negative number, not an option, so "-1" would be skipped while
  // "-b:a" is kept.
  for (const QString& word : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (word.startsWith(QLatin1Char('-')) && word.size() > 1 && !word.at(1).isDigit()) names << word;
  return names;
}

// The order options must follow in the output text. optionOrderRows fails when a later option has
// a lower index than the one before it; a name missing from the list gets index -1 and so also
// fails once any listed option has come before it.
const QStringList CanonicalOrder = {"-b:a", "-b:v", "-aspect", "-ss", "-t", "-vn", "-f", "-filter_complex", "-map",
                                    "-shortest", "-ac", "-ar", "-r", "-c:a", "-astrict", "-af", "-c:v", "-vf",
                                    "-threads", "-pix_fmt", "-sn"};

// Writes a half-transparent yellow ARGB picture as PNG, so the builder has a real file whose size
// it can read back.
void SaveWatermark(const QString& path, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(255, 255, 0, 160));
  QVERIFY(image.save(path, "PNG"));
}

}  // namespace

// Private slots run as test functions in declaration order, and each `name_data` slot supplies
// rows for the slot `name`.
class ArgumentBuilderTest : public QObject {
  Q_OBJECT
 private slots:
  // DecimalText keeps at most 15 significant digits, drops trailing zeros, and switches to E
  // notation below 0.00001 and from 1e15 up.
  void numberFormats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 192.0 << "192";
    QTest::newRow("one decimal") << 12.2 << "12.2";
    QTest::newRow("seconds") << 61.5 << "61.5";
    // 0.000001 is below the fixed-notation threshold, so it is written "1E-6" with no "+" and no
    // padded exponent.
    QTest::newRow("one millionth") << 1e-6 << "1E-6";
    QTest::newRow("smaller") << 1.5e-7 << "1.5E-7";
    // 0.00001 is the smallest value still written in fixed notation.
    QTest::newRow("threshold stays fixed") << 0.00001 << "0.00001";
    // pi/2 to 15 significant digits is 1.57079632679490; the trailing zero is dropped, leaving
    // 1.5707963267949.
    QTest::newRow("quarter turn") << 3.14159265358979323846 / 2 << "1.5707963267949";
    QTest::newRow("half turn") << 3.14159265358979323846 << "3.14159265358979";
    QTest::newRow("three quarters") << 3.14159265358979323846 * 1.5 << "4.71238898038469";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2.5";
    // The sixteenth digit is rounded away: 123456789012345.6 becomes 123456789012346.
    QTest::newRow("fifteen digits") << 123456789012345.6 << "123456789012346";
    // 1e15 needs 16 digits in fixed form, so it goes to E notation as "1E15".
    QTest::newRow("large") << 1e15 << "1E15";
    QTest::newRow("below one") << 0.125 << "0.125";
  }
  // Exact string compare: any change in rounding or exponent style shows here first, as well as in
  // every filter and rate that uses DecimalText.
  void numberFormats() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(vc::DecimalText(value), text);
  }

  // SecondsText divides microseconds by one million and formats with DecimalText, so one
  // microsecond gives "1E-6".
  void secondsAndRounding() {
    QCOMPARE(vc::SecondsText(30'000'000), QString("30"));
    QCOMPARE(vc::SecondsText(61'500'000), QString("61.5"));
    QCOMPARE(vc::SecondsText(1), QString("1E-6"));
    // RoundEven rounds halves to the even neighbour: 2.5 goes to 2, 3.5 to 4, and -2.5 to -2, not
    // away from zero.
    QCOMPARE(vc::RoundEven(2.5), int64_t(2));
    QCOMPARE(vc::RoundEven(3.5), int64_t(4));
    QCOMPARE(vc::RoundEven(-2.5), int64_t(-2));
    // Values not on a half round normally: 236.67 becomes 237.
    QCOMPARE(vc::RoundEven(236.67), int64_t(237));
  }

  // The full AVI example: XviD at 320x240 with Fit, a watermark and a clip from 30 s to 90 s,
  // checked option by option.
  void workedExampleVideoWithWatermarkAndClip() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString app = dir.path() + "/App/";
    const QString tmp = app + "Tmp/";
    QVERIFY(QDir().mkpath(tmp));
    const QString out = dir.path() + "/Out/";
    QVERIFY(QDir().mkpath(out));
    // A 200x100 picture; its size must survive into the temp copy checked below.
    SaveWatermark(dir.path() + "/logo.png", 200, 100);

    TCusOutputOptions r = TripRecord(1, out);
    r.VideoEncoder = "XviD";
    r.FrameSize = "320x240";
    r.ResizeMode = vc::rmFit;
    r.WatermarkActive = true;
    r.WatermarkFile = dir.path() + "/logo.png";
    // 1070 and 610 equal 1280-200-10 and 720-100-10, the source size less the picture and the
    // 10-pixel margin; the overlay works in source pixels because it runs before pad and scale.
    r.WatermarkPosition = 8;
    r.WatermarkMarginX = r.WatermarkMarginY = 10;
    r.WatermarkX = 1070;
    r.WatermarkY = 610;
    // Both flags must be set for the clip to count; optionOrderRows shows that CutChecked false
    // drops -ss and -t.
    r.CutEnabled = r.CutChecked = true;
    // Start 30 s is within the first minute, so the seek goes after the input as an output option.
    r.ClipStart = r.ClipOutputStart = 30'000'000;
    r.ClipSeek = 29'000'000;
    // End minus start gives the duration: 90 - 30 = 60, written as "-t 60".
    r.ClipEnd = 90'000'000;

    vc::TBuildEnvironment environment;
    environment.LogicalProcessors = 4;
    environment.TmpFolder = tmp;
    const engine::TInputOptions input = vc::BuildInputOptions(r);
    QCOMPARE(QString::fromStdString(input.FileName), QString("/videos/trip.mp4"));
    // With an output seek and a video profile, the input carries no options at all.
    QCOMPARE(QString::fromStdString(input.Options), QString());
    const engine::TOutputOptions output = vc::BuildOutputOptions(r, environment);
    // The output name is the source's base name plus "_new001" and the profile's extension, placed
    // in the output folder.
    QCOMPARE(QString::fromStdString(output.FileName), out + "trip_new001.avi");
    // The watermark is read from a numbered copy in the temp folder, overlaid on the source, then
    // the source is padded to 4:3 and scaled.
    const QString chain = "movie=" + tmp + "1.png:f=png_pipe [watermark]; [in] [watermark] overlay=1070:610, "
                          "pad=1280:960:0:120:black,scale=320:240 [out]";
    // 332k is the estimate for XviD at 320x240 and 25 fps, which estimateVideoBitRate also checks;
    // the aspect follows the chosen frame size.
    QCOMPARE(QString::fromStdString(output.Options),
             " -b:a 192k -b:v 332k -aspect 320:240 -ss 30 -t 60 -ar 48000 -r 25 -c:a libmp3lame "
             "-af \"aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS\" -c:v libxvid -vf \"" +
                 chain + "\" -sn");
    // The temp copy keeps the watermark's size when no scale is set.
    QCOMPARE(QImage(tmp + "1.png").size(), QSize(200, 100));
    // The next picture of the run gets the next free number.
    vc::BuildOutputOptions(r, environment);
    // A second build in the same run must not overwrite 1.png, so the copy numbers keep rising
    // within one temp folder.
    QVERIFY(QFile::exists(tmp + "2.png"));
  }

  // MP3 profile: audio only, so the input gets -vn and the output has no video options.
  void workedExampleAudio() {
    TCusOutputOptions r = TripRecord(16, "/out/");
    r.FileName = "/videos/talk.mkv";
    r.SrcSampleRate = 44100;
    // A chosen rate given in kbit/s as text; it gives "-b:a 192k" as the source rate did, so this
    // row shows the text path, not a different value.
    r.AudioBitRate = "192";
    // ChannelIndex 1 gives "-ac 1"; index 0 (Auto) gives no -ac, as optionOrderRows shows.
    r.ChannelIndex = 1;
    QCOMPARE(InputOf(r), QString(" -vn"));
    vc::TBuildEnvironment environment;
    const engine::TOutputOptions output = vc::BuildOutputOptions(r, environment);
    // No output folder is created here, so the name is built as text alone.
    QCOMPARE(QString::fromStdString(output.FileName), QString("/out/talk_new001.mp3"));
    QCOMPARE(QString::fromStdString(output.Options), QString(" -b:a 192k -vn -ac 1 -ar 44100 -c:a libmp3lame -sn"));
  }

  void workedExample3gp() {
    // The 16:9 source goes between bars in the 11:9 picture H.263 takes.
    const TCusOutputOptions r = TripRecord(0, "/out/");
    // A video profile with no clip puts nothing on the input.
    QCOMPARE(InputOf(r), QString());
    // The 3gp profile forces mono, 8000 Hz, 15 fps and 176x144. The source is padded from 1280x720
    // to 1280x1048: 1280*144/176 is about 1047.3, made even to 1048, with the 328 extra rows split
    // as 164 on top.
    QCOMPARE(OptionsOf(r), QString(" -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac "
                                   "-astrict experimental -c:v h263 -vf \"pad=1280:1048:0:164:black,scale=176:144\" -sn"));
  }

  // A clip that starts late in the file is sought on the input side instead of the output side.
  void workedExampleLateClipStart() {
    TCusOutputOptions r = TripRecord(1, "/out/");
    r.CutEnabled = r.CutChecked = true;
    // Start 125.5 s lies past the first minute, and the key frame at 124 s is only 1.5 s before
    // it.
    r.ClipStart = r.ClipOutputStart = 125'500'000;
    r.ClipSeek = 124'000'000;
    r.ClipEnd = 185'500'000;
    // UseOutputSeek is false, so the seek moves to the input and points at the key frame.
    QVERIFY(!vc::UseOutputSeek(r));
    // The input seeks to the key frame time, 124 s, not to the clip start.
    QCOMPARE(InputOf(r), QString(" -ss 124"));
    const QString options = OptionsOf(r);
    // The duration is still end minus start: 185.5 - 125.5 = 61.5.
    QVERIFY2(options.startsWith(" -b:a 192k -b:v 3000k -aspect 1280:720 -t 61.5 -ar 48000"), qPrintable(options));
    // With an input seek there must be no second -ss on the output side.
    QVERIFY(!options.contains("-ss"));
  }

  // Output seek is chosen when the start is within the first minute or the key frame is more than
  // two seconds before the start.
  void useOutputSeek_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("seek");
    QTest::addColumn<bool>("output");
    // 60 s is still counted as within a minute, even with the key frame at 0.
    QTest::newRow("within a minute") << qint64(60'000'000) << qint64(0) << true;
    // 70 s - 67.999999 s is just over 2 s, so output seek is kept.
    QTest::newRow("key frame far back") << qint64(70'000'000) << qint64(67'999'999) << true;
    // Exactly 2 s back is close enough for an input seek.
    QTest::newRow("key frame two seconds back") << qint64(70'000'000) << qint64(68'000'000) << false;
  }
  // Only ClipStart and ClipSeek are set; the decision must not depend on the clip flags or the
  // end.
  void useOutputSeek() {
    QFETCH(qint64, start);
    QFETCH(qint64, seek);
    QFETCH(bool, output);
    TCusOutputOptions r;
    r.ClipStart = start;
    r.ClipSeek = seek;
    QCOMPARE(vc::UseOutputSeek(r), output);
  }

  // The Auto choices of every profile for one source.
  void autoDefaultsOfEveryProfile_data() {
    // One row for each profile index 0 to 18, with the expected input text, output text and output
    // file name.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("file");
    // Only the x264 rows get the thread count and the 4:2:0 pixel format, placed after the filter
    // chain.
    const QString x264 = " -threads 4 -pix_fmt yuv420p";
    const QString big = " -aspect 1280:720";
    // The HD H.264 text shared by the mkv, mov and mp4 rows: 2840k video at the source's 1280x720.
    const QString hd264 = " -b:a 192k -b:v 2840k" + big + " -ar 48000 -r 25 -c:a libmp3lame -c:v libx264 -vf \"scale=1280:720\"" + x264 + " -sn";
    // The devices' sizes at the source's 16:9 shape.
    const QString dev264 = " -b:a 192k -b:v %2k -aspect %3%1 -ar 48000 -r 25 -c:a libmp3lame -c:v libx264 -vf \"scale=%3\"" + x264 + " -sn";
    // %1 is the PSP "-f psp" option or nothing, %2 the video rate and %3 the size; the aspect
    // equals the scaled size.
    const QString devMpeg4 = " -b:a 192k -b:v %2k -aspect %3%1 -ar 48000 -r 25 -c:a libmp3lame -c:v mpeg4 -vf \"scale=%3\" -sn";
    // The same text as workedExample3gp, so a change to the 3gp defaults breaks both.
    QTest::newRow("3gp") << 0 << "" << " -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263 -vf \"pad=1280:1048:0:164:black,scale=176:144\" -sn" << "trip_new001.3gp";
    // XviD in AVI gets 3000k where x264 gets 2840k, and an -af that starts the sound at 0 and
    // trims from its start.
    QTest::newRow("avi") << 1 << "" << " -b:a 192k -b:v 3000k" + big + " -ar 48000 -r 25 -c:a libmp3lame -af \"aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS\" -c:v libxvid -vf \"scale=1280:720\" -sn" << "trip_new001.avi";
    // FLV takes 44100 Hz even though the source is at 48000.
    QTest::newRow("flv") << 2 << "" << " -b:a 192k -b:v 2840k" + big + " -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -vf \"scale=1280:720\"" + x264 + " -sn" << "trip_new001.flv";
    QTest::newRow("mkv") << 3 << "" << hd264 << "trip_new001.mkv";
    QTest::newRow("mov") << 4 << "" << hd264 << "trip_new001.mov";
    QTest::newRow("mp4") << 5 << "" << hd264 << "trip_new001.mp4";
    QTest::newRow("iphone-h.264") << 6 << "" << dev264.arg("", "178", "320:180") << "trip_new001.mp4";
    QTest::newRow("iphone-mpeg4") << 7 << "" << devMpeg4.arg("", "321", "320:180") << "trip_new001.mp4";
    QTest::newRow("ipod-h.264") << 8 << "" << dev264.arg("", "178", "320:180") << "trip_new001.mp4";
    QTest::newRow("ipod-mpeg4") << 9 << "" << devMpeg4.arg("", "321", "320:180") << "trip_new001.mp4";
    // The PSP H.264 row is the only one that switches the muxer with "-f psp" and uses 480x272.
    QTest::newRow("psp-h.264") << 10 << "" << dev264.arg(" -f psp", "402", "480:272") << "trip_new001.mp4";
    // The PSP MPEG-4 profile uses 368x208 instead of the H.264 profile's size.
    QTest::newRow("psp-mpeg4") << 11 << "" << devMpeg4.arg(" -f psp", "426", "368:208") << "trip_new001.mp4";
    QTest::newRow("mpg") << 12 << "" << " -b:a 192k -b:v 3000k" + big + " -ar 48000 -r 25 -c:a ac3 -c:v mpeg1video -vf \"scale=1280:720\" -sn" << "trip_new001.mpg";
    // WMV gets an -af that starts the sound one frame early, at -2048 for 48000 Hz.
    QTest::newRow("wmv") << 13 << "" << " -b:a 192k -b:v 3000k" + big + " -ar 48000 -r 25 -c:a wmav2 -af \"aresample=48000:async=1:first_pts=-2048\" -c:v wmv2 -vf \"scale=1280:720\" -sn" << "trip_new001.wmv";
    // The audio profiles put -vn on both the input and the output.
    QTest::newRow("aac") << 14 << " -vn" << " -b:a 192k -vn -ar 48000 -c:a aac -astrict experimental -sn" << "trip_new001.aac";
    QTest::newRow("ac3") << 15 << " -vn" << " -b:a 192k -vn -ar 48000 -c:a ac3 -sn" << "trip_new001.ac3";
    QTest::newRow("mp3") << 16 << " -vn" << " -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn" << "trip_new001.mp3";
    // WAV has no -b:a because PCM takes no bit rate, so its text starts with -vn.
    QTest::newRow("wav") << 17 << " -vn" << " -vn -ar 48000 -c:a pcm_s16le -sn" << "trip_new001.wav";
    // WMA alone resets the timestamps before the resample, when no clip is set.
    QTest::newRow("wma") << 18 << " -vn" << " -b:a 192k -vn -ar 48000 -c:a wmav2 -af \"asetpts=PTS-STARTPTS,aresample=48000:async=1:first_pts=-2048\" -sn" << "trip_new001.wma";
  }
  // Checks the input text, the output text and the file name of each profile against one source.
  void autoDefaultsOfEveryProfile() {
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(QString, options);
    QFETCH(QString, file);
    const TCusOutputOptions r = TripRecord(row, "/out/");
    // Exact equality, so a stray space at the start or end of any option also fails.
    QCOMPARE(InputOf(r), input);
    QCOMPARE(OptionsOf(r), options);
    vc::TBuildEnvironment environment;
    // A fresh default environment is enough here because only the file name is compared.
    QCOMPARE(QString::fromStdString(vc::BuildOutputOptions(r, environment).FileName), "/out/" + file);
  }

  // Each row of the option order: the option appears exactly when its
  // condition holds, and always in its place.
  void optionOrderRows_data() {
    // change is a small command that alters the record; present and absent hold option texts
    // joined by '|'.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    // The leading digits of a row name give the option's place in the canonical order.
    QTest::newRow("1 audio rate always") << 5 << "" << "-b:a 192k" << "";
    QTest::newRow("1 audio rate chosen") << 5 << "abr=96" << "-b:a 96k" << "-b:a 192k";
    // -1 marks a source with no audio; the builder then falls back to 64k and 44100 Hz instead of
    // leaving the options out.
    QTest::newRow("1 no audio stream") << 5 << "noaudio" << "-b:a 64k|-ar 44100" << "";
    // PCM takes no bit rate; Windows Media Audio codes 24 kb/s at least.
    QTest::newRow("1 no audio rate for wav") << 17 << "" << "-c:a pcm_s16le" << "-b:a";
    QTest::newRow("1 wav chosen rate ignored") << 17 << "abr=96" << "" << "-b:a";
    // 6600 bit/s is below the WMA floor, so it is raised to 24k rather than written as 6k.
    QTest::newRow("1 wma quiet source") << 18 << "srcabr=6600" << "-b:a 24k" << "-b:a 6k";
    QTest::newRow("1 wmv low-rate source") << 13 << "srcabr=12000" << "-b:a 24k" << "-b:a 12k";
    QTest::newRow("1 wma at the floor") << 18 << "srcabr=24000" << "-b:a 24k" << "";
    QTest::newRow("1 wma chosen rate stays") << 18 << "abr=32" << "-b:a 32k" << "";
    // The floor is WMA's only: MP3 keeps the quiet source's rate, 6600 bit/s written as 6k.
    QTest::newRow("1 mp3 quiet source keeps its rate") << 16 << "srcabr=6600" << "-b:a 6k" << "";
    QTest::newRow("2 video rate chosen") << 5 << "vbr=500" << "-b:v 500k" << "";
    QTest::newRow("2 no video rate for audio") << 16 << "vbr=500" << "" << "-b:v";
    QTest::newRow("3 aspect chosen") << 5 << "aspect=16:9" << "-aspect 16:9" << "-aspect 1280:720";
    QTest::newRow("3 no aspect for audio") << 16 << "aspect=16:9" << "" << "-aspect";
    // clip takes start, key frame and end in seconds: start 10 s is within a minute, so output
    // seek gives -ss 10 and -t 10.
    QTest::newRow("4a clip with output seek") << 5 << "clip=10,10,20" << "-ss 10|-t 10" << "";
    // Start 100 s with the key frame 1 s back gives an input seek, so the output has only -t 11.
    QTest::newRow("4b clip with input seek") << 5 << "clip=100,99,110" << "-t 11" << "-ss";
    // A clip of zero length writes neither -ss nor -t.
    QTest::newRow("4 clip ending at its start") << 5 << "clip=10,10,10" << "" << "-ss|-t ";
    // clipoff sets CutEnabled without CutChecked, which must drop the clip.
    QTest::newRow("4 clip not checked") << 5 << "clipoff=10,10,20" << "" << "-ss|-t ";
    // Audio-only profiles write -vn and leave out frame rate, video codec and filters.
    QTest::newRow("5 audio only") << 15 << "" << "-vn" << "-r |-c:v|-vf";
    QTest::newRow("6 psp") << 11 << "" << "-f psp" << "";
    QTest::newRow("6 no psp") << 9 << "" << "" << "-f psp";
    // The PSP takes only a film with sound: a silent source gets a silent track.
    QTest::newRow("6 psp without sound") << 10 << "noaudio" << "-filter_complex \"anullsrc|-map 0:v:0|-shortest" << "";
    QTest::newRow("6 psp with sound") << 10 << "" << "" << "-filter_complex|-map|-shortest";
    QTest::newRow("6 no silent track elsewhere") << 9 << "noaudio" << "" << "-filter_complex|-map|-shortest";
    // AVI keeps no sound start: the sound is padded to start at 0, and MP3's start delay
    // (which AVI cannot mark) is taken from the sound's start.
    QTest::newRow("11 avi pads the sound's start") << 1 << "" << "-af \"aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS\"" << "";
    QTest::newRow("11 no padding where the start is kept") << 3 << "" << "" << "-af";
    // Windows Media Audio's first frame is lost: one frame of silence before the sound.
    QTest::newRow("11 wma frame at 48000") << 13 << "" << "-af \"aresample=48000:async=1:first_pts=-2048\"" << "";
    // WMA audio-only at 8000 Hz starts the sound 512 samples early, after resetting the
    // timestamps.
    QTest::newRow("11 wma frame at 8000, sound only") << 18 << "sr=8000" << "-af \"asetpts=PTS-STARTPTS,aresample=8000:async=1:first_pts=-512\"" << "";
    // With a clip the timestamps keep the file's clock, so asetpts must not be added.
    QTest::newRow("11 wma sound only, clip on the file's clock") << 18 << "clip=10,10,20" << "-af \"aresample=48000:async=1:first_pts=-2048\"" << "asetpts";
    QTest::newRow("11 wma frame at 22050") << 13 << "sr=22050" << "-af \"aresample=22050:async=1:first_pts=-1024\"" << "";
    QTest::newRow("11 wmav1 frame at 32000") << 13 << "srcrate=32000|aenc=Windows Media Audio 1" << "-af \"aresample=32000:async=1:first_pts=-1024\"" << "";
    QTest::newRow("7 stereo") << 5 << "ch=2" << "-ac 2" << "";
    QTest::newRow("7 channels auto") << 5 << "" << "" << "-ac";
    QTest::newRow("7 3gp always mono") << 0 << "ch=2" << "-ac 1" << "-ac 2";
    QTest::newRow("8 sample rate chosen") << 5 << "sr=22050" << "-ar 22050" << "";
    QTest::newRow("8 sample rate flv") << 2 << "" << "-ar 44100" << "";
    // MPG encodes AC3, which has no 22050 Hz mode; the nearest rate it takes, 32000, is used.
    QTest::newRow("8 Auto rate nearest ac3 takes (mpg)") << 12 << "srcrate=22050" << "-ar 32000" << "-ar 22050";
    QTest::newRow("8 Auto rate nearest ac3 takes (ac3)") << 15 << "srcrate=11025" << "-ar 32000" << "";
    QTest::newRow("8 Auto rate above ac3's") << 15 << "srcrate=96000" << "-ar 48000" << "";
    // 38050 lies 6050 from both 32000 and 44100; the tie goes to the higher rate.
    QTest::newRow("8 Auto rate between, tie goes up") << 15 << "srcrate=38050" << "-ar 44100" << "";
    QTest::newRow("8 Auto rate aac keeps 22050") << 14 << "srcrate=22050" << "-ar 22050" << "";
    QTest::newRow("8 Auto rate, AC3 chosen in avi") << 1 << "srcrate=22050|aenc=AC3" << "-ar 32000" << "";
    QTest::newRow("8 Auto rate flv mp3 8000") << 2 << "srcrate=8000|aenc=MP3" << "-ar 44100" << "";
    QTest::newRow("8 chosen rate stays (checked before Convert)") << 12 << "sr=22050" << "-ar 22050" << "";
    QTest::newRow("8 wav keeps 96000") << 17 << "srcrate=96000" << "-ar 96000" << "";
    QTest::newRow("8 wav keeps 192000") << 17 << "srcrate=192000" << "-ar 192000" << "";
    // WAV keeps high source rates but stops at 192000: 384000 becomes 192000.
    QTest::newRow("8 wav stops at 192000") << 17 << "srcrate=384000" << "-ar 192000" << "-ar 384000";
    QTest::newRow("8 wav chosen rate") << 17 << "sr=22050|srcrate=96000" << "-ar 22050" << "-ar 96000";
    QTest::newRow("8 wma stops at 48000") << 18 << "srcrate=96000" << "-ar 48000" << "";
    QTest::newRow("8 wmv stops at 48000") << 13 << "srcrate=88200" << "-ar 48000" << "";
    // 24-bit and 32-bit sources get 24-bit PCM in WAV; other profiles keep their own codec.
    QTest::newRow("10 wav 24-bit source") << 17 << "bits=24" << "-c:a pcm_s24le" << "-c:a pcm_s16le";
    QTest::newRow("10 wav 32-bit source") << 17 << "bits=32" << "-c:a pcm_s24le" << "";
    QTest::newRow("10 wav 16-bit source") << 17 << "bits=16" << "-c:a pcm_s16le" << "";
    QTest::newRow("10 wav 24-bit only for wav") << 18 << "bits=24" << "-c:a wmav2" << "";
    QTest::newRow("9 frame rate chosen") << 5 << "fps=12" << "-r 12" << "";
    QTest::newRow("9 3gp frame rate capped") << 0 << "fps=25" << "-r 15" << "";
    QTest::newRow("10 audio encoder chosen") << 1 << "aenc=AC3" << "-c:a ac3" << "";
    QTest::newRow("10 wma encoder") << 13 << "aenc=Windows Media Audio 1" << "-c:a wmav1" << "";
    QTest::newRow("11 aac is experimental") << 5 << "aenc=AAC" << "-c:a aac -astrict experimental" << "";
    QTest::newRow("12 video encoder chosen") << 5 << "venc=MPEG4" << "-c:v mpeg4" << "-pix_fmt|-threads";
    QTest::newRow("12 sorenson") << 2 << "venc=Sorenson H.263" << "-c:v flv" << "";
    QTest::newRow("12 mpeg-2") << 12 << "venc=MPEG-2 video" << "-c:v mpeg2video" << "";
    QTest::newRow("12 wmv7") << 13 << "venc=Windows Media Video 7" << "-c:v wmv1" << "";
    QTest::newRow("13 filter chain") << 5 << "" << "-vf \"scale=1280:720\"" << "";
    QTest::newRow("14 threads") << 5 << "" << "-threads 4" << "";
    // One processor drops -threads, but the x264 pixel format stays.
    QTest::newRow("14 one processor") << 5 << "cpu=1" << "-pix_fmt yuv420p" << "-threads";
    QTest::newRow("15 pix_fmt only x264") << 1 << "" << "" << "-pix_fmt";
    QTest::newRow("16 subtitles off") << 18 << "" << "-sn" << "";
  }
  // Applies the change, builds the output text, then checks presence, absence, the first and last
  // option, and the canonical order.
  void optionOrderRows() {
    QFETCH(int, row);
    QFETCH(QString, change);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    TCusOutputOptions r = TripRecord(row, "/out/");
    int processors = 4;
    // "abr=96" splits into name "abr" and value "96"; a change with no '=' such as "noaudio" gets
    // an empty value.
    const QString name = change.section('=', 0, 0);
    const QString value = change.section('=', 1);
    const QStringList numbers = value.split(',');
    if (name == "abr") r.AudioBitRate = value;
    // -1 in all three source audio fields marks a source with no sound.
    if (name == "noaudio") r.SrcAudioBitRate = r.SrcSampleRate = r.SrcChannels = -1;
    if (name == "vbr") r.VideoBitRate = value;
    if (name == "aspect") r.AspectRatio = value;
    if (name == "clip" || name == "clipoff") {
      r.CutEnabled = true;
      r.CutChecked = name == "clip";
      // Clip values are given in seconds and stored in microseconds, so "10" becomes 10'000'000.
      r.ClipStart = r.ClipOutputStart = numbers[0].toLongLong() * 1'000'000;
      r.ClipSeek = numbers[1].toLongLong() * 1'000'000;
      r.ClipEnd = numbers[2].toLongLong() * 1'000'000;
    }
    if (name == "ch") r.ChannelIndex = value.toInt();
    // A second setting can follow after '|', so only the part before it is the sample rate.
    if (name == "sr") r.SampleRate = value.section('|', 0, 0);
    // The "|srcrate=" part sets the source rate when a change sets two fields at once.
    if (change.contains("|srcrate=")) r.SrcSampleRate = change.section("|srcrate=", 1).toInt();
    if (name == "srcabr") r.SrcAudioBitRate = value.toInt();
    if (name == "bits") r.SrcAudioBits = value.toInt();
    if (name == "srcrate") r.SrcSampleRate = value.section('|', 0, 0).toInt();
    if (change.contains("|aenc=")) r.AudioEncoder = change.section("|aenc=", 1);
    if (name == "fps") r.FrameRate = value;
    if (name == "aenc") r.AudioEncoder = value;
    if (name == "venc") r.VideoEncoder = value;
    if (name == "cpu") processors = value.toInt();
    // The processor count goes into the environment, where it drives -threads.
    const QString options = OptionsOf(r, processors);
    // A space is put before each text so that "-ac 1" cannot match inside another word, and "-t "
    // cannot match "-threads".
    for (const QString& text : present.split('|', Qt::SkipEmptyParts))
      QVERIFY2(options.contains(" " + text), qPrintable(options));
    for (const QString& text : absent.split('|', Qt::SkipEmptyParts))
      QVERIFY2(!options.contains(" " + text), qPrintable(options));
    // Every output opens with the audio bit rate except WAV, whose profile name is read with
    // ProfileField to allow that.
    QVERIFY(options.startsWith(" -b:a ") || vc::ProfileField(row, 0) == "wav");
    QVERIFY(options.endsWith(" -sn"));
    // Tracks the canonical index of the last option; -1 lets the first option take any place.
    int last = -1;
    for (const QString& option : OptionNames(options)) {
      const int place = CanonicalOrder.indexOf(option);
      // -map alone may repeat at the same place, since a silent track needs several maps.
      QVERIFY2(place > last || (place == last && option == "-map"), qPrintable(options));
      last = place;
    }
  }

  // The sound and subtitle tracks a task keeps, for both families: source
  // (track_fixture.h) x choice x profile -> pieces of the argument text that
  // must appear (in order, '|' between them) and must not. "one" sources
  // (one track, or the default first) give the texts of tasks stored
  // before tracks were known.
  void trackChoices_data() {
    // Columns are the profile name, the fixture source, the track choice, pieces that must appear
    // in order, pieces that must not, and the tracks reported as left out.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    // Written as audio numbers, ';', subtitle numbers, each list joined by ", "; the numbers are
    // one-based, so "2, 3" means 0:a:1 and 0:a:2.
    QTest::addColumn<QString>("leftOut");  // sound numbers; subtitle numbers
    const QString x264 = " -threads 4 -pix_fmt yuv420p";
    const QString hd264 = " -b:a 192k -b:v 2840k -aspect 1280:720 -ar 48000 -r 25 -c:a libmp3lame -c:v libx264 "
                          "-vf \"scale=1280:720\"" + x264 + " -sn";
    // The metadata and chapter maps the newer profiles such as mkv-h.265 and m4a add after the
    // stream maps.
    const QString keep = " -map_metadata 0 -map_chapters 0";
    // The default track, in every profile, with its own bit rate and channels.
    QTest::newRow("mp4 one track: today's text") << "mp4" << "one" << "default" << hd264 << "-map" << ";";
    // The film's default is its second audio track, so its 384k rate and 0:a:1 are used, with no
    // per-track metadata.
    QTest::newRow("mp4 default is the second") << "mp4" << "film" << "default"
        << " -b:a 384k -b:v 2840k -aspect 1280:720 -map 0:V:0 -map 0:a:1? -ar 48000 -r 25 -c:a libmp3lame" << "-b:a 192k|-metadata|-disposition" << ";";
    QTest::newRow("avi default is the second") << "avi" << "film" << "default" << " -b:a 384k |-map 0:V:0 -map 0:a:1? -ar 48000 -r 25" << "-b:a 192k" << ";";
    QTest::newRow("mp3 default is the second") << "mp3" << "film" << "default" << " -b:a 384k -vn -map 0:a:1? -ar 48000 -c:a libmp3lame -sn" << "0:V" << ";";
    QTest::newRow("webm-vp9 default is the second") << "webm-vp9" << "film" << "none" << " -c:a libopus -b:a 160k -ar 48000 |-map 0:V:0 -map 0:a:1? -sn" + keep << "0:a:0|-metadata:s|0:t" << ";";
    QTest::newRow("mkv-ffv1 default is the second") << "mkv-ffv1" << "film" << "none" << " -c:a flac -c:v ffv1 |-map 0:V:0 -map 0:a:1? -map 0:t? -sn" + keep << "0:a:0" << ";";
    QTest::newRow("m4a one track: today's text") << "m4a" << "one" << "default" << " -vn -c:a aac -b:a 192k -sn" + keep << "-map 0" << ";";
    // Every track, each with its own rate, language, title and flag.
    QTest::newRow("mkv all") << "mkv" << "film" << "all"
        << " -b:a:0 192k -b:a:1 384k -b:a:2 96k -b:v 2840k -aspect 1280:720 -map 0:V:0 -map 0:a:0? -map 0:a:1? -map 0:a:2? "
           "-map 0:s:0 -map 0:s:1 -map 0:s:2 -map 0:t? -ar:a:0 48000 -ar:a:1 48000 -ar:a:2 44100 -r 25 -c:a libmp3lame"
           "| -c:s:0 copy -c:s:1 copy -c:s:2 copy -metadata:s:a:0 language=fra -disposition:a:0 0 -metadata:s:a:1 language=eng "
           "-metadata:s:a:1 \"title=English 5.1\" -disposition:a:1 default -metadata:s:a:2 language=eng "
           "-metadata:s:a:2 \"title=Director's commentary\" -disposition:a:2 0"
        << "-sn|1:s:0|-b:a 192k" << ";";
    QTest::newRow("mkv-h.265 english ones") << "mkv-h.265" << "film" << "list:eng none"
        << " -c:a aac -b:a:0 192k -b:a:1 96k -c:v libx265 |-map 0:V:0 -map 0:a:1? -map 0:a:2? -map 0:t? -sn "
           "-metadata:s:a:0 language=eng -metadata:s:a:0 \"title=English 5.1\" -disposition:a:0 default "
           "-metadata:s:a:1 language=eng -metadata:s:a:1 \"title=Director's commentary\" -disposition:a:1 0" + keep
        << "0:a:0" << ";";
    // "list:3,1,7" maps 0:a:2 then 0:a:0 in that order; 7 names no track and is dropped, and the
    // first chosen one gets the default flag.
    QTest::newRow("webm-vp9 chosen order, none default") << "webm-vp9" << "film" << "list:3,1,7"
        << " -c:a libopus -b:a:0 96k -b:a:1 160k -ar:a:0 48000 -ar:a:1 48000 |-map 0:a:2? -map 0:a:0? "
           "|-disposition:a:0 default |-disposition:a:1 0"
        << "0:a:1" << ";";
    // A container or profile that holds one track takes the first chosen one.
    QTest::newRow("avi all takes the first") << "avi" << "film" << "all" << " -b:a 192k -b:v 3000k -aspect 1280:720 -map 0:V:0 -map 0:a:0? -ar 48000" << ":a:1|:a:2" << "2, 3;";
    // Profiles that hold one audio track keep the first chosen one and report the rest as left
    // out.
    QTest::newRow("iphone all takes the first") << "iphone-h.264" << "film" << "all" << " -b:a 192k |-map 0:a:0?" << ":a:1|:a:2" << "2, 3;";
    // From "3,eng" the MP3 keeps track 3 at 96k and 44100 Hz; no other audio is reported as left
    // out.
    QTest::newRow("mp3 chosen takes the first") << "mp3" << "film" << "list:3,eng" << " -b:a 96k -vn -map 0:a:2? -ar 44100 -c:a libmp3lame -sn" << "" << "2;";
    QTest::newRow("m4a all takes the first") << "m4a" << "film" << "all" << " -vn -c:a aac -b:a 192k -map 0:a:0? -sn" + keep << ":a:1|:a:2" << "2, 3;";
    // GIF writes -an and no audio options, whatever the choice.
    QTest::newRow("gif has no sound to choose") << "gif" << "film" << "all" << " -an " << "0:a:|-b:a" << ";";
    // Subtitles at the profile's rule: Matroska keeps them now, with the fonts.
    QTest::newRow("mkv keeps subtitles at Auto") << "mkv" << "film" << "default"
        << "-map 0:V:0 -map 0:a:1? -map 0:s:0 -map 0:s:1 -map 0:s:2 -map 0:t? |-pix_fmt yuv420p -c:s:0 copy -c:s:1 copy -c:s:2 copy"
        << "-sn|1:s:0|-disposition" << ";";
    // With only codec names stored and no track list, picture subtitles are copied and the text
    // one is converted to srt.
    QTest::newRow("mkv stored list keeps subtitles") << "mkv" << "stored" << "default"
        << " -b:a 192k -b:v 2840k -aspect 1280:720 -map 0:V:0 -map 0:a:0? -map 0:s:0 -map 0:s:1 -ar 48000|-pix_fmt yuv420p -c:s:0 copy -c:s:1 srt"
        << "-sn" << ";";
    QTest::newRow("mp4 drops subtitles at Auto") << "mp4" << "film" << "default" << " -sn" << "0:s:|0:t" << ";";
    QTest::newRow("mkv-h.265 keeps fonts") << "mkv-h.265" << "film" << "default"
        << "-map 0:V:0 -map 0:a:1? -map 0:s:0 -map 0:s:1 -map 0:s:2 -map 0:t? -c:s:0 copy -c:s:1 copy -c:s:2 copy" + keep
        << "-sn" << ";";
    // Kept by choice: the container's form, the file beside the source as a
    // second input, each track's language and flags; what does not fit is told.
    QTest::newRow("mp4-h.265 keep") << "mp4-h.265" << "film" << "keep"
        << "-c:a aac |-map 0:V:0 -map 0:a:1? -map 0:s:0 -map 0:s:1 -map 1:s:0 -c:s:0 mov_text "
           "-c:s:1 mov_text -c:s:2 mov_text -metadata:s:s:0 language=eng -disposition:s:0 default "
           "-metadata:s:s:1 language=fra -disposition:s:1 forced -metadata:s:s:2 language=deu -disposition:s:2 0" + keep
        << "0:s:2|-sn|0:t" << ";3";
    QTest::newRow("mp4 keep") << "mp4" << "film" << "keep" << "-b:a 384k |-map 0:s:0 -map 0:s:1 -map 1:s:0 -ar 48000|-c:s:2 mov_text" << "-sn" << ";3";
    QTest::newRow("mkv keep takes pictures and files") << "mkv" << "film" << "keep"
        << "-map 0:s:0 -map 0:s:1 -map 0:s:2 -map 1:s:0 -map 0:t?|-c:s:0 copy -c:s:1 copy -c:s:2 copy -c:s:3 copy" << "-sn" << ";";
    QTest::newRow("webm-vp9 keep as webvtt") << "webm-vp9" << "film" << "keep" << "-c:s:0 webvtt -c:s:1 webvtt -c:s:2 webvtt" << "-sn" << ";3";
    QTest::newRow("mkv-h.265 forced only") << "mkv-h.265" << "film" << "forced" << " -map 0:s:1 -map 0:t? -c:s:0 copy -metadata:s:s:0 language=fra -disposition:s:0 forced" << "0:s:0|-i " << ";";
    // AVI cannot hold subtitles, so all four are reported left out, -sn is written and no second
    // input is added.
    QTest::newRow("avi cannot keep subtitles") << "avi" << "film" << "keep" << " -sn" << "0:s:|-i " << ";1, 2, 3, 4";
    QTest::newRow("mp3 cannot keep subtitles") << "mp3" << "film" << "keep" << " -sn" << "0:s:" << ";1, 2, 3, 4";
    QTest::newRow("mkv-h.265 none") << "mkv-h.265" << "film" << "none" << "-map 0:a:1? -map 0:t? -sn" + keep << "0:s:" << ";";
    // Burned in at the source's size, before the sizing steps.
    QTest::newRow("mp4 burns text") << "mp4" << "film" << "burn:1" << "-vf \"subtitles=filename=/videos/film.mkv:si=1,scale=1280:720\"| -sn" << "0:s:" << ";";
    // After an input seek the picture's timestamps are moved to the file's clock for the subtitles
    // filter and back again after it.
    QTest::newRow("mp4 burns text after an input seek") << "mp4" << "film" << "burn:0 seek"
        << "-vf \"setpts=PTS+124/TB,subtitles=filename=/videos/film.mkv:si=0,setpts=PTS-STARTPTS,scale=1280:720\"" << "" << ";";
    QTest::newRow("mkv-h.265 burns the file beside") << "mkv-h.265" << "film" << "burn:3"
        << "-vf \"subtitles=filename=/videos/film.de.srt,scale=1280:720,format=yuv420p|yuv420p10le\" -map 0:V:0 -map 0:a:1? -map 0:t? -sn" << "-i |0:s:" << ";";
    // A picture subtitle is overlaid through -filter_complex, so the video is mapped from [out]
    // and -vf is not used.
    QTest::newRow("mp4 burns pictures") << "mp4" << "film" << "burn:2"
        << "-map [out] -map 0:a:1? |-filter_complex \"[0:V:0][0:s:2]overlay,scale=1280:720 [out]\"" << "-vf|0:V:0 " << ";";
    QTest::newRow("gif burns pictures") << "gif" << "film" << "burn:2"
        << "-filter_complex \"[0:V:0][0:s:2]overlay,scale=480:270,fps=10:eof_action=pass,split[all][again];|paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle [out]\" -map [out] -map 0:a:0? -sn"
        << "-vf" << ";";
    // A track number with no track burns nothing and leaves the plain scale.
    QTest::newRow("burn of a missing track") << "mp4" << "film" << "burn:9" << "-vf \"scale=1280:720\"" << "subtitles|overlay" << ";";
    // Tags kept on a Vorbis stream become the file's.
    QTest::newRow("m4a of an Ogg song") << "m4a" << "ogg" << "default" << " -vn -c:a aac -b:a 192k -sn -map_metadata 0 -map_metadata 0:s:a:0 -map_chapters 0" << "-map 0:a" << ";";
    QTest::newRow("mp3 of an Ogg song") << "mp3" << "ogg" << "default" << " -b:a 192k -vn -ar 48000 -c:a libmp3lame -map_metadata 0 -map_metadata 0:s:a:0 -sn" << "" << ";";
    // The " mkv" source reuses the Ogg fixture but names a .mka file, where the stream tags are
    // not mapped.
    QTest::newRow("mp3 of a Matroska song") << "mp3" << "ogg mkv" << "default" << " -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn" << "-map" << ";";
    QTest::newRow("opus of a film") << "opus" << "film" << "default" << " -vn -c:a libopus |-map 0:a:1? -sn" + keep << "0:s:a" << ";";
  }
  // Fills the record from the fixture, applies the choice, checks the option text and then the
  // resolved track lists.
  void trackChoices() {
    QFETCH(QString, profile);
    QFETCH(QString, source);
    QFETCH(QString, choice);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    QFETCH(QString, leftOut);
    // FindProfile returns -1 for an unknown name, which the next check catches before any building
    // happens.
    TCusOutputOptions r = TripRecord(vc::FindProfile(profile), "/out/");
    QVERIFY(r.FormatIndex >= 0);
    // The "stored" source has subtitle codecs without a track list; every other source is filled
    // by its first word.
    if (source == "stored") r.SrcSubtitleCodecs = {"hdmv_pgs_subtitle", "mov_text"};  // no track list
    else track_fixture::FillSource(r, source.section(' ', 0, 0));
    // A Matroska audio name makes the Vorbis tags belong to the track instead of the file.
    if (source.endsWith(" mkv")) r.FileName = "/music/song.mka";  // Vorbis whose tags are the track's
    track_fixture::Choose(r, choice);
    // A choice marked "seek" adds the late clip from workedExampleLateClipStart, so the input is
    // sought.
    if (choice.contains("seek")) {  // a clip far in: the input is sought to its key frame
      r.CutEnabled = r.CutChecked = true;
      r.ClipStart = r.ClipOutputStart = 125'500'000;
      r.ClipSeek = 124'000'000;
      r.ClipEnd = 185'500'000;
    }
    const QString options = OptionsOf(r);
    qsizetype from = 0;
    // Each piece must be found after the end of the one before it, so the pieces also check the
    // order.
    for (const QString& piece : present.split('|', Qt::SkipEmptyParts)) {
      const qsizetype at = options.indexOf(piece, from);
      QVERIFY2(at >= 0, qPrintable(piece + "\n not in order in\n" + options));
      // The search resumes after the matched piece, so two equal pieces need two separate places.
      from = at + piece.size();
    }
    for (const QString& piece : absent.split('|', Qt::SkipEmptyParts))
      QVERIFY2(!options.contains(piece), qPrintable(piece + "\n in\n" + options));
    // ResolveOutput gives the same track decisions as text-free lists, compared below against the
    // leftOut column.
    const vc::TResolvedOutput output = vc::ResolveOutput(r);
    auto numbers = [](const QList<int>& list) {
      QStringList texts;
      for (const int n : list) texts << QString::number(n);
      return texts.join(", ");
    };
    // Both lists are compared at once as "audio;subtitles"; an empty side is empty text.
    QCOMPARE(numbers(output.Tracks.AudioLeftOut) + ";" + numbers(output.Tracks.SubtitlesLeftOut), leftOut);
    // A file beside the source that is mapped is the task's second input.
    QCOMPARE(output.Tracks.ExtraInputs.contains("/videos/film.de.srt"), options.contains("1:s:0"));
  }

  // Rotation turns the picture after scaling, by angles in radians; flip 1 gives hflip and 2
  // vflip, placed before the turn.
  void rotationAndFlips_data() {
    QTest::addColumn<QString>("rotate");
    QTest::addColumn<int>("flip");
    QTest::addColumn<QString>("chain");
    QTest::addColumn<QString>("aspect");
    // The angle text comes from DecimalText of pi/2; a quarter turn swaps the aspect to 480:640.
    QTest::newRow("90") << "90" << 0 << "scale=640:640,rotate=1.5707963267949" << "480:640";
    QTest::newRow("180") << "180" << 0 << "scale=640:480,rotate=3.14159265358979" << "640:480";
    QTest::newRow("270") << "270" << 0 << "scale=640:640,rotate=4.71238898038469" << "480:640";
    QTest::newRow("vertical item") << "0" << 1 << "scale=640:480,hflip" << "640:480";
    QTest::newRow("Horizontal item") << "0" << 2 << "scale=640:480,vflip" << "640:480";
    // The flip comes first, then the rotation.
    QTest::newRow("flip and turn") << "90" << 2 << "scale=640:640,vflip,rotate=1.5707963267949" << "480:640";
  }
  // Each row starts from the AVI profile at 640x480 so the scale and aspect are easy to read.
  void rotationAndFlips() {
    QFETCH(QString, rotate);
    QFETCH(int, flip);
    QFETCH(QString, chain);
    QFETCH(QString, aspect);
    TCusOutputOptions r = TripRecord(1, "/out/");
    r.FrameSize = "640x480";
    r.Rotate = rotate;
    r.Flip = flip;
    const QString options = OptionsOf(r);
    // The chain is matched whole inside the quotes of -vf.
    QVERIFY2(options.contains("-vf \"" + chain + "\""), qPrintable(options));
    // The space after the aspect stops 480:640 from matching a longer value.
    QVERIFY2(options.contains("-aspect " + aspect + " "), qPrintable(options));
  }

  // The 3gp profile never writes a rotate filter, even for 180 degrees.
  void noRotationFor3gp() {
    TCusOutputOptions r = TripRecord(0, "/out/");
    r.Rotate = "180";
    QVERIFY(!OptionsOf(r).contains("rotate="));
  }

  // Cut crops the source to the target shape before scaling; Fit pads it with black.
  void resizeModesInChain() {
    TCusOutputOptions r = TripRecord(1, "/out/");
    r.FrameSize = "320x240";
    r.ResizeMode = vc::rmCut;
    // For 1280x720 into 4:3 the crop width is 720*4/3 = 960, centred at (1280-960)/2 = 160.
    QVERIFY(OptionsOf(r).contains("-vf \"crop=960:720:160:0,scale=320:240\""));
    r.ResizeMode = vc::rmFit;
    // Fit pads the height to 1280*3/4 = 960, with (960-720)/2 = 120 rows on top.
    QVERIFY(OptionsOf(r).contains("-vf \"pad=1280:960:0:120:black,scale=320:240\""));
    // A watermark without a usable picture keeps the rest of the chain.
    r.WatermarkActive = true;
    // An empty watermark name with the watermark on must leave the chain as it was.
    r.WatermarkFile.clear();
    QVERIFY(OptionsOf(r).contains("-vf \"pad=1280:960:0:120:black,scale=320:240\""));
    // So must a name that points at no file.
    r.WatermarkFile = "/no/such/picture.png";
    QVERIFY(OptionsOf(r).contains("-vf \"pad=1280:960:0:120:black,scale=320:240\""));
  }

  // CropFilter and PadFilter return empty text when source and target already share a shape or a
  // size is zero.
  void cropAndPad_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QString>("crop");
    QTest::addColumn<QString>("pad");
    // 1280x720 into 4:3: crop to 960x720 at x 160, or pad to 1280x960 at y 120.
    QTest::newRow("wide to 4:3") << QSize(1280, 720) << QSize(320, 240) << "crop=960:720:160:0" << "pad=1280:960:0:120:black";
    QTest::newRow("same shape") << QSize(1280, 720) << QSize(640, 360) << "" << "";
    // 640x480 into 16:9: crop to 640x360 at y 60; pad the width to 852, centred at x 106.
    QTest::newRow("4:3 to wide") << QSize(640, 480) << QSize(640, 360) << "crop=640:360:0:60" << "pad=852:480:106:0:black";
    // 719*4/3 is about 958.7, which becomes 958, and the height 719 becomes 718 for the crop.
    QTest::newRow("odd values made even") << QSize(1279, 719) << QSize(320, 240) << "crop=958:718:160:0" << "pad=1279:959:0:120:black";
    // A zero in the target means no crop or pad.
    QTest::newRow("zero target") << QSize(1280, 720) << QSize(0, 240) << "" << "";
    // A zero source size also gives empty text.
    QTest::newRow("zero source") << QSize(0, 0) << QSize(320, 240) << "" << "";
  }
  // Both filters are called with the same four numbers, source size first.
  void cropAndPad() {
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(QString, crop);
    QFETCH(QString, pad);
    QCOMPARE(vc::CropFilter(source.width(), source.height(), target.width(), target.height()), crop);
    QCOMPARE(vc::PadFilter(source.width(), source.height(), target.width(), target.height()), pad);
  }

  // The estimate takes a "WxH" size, a frame rate, an encoder name and an extension, and returns
  // kbit/s as text.
  void estimateVideoBitRate_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("rate");
    // XviD at 320x240 and 25 fps gives 332, the rate used in the worked AVI example.
    QTest::newRow("xvid 320x240") << "320x240" << "25" << "libxvid" << ".avi" << "332";
    QTest::newRow("x264 small") << "320x240" << "25" << "libx264" << ".mp4" << "237";
    QTest::newRow("x264 720p") << "1280x720" << "25" << "libx264" << ".mkv" << "2840";
    QTest::newRow("cap 3000 above 320x240") << "1920x1080" << "30" << "libx264" << ".mkv" << "3000";
    QTest::newRow("cap 1000 at 320x240") << "320x240" << "60" << "mpeg4" << ".mp4" << "1000";
    QTest::newRow("3gp cap 400") << "320x240" << "30" << "h263" << ".3gp" << "400";
    // The 3gp example gives 122, the -b:v of the 3gp profile.
    QTest::newRow("3gp example") << "176x144" << "15" << "h263" << ".3gp" << "122";
    QTest::newRow("flv") << "352x288" << "25" << "flv" << ".flv" << "694";
    QTest::newRow("wmv") << "352x288" << "25" << "wmv2" << ".wmv" << "483";
    // A size that is not numbers gives "0".
    QTest::newRow("not a size") << "axb" << "25" << "libx264" << ".mp4" << "0";
  }
  // Compares the text returned, so any change of units shows at once.
  void estimateVideoBitRate() {
    QFETCH(QString, size);
    QFETCH(QString, fps);
    QFETCH(QString, codec);
    QFETCH(QString, ext);
    QFETCH(QString, rate);
    QCOMPARE(vc::EstimateVideoBitRate(size, fps, codec, ext), rate);
  }

  // A source stored sideways with a rotation flag reaches the filters
  // upright: sizes, aspect, cuts and pads are those of the upright picture.
  void uprightSourceSize_data() {
    // A source stored sideways with a rotation flag is measured as its upright picture before any
    // size is chosen.
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("resize");
    QTest::addColumn<QString>("chain");
    QTest::addColumn<QString>("aspect");
    // 320x180 with a 90-degree flag is upright 180x320, so Auto size scales to 180:320.
    QTest::newRow("90 Auto") << 90 << "" << 0 << "scale=180:320" << "180:320";
    QTest::newRow("270 Auto") << 270 << "" << 0 << "scale=180:320" << "180:320";
    QTest::newRow("180 Auto") << 180 << "" << 0 << "scale=320:180" << "320:180";
    // -90 is treated like 270.
    QTest::newRow("-90 as 270") << -90 << "" << 0 << "scale=180:320" << "180:320";
    // Stretch to a chosen size ignores the shape and uses 320:240.
    QTest::newRow("90 Stretch 320x240") << 90 << "320x240" << 0 << "scale=320:240" << "320:240";
    // Cut from upright 180x320 to 4:3 keeps the width 180 and crops the height to 134.
    QTest::newRow("90 Cut 320x240") << 90 << "320x240" << 1 << "crop=180:134:0:92,scale=320:240" << "320:240";
    // Fit pads the upright 180x320 out to a 4:3 canvas before scaling to 320x240.
    QTest::newRow("90 Fit 320x240") << 90 << "320x240" << 2 << "pad=424:320:122:0:black,scale=320:240" << "320:240";
    QTest::newRow("180 Cut 320x240") << 180 << "320x240" << 1 << "crop=240:180:40:0,scale=320:240" << "320:240";
  }
  // Uses the mkv profile, index 3, with a 320x180 source whose flag is set per row.
  void uprightSourceSize() {
    QFETCH(int, rotation);
    QFETCH(QString, size);
    QFETCH(int, resize);
    QFETCH(QString, chain);
    QFETCH(QString, aspect);
    // ResizeMode takes the row's plain number: 0 Stretch, 1 Cut, 2 Fit, as the row names show.
    TCusOutputOptions r = TripRecord(3, "/out/");
    r.SrcWidth = 320;
    r.SrcHeight = 180;
    r.SrcRotation = rotation;
    r.FrameSize = size;
    r.ResizeMode = resize;
    const QString options = OptionsOf(r);
    QVERIFY2(options.contains("-vf \"" + chain + "\""), qPrintable(options));
    QVERIFY2(options.contains("-aspect " + aspect + " "), qPrintable(options));
  }

  // Odd-sized sources at Auto size get the nearest even size every video
  // encoder here takes (4:2:0 pictures).
  void oddSourceSizeAtAuto_data() {
    // A 333x187 source at Auto size, with each row naming its profile by index.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("chain");
    QTest::addColumn<QString>("aspect");
    // Both sides are rounded down to even: 333 to 332 and 187 to 186.
    QTest::newRow("avi (XviD)") << 1 << "scale=332:186" << "332:186";
    QTest::newRow("mkv (x264)") << 3 << "scale=332:186" << "332:186";
    QTest::newRow("wmv") << 13 << "scale=332:186" << "332:186";
    // The iPhone profile scales into its own box at the source's shape and gets 320:180.
    QTest::newRow("iphone at the source's shape") << 6 << "scale=320:180" << "320:180";
  }
  // Checks both the scale in the chain and the aspect that matches it.
  void oddSourceSizeAtAuto() {
    QFETCH(int, row);
    QFETCH(QString, chain);
    QFETCH(QString, aspect);
    TCusOutputOptions r = TripRecord(row, "/out/");
    r.SrcWidth = 333;
    r.SrcHeight = 187;
    const QString options = OptionsOf(r);
    QVERIFY2(options.contains("-vf \"" + chain + "\""), qPrintable(options));
    QVERIFY2(options.contains("-aspect " + aspect + " "), qPrintable(options));
  }

  // The device profiles at Auto size: the picture keeps the shape it is
  // shown at (rotation flag and pixel shape counted), either at a size of
  // that shape or between bars in the device's size.
  void deviceAutoSizeKeepsTheShape_data() {
    // Columns are the profile index, the stored size, the rotation flag, the pixel shape and the
    // expected chain.
    QTest::addColumn<int>("row");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("rotation");
    // A stored pixel's width and height; 1:1 is a square pixel.
    QTest::addColumn<QSize>("pixel");  // width:height of a stored pixel
    QTest::addColumn<QString>("chain");
    // Sizes named by their shape on screen: a tall phone video, a 2.4:1 film, and DV frames whose
    // pixels are not square.
    const QSize square(1, 1), phone(1080, 1920), film(960, 400), dv(720, 576), ntsc(720, 480);
    // Pixel shapes of the DV sources: 16:15 gives 4:3 from 720x576, and 40:33 gives about 16:9
    // from 720x480.
    const QSize pal(16, 15), wide(40, 33);
    const int iphone = 6, ipodMpeg4 = 9, pspH264 = 10, pspMpeg4 = 11, threeGp = 0;
    // Any size up to the box plays: the box's largest size of the source's shape.
    QTest::newRow("iphone 4:3") << iphone << QSize(640, 480) << 0 << square << "scale=320:240";
    // The box is 320x240; a 9:16 picture fills its height, 240*9/16 = 135, made even to 136.
    QTest::newRow("iphone 9:16") << iphone << phone << 0 << square << "scale=136:240";
    QTest::newRow("iphone 16:9 turned upright") << iphone << QSize(1920, 1080) << 90 << square << "scale=136:240";
    // 960x400 fills the box's width: 320*400/960 is about 133.3, made even to 134.
    QTest::newRow("iphone 2.39:1") << iphone << film << 0 << square << "scale=320:134";
    QTest::newRow("iphone PAL DV") << iphone << dv << 0 << pal << "scale=320:240";
    // 720*40/33 is about 872.7 shown pixels across 480, a shape of about 1.82, so 320 wide gives
    // 176 high.
    QTest::newRow("iphone 16:9 NTSC DV") << iphone << ntsc << 0 << wide << "scale=320:176";
    QTest::newRow("ipod-mpeg4 2.39:1") << ipodMpeg4 << film << 0 << square << "scale=320:134";
    // Only the listed sizes play: the one nearest the shape, bars where it differs.
    QTest::newRow("psp 4:3") << pspH264 << QSize(640, 480) << 0 << square << "scale=320:240";
    // The PSP takes only listed sizes, so a 9:16 picture is padded to 4:3: 1920*4/3 = 2560 wide,
    // centred at (2560-1080)/2 = 740.
    QTest::newRow("psp 9:16") << pspH264 << phone << 0 << square << "pad=2560:1920:740:0:black,scale=320:240";
    QTest::newRow("psp 16:9 turned upright") << pspH264 << QSize(1920, 1080) << 270 << square
                                              << "pad=2560:1920:740:0:black,scale=320:240";
    QTest::newRow("psp 2.39:1") << pspH264 << film << 0 << square << "pad=960:544:0:72:black,scale=480:272";
    QTest::newRow("psp PAL DV") << pspH264 << dv << 0 << pal << "scale=320:240";
    QTest::newRow("psp 16:9 NTSC DV") << pspH264 << ntsc << 0 << wide
                                      << "scale=872:480,setsar=1,pad=872:492:0:6:black,scale=480:272";
    // A 16:9 source already matches 368x208 within the shape check, so it is scaled with no bars.
    QTest::newRow("psp-mpeg4 16:9") << pspMpeg4 << QSize(1280, 720) << 0 << square << "scale=368:208";
    QTest::newRow("psp-mpeg4 2.39:1") << pspMpeg4 << film << 0 << square << "pad=960:540:0:70:black,scale=368:208";
    // H.263 takes 11:9 pictures only.
    QTest::newRow("3gp 4:3") << threeGp << QSize(640, 480) << 0 << square << "pad=640:524:0:22:black,scale=176:144";
    QTest::newRow("3gp 9:16") << threeGp << phone << 0 << square << "pad=2344:1920:632:0:black,scale=176:144";
    QTest::newRow("3gp 2.39:1") << threeGp << film << 0 << square << "pad=960:784:0:192:black,scale=176:144";
    // Non-square DV pixels are first made square at 768x576, then padded to the 11:9 shape.
    QTest::newRow("3gp PAL DV") << threeGp << dv << 0 << pal
                                << "scale=768:576,setsar=1,pad=768:628:0:26:black,scale=176:144";
    QTest::newRow("3gp 11:9") << threeGp << QSize(352, 288) << 0 << square << "scale=176:144";
  }
  // Besides the exact chain, checks that the shape on screen survives whatever the numbers are.
  void deviceAutoSizeKeepsTheShape() {
    QFETCH(int, row);
    QFETCH(QSize, stored);
    QFETCH(int, rotation);
    QFETCH(QSize, pixel);
    QFETCH(QString, chain);
    TCusOutputOptions r = TripRecord(row, "/out/");
    r.SrcWidth = stored.width();
    r.SrcHeight = stored.height();
    r.SrcRotation = rotation;
    r.SrcSarNum = pixel.width();
    r.SrcSarDen = pixel.height();
    const QString options = OptionsOf(r);
    QVERIFY2(options.contains(" -vf \"" + chain + "\""), qPrintable(options));

    // Whatever the numbers: the picture's shape on screen is the source's.
    const double source = double(stored.width()) * pixel.width() / (stored.height() * pixel.height());
    // A 90 or 270 flag shows the picture turned, so its shape is inverted.
    const double shown = rotation % 180 ? 1 / source : source;
    // Reads the aspect option from the text; the spaces around it keep it from matching elsewhere.
    const QRegularExpressionMatch aspect = QRegularExpression(" -aspect (\\d+):(\\d+) ").match(options);
    QVERIFY(aspect.hasMatch());
    const double output = aspect.captured(1).toDouble() / aspect.captured(2).toDouble();
    // With bars, the canvas drawn by pad is what must match the output shape.
    const QRegularExpressionMatch pad = QRegularExpression("pad=(\\d+):(\\d+):").match(chain);
    if (pad.hasMatch()) {
      // The canvas around the shown picture has the output's shape.
      const double canvas = pad.captured(1).toDouble() / pad.captured(2).toDouble();
      // Within 1 percent, which allows for sizes made even.
      QVERIFY2(qAbs(canvas / output - 1) < 0.01, qPrintable(options));
    } else {
      // With no bars the output must itself have the shown shape.
      QVERIFY2(qAbs(output / shown - 1) < 0.01, qPrintable(options));
    }
  }

  // A size and Stretch picked by hand still stretch; Cut at Auto fills the
  // device's size instead of adding bars.
  void deviceSizeChosenByHand() {
    // PSP H.264 with a tall 1080x1920 source.
    TCusOutputOptions r = TripRecord(10, "/out/");
    r.SrcWidth = 1080;
    r.SrcHeight = 1920;
    r.FrameSize = "320x240";
    r.ResizeMode = vc::rmStretch;
    // A chosen size with Stretch stretches to exactly 320:240 and uses that as the aspect.
    QVERIFY2(OptionsOf(r).contains(" -aspect 320:240 ") && OptionsOf(r).contains(" -vf \"scale=320:240\""),
             qPrintable(OptionsOf(r)));
    r.FrameSize.clear();
    r.ResizeMode = vc::rmCut;
    // Cut at Auto crops to the device's 4:3: 1080*3/4 = 810 rows, centred at (1920-810)/2 = 555,
    // written 554.
    QVERIFY2(OptionsOf(r).contains(" -vf \"crop=1080:810:0:554,scale=320:240\""), qPrintable(OptionsOf(r)));
  }

  // HDR sources into an 8-bit profile: tone-mapped first, tagged BT.709.
  void hdrSourceIsToneMapped_data() {
    // The rows' transfer codes; only the two HDR rows must be tone-mapped.
    QTest::addColumn<int>("transfer");
    QTest::addColumn<bool>("mapped");
    QTest::newRow("PQ") << 16 << true;
    QTest::newRow("HLG") << 18 << true;
    QTest::newRow("BT.709") << 1 << false;
    QTest::newRow("unspecified") << 2 << false;
  }
  // Uses the mp4 profile and sets only the source's transfer code.
  void hdrSourceIsToneMapped() {
    QFETCH(int, transfer);
    QFETCH(bool, mapped);
    TCusOutputOptions r = TripRecord(5, "/out/");
    r.SrcColorTransfer = transfer;
    const QString options = OptionsOf(r);
    // Converts to linear light, tone-maps in float, and returns to BT.709 in 8-bit 4:2:0, before
    // the scale.
    const QString toneMap = "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
                            "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
    // Colour tags written on the output when the picture was tone-mapped.
    const QString tags = " -color_primaries bt709 -color_trc bt709 -colorspace bt709";
    QCOMPARE(options.contains("-vf \"" + toneMap + ",scale=1280:720\""), mapped);
    QCOMPARE(options.contains(tags), mapped);
    // The tags go after the pixel format and before -sn, or not at all.
    QVERIFY2(options.endsWith("-pix_fmt yuv420p" + QString(mapped ? tags : "") + " -sn"), qPrintable(options));
  }

  // Calls WatermarkChain directly with a 40x20 picture at half scale and a fixed overlay position.
  void watermarkChainShapes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SaveWatermark(dir.path() + "/w.png", 40, 20);
    TCusOutputOptions r;
    r.WatermarkFile = dir.path() + "/w.png";
    // 0.5 halves the stored copy to 20x10.
    r.WatermarkScale = 0.5;
    r.WatermarkX = 7;
    r.WatermarkY = 9;
    // The folder does not exist yet and the chain must create it.
    const QString tmp = dir.path() + "/Tmp/";  // created when missing
    const QString empty = vc::WatermarkChain(QString(), r, tmp);
    // An empty rest of chain gives a graph that ends at the overlay.
    QCOMPARE(empty, "movie=" + tmp + "1.png:f=png_pipe [watermark]; [in] [watermark] overlay=7:9 [out]");
    // The copy is written at the scaled size.
    QCOMPARE(QImage(tmp + "1.png").size(), QSize(20, 10));
    const QString chained = vc::WatermarkChain("scale=320:240", r, tmp);
    // A second call writes copy 2, and the rest of the chain follows the overlay after a comma.
    QCOMPARE(chained, "movie=" + tmp + "2.png:f=png_pipe [watermark]; [in] [watermark] overlay=7:9, scale=320:240 [out]");
    // A chain that must come first (tone mapping) goes before the overlay.
    QCOMPARE(vc::WatermarkChain("scale=320:240", r, tmp, "zscale=t=linear"),
             "movie=" + tmp + "3.png:f=png_pipe [watermark]; [in] zscale=t=linear [first]; [first] [watermark] overlay=7:9, "
             "scale=320:240 [out]");
    // A missing picture returns the given chain unchanged, with no movie source.
    r.WatermarkFile = dir.path() + "/missing.png";
    // No copy is written in that case, so a later call would still use number 3.
    QCOMPARE(vc::WatermarkChain("scale=320:240", r, tmp), QString("scale=320:240"));
  }

  // A text track is drawn on the source's picture before the watermark, the
  // sizing and the turn; the source's name is outside input and is escaped
  // for the filter graph (the reference command line draws the text from
  // such a name with this escaping).
  void burnedSubtitlesJoinTheChain() {
    // A burned text subtitle, a watermark and a half turn in one chain, from a source name full of
    // filter-graph special characters.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SaveWatermark(dir.path() + "/w.png", 40, 20);
    TCusOutputOptions r = TripRecord(vc::FindProfile("mp4"), "/out/");
    track_fixture::FillSource(r, "film");
    // The name holds a quote, spaces, a colon, a comma, brackets, a semicolon and a backslash.
    r.FileName = "/videos/it's a: b,[c];d\\e.mkv";
    track_fixture::Choose(r, "burn:1");
    r.WatermarkActive = true;
    r.WatermarkFile = dir.path() + "/w.png";
    r.WatermarkX = 7;
    r.WatermarkY = 9;
    r.Rotate = "180";
    const QString tmp = dir.path() + "/Tmp/";
    const QString options = OptionsOf(r, 4, tmp);
    // The escaped form written out in full so that FilterGraphPath cannot quietly change it.
    const QString burn = "subtitles=filename=/videos/it\\\\\\'s\\\\\\ a\\\\:\\\\\\ b\\,\\[c\\]\\;d\\\\\\\\e.mkv:si=1";
    // The same text must come out of FilterGraphPath, so both the rule and the builder are tied to
    // it.
    QCOMPARE(burn, "subtitles=filename=" + vc::FilterGraphPath(r.FileName) + ":si=1");
    // The subtitles are drawn first on the source picture, labelled [first], then the watermark,
    // scale and turn.
    const QString chain = "movie=" + tmp + "1.png:f=png_pipe [watermark]; [in] " + burn +
                          " [first]; [first] [watermark] overlay=7:9, scale=1280:720,rotate=3.14159265358979 [out]";
    // The chain is passed through QuoteArgument as the command line would be, and must be followed
    // by a space.
    QVERIFY2(options.contains(" -vf " + QString::fromStdString(engine::QuoteArgument(chain.toStdString())) + " "),
             qPrintable(options));
    // A bitmap track is laid over the stored picture ahead of that graph.
    track_fixture::Choose(r, "burn:2");
    // A picture subtitle goes into -filter_complex: overlaid first as [in], then the same
    // watermark graph with copy 2.
    const QString graph = "[0:V:0][0:s:2]overlay [in]; movie=" + tmp + "2.png:f=png_pipe [watermark]; [in] [watermark] "
                          "overlay=7:9, scale=1280:720,rotate=3.14159265358979 [out]";
    // OptionsOf is called again for the message, which builds once more and writes copy 3 to the
    // temp folder.
    QVERIFY2(OptionsOf(r, 4, tmp).contains(" -filter_complex \"" + graph + "\" "), qPrintable(OptionsOf(r, 4, tmp)));
  }

  // Plain paths pass through unchanged; special characters get one or more backslashes depending
  // on the level they are special at.
  void filterGraphPathEscapes() {
    QCOMPARE(vc::FilterGraphPath("/tmp/app/Tmp/1.png"), QString("/tmp/app/Tmp/1.png"));
    // A drive colon becomes two backslashes and the colon.
    QCOMPARE(vc::FilterGraphPath("C:/App/Tmp/1.png"), QString("C\\\\:/App/Tmp/1.png"));
    // A space becomes three backslashes and the space.
    QCOMPARE(vc::FilterGraphPath("/a b/1.png"), QString("/a\\\\\\ b/1.png"));
    // Comma, brackets and semicolon each get one backslash.
    QCOMPARE(vc::FilterGraphPath("/a,[x];/1.png"), QString("/a\\,\\[x\\]\\;/1.png"));
    QCOMPARE(vc::FilterGraphPath("/a'b"), QString("/a\\\\\\'b"));
    // A backslash becomes four.
    QCOMPARE(vc::FilterGraphPath("/a\\b"), QString("/a\\\\\\\\b"));
  }

  // MakeOutputFileName counts up from _new001 and skips names already taken on disk.
  void outputNamesSkipFilesOnDisk() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    // Only the last extension of the source is replaced, so "movie.final" keeps its dot.
    QCOMPARE(vc::MakeOutputFileName(folder, "/src/movie.final.mkv", ".avi", nullptr), folder + "movie.final_new001.avi");
    QFile taken(folder + "movie.final_new001.avi");
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    // With 001 taken, the next free number is 002.
    QCOMPARE(vc::MakeOutputFileName(folder, "/src/movie.final.mkv", ".avi", nullptr), folder + "movie.final_new002.avi");
    // A dangling link is a name in use too.
    QVERIFY(QFile::link(folder + "gone", folder + "movie.final_new002.avi"));
    // A symbolic link whose target is gone still takes its name, so 003 is used.
    QCOMPARE(vc::MakeOutputFileName(folder, "/src/movie.final.mkv", ".avi", nullptr), folder + "movie.final_new003.avi");
  }

  // The counter keeps its three-digit padding until 999 and then simply grows.
  void outputNameNumbersGrowPastThreeDigits() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    // Creates a_new001.mp3 to a_new999.mp3, so every three-digit name is taken.
    for (int n = 1; n <= 999; ++n) {
      QFile f(folder + QString("a_new%1.mp3").arg(n, 3, 10, QLatin1Char('0')));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The next number is 1000, written without padding.
    QCOMPARE(vc::MakeOutputFileName(folder, "/x/a.wav", ".mp3", nullptr), folder + "a_new1000.mp3");
  }
};

// Runs the tests without a GUI application; QImage still works for the PNG files.
QTEST_GUILESS_MAIN(ArgumentBuilderTest)
#include "argument_builder_test.moc"
