// Which sound tracks a list names: numbers from 1, languages in any of
// their codes ("fr", "fra", "fre"), in the list's order, each track once.
#include <QTest>

#include "core/language_tags.h"
#include "core/track_choice.h"

class TrackChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void chosenTracks() {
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
      const char* Language;
    } cases[] = {{"fr", "fre"}, {"fra", "fra"}, {"fre", "fre"}, {"de", "ger"}, {"ENG", "eng"}, {"es", "spa"},
                 {"forced", ""}, {"film", ""}, {"sdh", ""}, {"", ""}, {"x", ""}, {"the", ""}};
    for (const Case& c : cases) QVERIFY2(vc::LanguageOfWord(c.Word) == c.Language, c.Word);
    QVERIFY(vc::SameLanguage("fra", "fre") && vc::SameLanguage("de", "ger") && vc::SameLanguage("xyz", "XYZ"));
    QVERIFY(!vc::SameLanguage("eng", "fre") && !vc::SameLanguage("", "eng") && !vc::SameLanguage("qqq", "qqa"));
  }
};

QTEST_GUILESS_MAIN(TrackChoiceTest)
#include "track_choice_test.moc"
