// The format list with today's profiles and the quality box in the window:
// which boxes are open for which encoder, the choice stored into the task
// record and back, and pictures of the open format list and of the quality
// box in English and Chinese (written when VC_SCREENSHOT_DIR names a folder).
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "answering_prompts.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/task_record.h"
#include "window_driver.h"

using namespace vc;

namespace {

void Save(const QImage& picture, const QString& name) {
  QVERIFY(!picture.isNull());
  const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// The window with its popup list drawn into one picture at the list's place.
QImage WithPopup(QWidget& window, QComboBox* box) {
  box->showPopup();
  QWidget* popup = box->view()->window();
  QImage picture = window.grab().toImage();
  const QImage list = popup->grab().toImage();
  const QPoint at = window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
  QImage canvas(picture.width(), std::max(picture.height(), at.y() + list.height()), picture.format());
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.drawImage(0, 0, picture);
  painter.drawImage(at, list);
  painter.end();
  box->hidePopup();
  return canvas;
}

}  // namespace

class QualityControlTest : public QObject {
  Q_OBJECT

  // The window in a language, its media libraries not loaded.
  struct TWindow {
    TWindowDriver Driver;
    explicit TWindow(const QString& language) : Driver(Options(language)) { Driver.Start(); }
    static TWindowOptions Options(const QString& language) {
      TWindowOptions options;
      options.TestPlaces = false;
      options.LanguagesFolder = TWindowDriver::BuildLanguages();
      options.Language = language;
      return options;
    }
    QComboBox* Box(const char* name) const { return Driver.Find<QComboBox>(QString::fromLatin1(name)); }
    void Select(const QString& profile) { Driver.ChooseIndex(QStringLiteral("ComboBoxFormat"), FindProfile(profile)); }
  };

 private slots:
  void boxesFollowTheEncoder() {
    TWindow w("English");
    QComboBox* format = w.Box("ComboBoxFormat");
    QComboBox* quality = w.Box("ComboBoxQuality");
    QComboBox* videoBitRate = w.Box("ComboBoxVideoBitRate");
    QComboBox* frameRate = w.Box("ComboBoxFrameRate");
    QCOMPARE(format->count(), FormatProfileCount);
    QCOMPARE(format->currentIndex(), DefaultFormatIndex);
    QCOMPARE(quality->count(), 5);
    auto* caption = w.Driver.Find<QLabel>("LabelQuality");
    QVERIFY(caption && caption->buddy() == quality);

    // The old MP4 profile: x264 at Auto keeps the bit-rate list open.
    QVERIFY(quality->isEnabled());
    QVERIFY(videoBitRate->isEnabled());
    QCOMPARE(videoBitRate->count(), 1 + 29);
    w.Driver.ChooseIndex(QStringLiteral("ComboBoxQuality"), qcHigh);
    QVERIFY(!videoBitRate->isEnabled());
    w.Driver.Choose(QStringLiteral("ComboBoxEncoder"), QStringLiteral("MPEG4"));
    QVERIFY(!quality->isEnabled());
    QVERIFY(videoBitRate->isEnabled());

    const struct {
      const char* Profile;
      bool Quality, BitRate;
    // At Auto a chosen bit rate is the bit-rate mode: the list stays open.
    } rows[] = {{"mp4-h.265", true, true}, {"webm-av1", true, true}, {"webm-vp9", true, true},
                {"mkv-ffv1", false, false}, {"gif", false, false},   {"3gp", false, true}};
    for (const auto& row : rows) {
      w.Select(row.Profile);
      w.Driver.ChooseIndex(QStringLiteral("ComboBoxQuality"), qcAuto);
      QVERIFY2(quality->isEnabled() == row.Quality, row.Profile);
      QVERIFY2(videoBitRate->isEnabled() == row.BitRate, row.Profile);
    }
    w.Select("mkv-h.265");
    QCOMPARE(w.Box("ComboBoxFrameSize")->itemText(w.Box("ComboBoxFrameSize")->count() - 1), QString("3840x2160"));
    QCOMPARE(videoBitRate->itemText(videoBitRate->count() - 1), QString("50000"));
    w.Driver.ChooseIndex(QStringLiteral("ComboBoxQuality"), qcBitRate);
    QVERIFY(videoBitRate->isEnabled());
    w.Driver.Choose(QStringLiteral("ComboBoxVideoBitRate"), QStringLiteral("20000"));
    w.Driver.Choose(QStringLiteral("ComboBoxFrameRate"), QStringLiteral("29.97"));

    TCusOutputOptions record = w.Driver.ShownSettings();
    QCOMPARE(record.QualityIndex, int(qcBitRate));
    QCOMPARE(record.VideoBitRate, QString("20000"));
    QCOMPARE(record.FrameRate, QString("29.97"));
    w.Driver.ResetShownSettings();
    QCOMPARE(quality->currentIndex(), 0);
    record.QualityIndex = qcSmall;
    w.Driver.ShowSettings(record);
    QCOMPARE(quality->currentIndex(), int(qcSmall));
    QVERIFY(!videoBitRate->isEnabled());
    QCOMPARE(frameRate->currentText(), QString("29.97"));
    // Back on an old profile the old lists return and the choice is kept where offered.
    w.Select("mkv");
    QCOMPARE(videoBitRate->count(), 1 + 29);
    QCOMPARE(frameRate->currentIndex(), 0);
  }

  // The audio bit rates offered are those the profile's encoder takes: none
  // for WAV's PCM, none below what Windows Media Audio codes.
  void audioBitRateFollowsTheProfile() {
    TWindow w("English");
    QComboBox* audioBitRate = w.Box("ComboBoxAudioBitRate");
    const struct {
      const char* Profile;
      bool Open;
      bool Offers16;
    } rows[] = {{"wav", false, false}, {"wmv", true, false}, {"wma", true, false}, {"mp3", true, true}};
    for (const auto& row : rows) {
      w.Select(row.Profile);
      QVERIFY2(audioBitRate->isEnabled() == row.Open, row.Profile);
      QCOMPARE(audioBitRate->count() > 1, row.Open);
      QVERIFY2((audioBitRate->findText("16") >= 0) == row.Offers16, row.Profile);
    }
  }

  void pictures_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Chinese") << "Chinese";
  }
  void pictures() {
    QFETCH(QString, language);
    if (!QFileInfo::exists(qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/" + language + ".isl"))
      QSKIP("language file not built");
    TWindow w(language);
    QCOMPARE(w.Driver.CurrentLanguage(), language);
    w.Driver.Show();
    QComboBox* format = w.Box("ComboBoxFormat");
    QComboBox* quality = w.Box("ComboBoxQuality");
    format->setMaxVisibleItems(FormatProfileCount);
    w.Select("mp4-h.265");
    QVERIFY(w.Box("ComboBoxVideoBitRate")->isEnabled());  // at Auto a chosen rate is the bit-rate mode
    Save(WithPopup(w.Driver.Window(), format), "format-list-" + language.toLower() + ".png");
    w.Driver.Find<QTabWidget>("PageControlVideo")->setCurrentWidget(w.Driver.Find<QWidget>("TabSheetEdit"));
    Save(WithPopup(w.Driver.Window(), quality), "quality-box-" + language.toLower() + ".png");
    QCOMPARE(quality->itemText(qcStandard), QString(language == "Chinese" ? "标准" : "Standard"));
  }
};

QTEST_MAIN(QualityControlTest)
#include "quality_control_test.moc"
