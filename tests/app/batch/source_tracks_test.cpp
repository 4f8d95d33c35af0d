// The probe's account of every track of a source: a film made here with the
// reference ffmpeg carries three sound tracks in three languages (the second
// flagged default), a forced SRT and a titled ASS track, an attached font and
// two chapters; subtitle files beside a source are its last tracks.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "batch/source_probe.h"
#include "batch/subtitle_files.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/decoder.h"
#include "engine/encoder.h"

namespace {

// A fixed system path. initTestCase stops at once if the font is absent, because the film attaches
// it.
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// "-nostdin" keeps ffmpeg from reading the console, and "-y" overwrites. The result is empty on
// exit code 0 and otherwise holds ffmpeg's error output. Waiting longer than 120 s gives a fixed
// message instead.
QString Ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000)) return "ffmpeg did not finish";
  return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAllStandardError());
}

// True only when the file opens and every byte is written.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two cues, 0.2 to 1.0 s and 1.2 to 1.8 s, both within the two-second film.
const QByteArray Srt = "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n2\n00:00:01,200 --> 00:00:01,800\nAgain\n";
// A minimal script with one style that uses the attached DejaVu Sans, and one line of dialogue.
const QByteArray Ass =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,"
    "10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.20,0:00:01.50,Default,,0,0,0,,Bonjour\n";

// One line per track, used as the failure text of the track comparisons so that a mismatch shows
// every field that was actually read.
QString Describe(const vc::TSourceTracks& tracks) {
  QStringList lines;
  for (const vc::TSourceTrack& t : tracks)
    lines << QString("stream %1 file '%2' %3 '%4' '%5' default %6 forced %7 channels %8 '%9' %10 Hz %11 b/s %12 bits "
                     "bitmap %13")
                 .arg(t.Stream)
                 .arg(t.File, t.Codec, t.Language, t.Title)
                 .arg(t.Default)
                 .arg(t.Forced)
                 .arg(t.Channels)
                 .arg(t.Layout)
                 .arg(t.SampleRate)
                 .arg(t.BitRate)
                 .arg(t.Bits)
                 .arg(t.Bitmap);
  return lines.join('\n');
}

// Sets only the stream, codec and language. Tests assign the other fields where the expected track
// differs from the defaults.
vc::TSourceTrack Track(int stream, const char* codec, const char* language) {
  vc::TSourceTrack track;
  track.Stream = stream;
  track.Codec = codec;
  track.Language = language;
  return track;
}

}  // namespace

class SourceTracksTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  // Declared before Encoder, so it is constructed before the encoder and destroyed after it.
  vc::TQtMainThreadBridge Bridge;
  engine::TFFEncoder Encoder;
  QString Path(const QString& name) const { return Dir.filePath(name); }

  // Closing the decoder after each probe leaves the shared decoder with no open file between
  // tests. A failed open clears FileName, which is how the tests detect it.
  vc::TCusOutputOptions Probe(const QString& file) {
    vc::TCusOutputOptions record;
    record.FileName = file;
    const vc::TSourceProbe probe = vc::ProbeSourceInto(*Encoder.Decoder(), record);
    Encoder.Decoder()->CloseFile();
    if (!probe.Opened) record.FileName.clear();
    return record;
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    QVERIFY2(QFile::exists(FontFile), FontFile);
    QVERIFY(Write(Path("forced.srt"), Srt) && Write(Path("styled.ass"), Ass));
    // Chapter times are in milliseconds: 0 to 1000 and 1000 to 2000 give two one-second chapters.
    QVERIFY(Write(Path("chapters.txt"), ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n"));
    // A tone per language, each in its own layout and codec.
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2"};
    // The tones are inputs 1 to 3, which the filter graph refers to as 1:a, 2:a and 3:a.
    for (const char* tone : {"sine=frequency=300:sample_rate=48000:duration=2",
                             "sine=frequency=500:sample_rate=48000:duration=2",
                             "sine=frequency=700:sample_rate=44100:duration=2"})
      arguments << "-f" << "lavfi" << "-i" << tone;
    // These inputs follow the tones as numbers 4, 5 and 6: the SRT, the ASS and the chapter
    // metadata.
    arguments << "-i" << Path("forced.srt") << "-i" << Path("styled.ass") << "-i" << Path("chapters.txt");
    // The map order fixes the stream indices that readsEveryTrack expects: video 0, French 1,
    // English 2, Spanish 3, SRT 4, ASS 5. Dispositions are cleared on the first and third sound
    // tracks, so only the English one is marked default.
    arguments << "-filter_complex"
              << "[1:a]aformat=channel_layouts=stereo[fr];[2:a]aformat=channel_layouts=5.1(side)[en];"
                 "[3:a]aformat=channel_layouts=mono:sample_fmts=s16[es]"
              << "-map" << "0:v" << "-map" << "[fr]" << "-map" << "[en]" << "-map" << "[es]" << "-map" << "4:s"
              << "-map" << "5:s" << "-map_chapters" << "6" << "-c:v" << "mpeg4" << "-c:a:0" << "ac3" << "-b:a:0"
              << "128k" << "-c:a:1" << "ac3" << "-b:a:1" << "384k" << "-c:a:2" << "flac" << "-c:s" << "copy"
              << "-metadata:s:a:0" << "language=fre" << "-metadata:s:a:1" << "language=eng" << "-metadata:s:a:1"
              << "title=Director" << "-metadata:s:a:2" << "language=spa" << "-disposition:a:0" << "0"
              << "-disposition:a:1" << "default" << "-disposition:a:2" << "0" << "-metadata:s:s:0" << "language=eng"
              << "-disposition:s:0" << "forced" << "-metadata:s:s:1" << "language=fre" << "-metadata:s:s:1"
              << "title=Styled" << "-disposition:s:1" << "0" << "-attach" << FontFile << "-metadata:s:t:0"
              << "mimetype=application/x-truetype-font" << Path("film.mkv");
    QCOMPARE(Ffmpeg(arguments), QString());
  }

  // Every fact of every track, as the reference ffprobe would name it.
  void readsEveryTrack() {
    const vc::TCusOutputOptions record = Probe(Path("film.mkv"));
    QVERIFY(!record.FileName.isEmpty());

    // A "Bits" value is expected only for the FLAC track.
    vc::TSourceTrack french = Track(1, "ac3", "fre");
    french.Channels = 2;
    french.Layout = "stereo";
    french.SampleRate = 48000;
    french.BitRate = 128000;
    vc::TSourceTrack english = Track(2, "ac3", "eng");
    english.Title = "Director";
    english.Default = true;
    english.Channels = 6;
    english.Layout = "5.1(side)";
    english.SampleRate = 48000;
    english.BitRate = 384000;
    vc::TSourceTrack spanish = Track(3, "flac", "spa");
    spanish.Channels = 1;
    spanish.Layout = "mono";
    spanish.SampleRate = 44100;
    spanish.Bits = 16;  // lossless: its depth is kept
    const vc::TSourceTracks audio{french, english, spanish};
    // Compares whole track records, so any extra or missing field makes the test fail.
    QVERIFY2(record.SrcAudioTracks == audio, qPrintable(Describe(record.SrcAudioTracks)));

    vc::TSourceTrack srt = Track(4, "subrip", "eng");
    srt.Forced = true;
    vc::TSourceTrack ass = Track(5, "ass", "fre");
    ass.Title = "Styled";
    const vc::TSourceTracks subtitles{srt, ass};
    QVERIFY2(record.SrcSubtitleTracks == subtitles, qPrintable(Describe(record.SrcSubtitleTracks)));
    // Lists the embedded subtitle codecs in stream order.
    QCOMPARE(record.SrcSubtitleCodecs, QStringList({"subrip", "ass"}));
    QCOMPARE(record.SrcAttachments, 1);
    QCOMPARE(record.SrcChapters, 2);
    // The first sound track is still what the older fields describe.
    QCOMPARE(record.SrcChannels, 2);
    QCOMPARE(record.SrcAudioBitRate, 128000);
  }

  // Subtitle files with the source's name follow its own tracks, sorted by
  // name, with the language and "forced" their names carry; other files and
  // files that are no subtitles are not taken.
  void findsSubtitleFilesBeside() {
    // The folder holds the matching files together with decoys, covering a file named after
    // another source, a wrong suffix, another name and a file that has no subtitle content.
    const QString folder = Path("beside");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(Path("film.mkv"), folder + "/film.mkv"));
    QVERIFY(Write(folder + "/film.srt", Srt));
    QVERIFY(Write(folder + "/film.fr.srt", Srt));
    // An upper-case suffix is still taken, and "forced" in the name sets the forced flag.
    QVERIFY(Write(folder + "/film.de.forced.ASS", Ass));
    QVERIFY(Write(folder + "/film.eng.vtt", "WEBVTT\n\n00:00.200 --> 00:01.000\nHello\n"));
    QVERIFY(Write(folder + "/film.notes.srt", "this is not a subtitle file at all, only a note\n"));
    QVERIFY(Write(folder + "/film2.srt", Srt));       // another source's
    QVERIFY(Write(folder + "/film.txt", Srt));        // not a subtitle suffix
    QVERIFY(Write(folder + "/other.fr.srt", Srt));
    // A name with a pattern's characters finds its own files only.
    QVERIFY(QFile::copy(Path("film.mkv"), folder + "/film [1971]*.mkv"));
    QVERIFY(Write(folder + "/film [1971]*.en.srt", Srt));
    QVERIFY(Write(folder + "/film 1.srt", Srt));

    const vc::TCusOutputOptions record = Probe(folder + "/film.mkv");
    auto file = [&folder](const char* name, const char* codec, const char* language, bool forced = false) {
      // Files beside the source are not streams of it, so their stream is -1.
      vc::TSourceTrack track = Track(-1, codec, language);
      track.File = folder + "/" + name;
      track.Forced = forced;
      return track;
    };
    // Two embedded tracks plus four files. The notes file is refused for its content, and
    // film2.srt, film.txt and other.fr.srt are refused for their names.
    QCOMPARE(record.SrcSubtitleTracks.size(), 6);
    // Sorted by file name in byte order ("film.de", "film.eng", "film.fr", "film.srt"). The
    // languages "de" and "fr" come back as "ger" and "fre", and a name with no language gives an
    // empty language.
    const vc::TSourceTracks files{file("film.de.forced.ASS", "ass", "ger", true), file("film.eng.vtt", "webvtt", "eng"),
                                  file("film.fr.srt", "subrip", "fre"), file("film.srt", "subrip", "")};
    QVERIFY2(record.SrcSubtitleTracks.mid(2) == files, qPrintable(Describe(record.SrcSubtitleTracks.mid(2))));
    // Only the embedded tracks are streams of the source.
    QCOMPARE(record.SrcSubtitleCodecs, QStringList({"subrip", "ass"}));
    const vc::TCusOutputOptions bracketed = Probe(folder + "/film [1971]*.mkv");
    // Two embedded tracks plus "film [1971]*.en.srt".
    QCOMPARE(bracketed.SrcSubtitleTracks.size(), 3);
    QVERIFY2(bracketed.SrcSubtitleTracks[2] == file("film [1971]*.en.srt", "subrip", "eng"),
             qPrintable(Describe(bracketed.SrcSubtitleTracks)));
  }

  // A subtitle file named by hand: its language from the words after its
  // name; a file that holds no subtitles is refused with its name.
  void readsANamedSubtitleFile() {
    QVERIFY(Write(Path("talk.es.forced.srt"), Srt));
    vc::TSourceTrack track;
    QString error;
    QVERIFY2(vc::ReadSubtitleFile(Path("talk.es.forced.srt"), track, error), qPrintable(error));
    // "es" in the name gives the language "spa", and "forced" sets the forced flag.
    vc::TSourceTrack expected = Track(-1, "subrip", "spa");
    expected.File = Path("talk.es.forced.srt");
    expected.Forced = true;
    QVERIFY2(track == expected, qPrintable(Describe({track})));
    // An audio-only Matroska file whose name contains ".srt" but which carries no subtitle stream.
    QCOMPARE(Ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.2", Path("tone.srt.mka")}), QString());
    QVERIFY(!vc::ReadSubtitleFile(Path("tone.srt.mka"), track, error));
    // The refusal text is the file's path followed by " holds no subtitles".
    QVERIFY2(error == Path("tone.srt.mka") + " holds no subtitles", qPrintable(error));
    QVERIFY(!vc::ReadSubtitleFile(Path("missing.srt"), track, error));
    // Only the beginning of the message is fixed, so any further detail that follows it is
    // allowed.
    QVERIFY2(error.startsWith("cannot read the subtitle file " + Path("missing.srt")), qPrintable(error));
  }
};

QTEST_GUILESS_MAIN(SourceTracksTest)
#include "source_tracks_test.moc"
