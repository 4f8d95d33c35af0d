// The simulated output is the output: for each geometry the argument builder
// can produce, the preview picture and the first picture of a real conversion
// with the same settings (shown at the output's display aspect ratio) have
// the same size and placement, and a PSNR of at least 30 dB. The source is a
// blurred test pattern: the preview's and the converter's scalers filter
// differently, which only single-pixel detail would show.
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/number_text.h"
#include "core/preview_geometry.h"
#include "core/watermark_offset.h"
#include "conversion_fixture.h"
#include "picture_compare.h"

using fixture::FromBitmap;
using fixture::MakeMark;
using fixture::MeanSquaredError;
using fixture::Psnr;

namespace {

// Data rows build it by aggregate order (Row, FrameSize, Resize, Rotate, Flip, Position, Aspect).
// For example, TCase{3, smaller, 1, "90", 0, -1, "16:9"} is row 3, Cut to 352x288, rotated 90, no
// flip, no watermark and aspect 16:9.
struct TCase {
  // The row indexes the format profiles; ProfileField(Row, 0) and ProfileField(Row, 1) give the
  // container and key.
  int Row = 3;  // mkv
  QString FrameSize;  // "" = Auto
  // 0, 1 and 2 follow the data table's Stretch, Cut and Fit; the bar check treats 2 as Fit.
  int Resize = 0;
  QString Rotate = QStringLiteral("0");
  int Flip = 0;
  // Below 0 the placement is inactive, and the position is clamped to 0 so the record still holds
  // a valid index.
  int Position = -1;  // watermark position; -1: no watermark
  QString Aspect = QString();  // "" = Auto
};

// Both the placement and the record use these, so the preview and the builder place the mark with
// the same figures; the 64x40 mark at scale 1.5 is drawn 96x60.
constexpr int MarginX = 24, MarginY = 16;
constexpr double MarkScale = 1.5;


// The shift of b against a (within +-3 pixels) that matches best.
QPoint BestShift(const QImage& a, const QImage& b) {
  // The search scans 7x7 = 49 offsets in order. bestError starts at -1 to mean "none yet", so the
  // first offset is always taken, and on a tie the offset scanned first wins.
  QPoint best;
  double bestError = -1;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const double error = MeanSquaredError(a, b, QImage(), dx, dy, 3);
      if (bestError < 0 || error < bestError) {
        bestError = error;
        best = QPoint(dx, dy);
      }
    }
  return best;
}



}  // namespace

// Needed for QTest::addColumn and QFETCH to carry TCase values.
Q_DECLARE_METATYPE(TCase)

class SimulatedOutputTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;
  // Filled once here, then copied as the base record of every case.
  vc::TCusOutputOptions Source;
  QImage SourcePicture;
  QImage Mark;
  QString MarkFile;
  // Preview and output picture of each case, for the cross checks.
  QMap<QString, QPair<QImage, QImage>> Pictures;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(200);
    // The graph has two labelled outputs, a blurred video stream and a sine tone, each lasting one
    // second.
    const QString graph =
        "testsrc2=size=480x360:rate=25:duration=1,gblur=sigma=3[out0];"
        "sine=frequency=440:sample_rate=48000:duration=1[out1]";
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", graph, "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac",
                                   Path("source.mp4")}),
             QString());
    Source.FileName = Path("source.mp4");
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), Source));
    Source.SettingsSaved = true;
    Source.VideoBitRate = QStringLiteral("3000");  // compression well out of the comparison's way
    // Decoding the first picture gives the preview its input; closing the file frees the decoder
    // for the later picture reads.
    QVERIFY(Encoder.Decoder()->OpenFile(Source.FileName.toStdString()));
    QVERIFY(Encoder.Decoder()->Decode());
    engine::TBitmap bitmap;
    QVERIFY(Encoder.Decoder()->CopyToBitmap(bitmap));
    Encoder.Decoder()->CloseFile();
    SourcePicture = FromBitmap(bitmap);
    // The decoder must return the full 480x360 picture for the preview's geometry to match the
    // conversion's.
    QCOMPARE(SourcePicture.size(), QSize(480, 360));

    Mark = MakeMark(64, 40);
    MarkFile = Path("mark.png");
    QVERIFY(Mark.save(MarkFile, "PNG"));
    QVERIFY(QDir().mkpath(Path("out")));
    QVERIFY(QDir().mkpath(Path("tmp")));
  }

  void previewMatchesTheOutput_data() {
    QTest::addColumn<TCase>("c");
    const QString smaller = "352x288", wider = "640x360";  // narrower and smaller; wider and larger
    const char* modes[] = {"Stretch", "Cut", "Fit"};
    // The loop index doubles as the ResizeMode value, in the order of modes.
    for (int mode = 0; mode < 3; ++mode) {
      QTest::addRow("%s to smaller %s", modes[mode], qPrintable(smaller)) << TCase{3, smaller, mode};
      QTest::addRow("%s to wider %s", modes[mode], qPrintable(wider)) << TCase{3, wider, mode};
    }
    for (const char* angle : {"90", "180", "270"}) QTest::addRow("rotate %s", angle) << TCase{3, "", 0, angle};
    QTest::newRow("rotate 90 to 640x360") << TCase{3, wider, 0, "90"};
    QTest::newRow("flip vertical (mirror)") << TCase{3, "", 0, "0", 1};
    QTest::newRow("flip Horizontal (upside down)") << TCase{3, "", 0, "0", 2};
    // The position names from WatermarkPositionItems become row tags, and
    // theComparisonTellsSettingsApart looks these tags up in Pictures by name.
    const QStringList positions = vc::WatermarkPositionItems();
    for (int position = 0; position < 9; ++position)
      QTest::addRow("watermark %s", qPrintable(positions[position])) << TCase{3, "", 0, "0", 0, position};
    QTest::newRow("Fit wider, rotate 90, watermark Right - Bottom") << TCase{3, wider, 2, "90", 0, 8};
    QTest::newRow("Cut smaller, mirror, watermark Left - Top") << TCase{3, smaller, 1, "0", 1, 0};
    QTest::newRow("AVI Fit 320x240, rotate 270") << TCase{1, "320x240", 2, "270"};
    QTest::newRow("iPhone Auto, watermark Center - Center") << TCase{6, "", 0, "0", 0, 4};
    QTest::newRow("3GP Auto") << TCase{0, "", 0};
    QTest::newRow("3GP Fit 352x288, flip Horizontal") << TCase{0, "352x288", 2, "0", 2};
    QTest::newRow("AVI 320x240, aspect 16:9") << TCase{1, "320x240", 0, "0", 0, -1, "16:9"};
    QTest::newRow("Auto, aspect 4:3") << TCase{3, "", 0, "0", 0, -1, "4:3"};
    QTest::newRow("Cut smaller, rotate 90, aspect 16:9") << TCase{3, smaller, 1, "90", 0, -1, "16:9"};
  }
  void previewMatchesTheOutput() {
    QFETCH(TCase, c);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // The task as the panels store it.
    vc::TCusOutputOptions record = Source;
    record.FormatIndex = c.Row;
    const QString container = vc::ProfileField(c.Row, 0), key = vc::ProfileField(c.Row, 1);
    // Pictures.size() grows only when a case reaches the insert below, so the folder number
    // advances after each case that converts.
    const QString folder = Path("out/" + QString::number(Pictures.size()));
    QVERIFY(QDir().mkpath(folder));
    record.OutputFolder = vc::WithTrailingSlash(folder);
    record.FrameSize = c.FrameSize;
    record.ResizeMode = c.Resize;
    record.Rotate = c.Rotate;
    record.Flip = c.Flip;
    record.AspectRatio = c.Aspect;
    vc::TWatermarkPlacement placement;
    placement.Active = c.Position >= 0;
    placement.SourceWidth = SourcePicture.width();
    placement.SourceHeight = SourcePicture.height();
    placement.PictureWidth = Mark.width();
    placement.PictureHeight = Mark.height();
    placement.Scale = MarkScale;
    placement.Position = qMax(0, c.Position);
    placement.MarginX = MarginX;
    placement.MarginY = MarginY;
    record.WatermarkActive = placement.Active;
    record.WatermarkFile = MarkFile;
    record.WatermarkPosition = placement.Position;
    record.WatermarkMarginX = MarginX;
    record.WatermarkMarginY = MarginY;
    record.WatermarkScale = MarkScale;
    // The offset is computed from the source size and the mark's scaled size, then stored in the
    // record so the builder places the mark where the preview draws it.
    const QPoint offset = vc::ComputeWatermarkOffset(placement);
    record.WatermarkX = offset.x();
    record.WatermarkY = offset.y();

    // The same settings as the preview reads them.
    vc::TPreviewSettings settings;
    settings.Container = container;
    settings.Key = key;
    settings.RotateEnabled = vc::RotateAllowed(container, key);
    settings.RotateText = c.Rotate;
    settings.FlipIndex = c.Flip;
    settings.ResizeIndex = c.Resize;
    settings.Watermark = placement;
    // 0 means Auto; otherwise the value is one more than the size's place in FrameSizeItems. If
    // the size is missing, indexOf gives -1 and the index becomes 0, which the next check rejects
    // for a non-empty size.
    settings.FrameSizeIndex = c.FrameSize.isEmpty() ? 0 : int(vc::FrameSizeItems(key).indexOf(c.FrameSize)) + 1;
    QVERIFY(c.FrameSize.isEmpty() || settings.FrameSizeIndex > 0);
    settings.FrameSizeText = c.FrameSize;
    settings.SourceSize = SourcePicture.size();
    settings.AspectText = c.Aspect;
    const vc::TPreviewGeometry geometry = vc::PreviewGeometry(settings);
    const QImage mark = placement.Active ? Mark : QImage();
    const QImage preview = vc::RenderOutputPreview(SourcePicture, geometry, mark, MarkScale);

    // The real conversion.
    Encoder.ClearTasks();
    vc::TBuildEnvironment environment;
    environment.TmpFolder = Path("tmp/");
    const QString error = vc::SubmitTask(record, Encoder, environment);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    engine::TOutputOptions output;
    Encoder.GetOutputOptions(0, 0, output);
    const QString file = QString::fromStdString(output.FileName);
    const fixture::TBatchOutcome outcome = fixture::RunBatch(Encoder);
    QVERIFY(outcome.AllTerminated);
    // Exactly one task must report finished without failure; otherwise the message shows its
    // error, or "no notice" if none came.
    QVERIFY2(outcome.Tasks.size() == 1 && outcome.Tasks[0].Finished && !outcome.Tasks[0].Failed,
             outcome.Tasks.empty() ? "no notice" : outcome.Tasks[0].ErrorMessage.c_str());
    Encoder.ClearTasks();
    const QImage shown = fixture::FirstPictureShown(*Encoder.Decoder(), file);
    QVERIFY2(!shown.isNull(), qPrintable(file));
    // Stored under the row tag for theComparisonTellsSettingsApart.
    Pictures.insert(name, {preview, shown});
    if (qEnvironmentVariableIsSet("VC_SCREENSHOT_DIR")) {
      const QString base = qEnvironmentVariable("VC_SCREENSHOT_DIR") + "/simulated " + name;
      preview.save(base + " preview.png");
      shown.save(base + " output.png");
    }

    // The sizes must agree before the PSNR and the shift search can compare pixel by pixel.
    QCOMPARE(shown.size(), preview.size());
    const double psnr = Psnr(MeanSquaredError(preview, shown));
    const QPoint shift = BestShift(preview, shown);
    QString figures = QString("%1: %2x%3, PSNR %4 dB, best shift (%5, %6)")
                          .arg(name)
                          .arg(preview.width())
                          .arg(preview.height())
                          .arg(psnr, 0, 'f', 2)
                          .arg(shift.x())
                          .arg(shift.y());

    // Where the mark and Fit's bars are in the preview: the same drawing
    // with a plain source and a plain mark.
    if (placement.Active) {
      // A black source with a white mark renders white only where the mark lands, so the result
      // serves as a mask that limits the comparison to the mark.
      QImage plainMark(Mark.size(), QImage::Format_RGB32);
      plainMark.fill(Qt::white);
      QImage black(SourcePicture.size(), QImage::Format_RGB32);
      black.fill(Qt::black);
      const QImage markArea = vc::RenderOutputPreview(black, geometry, plainMark, MarkScale);
      const double markPsnr = Psnr(MeanSquaredError(preview, shown, markArea));
      figures += QString(", watermark PSNR %1 dB").arg(markPsnr, 0, 'f', 2);
      QVERIFY2(markPsnr >= 30, qPrintable(figures));
    }
    if (c.Resize == 2) {
      QImage white(SourcePicture.size(), QImage::Format_RGB32);
      white.fill(Qt::white);
      // A white source renders the picture area white and the bars black; inverting makes the bars
      // the compared area.
      QImage bars = vc::RenderOutputPreview(white, geometry, QImage(), 1);
      bars.invertPixels();
      QImage black(preview.size(), QImage::Format_RGB32);
      black.fill(Qt::black);
      // Inside the bars, away from their edge with the picture.
      const double previewBars = MeanSquaredError(preview, black, bars, 0, 0, 0);
      const double outputBars = MeanSquaredError(shown.copy(), black, bars, 0, 0, 0);
      figures += QString(", bars RMS preview %1 output %2").arg(std::sqrt(previewBars), 0, 'f', 1).arg(std::sqrt(outputBars), 0, 'f', 1);
      // The preview draws the bars pure black, while the encoded bars may differ from black by an
      // RMS below 24.
      QCOMPARE(previewBars, 0.0);
      QVERIFY2(std::sqrt(outputBars) < 24, qPrintable(figures));
    }
    qInfo().noquote() << figures;
    QVERIFY2(psnr >= 30, qPrintable(figures));
    // The best match must lie within one pixel of no shift, so the placement agrees as well as the
    // picture content.
    QVERIFY2(std::abs(shift.x()) <= 1 && std::abs(shift.y()) <= 1, qPrintable(figures));
  }

  // The picture reader would take a path holding one "%d" for a numbered
  // sequence of pictures (the prepared copy of the mark lives in the program's
  // scratch folder, under the user's home); the mark still lands where the
  // preview shows it.
  void watermarkInAFolderNamedLikeASequence() {
    // The folder and the scratch folder below both contain "%d", and the mark must still be read
    // as a single file.
    const QString folder = Path("marks %d");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(Mark.save(folder + "/mark.png", "PNG"));
    vc::TCusOutputOptions record = Source;
    record.FormatIndex = 3;
    QVERIFY(QDir().mkpath(Path("out/percent")));
    record.OutputFolder = vc::WithTrailingSlash(Path("out/percent"));
    vc::TWatermarkPlacement placement;
    placement.Active = true;
    placement.SourceWidth = SourcePicture.width();
    placement.SourceHeight = SourcePicture.height();
    placement.PictureWidth = Mark.width();
    placement.PictureHeight = Mark.height();
    placement.Scale = 1;
    // Position 4 is the one the data table's tags call Center - Center; the margins stay at their
    // defaults, just as in the record.
    placement.Position = 4;
    record.WatermarkActive = true;
    record.WatermarkFile = folder + "/mark.png";
    record.WatermarkPosition = 4;
    const QPoint offset = vc::ComputeWatermarkOffset(placement);
    record.WatermarkX = offset.x();
    record.WatermarkY = offset.y();

    vc::TBuildEnvironment environment;
    environment.TmpFolder = Path("Tmp %d/");  // where the prepared copy goes
    QString output;
    const QString error = fixture::ConvertOne(Encoder, record, environment, output);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Everything left unset keeps its default, matching the record, which has no resize, rotation
    // or flip.
    vc::TPreviewSettings settings;
    settings.Container = vc::ProfileField(3, 0);
    settings.Key = vc::ProfileField(3, 1);
    settings.Watermark = placement;
    settings.SourceSize = SourcePicture.size();
    const QImage preview = vc::RenderOutputPreview(SourcePicture, vc::PreviewGeometry(settings), Mark, 1);
    const QImage shown = fixture::FirstPictureShown(*Encoder.Decoder(), output);
    QCOMPARE(shown.size(), preview.size());
    const double psnr = Psnr(MeanSquaredError(preview, shown));
    // "%%" prints a literal percent sign.
    qInfo("watermark from a \"%%d\" folder: PSNR %.2f dB", psnr);
    QVERIFY(psnr >= 30);
  }

  // The comparison is sharp enough to tell the settings apart: a preview
  // against the output of a different setting of the same size falls well
  // short of the mark.
  void theComparisonTellsSettingsApart_data() {
    QTest::addColumn<QString>("previewOf");
    QTest::addColumn<QString>("outputOf");
    // Each pair names rows of previewMatchesTheOutput whose outputs have the same size.
    QTest::newRow("mirror vs upside down") << "flip vertical (mirror)" << "flip Horizontal (upside down)";
    QTest::newRow("rotate 90 vs 270") << "rotate 90" << "rotate 270";
    QTest::newRow("Cut vs Stretch") << "Cut to wider 640x360" << "Stretch to wider 640x360";
    QTest::newRow("Fit vs Cut") << "Fit to smaller 352x288" << "Cut to smaller 352x288";
    QTest::newRow("watermark Left - Top vs Left - Center") << "watermark Left - Top" << "watermark Left - Center";
  }
  void theComparisonTellsSettingsApart() {
    QFETCH(QString, previewOf);
    QFETCH(QString, outputOf);
    // Either case may be missing, for instance when this test runs alone or a conversion failed
    // before it was stored.
    if (!Pictures.contains(previewOf) || !Pictures.contains(outputOf)) QSKIP("the conversions did not run");
    const QImage preview = Pictures[previewOf].first, other = Pictures[outputOf].second;
    QCOMPARE(preview.size(), other.size());
    const double psnr = Psnr(MeanSquaredError(preview, other));
    qInfo().noquote() << QString("%1 preview vs %2 output: PSNR %3 dB").arg(previewOf, outputOf).arg(psnr, 0, 'f', 2);
    // The threshold is the same 30 dB that a matching pair must reach, so a pass here shows that
    // the comparison can separate these settings.
    QVERIFY(psnr < 30);
  }
};

// Qt Test runs private slots in declaration order, so Pictures is filled before the cross checks
// read it.
QTEST_GUILESS_MAIN(SimulatedOutputTest)
#include "simulated_output_test.moc"
