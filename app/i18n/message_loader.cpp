/*
 * Loads the "Messages" section of a language file into the shared message texts. The file's keys
 * are first gathered into a hash keyed by lower-case name. Then each entry of a fixed table of key
 * names and member pointers is looked up there, and a key the file lacks takes its English
 * default. So every listed member is rewritten on each call, and no text from an earlier language
 * survives.
 */
#include "i18n/message_loader.h"

#include <QHash>

#include "core/ini_file.h"
#include "core/message_texts.h"

namespace vc {

namespace {

// Pairs a key name as the file spells it with the TMessageTexts member that key fills.
struct TMessageKey {
  const char* Key;
  QString TMessageTexts::*Text;
};

// One member name gives both the key string and the member pointer, so the two cannot differ in
// spelling.
#define VC_MESSAGE_KEY(name) {#name, &TMessageTexts::name}
// Only members listed here are touched by LoadMessages; any other TMessageTexts member keeps
// whatever it held.
constexpr TMessageKey MessageKeys[] = {
    VC_MESSAGE_KEY(MS_Auto),         VC_MESSAGE_KEY(MS_Preview),     VC_MESSAGE_KEY(MS_Ready),
    VC_MESSAGE_KEY(MS_Pause),        VC_MESSAGE_KEY(MS_Resume),      VC_MESSAGE_KEY(MS_Close),
    VC_MESSAGE_KEY(MS_Error),        VC_MESSAGE_KEY(MS_ErrorLib),    VC_MESSAGE_KEY(MS_ErrorOpen),
    VC_MESSAGE_KEY(MS_ErrorCvt),     VC_MESSAGE_KEY(MS_Info),        VC_MESSAGE_KEY(MS_InfoWait),
    VC_MESSAGE_KEY(MS_InfoNoFile),   VC_MESSAGE_KEY(MS_InfoNoTask),  VC_MESSAGE_KEY(MS_InfoCancelTask),
    VC_MESSAGE_KEY(MS_InfoComplet),  VC_MESSAGE_KEY(MS_InfoSeek),    VC_MESSAGE_KEY(MS_InfoConfirm),
    VC_MESSAGE_KEY(MS_InfoDelAll),   VC_MESSAGE_KEY(MS_InfoDelSel),  VC_MESSAGE_KEY(MS_InfoDelUnSel),
    VC_MESSAGE_KEY(MS_InfoLocat),    VC_MESSAGE_KEY(MS_Video),       VC_MESSAGE_KEY(MS_Audio),
    VC_MESSAGE_KEY(MS_RefusedSampleRate), VC_MESSAGE_KEY(MS_RefusedFrameSize),
    VC_MESSAGE_KEY(MS_Warning),      VC_MESSAGE_KEY(MS_Skipped),     VC_MESSAGE_KEY(MS_Stopped),
    VC_MESSAGE_KEY(MS_InfoSkipped),  VC_MESSAGE_KEY(MS_InfoCloseRunning),
    VC_MESSAGE_KEY(MS_NotRegular),   VC_MESSAGE_KEY(MS_Probing),     VC_MESSAGE_KEY(MS_RestoreDropped),
    VC_MESSAGE_KEY(MS_StillReading),
    VC_MESSAGE_KEY(MS_Waiting),      VC_MESSAGE_KEY(MS_Converting),  VC_MESSAGE_KEY(MS_Done),
    VC_MESSAGE_KEY(MS_NotifyTitle),  VC_MESSAGE_KEY(MS_NotifyCounts), VC_MESSAGE_KEY(MS_NotifySkipped),
    VC_MESSAGE_KEY(MS_NotifyStopped),
};
#undef VC_MESSAGE_KEY

}  // namespace

void LoadMessages(const QString& languageFile) {
  // A key written twice counts once, as the INI reader reads it: the first line.
  QHash<QString, QString> found;
  // Keys are lower-cased so "ms_ready" and "MS_Ready" meet, and a key already stored keeps its
  // first value.
  for (const auto& [key, value] : TIniFile(languageFile).ReadSectionValues(QStringLiteral("Messages")))
    if (!found.contains(key.toLower())) found.insert(key.toLower(), value);
  const TMessageTexts defaults = TMessageTexts::EnglishDefaults();
  TMessageTexts& texts = Messages();
  for (const TMessageKey& entry : MessageKeys) {
    // For example, the entry MS_Ready is looked up as "ms_ready".
    const auto it = found.constFind(QString::fromLatin1(entry.Key).toLower());
    // A key present with an empty value stays empty; only a key that is absent falls back to the
    // English default.
    texts.*entry.Text = it != found.cend() ? *it : defaults.*entry.Text;
  }
}

}  // namespace vc
