/*
 * Loads and saves the choices remembered between starts in an INI file: the language in one
 * section, and the output folder, the same-folder flag, the format and its settings in another.
 * The format is written as its profile's short name and found again by FindProfile; the other
 * output settings go through a table of keys, each with a getter that turns a record field into
 * text and a setter that reads it back. Load, Save and CopyOutputSettings all walk that same
 * table, so a field added to it is stored, restored and copied alike.
 */
#include "session/remembered_settings.h"

#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/profile_names.h"
#include "core/track_choice.h"

namespace vc {

namespace {

// Section names in the settings file; the language sits apart from the output keys so SaveLanguage
// can rewrite it alone.
const QString LanguageSection = QStringLiteral("LANGUAGE");
const QString OutputSection = QStringLiteral("OUTPUT");

// One remembered key of the output section and how it maps onto a record.
struct TKey {
  // The key name in the file; the macros below make it the record field's own name, so renaming a
  // field renames its key and older files lose that value.
  const char* Name;
  // Turns the record's field into the text written to the file.
  QString (*Get)(const TCusOutputOptions&);
  // Parses the file's text into the field, keeping the field's current value when the text does
  // not fit.
  void (*Set)(TCusOutputOptions&, const QString&);
};

QString Number(int value) { return QString::number(value); }
// Anything that is not a whole number inside low..high gives the fallback; for example "7" for
// QualityIndex (0 to 4) keeps the record's value.
int ToInt(const QString& text, int fallback, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= low && value <= high ? value : fallback;
}

// Stores a text field exactly as it stands, in both directions.
#define VC_TEXT_KEY(field)                                                  \
  TKey {                                                                    \
    #field, [](const TCusOutputOptions& r) { return r.field; },            \
        [](TCusOutputOptions& r, const QString& v) { r.field = v; }        \
  }
// Stores an integer field; on reading, the field's current value is the fallback, so a bad or
// out-of-range entry changes nothing.
#define VC_INT_KEY(field, low, high)                                                      \
  TKey {                                                                                  \
    #field, [](const TCusOutputOptions& r) { return Number(r.field); },                  \
        [](TCusOutputOptions& r, const QString& v) { r.field = ToInt(v, r.field, low, high); } \
  }

// The format is kept by its short name, so a longer profile list later
// still finds it; the other boxes by their texts, as the panel selects them.
const TKey Keys[] = {
    VC_TEXT_KEY(VideoEncoder),
    VC_TEXT_KEY(FrameSize),
    VC_INT_KEY(ResizeMode, rmStretch, rmFit),
    VC_TEXT_KEY(VideoBitRate),
    VC_TEXT_KEY(FrameRate),
    VC_TEXT_KEY(AspectRatio),
    VC_INT_KEY(QualityIndex, 0, 4),
    VC_TEXT_KEY(AudioEncoder),
    VC_TEXT_KEY(AudioBitRate),
    VC_TEXT_KEY(SampleRate),
    VC_INT_KEY(ChannelIndex, 0, 2),
    VC_TEXT_KEY(Rotate),
    VC_INT_KEY(Flip, fmNone, fmHorizontal),
    TKey{"WatermarkActive",
         [](const TCusOutputOptions& r) { return Number(r.WatermarkActive ? 1 : 0); },
         [](TCusOutputOptions& r, const QString& v) { r.WatermarkActive = v == QLatin1String("1"); }},
    VC_TEXT_KEY(WatermarkFile),
    VC_INT_KEY(WatermarkPosition, 0, 8),
    VC_INT_KEY(WatermarkMarginX, 0, 100000),
    VC_INT_KEY(WatermarkMarginY, 0, 100000),
    TKey{"WatermarkScale", [](const TCusOutputOptions& r) { return QString::number(r.WatermarkScale); },
         [](TCusOutputOptions& r, const QString& v) {
           // A scale that is unreadable, zero or negative leaves the record's scale as it was.
           bool ok = false;
           const double scale = v.toDouble(&ok);
           if (ok && scale > 0) r.WatermarkScale = scale;
         }},
    // The track modes go from one source to the next; a list of chosen
    // tracks and the burned track's number belong to one source, so a
    // chosen list is remembered as the default track and a burned track as
    // the first one.
    TKey{"AudioTracks",
         [](const TCusOutputOptions& r) { return Number(r.AudioTracks == atAll ? atAll : atDefault); },
         [](TCusOutputOptions& r, const QString& v) { r.AudioTracks = ToInt(v, r.AudioTracks, atDefault, atAll); }},
    VC_INT_KEY(Subtitles, smAuto, smNone),
    TKey{"ForcedSubtitlesOnly",
         [](const TCusOutputOptions& r) { return Number(r.ForcedSubtitlesOnly ? 1 : 0); },
         [](TCusOutputOptions& r, const QString& v) { r.ForcedSubtitlesOnly = v == QLatin1String("1"); }},
};

#undef VC_TEXT_KEY
#undef VC_INT_KEY

}  // namespace

TRememberedChoices TRememberedSettings::Load() const {
  const TIniFile ini(FOptionsFile);
  TRememberedChoices choices;
  // A missing entry keeps the struct's default language.
  choices.Language = ini.ReadString(LanguageSection, QStringLiteral("Default"), choices.Language);
  choices.OutputFolder = ini.ReadString(OutputSection, QStringLiteral("Folder"), QString());
  // Only an explicit "0" turns the choice off; a missing key reads as "1".
  choices.SameFolderForAll =
      ini.ReadString(OutputSection, QStringLiteral("SameFolderForAll"), QStringLiteral("1")) !=
      QLatin1String("0");
  const int row = FindProfile(ini.ReadString(OutputSection, QStringLiteral("Format"), QString()));
  if (row < 0) return choices;  // settings belong to their format: none without it
  choices.HasOutputSettings = true;
  choices.Output.FormatIndex = row;
  for (const TKey& key : Keys) {
    // A sentinel default tells a key absent from the file apart from one stored empty, so an
    // absent key leaves the record's default rather than setting an empty text.
    const QString missing = QStringLiteral("\x01");
    const QString value = ini.ReadString(OutputSection, QLatin1String(key.Name), missing);
    if (value != missing) key.Set(choices.Output, value);
  }
  return choices;
}

bool TRememberedSettings::Save(const TRememberedChoices& choices) const {
  const TIniFile ini(FOptionsFile);
  // Each write runs before "&& ok", so a failed write does not stop the later ones; ok only
  // records that one failed.
  bool ok = SaveLanguage(choices.Language);
  ok = ini.WriteString(OutputSection, QStringLiteral("Folder"), choices.OutputFolder) && ok;
  ok = ini.WriteString(OutputSection, QStringLiteral("SameFolderForAll"),
                       choices.SameFolderForAll ? QStringLiteral("1") : QStringLiteral("0")) &&
       ok;
  // Without output settings neither the format nor any key of the table is written.
  if (!choices.HasOutputSettings) return ok;
  ok = ini.WriteString(OutputSection, QStringLiteral("Format"),
                       ProfileShortName(choices.Output.FormatIndex)) &&
       ok;
  for (const TKey& key : Keys)
    ok = ini.WriteString(OutputSection, QLatin1String(key.Name), key.Get(choices.Output)) && ok;
  return ok;
}

bool TRememberedSettings::SaveLanguage(const QString& language) const {
  return TIniFile(FOptionsFile).WriteString(LanguageSection, QStringLiteral("Default"), language);
}

// Sends every field through its getter and setter, so the copy gets the same conversions as a save
// and load: for example an audio-track mode other than all arrives as the default mode.
void TRememberedSettings::CopyOutputSettings(const TCusOutputOptions& from, TCusOutputOptions& to) {
  to.FormatIndex = from.FormatIndex;
  for (const TKey& key : Keys) key.Set(to, key.Get(from));
  KeepTrackModesOnly(to);
}

}  // namespace vc
