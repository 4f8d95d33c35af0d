// The stored task list keeps every track fact and track choice of a task; a
// list stored before they were kept reads with the defaults, and a damaged
// track or choice drops only its task.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/task_list_store.h"

namespace {

// Builds an AC3 sound track at 48 kHz and 384 kb/s; only the stream number, language, channel
// count and layout vary, so two calls give tracks that differ in those fields alone.
vc::TSourceTrack Sound(int stream, const char* language, int channels, const char* layout) {
  vc::TSourceTrack track;
  track.Stream = stream;
  track.Codec = "ac3";
  track.Language = language;
  track.Channels = channels;
  track.Layout = layout;
  track.SampleRate = 48000;
  track.BitRate = 384000;
  return track;
}

// Writes the bytes exactly as given, so a test can hand-craft a list's JSON; true only when the
// file opens and every byte is written.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// Dir is one temporary folder shared by every slot; each slot writes under its own file name, and
// the damaged-value loop reuses one name, overwriting it on each turn.
class TaskListStoreTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;

 private slots:
  // Round trip: every track fact and choice gets a value other than its default, including a title
  // with a quote and accented letters, a 24-bit track and a subtitle named by File instead of
  // Stream.
  void keepsTracksAndChoices() {
    vc::TStoredTask task;
    vc::TCusOutputOptions& r = task.Record;
    r.FileName = "/films/Le film.mkv";
    r.SrcAudioTracks = {Sound(1, "fre", 2, "stereo"), Sound(2, "eng", 6, "5.1(side)")};
    r.SrcAudioTracks[1].Default = true;
    r.SrcAudioTracks[1].Title = "Réalisateur \"commentaire\"";
    r.SrcAudioTracks[0].Bits = 24;
    vc::TSourceTrack bitmap;
    bitmap.Stream = 3;
    bitmap.Codec = "hdmv_pgs_subtitle";
    bitmap.Bitmap = true;
    bitmap.Forced = true;
    vc::TSourceTrack beside;
    beside.File = "/films/Le film.fr.srt";
    beside.Codec = "subrip";
    beside.Language = "fre";
    r.SrcSubtitleTracks = {bitmap, beside};
    r.SrcSubtitleCodecs = {"hdmv_pgs_subtitle"};
    r.SrcAttachments = 3;
    r.SrcChapters = 12;
    r.AudioTracks = vc::atChosen;
    r.AudioTrackList = "2,fre";
    r.Subtitles = vc::smBurn;
    r.BurnTrack = 1;
    r.ForcedSubtitlesOnly = true;
    const QString path = Dir.filePath("tasks.json");
    QString error;
    QVERIFY2(vc::SaveTaskList(path, {task}, error), qPrintable(error));
    std::vector<vc::TStoredTask> read;
    QVERIFY(vc::LoadTaskList(path, read));
    QCOMPARE(read.size(), size_t(1));
    // The record is compared through its source-facts and settings bases separately, so only the
    // fields of those two parts must survive the save and load.
    QVERIFY(static_cast<const vc::TSourceFacts&>(read[0].Record) == static_cast<const vc::TSourceFacts&>(r));
    QVERIFY(static_cast<const vc::TTaskSettings&>(read[0].Record) == static_cast<const vc::TTaskSettings&>(r));
  }

  // A list written before tracks were kept: the task comes back with no
  // tracks and the default choices.
  void readsOlderListsWithDefaults() {
    const QString path = Dir.filePath("old.json");
    // The JSON has no track lists, attachments, chapters or track-choice keys, so each of these
    // must come back at its default.
    QVERIFY(Write(path, R"({"Kind": "video-converter task list", "Version": 1, "Tasks": [{"Checked": true,
      "Record": {"FileName": "/films/a.mkv", "FormatIndex": 3, "SrcChannels": 2, "SrcSubtitleCodecs": ["subrip"],
                 "SrcDuration": "2000000"}}]})"));
    std::vector<vc::TStoredTask> read;
    QVERIFY(vc::LoadTaskList(path, read));
    QCOMPARE(read.size(), size_t(1));
    const vc::TCusOutputOptions& r = read[0].Record;
    QCOMPARE(r.SrcSubtitleCodecs, QStringList{"subrip"});
    QVERIFY(r.SrcAudioTracks.isEmpty() && r.SrcSubtitleTracks.isEmpty());
    QCOMPARE(r.SrcAttachments, 0);
    QCOMPARE(r.SrcChapters, 0);
    // The expected settings are a default TTaskSettings with only FormatIndex set to the file's 3,
    // so every choice read from an absent key must equal its default.
    QVERIFY(static_cast<const vc::TTaskSettings&>(r) == [] {
      vc::TTaskSettings settings;
      settings.FormatIndex = 3;
      return settings;
    }());
  }

  // Each damaged value drops its task alone.
  void dropsDamagedTracksAndChoices() {
    // Each entry is one bad key: an AudioTracks value of 3, a negative Subtitles, BurnTrack or
    // SrcChapters, a track list that is an object, a track that is a bare number, and subtitle
    // tracks whose Stream and File disagree.
    const char* const damaged[] = {
        R"("AudioTracks": 3)",
        R"("Subtitles": -1)",
        R"("BurnTrack": -2)",
        R"("SrcChapters": -1)",
        R"("SrcAudioTracks": {"Stream": 1})",
        R"("SrcAudioTracks": [3])",
        R"("SrcSubtitleTracks": [{"Stream": -1}])",                     // a file track without its file
        R"("SrcSubtitleTracks": [{"Stream": 2, "File": "/a.srt"}])",  // both a stream and a file
        R"("SrcSubtitleTracks": [{"Stream": -5, "File": "/a.srt"}])",
    };
    for (const char* value : damaged) {
      const QString path = Dir.filePath("damaged.json");
      // The damaged task comes first and a good one second, so the load must still succeed, count
      // exactly one dropped task through its third argument and keep the good task.
      const QByteArray list = QByteArray(R"({"Kind": "video-converter task list", "Version": 1, "Tasks": [)") +
                              R"({"Record": {"FileName": "/films/bad.mkv", )" + value + "}}, " +
                              R"({"Record": {"FileName": "/films/good.mkv", "AudioTracks": 1}}]})";
      QVERIFY(Write(path, list));
      std::vector<vc::TStoredTask> read;
      int dropped = 0;
      // The damaged value doubles as the failure message, naming the key that broke the load.
      QVERIFY2(vc::LoadTaskList(path, read, &dropped), value);
      QVERIFY2(dropped == 1 && read.size() == 1, value);
      QCOMPARE(read[0].Record.FileName, QString("/films/good.mkv"));
      // The good task stores AudioTracks as 1, which must read back equal to atAll.
      QCOMPARE(read[0].Record.AudioTracks, int(vc::atAll));
    }
  }
};

QTEST_GUILESS_MAIN(TaskListStoreTest)
#include "task_list_store_test.moc"
