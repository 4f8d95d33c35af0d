// The tracks panel in the window: it shows the current task's sound and
// subtitle tracks, a person's choices go into the session's task at once and
// come back with the row, a subtitle file added by hand becomes a track of
// the task, and a language switch retranslates the panel. With
// VC_SCREENSHOT_DIR set, pictures of the window with the panel open.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "preview/source_preview.h"

#include "core/profile_names.h"
#include "core/task_list_store.h"
#include "window_driver.h"

using namespace vc;

namespace {

bool MakeSource(const QString& path) {
  QProcess process;
  process.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                {"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1[out0];sine=duration=1[out1]",
                 "-c:v", "mpeg4", "-c:a", "mp2", path});
  return process.waitForFinished(120000) && process.exitCode() == 0;
}

TSourceTrack Sound(const char* language, const char* layout, int channels, bool isDefault,
                   const char* title = "") {
  TSourceTrack track;
  track.Codec = QStringLiteral("ac3");
  track.Language = QLatin1String(language);
  track.Layout = QLatin1String(layout);
  track.Channels = channels;
  track.Default = isDefault;
  track.Title = QLatin1String(title);
  return track;
}

TSourceTrack Text(const char* language, const char* codec, bool forced = false) {
  TSourceTrack track;
  track.Codec = QLatin1String(codec);
  track.Language = QLatin1String(language);
  track.Forced = forced;
  return track;
}

// A film's tracks in place of the probed ones: French first, English 5.1
// the default, a commentary; two text subtitle tracks.
TSourceFacts FilmFacts(TSourceFacts facts) {
  facts.SrcAudioTracks.clear();
  facts.SrcSubtitleTracks.clear();
  int stream = 1;
  for (TSourceTrack track : {Sound("fra", "stereo", 2, false), Sound("eng", "5.1(side)", 6, true),
                             Sound("eng", "mono", 1, false, "Commentary")}) {
    track.Stream = stream++;
    facts.SrcAudioTracks << track;
  }
  for (TSourceTrack track : {Text("eng", "subrip"), Text("fra", "ass", true)}) {
    track.Stream = stream++;
    facts.SrcSubtitleTracks << track;
  }
  return facts;
}

QStringList Ticks(QListWidget* list) {
  QStringList ticks;
  for (int i = 0; i < list->count(); ++i) ticks << (list->item(i)->checkState() == Qt::Checked ? "x" : "-");
  return ticks;
}

}  // namespace

class TrackPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TWindowDriver> FDriver;

  TWindowDriver& Ui() { return *FDriver; }

  // A picture of the window for people to look at, when VC_SCREENSHOT_DIR names a folder.
  void Shot(const QString& name) {
    const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    Ui().Show();
    QVERIFY(Ui().Window().grab().save(QDir(folder).filePath(name)));
  }

  // A window with two tasks: row 0 a film with tracks set by hand, row 1 a
  // file with none; row 0 shown, the tracks page open.
  void StartWithFilm(const QString& languages = QString()) {
    TWindowOptions options;
    options.LanguagesFolder = languages;
    FDriver = std::make_unique<TWindowDriver>(options);
    const QString film = Ui().HomeFile("film.mp4"), plain = Ui().HomeFile("plain.mp4");
    QVERIFY(MakeSource(film));
    QVERIFY(QFile::copy(film, plain));
    Ui().Start();
    Ui().AddWithDialog({film, plain});
    QCOMPARE(Ui().TaskCount(), 2);
    const int filmRow = Ui().TaskNames().indexOf("film.mp4");
    if (filmRow != 0) Ui().MoveRows({filmRow}, 0);
    Ui().SetSourceFacts(0, FilmFacts(Ui().Record(0)));
    Ui().SelectRow(1);
    Ui().SelectRow(0);
    auto* tabs = Ui().Find<QTabWidget>("PageControlVideo");
    tabs->setCurrentWidget(Ui().Find<QWidget>("TabSheetTracks"));
  }

 private slots:
  // The film's tracks are listed with what each mode keeps; the person's
  // choices are the session's at once and come back with the row.
  void choicesAreTheTasks() {
    StartWithFilm();
    auto* list = Ui().Find<QListWidget>("ListAudioTracks");
    auto* burn = Ui().Find<QComboBox>("ComboBoxBurnTrack");
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(1)->text().contains("eng") && list->item(1)->text().contains("5.1(side)") &&
            list->item(1)->text().contains("default"));
    QVERIFY(list->item(2)->text().contains("Commentary"));
    QCOMPARE(burn->count(), 2);
    QVERIFY(burn->itemText(1).contains("forced"));
    // The default keeps the track flagged default, not the first; all keeps all.
    QCOMPARE(Ticks(list), QStringList({"-", "x", "-"}));
    QVERIFY(!list->isEnabled());
    Ui().ChooseIndex("ComboBoxAudioTracks", atAll);
    QCOMPARE(Ticks(list), QStringList({"x", "x", "x"}));
    QCOMPARE(Ui().SessionSettings(0).AudioTracks, int(atAll));
    // Choosing starts from what was kept; a tick changes the list.
    Ui().ChooseIndex("ComboBoxAudioTracks", atDefault);
    Ui().ChooseIndex("ComboBoxAudioTracks", atChosen);
    QVERIFY(list->isEnabled());
    QCOMPARE(Ui().SessionSettings(0).AudioTrackList, QStringLiteral("2"));
    list->item(0)->setCheckState(Qt::Checked);  // as a click on the box does
    QCOMPARE(Ui().SessionSettings(0).AudioTrackList, QStringLiteral("1,2"));
    // Burning: the track list opens; forced-only is the keeping mode's.
    QVERIFY(!burn->isEnabled());
    Ui().ChooseIndex("ComboBoxSubtitles", smBurn);
    QVERIFY(burn->isEnabled());
    QVERIFY(!Ui().Find<QCheckBox>("CheckBoxForcedSubtitles")->isEnabled());
    Ui().ChooseIndex("ComboBoxBurnTrack", 1);
    TTaskSettings stored = Ui().SessionSettings(0);
    QCOMPARE(stored.AudioTracks, int(atChosen));
    QCOMPARE(stored.Subtitles, int(smBurn));
    QCOMPARE(stored.BurnTrack, 1);

    // The other task shows its own probed tracks and its choices at the defaults.
    Ui().SelectRow(1);
    QCOMPARE(list->count(), Ui().Record(1).SrcAudioTracks.size());
    QCOMPARE(burn->count(), Ui().Record(1).SrcSubtitleTracks.size());
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxSubtitles")->currentIndex(), int(smAuto));
    QCOMPARE(Ui().SessionSettings(1).AudioTracks, int(atDefault));
    // Back at the film, its choices show again.
    Ui().SelectRow(0);
    QCOMPARE(Ticks(list), QStringList({"x", "x", "-"}));
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxAudioTracks")->currentIndex(), int(atChosen));
    QCOMPARE(burn->currentIndex(), 1);
    // Edits of the output panel leave the track choices alone.
    Ui().ChooseIndex("ComboBoxAudioChannel", 2);
    stored = Ui().SessionSettings(0);
    QCOMPARE(stored.AudioTrackList, QStringLiteral("1,2"));
    QCOMPARE(stored.BurnTrack, 1);

    // The crash copy keeps the choices, where the store writes them.
    if (!RecordToJson(Ui().Record(0)).contains("AudioTrackList"))
      QSKIP("the crash copy does not keep track choices on this branch");
    Ui().SaveTaskListNow();
    std::vector<TStoredTask> kept;
    QVERIFY(LoadTaskList(Ui().Places().TaskListStore, kept));
    QCOMPARE(int(kept.size()), 2);
    const TCusOutputOptions& restored = kept[0].Record;
    QCOMPARE(restored.SrcAudioTracks.size(), 3);
    QCOMPARE(restored.AudioTracks, int(atChosen));
    QCOMPARE(restored.AudioTrackList, QStringLiteral("1,2"));
    QCOMPARE(restored.Subtitles, int(smBurn));
    QCOMPARE(restored.BurnTrack, 1);
  }

  // The track modes are remembered like the other settings: after a restart
  // a new task gets the modes last shown, never a list of another file's tracks.
  void trackModesAreRemembered() {
    StartWithFilm();
    Ui().ChooseIndex("ComboBoxAudioTracks", int(atAll));
    Ui().ChooseIndex("ComboBoxSubtitles", int(smNone));
    QCOMPARE(Ui().SessionSettings(0).AudioTracks, int(atAll));
    Ui().Restart();
    QCOMPARE(Ui().TaskCount(), 0);
    Ui().AddWithDialog({Ui().HomeFile("plain.mp4")});
    QCOMPARE(Ui().TaskCount(), 1);
    const TTaskSettings added = Ui().SessionSettings(0);
    QCOMPARE(added.AudioTracks, int(atAll));
    QCOMPARE(added.Subtitles, int(smNone));
    QVERIFY(added.AudioTrackList.isEmpty());
  }

  // A sound format hides the video tabs: the panel moves under its audio
  // settings and keeps its choices.
  void soundFormats() {
    StartWithFilm();
    auto* list = Ui().Find<QListWidget>("ListAudioTracks");
    Ui().ChooseIndex("ComboBoxAudioTracks", atAll);
    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("mp3")));
    QVERIFY(Ui().Find<QWidget>("PanelVideo")->isHidden());
    QVERIFY(list->isVisibleTo(&Ui().Window()));
    QVERIFY(Ui().Find<QWidget>("PanelTracks")->y() >= Ui().Find<QWidget>("PanelAudio")->geometry().bottom());
    QCOMPARE(Ticks(list), QStringList({"x", "x", "x"}));
    // A sound file takes no subtitles: their controls go.
    auto* subtitles = Ui().Find<QComboBox>("ComboBoxSubtitles");
    QVERIFY(subtitles->isHidden());
    QVERIFY(Ui().Find<QPushButton>("BtnAddSubtitleFile")->isHidden());
    Shot("tracks-sound-format.png");
    Ui().ChooseIndex("ComboBoxAudioTracks", atDefault);
    QCOMPARE(Ui().SessionSettings(0).AudioTracks, int(atDefault));
    // Back to a video format: a page of the tabs again.
    Ui().ChooseIndex("ComboBoxFormat", 3);
    QVERIFY(Ui().Find<QWidget>("TabSheetTracks")->isAncestorOf(list));
    QVERIFY(!subtitles->isHidden());
    // A task shown in a sound format hides them too; one in a video format shows them.
    Ui().ChooseIndex("ComboBoxFormat", FindProfile(QStringLiteral("mp3")));
    Ui().SelectRow(1);
    QVERIFY(!subtitles->isHidden());
    Ui().SelectRow(0);
    QVERIFY(subtitles->isHidden());
  }

  // A file picked with the button becomes the task's next subtitle track,
  // with the language its name carries, and is kept.
  void subtitleFileBecomesATrack() {
    StartWithFilm();
    const QString file = Ui().HomeFile("film.de.srt");
    QFile srt(file);
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:01,000\nHallo\n");
    srt.close();
    Ui().Prompts().FilesToOpen = {file};
    Ui().Click("BtnAddSubtitleFile");
    QVERIFY(Ui().Prompts().LastFilter.contains("*.srt"));
    const TCusOutputOptions record = Ui().Record(0);
    QCOMPARE(record.SrcSubtitleTracks.size(), 3);
    QCOMPARE(record.SrcSubtitleTracks[2].File, file);
    QCOMPARE(record.SrcSubtitleTracks[2].Stream, -1);
    QCOMPARE(record.SrcSubtitleTracks[2].Codec, QStringLiteral("subrip"));
    QCOMPARE(record.SrcSubtitleTracks[2].Language, QStringLiteral("de"));
    QCOMPARE(Ui().SessionSettings(0).Subtitles, int(smKeep));
    auto* burn = Ui().Find<QComboBox>("ComboBoxBurnTrack");
    QCOMPARE(burn->count(), 3);
    QVERIFY(burn->itemText(2).contains("film.de.srt"));
    // The same file again adds nothing.
    Ui().Click("BtnAddSubtitleFile");
    QCOMPARE(Ui().Record(0).SrcSubtitleTracks.size(), 3);
  }

  // A subtitle burned in shows in the output preview during its cue, in the
  // lower part of the picture, and nowhere outside the cue; the source
  // preview shows the source as it is.
  void burnedSubtitlesInThePreview() {
    StartWithFilm();
    Ui().SelectRow(1);
    const QString file = Ui().HomeFile("plain.srt");
    QFile srt(file);
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:00,500\nWWWWWWWWWW\n");
    srt.close();
    const auto pictureAt = [this](int64_t pts) {
      Ui().Preview().SeekTo(pts, true, false, false);
      Ui().WaitForPreview();
      return Ui().Preview().SourceImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage plainInCue = pictureAt(200000), plainAfter = pictureAt(800000);
    Ui().Prompts().FilesToOpen = {file};
    Ui().Click("BtnAddSubtitleFile");
    Ui().ChooseIndex("ComboBoxSubtitles", smBurn);
    Ui().WaitForPreview();
    QCOMPARE(Ui().SessionSettings(1).BurnTrack, 0);
    const QImage burnedAfter = pictureAt(800000), burnedInCue = pictureAt(200000);
    QCOMPARE(burnedInCue.size(), plainInCue.size());
    const int w = plainInCue.width(), h = plainInCue.height();
    QVERIFY2(burnedInCue.copy(0, h / 2, w, h / 2) != plainInCue.copy(0, h / 2, w, h / 2),
             "no subtitle drawn during the cue");
    QVERIFY(burnedInCue.copy(0, 0, w, h / 3) == plainInCue.copy(0, 0, w, h / 3));
    QVERIFY2(burnedAfter == plainAfter, "the picture changed outside the cue");
    pictureAt(200000);
    Shot("tracks-burned-subtitle.png");
    // The source preview shows no subtitle.
    Ui().Trigger("PM_SourceVideo");
    Ui().WaitForPreview();
    QVERIFY(Ui().Preview().SourceImage().convertToFormat(QImage::Format_RGB32) == plainInCue);
  }

  // An embedded track is drawn from the source itself: the one chosen, not
  // the first (here the second track's cue is later than the first's).
  void burnedEmbeddedTrack() {
    FDriver = std::make_unique<TWindowDriver>();
    const QString first = Ui().HomeFile("first.srt"), second = Ui().HomeFile("second.srt");
    for (const auto& [file, cue] : {std::pair{first, "00:00:00,000 --> 00:00:00,400"},
                                    std::pair{second, "00:00:00,600 --> 00:00:01,000"}}) {
      QFile srt(file);
      QVERIFY(srt.open(QIODevice::WriteOnly));
      srt.write(QByteArray("1\n") + cue + "\nWWWWWWWWWW\n");
    }
    const QString film = Ui().HomeFile("two subtitles.mkv");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1",
                            "-i", first, "-i", second, "-map", "0:v", "-map", "1", "-map", "2", "-c:v", "mpeg4",
                            "-c:s", "srt", film});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QVERIFY(QFile::copy(film, Ui().HomeFile("other.mkv")));
    Ui().Start();
    Ui().AddWithDialog({film, Ui().HomeFile("other.mkv")});
    const int row = Ui().TaskNames().indexOf("two subtitles.mkv");
    TSourceFacts facts = Ui().Record(row);
    for (int stream : {1, 2}) {
      TSourceTrack track = Text("und", "subrip");
      track.Stream = stream;
      facts.SrcSubtitleTracks << track;
    }
    Ui().SetSourceFacts(row, facts);
    Ui().SelectRow(1 - row);
    Ui().SelectRow(row);
    const auto pictureAt = [this](int64_t pts) {
      Ui().Preview().SeekTo(pts, true, false, false);
      Ui().WaitForPreview();
      return Ui().Preview().SourceImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage plainEarly = pictureAt(200000), plainLate = pictureAt(800000);
    Ui().Find<QTabWidget>("PageControlVideo")->setCurrentWidget(Ui().Find<QWidget>("TabSheetTracks"));
    Ui().ChooseIndex("ComboBoxSubtitles", smBurn);
    Ui().ChooseIndex("ComboBoxBurnTrack", 1);
    Ui().WaitForPreview();
    QVERIFY2(pictureAt(200000) == plainEarly, "the first track was drawn");
    QVERIFY2(pictureAt(800000) != plainLate, "the chosen track was not drawn");
  }

  // A language switch at run time says the panel's words anew and keeps the
  // choices shown.
  void languageSwitch() {
    StartWithFilm(TWindowDriver::BuildLanguages());
    Ui().ChooseIndex("ComboBoxAudioTracks", atChosen);
    Ui().ChooseIndex("ComboBoxSubtitles", smKeep);
    Shot("tracks-english.png");
    Ui().ChooseLanguage("German");
    auto* audio = Ui().Find<QComboBox>("ComboBoxAudioTracks");
    QCOMPARE(audio->currentIndex(), int(atChosen));
    QCOMPARE(audio->currentText(), QStringLiteral("Gewählte Spuren"));
    QCOMPARE(Ui().Find<QComboBox>("ComboBoxSubtitles")->currentText(), QStringLiteral("Behalten"));
    auto* list = Ui().Find<QListWidget>("ListAudioTracks");
    QVERIFY(list->item(1)->text().contains("Standard"));
    QCOMPARE(Ticks(list), QStringList({"-", "x", "-"}));
    QCOMPARE(Ui().Find<QTabWidget>("PageControlVideo")->tabText(3), QStringLiteral("Spuren"));
    Shot("tracks-german.png");
    QCOMPARE(Ui().SessionSettings(0).AudioTrackList, QStringLiteral("2"));
  }

  void cleanup() { FDriver.reset(); }
};

QTEST_MAIN(TrackPanelTest)
#include "track_panel_test.moc"
