// An HDR10 source (10-bit HEVC, PQ, BT.2020) into the 8-bit MP4 profile: the
// output is 8-bit, tagged BT.709, and as bright as the reference command
// line's tone mapping of the same source; the preview's picture too.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/argument_builder.h"
#include "core/hdr_rules.h"
#include "conversion_fixture.h"
#include "picture_compare.h"

namespace {

// Format index of the mp4 row in the profile table.
constexpr int Mp4 = 5;

// Linearizes the signal with a nominal peak of 100 and works in 32-bit float planar RGB. It
// converts the primaries to BT.709 and applies Hable tone mapping without desaturation. It then
// returns to BT.709 transfer and matrix in limited range as 8-bit 4:2:0.
const QString ReferenceToneMap =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

// The video stream's pixel format and colour tags, as ffprobe reads them.
QJsonObject VideoTags(const QString& file) {
  QProcess process;
  process.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=pix_fmt,color_primaries,color_transfer,color_space", "-of", "json", file});
  // A timeout, or a reply without streams, yields an empty object; every tag then compares as an
  // empty string and the checks fail.
  if (!process.waitForFinished(60000)) return {};
  const QJsonArray streams = QJsonDocument::fromJson(process.readAllStandardOutput()).object()["streams"].toArray();
  return streams.isEmpty() ? QJsonObject() : streams[0].toObject();
}

// Mean luma (BT.709 weights) of a picture, 0..255.
double MeanLuma(const QImage& picture) {
  // Converting to RGB32 lets each scan line be read as QRgb values, whatever format the picture
  // was decoded in.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) sum += 0.2126 * qRed(row[x]) + 0.7152 * qGreen(row[x]) + 0.0722 * qBlue(row[x]);
  }
  // A null picture gives 0 instead of dividing by zero; a pure white picture would give 255.
  return rgb.isNull() ? 0 : sum / (double(rgb.width()) * rgb.height());
}

}  // namespace

// The source, the reference and the reference luma are made once in initTestCase and shared by
// every slot.
class HdrSourceTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;
  double ReferenceLuma = 0;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    // One second of 10-bit HEVC, with its colour tags set both in the encoder's stream parameters
    // and on the container.
    QCOMPARE(fixture::ReferenceFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx265",
                        "-pix_fmt", "yuv420p10le", "-x265-params",
                        "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc",
                        "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                        Path("hdr10.mp4")}),
             QString());
    // The reference is encoded losslessly (-qp 0), so its brightness reflects the tone map and not
    // compression loss.
    QCOMPARE(fixture::ReferenceFfmpeg({"-i", Path("hdr10.mp4"), "-vf", ReferenceToneMap, "-c:v", "libx264", "-qp", "0",
                        Path("reference.mkv")}),
             QString());
    ReferenceLuma = MeanLuma(fixture::FirstPictureStored(*Encoder.Decoder(), Path("reference.mkv")));
    // Zero means the reference picture could not be read, and every brightness check after it
    // would be meaningless.
    QVERIFY(ReferenceLuma > 0);
  }

  void theRecordKnowsTheSourceIsHdr() {
    vc::TCusOutputOptions record;
    record.FileName = Path("hdr10.mp4");
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), record));
    QCOMPARE(record.SrcColorTransfer, vc::TransferPQ);
  }

  void outputIsToneMappedAndTagged() {
    vc::TCusOutputOptions record;
    record.FileName = Path("hdr10.mp4");
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), record));
    record.SettingsSaved = true;
    record.FormatIndex = Mp4;
    record.VideoBitRate = "3000";
    record.OutputFolder = vc::WithTrailingSlash(Dir.path());
    vc::TBuildEnvironment environment;
    environment.TmpFolder = Path("tmp/");
    QString file;
    const QString error = fixture::ConvertOne(Encoder, record, environment, file);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QJsonObject tags = VideoTags(file);
    QCOMPARE(tags["pix_fmt"].toString(), QString("yuv420p"));
    QCOMPARE(tags["color_primaries"].toString(), QString("bt709"));
    QCOMPARE(tags["color_transfer"].toString(), QString("bt709"));
    QCOMPARE(tags["color_space"].toString(), QString("bt709"));

    const double luma = MeanLuma(fixture::FirstPictureStored(*Encoder.Decoder(), file));
    // The source decoded with no tone mapping applied, logged beside the other two values.
    const double untouched = MeanLuma(fixture::FirstPictureStored(*Encoder.Decoder(), Path("hdr10.mp4")));
    qInfo("mean luma: output %.1f, reference %.1f, source values untouched %.1f", luma, ReferenceLuma, untouched);
    // The output's mean luma must lie within 10% of the reference's.
    QVERIFY(std::abs(luma - ReferenceLuma) <= 0.1 * ReferenceLuma);
    // The comparison tells the washed-out picture apart.
    QVERIFY(std::abs(untouched - ReferenceLuma) > 0.1 * ReferenceLuma);
  }

  // The preview's decoder runs the same chain on an HDR source.
  void previewPictureIsToneMapped() {
    engine::TFFDecoder decoder;
    QVERIFY(decoder.OpenFile(Path("hdr10.mp4").toStdString()));
    const engine::TVideoStreamInfo info = decoder.GetVideoInfo();
    // The filter is chosen from the stream's colour transfer; a transfer of 1 gets no filter, as
    // the last check confirms.
    decoder.SetVideoFilter(vc::SourcePictureFilter(info.ColorTransfer).toStdString());
    QVERIFY(!decoder.VideoFilter().empty());
    QVERIFY(decoder.Decode());
    engine::TBitmap bitmap;
    bitmap.SetPixelFormat(engine::pf32bit);
    QVERIFY(decoder.CopyToBitmap(bitmap));
    const double luma = MeanLuma(fixture::FromBitmap(bitmap));
    qInfo("mean luma: preview %.1f, reference %.1f", luma, ReferenceLuma);
    QVERIFY(std::abs(luma - ReferenceLuma) <= 0.1 * ReferenceLuma);
    QVERIFY(vc::SourcePictureFilter(1).isEmpty());
  }
};

QTEST_GUILESS_MAIN(HdrSourceTest)
#include "hdr_source_test.moc"
