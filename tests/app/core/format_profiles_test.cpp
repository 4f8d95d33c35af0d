/*
 * Checks the format profile table and the option lists built from it. It also covers the mapping
 * from display names to encoder names, the reset of a task record and the watermark placement
 * arithmetic. The table is read through ProfileField(row, column): column 0 is the container,
 * column 1 the profile key and column 2 the display name. listsPerProfile feeds the first two
 * columns back into each list function, so each data row ties one table row to the lists it
 * offers. Rows are addressed by index, so reordering the table breaks both the expected strings
 * and the data rows.
 */
#include <QTest>

#include "core/encoder_codec_names.h"
#include "core/format_profiles.h"
#include "core/task_record.h"
#include "core/watermark_offset.h"

class FormatProfilesTest : public QObject {
  Q_OBJECT
 private slots:
  void table() {
    QCOMPARE(vc::FormatDisplayNames().size(), vc::FormatProfileCount);
    QCOMPARE(vc::ProfileField(vc::DefaultFormatIndex, 2), QString("MP4 - MPEG-4 Video"));
    QCOMPARE(vc::ProfileField(0, 0), QString("3gp"));
    QCOMPARE(vc::ProfileField(11, 1), QString("psp-mpeg4"));
    QCOMPARE(vc::ProfileField(18, 2), QString("WMA - Windows Media Audio"));
    // Any row or column outside the table yields an empty string. Row -1, row FormatProfileCount,
    // column 3 and column -1 cover the bounds on both sides.
    QCOMPARE(vc::ProfileField(-1, 0), QString());
    QCOMPARE(vc::ProfileField(vc::FormatProfileCount, 0), QString());
    QCOMPARE(vc::ProfileField(3, 3), QString());
    QCOMPARE(vc::ProfileField(3, -1), QString());
    // Walks rows 0 through 18 and expects exactly rows 14 and up to have audio-only keys; a video
    // profile inserted before row 14 would shift that boundary.
    for (int row = 0; row < 19; ++row)
      QCOMPARE(vc::IsAudioOnlyKey(vc::ProfileField(row, 1)), row >= 14);
  }

  // Each data row gives one profile's expected video and audio encoder choices, its number of
  // frame sizes, its first frame rate and whether rotation is allowed.
  void listsPerProfile_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("video");
    QTest::addColumn<QStringList>("audio");
    QTest::addColumn<int>("sizes");
    QTest::addColumn<QString>("firstRate");
    QTest::addColumn<bool>("rotate");
    const QStringList all3 = {"H.264", "MPEG4", "XviD"};
    QTest::newRow("3gp") << 0 << QStringList{"H.263", "H.264", "MPEG4", "XviD"} << QStringList{"AAC"} << 3 << "2" << false;
    QTest::newRow("avi") << 1 << all3 << QStringList{"AC3", "MP3"} << 11 << "10" << true;
    QTest::newRow("flv") << 2 << QStringList{"H.264", "Sorenson H.263"} << QStringList{"AAC", "MP3"} << 11 << "10" << true;
    QTest::newRow("mkv") << 3 << QStringList{"H.264", "XviD"} << QStringList{"AAC", "AC3", "MP3"} << 11 << "10" << true;
    QTest::newRow("mov") << 4 << all3 << QStringList{"AAC", "MP3"} << 11 << "10" << true;
    QTest::newRow("mp4") << 5 << all3 << QStringList{"AAC", "MP3"} << 11 << "10" << true;
    QTest::newRow("iphone-h.264") << 6 << QStringList{"H.264"} << QStringList{"AAC", "MP3"} << 6 << "10" << false;
    QTest::newRow("iphone-mpeg4") << 7 << QStringList{"MPEG4", "XviD"} << QStringList{"AAC", "MP3"} << 3 << "10" << false;
    QTest::newRow("ipod-h.264") << 8 << QStringList{"H.264"} << QStringList{"AAC", "MP3"} << 5 << "10" << false;
    QTest::newRow("ipod-mpeg4") << 9 << QStringList{"MPEG4", "XviD"} << QStringList{"AAC", "MP3"} << 3 << "10" << false;
    QTest::newRow("psp-h.264") << 10 << QStringList{"H.264"} << QStringList{"AAC", "MP3"} << 3 << "10" << false;
    QTest::newRow("psp-mpeg4") << 11 << QStringList{"MPEG4", "XviD"} << QStringList{"AAC", "MP3"} << 3 << "10" << false;
    QTest::newRow("mpg") << 12 << QStringList{"MPEG-1 video", "MPEG-2 video"} << QStringList{"AC3"} << 11 << "10" << true;
    QTest::newRow("wmv") << 13 << QStringList{"Windows Media Video 7", "Windows Media Video 8"}
                         << QStringList{"Windows Media Audio 1", "Windows Media Audio 2"} << 11 << "10" << true;
    // The audio-only rows 14 to 18 offer no encoder choice, but they keep all 11 frame sizes and
    // rotation; their tags are taken from the table itself.
    for (int row = 14; row < 19; ++row)
      QTest::newRow(qPrintable(vc::ProfileField(row, 0))) << row << QStringList{} << QStringList{} << 11 << "10" << true;
  }
  void listsPerProfile() {
    QFETCH(int, row);
    QFETCH(QStringList, video);
    QFETCH(QStringList, audio);
    QFETCH(int, sizes);
    QFETCH(QString, firstRate);
    QFETCH(bool, rotate);
    const QString container = vc::ProfileField(row, 0), key = vc::ProfileField(row, 1);
    QCOMPARE(vc::VideoEncoderItems(container, key), video);
    QCOMPARE(vc::AudioEncoderItems(container, key), audio);
    QCOMPARE(vc::FrameSizeItems(key).size(), sizes);
    QCOMPARE(vc::FrameRateItems(container).first(), firstRate);
    QCOMPARE(vc::RotateAllowed(container, key), rotate);
    // Row 0 (3gp) starts its audio bit rates at 4.75 and, per fixedLists, ends them at 12.2; every
    // other row starts at 16.
    QCOMPARE(vc::AudioBitRateItems(key).first(), QString(row == 0 ? "4.75" : "16"));
  }

  void fixedLists() {
    QCOMPARE(vc::AudioChannelItems(), (QStringList{"Mono", "Stereo"}));
    QCOMPARE(vc::AudioSampleRateItems(), (QStringList{"8000", "11025", "22050", "44100"}));
    QCOMPARE(vc::AspectRatioItems(), (QStringList{"4:3", "16:9"}));
    const QStringList rates = vc::VideoBitRateItems();
    QCOMPARE(rates.size(), 29);
    QCOMPARE(rates.first(), QString("200"));
    QCOMPARE(rates.last(), QString("3000"));
    QCOMPARE(vc::FlipItems(), (QStringList{"None", "vertical", "Horizontal"}));
    // Positions are numbered column by column: 0 left top, 1 left center, 4 center, 5 center
    // bottom and 8 right bottom, as watermarkOffset confirms.
    QCOMPARE(vc::WatermarkPositionItems().size(), 9);
    QCOMPARE(vc::WatermarkPositionItems().at(8), QString("Right - Bottom"));
    QCOMPARE(vc::FrameSizeItems("psp-mpeg4"), (QStringList{"320x240", "368x208", "480x272"}));
    QCOMPARE(vc::AudioBitRateItems("3gp").last(), QString("12.2"));
  }

  // A setting survives a profile change when the new list offers it.
  void refillKeepsOfferedText() {
    const QString xvid = "XviD";
    // The returned index counts the fallback as entry 0 and list items from 1. The mkv list is
    // {H.264, XviD}, so XviD at list index 1 maps to 2. flv has no XviD and falls back to 0, and
    // asking for the fallback itself also gives 0.
    const int mkv = vc::ItemIndexAfterRefill(vc::VideoEncoderItems("mkv", "mkv"), xvid, "Auto");
    QCOMPARE(mkv, 2);
    QCOMPARE(vc::ItemIndexAfterRefill(vc::VideoEncoderItems("flv", "flv"), xvid, "Auto"), 0);
    QCOMPARE(vc::ItemIndexAfterRefill(vc::VideoEncoderItems("mp4", "mp4"), "Auto", "Auto"), 0);
  }

  void encoderNames() {
    QCOMPARE(vc::VideoCodecName("H.263"), QString("h263"));
    QCOMPARE(vc::VideoCodecName("H.264"), QString("libx264"));
    QCOMPARE(vc::VideoCodecName("XviD"), QString("libxvid"));
    QCOMPARE(vc::VideoCodecName("MPEG4"), QString("mpeg4"));
    QCOMPARE(vc::VideoCodecName("Sorenson H.263"), QString("flv"));
    QCOMPARE(vc::VideoCodecName("Windows Media Video 7"), QString("wmv1"));
    QCOMPARE(vc::VideoCodecName("Windows Media Video 8"), QString("wmv2"));
    QCOMPARE(vc::VideoCodecName("MPEG-1 video"), QString("mpeg1video"));
    QCOMPARE(vc::VideoCodecName("MPEG-2 video"), QString("mpeg2video"));
    QCOMPARE(vc::AudioCodecName("MP3"), QString("libmp3lame"));
    QCOMPARE(vc::AudioCodecName("Windows Media Audio 1"), QString("wmav1"));
    QCOMPARE(vc::AudioCodecName("Windows Media Audio 2"), QString("wmav2"));
    QCOMPARE(vc::AudioCodecName("AMR"), QString("libopencore_amrnb"));
    QCOMPARE(vc::AudioCodecName("AAC"), QString("aac"));
    QCOMPARE(vc::AudioCodecName("AC3"), QString("ac3"));
  }

  void recordDefaultsAndReset() {
    vc::TCusOutputOptions r;
    QVERIFY(r.Valid);
    QVERIFY(!r.SettingsSaved);
    QCOMPARE(r.Rotate, QString("0"));
    QCOMPARE(r.WatermarkScale, 1.0);
    r.VideoEncoder = "XviD";
    r.FrameSize = "320x240";
    r.AudioBitRate = "96";
    r.ChannelIndex = 2;
    r.ResizeMode = vc::rmFit;
    r.WatermarkActive = true;
    r.Rotate = "90";
    r.Flip = vc::fmHorizontal;
    r.WatermarkFile = "/w.png";
    r.WatermarkScale = 0.5;
    // ResetSettings clears the per-profile choices: encoders, frame size, bit rates, channel,
    // resize mode, watermark switch and rotation. It keeps the flip mode, watermark file and
    // scale, which the checks below pin down.
    vc::ResetSettings(r);
    QVERIFY(r.VideoEncoder.isEmpty() && r.FrameSize.isEmpty() && r.AudioBitRate.isEmpty());
    QCOMPARE(r.ChannelIndex, 0);
    QCOMPARE(r.ResizeMode, int(vc::rmStretch));
    QVERIFY(!r.WatermarkActive);
    QCOMPARE(r.Rotate, QString("0"));
    QCOMPARE(r.Flip, int(vc::fmHorizontal));
    QCOMPARE(r.WatermarkFile, QString("/w.png"));
    QCOMPARE(r.WatermarkScale, 0.5);
    // The slash is added at most once, and never to an empty path.
    QCOMPARE(vc::WithTrailingSlash("/out"), QString("/out/"));
    QCOMPARE(vc::WithTrailingSlash("/out/"), QString("/out/"));
    QCOMPARE(vc::WithTrailingSlash(""), QString(""));
    // A negative offset moves the start later by its size, so 5,000,000 with -40,000 gives
    // 5,040,000. A positive offset or UnsetTime leaves the start as given.
    QCOMPARE(vc::ClipOutputStartOf(5'000'000, -40'000), int64_t(5'040'000));
    QCOMPARE(vc::ClipOutputStartOf(5'000'000, 40'000), int64_t(5'000'000));
    QCOMPARE(vc::ClipOutputStartOf(5'000'000, vc::UnsetTime), int64_t(5'000'000));
  }

  // Offsets for a 200x100 picture on a 1280x720 source with margins of 10. Right bottom at full
  // size is 1280-200-10 = 1070 and 720-100-10 = 610. At half size the picture is 100x50, giving
  // 1170 and 660. Centered is (1280-200)/2 = 540 and (720-100)/2 = 310.
  void watermarkOffset_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("right bottom half size") << 8 << 0.5 << QPoint(1170, 660);
    QTest::newRow("right bottom full size") << 8 << 1.0 << QPoint(1070, 610);
    QTest::newRow("left top") << 0 << 1.0 << QPoint(10, 10);
    QTest::newRow("center center") << 4 << 1.0 << QPoint(540, 310);
    QTest::newRow("left center") << 1 << 1.0 << QPoint(10, 310);
    QTest::newRow("center bottom") << 5 << 1.0 << QPoint(540, 610);
  }
  void watermarkOffset() {
    QFETCH(int, position);
    QFETCH(double, scale);
    QFETCH(QPoint, offset);
    vc::TWatermarkPlacement p;
    p.Active = true;
    p.SourceWidth = 1280;
    p.SourceHeight = 720;
    p.PictureWidth = 200;
    p.PictureHeight = 100;
    p.Scale = scale;
    p.Position = position;
    p.MarginX = p.MarginY = 10;
    QCOMPARE(vc::ComputeWatermarkOffset(p), offset);
    // An inactive placement yields (0, 0) whatever the other fields hold.
    p.Active = false;
    QCOMPARE(vc::ComputeWatermarkOffset(p), QPoint(0, 0));
  }
};

QTEST_GUILESS_MAIN(FormatProfilesTest)
#include "format_profiles_test.moc"
