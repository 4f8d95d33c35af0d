#pragma once
// Language tags as containers carry them ("eng", "fre"/"fra") and as people
// write them in file names and on command lines ("en", "fr").
#include <QString>

namespace vc {

// The language a word names, as the containers tag it: a three-letter code
// as written ("fra", "fre"), a two-letter one as its ISO 639-2 code ("fr":
// "fre"); empty when the word is no language code.
QString LanguageOfWord(const QString& word);

// The two tags name one language ("fr", "fra" and "fre" do; so do equal texts).
bool SameLanguage(const QString& a, const QString& b);

}  // namespace vc
