// Which sound tracks a task's choice names (numbers from 1, languages in any of
// their codes, "fr", "fra", "fre"), a subtitle file as a track, and the filter
// that burns one in.
#include <QTest>

#include "core/language_tags.h"
#include "core/track_choice.h"

using namespace vc;

namespace {

// Makes one track per language with Stream numbers 1, 2, 3 in order; defaultNumber counts from 1,
// so 0 flags none, and with {"fra","eng","eng"} and 2 the first English track is the default.
TSourceTracks Tracks(const QStringList& languages, int defaultNumber) {
  TSourceTracks tracks;
  for (int i = 0; i < languages.size(); ++i) {
    TSourceTrack track;
    track.Stream = i + 1;
    track.Language = languages[i];
    track.Default = i + 1 == defaultNumber;
    tracks << track;
  }
  return tracks;
}

}  // namespace

class TrackChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  // The flagged track's number is returned, the first track's when none is flagged, and 0 for an
  // empty list.
  void defaultTrack() {
    QCOMPARE(DefaultTrackNumber(Tracks({"fra", "eng", "eng"}, 2)), 2);
    QCOMPARE(DefaultTrackNumber(Tracks({"fra", "eng"}, 0)), 1);  // none flagged: the first
    QCOMPARE(DefaultTrackNumber({}), 0);
  }

  void chosenTracks_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("numbers");
    // With tracks fra, eng, eng, the answer is sorted, repeat-free numbers from 1: "3,1" gives
    // {1,3}, and an empty item such as "1,,2" empties the whole answer.
    QTest::newRow("numbers") << "3,1" << QList<int>{1, 3};
    QTest::newRow("spaces and repeats") << " 2 , 2" << QList<int>{2};
    QTest::newRow("an empty item spoils the list") << "1,,2" << QList<int>{};
    QTest::newRow("a language names each of its tracks") << "eng" << QList<int>{2, 3};
    QTest::newRow("languages, any case") << "FRA,eng" << QList<int>{1, 2, 3};
    QTest::newRow("numbers and languages") << "fra,3" << QList<int>{1, 3};
    QTest::newRow("no such track") << "4,deu,0" << QList<int>{};
    QTest::newRow("empty") << "" << QList<int>{};
  }
  void chosenTracks() {
    QFETCH(QString, list);
    QFETCH(QList<int>, numbers);
    QCOMPARE(ChosenTrackNumbers(Tracks({"fra", "eng", "eng"}, 2), list), numbers);
    // Writing the expected numbers back out with TrackListText and choosing again must give the
    // same numbers, so the text round-trips, the empty list included.
    QCOMPARE(ChosenTrackNumbers(Tracks({"fra", "eng", "eng"}, 2), TrackListText(numbers)), numbers);
  }

  void subtitleFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("language");
    // The codec comes from the extension in any case (.srt subrip, .ass and .ssa ass, .vtt webvtt,
    // anything else empty); the language is a two- or three-letter name part before it,
    // lower-cased, so "my.film.srt" has none.
    QTest::newRow("srt") << "/v/film.srt" << "subrip" << "";
    QTest::newRow("language tag") << "/v/film.fr.srt" << "subrip" << "fr";
    QTest::newRow("three letters, upper case") << "/v/film.ENG.ASS" << "ass" << "eng";
    QTest::newRow("ssa") << "/v/film.ssa" << "ass" << "";
    QTest::newRow("vtt") << "/v/a.b.deu.vtt" << "webvtt" << "deu";
    QTest::newRow("a longer name part is no language") << "/v/my.film.srt" << "subrip" << "";
    QTest::newRow("unknown kind") << "/v/film.txt" << "" << "";
  }
  void subtitleFile() {
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(QString, language);
    const TSourceTrack track = SubtitleFileTrack(file);
    QCOMPARE(track.File, file);
    // A file track carries Stream -1, and the store's damaged-value test rejects any other Stream
    // beside a File.
    QCOMPARE(track.Stream, -1);
    QCOMPARE(track.Codec, codec);
    QCOMPARE(track.Language, language);
  }

  // The preview's burned-in track: the filter counts the file's subtitle
  // streams (bitmap ones too); a file beside the source is read on its own.
  void burnedSubtitleFilter_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("filter");
    QTest::newRow("kept, not burned") << int(smKeep) << 1 << "";
    QTest::newRow("first embedded") << int(smBurn) << 0 << "subtitles=filename=/v/my\\\\:film.mkv:si=0";
    QTest::newRow("second embedded") << int(smBurn) << 2 << "subtitles=filename=/v/my\\\\:film.mkv:si=2";
    QTest::newRow("drawn pictures") << int(smBurn) << 1 << "";
    QTest::newRow("a file") << int(smBurn) << 3 << "subtitles=filename=/v/film.fr.srt";
    QTest::newRow("no such track") << int(smBurn) << 4 << "";
  }
  void burnedSubtitleFilter() {
    QFETCH(int, mode);
    QFETCH(int, track);
    QFETCH(QString, filter);
    TCusOutputOptions record;
    // The colon in the name must come out escaped with two backslashes inside the filter's
    // filename.
    record.FileName = QStringLiteral("/v/my:film.mkv");
    TSourceTrack text, bitmap;
    text.Stream = 2;
    bitmap.Stream = 3;
    bitmap.Bitmap = true;
    // BurnTrack indexes this list from 0: text, bitmap, text, file. The si value counts the
    // source's subtitle streams with the bitmap one included, so index 2 gives si=2; the bitmap
    // index gives no filter, index 3 names the file by its own path without si, and index 4 is
    // past the end.
    record.SrcSubtitleTracks = {text, bitmap, text, SubtitleFileTrack(QStringLiteral("/v/film.fr.srt"))};
    record.Subtitles = mode;
    record.BurnTrack = track;
    QCOMPARE(BurnedSubtitleFilter(record), filter);
  }

  // Indexes from 0, in the list's order; a language in any of its codes.
  void chosenAudioTracks() {
    // Unlike ChosenTrackNumbers, the answer is indexes from 0 in the list's order ("3,1" gives
    // {2,0}), with repeats folded ("2, 2 ,eng" gives {1,2}); a language matches through any of its
    // codes ("FR", "fra" find "fre"), and the untagged track is found only by number ("und" finds
    // nothing).
    vc::TSourceTracks tracks(4);
    tracks[0].Language = "fre";
    tracks[1].Language = "eng";
    tracks[2].Language = "eng";  // a commentary
    tracks[3].Language = "";     // untagged
    struct Case {
      const char* List;
      QList<int> Chosen;
    } cases[] = {
        {"1", {0}},
        {"2,3", {1, 2}},
        {"3,1", {2, 0}},
        {"eng", {1, 2}},
        {"fra", {0}},
        {"FR", {0}},
        {"fre,2,en", {0, 1, 2}},
        {"4", {3}},
        {"5", {}},
        {"deu", {}},
        {"und", {}},
        {"2, 2 ,eng", {1, 2}},
        {"x", {}},
    };
    for (const Case& c : cases) QVERIFY2(vc::ChosenAudioTracks(tracks, c.List) == c.Chosen, c.List);
  }

  void languageWords() {
    struct Case {
      const char* Word;
      // Two-letter codes map to a three-letter form ("fr" to "fre", "de" to "ger"), three-letter
      // ones stay as written but lower-cased ("fra" stays "fra"), and ordinary words or empty text
      // give an empty language.
      const char* Language;
    } cases[] = {{"fr", "fre"}, {"fra", "fra"}, {"fre", "fre"}, {"de", "ger"}, {"ENG", "eng"}, {"es", "spa"},
                 {"forced", ""}, {"film", ""}, {"sdh", ""}, {"", ""}, {"x", ""}, {"the", ""}};
    for (const Case& c : cases) QVERIFY2(vc::LanguageOfWord(c.Word) == c.Language, c.Word);
    // SameLanguage equates codes of one language, compares unknown codes without regard to case,
    // and never matches the empty code.
    QVERIFY(vc::SameLanguage("fra", "fre") && vc::SameLanguage("de", "ger") && vc::SameLanguage("xyz", "XYZ"));
    QVERIFY(!vc::SameLanguage("eng", "fre") && !vc::SameLanguage("", "eng") && !vc::SameLanguage("qqq", "qqa"));
  }
};

QTEST_APPLESS_MAIN(TrackChoiceTest)
#include "track_choice_test.moc"
