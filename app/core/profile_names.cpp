/*
 * Gives each profile row a short name (its key, or field 0 for audio-only keys) and finds a row by
 * that name or its display name.
 */
#include "core/profile_names.h"

#include "core/format_profiles.h"

namespace vc {

QString ProfileShortName(int row) {
  const QString key = ProfileField(row, 1);
  return IsAudioOnlyKey(key) ? ProfileField(row, 0) : key;
}

int FindProfile(const QString& name) {
  const QString wanted = name.trimmed();
  // Rows are tried in order, so the first match wins; only the wanted name is trimmed.
  for (int row = 0; row < FormatProfileCount; ++row)
    if (wanted.compare(ProfileShortName(row), Qt::CaseInsensitive) == 0 ||
        wanted.compare(ProfileField(row, 2), Qt::CaseInsensitive) == 0)
      return row;
  return -1;
}

}  // namespace vc
