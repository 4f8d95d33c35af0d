// The track modes and forced-only are remembered from one start to the
// next; a chosen track list and the burned track's number belong to one
// source and are not.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "session/remembered_settings.h"

class RememberedTrackChoicesTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;

 private slots:
  void modesAreRemembered() {
    struct Case {
      const char* What;
      int AudioTracks, Subtitles, BurnTrack;
      bool Forced;
      int RememberedAudioTracks;
    } cases[] = {
        {"defaults", vc::atDefault, vc::smAuto, 0, false, vc::atDefault},
        {"all, kept, forced only", vc::atAll, vc::smKeep, 0, true, vc::atAll},
        {"none", vc::atAll, vc::smNone, 0, false, vc::atAll},
        {"a chosen list is the default track next time", vc::atChosen, vc::smAuto, 0, false, vc::atDefault},
        {"burning the third track is burning the first", vc::atDefault, vc::smBurn, 2, false, vc::atDefault},
    };
    for (const Case& c : cases) {
      const QString file = Dir.filePath(QString("%1.ini").arg(c.What));
      const vc::TRememberedSettings settings(file);
      vc::TRememberedChoices choices;
      choices.HasOutputSettings = true;
      choices.Output.FormatIndex = 3;
      choices.Output.AudioTracks = c.AudioTracks;
      choices.Output.AudioTrackList = c.AudioTracks == vc::atChosen ? "2,eng" : "";
      choices.Output.Subtitles = c.Subtitles;
      choices.Output.BurnTrack = c.BurnTrack;
      choices.Output.ForcedSubtitlesOnly = c.Forced;
      QVERIFY2(settings.Save(choices), c.What);
      const vc::TRememberedChoices loaded = settings.Load();
      QVERIFY2(loaded.HasOutputSettings, c.What);
      QVERIFY2(loaded.Output.AudioTracks == c.RememberedAudioTracks, c.What);
      QVERIFY2(loaded.Output.AudioTrackList.isEmpty(), c.What);
      QVERIFY2(loaded.Output.Subtitles == c.Subtitles && loaded.Output.BurnTrack == 0, c.What);
      QVERIFY2(loaded.Output.ForcedSubtitlesOnly == c.Forced, c.What);

      // Taking the remembered settings into a task leaves no list or
      // number of another source behind.
      vc::TCusOutputOptions task;
      task.AudioTracks = vc::atChosen;
      task.AudioTrackList = "3";
      task.BurnTrack = 4;
      vc::TRememberedSettings::CopyOutputSettings(choices.Output, task);
      QVERIFY2(task.AudioTracks == c.RememberedAudioTracks && task.AudioTrackList.isEmpty(), c.What);
      QVERIFY2(task.Subtitles == c.Subtitles && task.BurnTrack == 0 && task.ForcedSubtitlesOnly == c.Forced, c.What);
    }
  }

  // A settings file from before: the defaults; a value out of range: the default.
  void olderAndDamagedFiles() {
    const QString file = Dir.filePath("old.ini");
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[OUTPUT]\nFormat=mp4\nVideoEncoder=\nSubtitles=9\n");
    ini.close();
    const vc::TRememberedChoices loaded = vc::TRememberedSettings(file).Load();
    QVERIFY(loaded.HasOutputSettings);
    QCOMPARE(loaded.Output.AudioTracks, int(vc::atDefault));
    QCOMPARE(loaded.Output.Subtitles, int(vc::smAuto));
    QVERIFY(!loaded.Output.ForcedSubtitlesOnly);
  }
};

QTEST_GUILESS_MAIN(RememberedTrackChoicesTest)
#include "remembered_track_choices_test.moc"
