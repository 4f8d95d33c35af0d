// The format list with today's profiles and the quality box in the window:
// which boxes are open for which encoder, the choice stored into the task
// record and back, and pictures of the open format list and of the quality
// box in English and Chinese (written when VC_SCREENSHOT_DIR names a folder).
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "answering_prompts.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/task_record.h"
#include "tasks/output_panel.h"
#include "window/main_window.h"
#include "user_edits.h"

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

  struct TWindow {
    QTemporaryDir Home;
    TAnsweringPrompts Prompts;
    std::unique_ptr<TMainWindow> Window;
    explicit TWindow(const QString& language) {
      TMainWindowPlaces places;
      places.OptionsFile = Home.filePath("Options.ini");
      places.TmpFolder = Home.filePath("Tmp/");
      places.LibraryFolder = Home.filePath("LibAV");
      places.LanguagesFolder = qEnvironmentVariable("VC_TEST_BIN_DIR") + "/app/Languages/";
      TIniFile(places.OptionsFile).WriteString("LANGUAGE", "Default", language);
      Window = std::make_unique<TMainWindow>(Prompts, places);
    }
    TOutputPanel& Output() { return Window->OutputPanel(); }
    void Select(const QString& profile) { Choose(Output().ComboBoxFormat, FindProfile(profile)); }
  };

 private slots:
  void boxesFollowTheEncoder() {
    TWindow w("English");
    TOutputPanel& out = w.Output();
    QCOMPARE(out.ComboBoxFormat->count(), FormatProfileCount);
    QCOMPARE(out.ComboBoxFormat->currentIndex(), DefaultFormatIndex);
    QCOMPARE(out.ComboBoxQuality->count(), 5);
    auto* caption = out.findChild<QLabel*>("LabelQuality");
    QVERIFY(caption && caption->buddy() == out.ComboBoxQuality);

    // The old MP4 profile: x264 at Auto keeps the bit-rate list open.
    QVERIFY(out.ComboBoxQuality->isEnabled());
    QVERIFY(out.ComboBoxVideoBitRate->isEnabled());
    QCOMPARE(out.ComboBoxVideoBitRate->count(), 1 + 29);
    Choose(out.ComboBoxQuality, qcHigh);
    QVERIFY(!out.ComboBoxVideoBitRate->isEnabled());
    ChooseText(out.ComboBoxEncoder, "MPEG4");
    QVERIFY(!out.ComboBoxQuality->isEnabled());
    QVERIFY(out.ComboBoxVideoBitRate->isEnabled());

    const struct {
      const char* Profile;
      bool Quality, BitRate;
    // At Auto a chosen bit rate is the bit-rate mode: the list stays open.
    } rows[] = {{"mp4-h.265", true, true}, {"webm-av1", true, true}, {"webm-vp9", true, true},
                {"mkv-ffv1", false, false}, {"gif", false, false},   {"3gp", false, true}};
    for (const auto& row : rows) {
      w.Select(row.Profile);
      Choose(out.ComboBoxQuality, qcAuto);
      QVERIFY2(out.ComboBoxQuality->isEnabled() == row.Quality, row.Profile);
      QVERIFY2(out.ComboBoxVideoBitRate->isEnabled() == row.BitRate, row.Profile);
    }
    w.Select("mkv-h.265");
    QCOMPARE(out.ComboBoxFrameSize->itemText(out.ComboBoxFrameSize->count() - 1), QString("3840x2160"));
    QCOMPARE(out.ComboBoxVideoBitRate->itemText(out.ComboBoxVideoBitRate->count() - 1), QString("50000"));
    Choose(out.ComboBoxQuality, qcBitRate);
    QVERIFY(out.ComboBoxVideoBitRate->isEnabled());
    ChooseText(out.ComboBoxVideoBitRate, "20000");
    ChooseText(out.ComboBoxFrameRate, "29.97");

    TCusOutputOptions record;
    out.ReadSettings(record);
    QCOMPARE(record.QualityIndex, int(qcBitRate));
    QCOMPARE(record.VideoBitRate, QString("20000"));
    QCOMPARE(record.FrameRate, QString("29.97"));
    out.ResetSettings();
    QCOMPARE(out.ComboBoxQuality->currentIndex(), 0);
    record.QualityIndex = qcSmall;
    out.WriteSettings(record);
    QCOMPARE(out.ComboBoxQuality->currentIndex(), int(qcSmall));
    QVERIFY(!out.ComboBoxVideoBitRate->isEnabled());
    QCOMPARE(out.ComboBoxFrameRate->currentText(), QString("29.97"));
    // Back on an old profile the old lists return and the choice is kept where offered.
    w.Select("mkv");
    QCOMPARE(out.ComboBoxVideoBitRate->count(), 1 + 29);
    QCOMPARE(out.ComboBoxFrameRate->currentIndex(), 0);
  }

  // The audio bit rates offered are those the profile's encoder takes: none
  // for WAV's PCM, none below what Windows Media Audio codes.
  void audioBitRateFollowsTheProfile() {
    TWindow w("English");
    TOutputPanel& out = w.Output();
    const struct {
      const char* Profile;
      bool Open;
      bool Offers16;
    } rows[] = {{"wav", false, false}, {"wmv", true, false}, {"wma", true, false}, {"mp3", true, true}};
    for (const auto& row : rows) {
      w.Select(row.Profile);
      QVERIFY2(out.ComboBoxAudioBitRate->isEnabled() == row.Open, row.Profile);
      QCOMPARE(out.ComboBoxAudioBitRate->count() > 1, row.Open);
      QVERIFY2((out.ComboBoxAudioBitRate->findText("16") >= 0) == row.Offers16, row.Profile);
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
    QCOMPARE(w.Window->CurrentLanguage(), language);
    w.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
    TOutputPanel& out = w.Output();
    out.ComboBoxFormat->setMaxVisibleItems(FormatProfileCount);
    w.Select("mp4-h.265");
    QVERIFY(out.ComboBoxVideoBitRate->isEnabled());  // at Auto a chosen rate is the bit-rate mode
    Save(WithPopup(*w.Window, out.ComboBoxFormat), "format-list-" + language.toLower() + ".png");
    out.PageControlVideo->setCurrentWidget(out.TabSheetEdit);
    Save(WithPopup(*w.Window, out.ComboBoxQuality), "quality-box-" + language.toLower() + ".png");
    QCOMPARE(out.ComboBoxQuality->itemText(qcStandard), QString(language == "Chinese" ? "标准" : "Standard"));
  }
};

QTEST_MAIN(QualityControlTest)
#include "quality_control_test.moc"
