/*
 * Stores the task list as one JSON file, and a single record as compact JSON. A save writes a root
 * tagged with a kind and a version, holding each task's row texts and its record from
 * RecordObject, through QSaveFile so that the old file stays in place until commit. A load reads
 * the same layout back. ReadRecord reads every field over a default record. It refuses the whole
 * record when the file name is missing, a 64-bit field or a track list is malformed, or an index
 * lies outside the panels' range, and such tasks are counted as dropped.
 */
#include "core/task_list_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace vc {

namespace {

// Load accepts only this exact number; a file with any other version is refused as a whole.
constexpr int StoreVersion = 1;
// Written as the root's Kind and compared exactly on load, so another JSON file at the path is not
// taken for a task list.
const char* const StoreKind = "video-converter task list";

// 64-bit values are stored as decimal text, because JSON numbers are doubles and lose precision
// above 2^53.
QJsonValue Int64(int64_t value) { return QString::number(value); }
// Fails when the key is missing, is not a string or is not a whole number; the value is written
// only on success, so otherwise the caller's default stays.
bool ReadInt64(const QJsonObject& o, const char* key, int64_t& value) {
  bool ok = false;
  const qlonglong read = o.value(QLatin1String(key)).toString().toLongLong(&ok);
  if (ok) value = read;
  return ok;
}

// A track's fields; zero and empty ones are left out, so that a list of
// many tracks stays short.
QJsonArray TracksArray(const TSourceTracks& tracks) {
  QJsonArray list;
  for (const TSourceTrack& t : tracks) {
    QJsonObject o;
    // Stream is always written, even when it is 0, because 0 is a real stream index and -1 marks a
    // separate file.
    o["Stream"] = t.Stream;
    auto text = [&o](const char* key, const QString& value) {
      if (!value.isEmpty()) o[QLatin1String(key)] = value;
    };
    auto number = [&o](const char* key, int32_t value) {
      if (value != 0) o[QLatin1String(key)] = value;
    };
    auto flag = [&o](const char* key, bool value) {
      if (value) o[QLatin1String(key)] = true;
    };
    text("File", t.File);
    text("Codec", t.Codec);
    text("Language", t.Language);
    text("Title", t.Title);
    flag("Default", t.Default);
    flag("Forced", t.Forced);
    number("Channels", t.Channels);
    text("Layout", t.Layout);
    number("SampleRate", t.SampleRate);
    number("BitRate", t.BitRate);
    number("Bits", t.Bits);
    flag("Bitmap", t.Bitmap);
    list.append(o);
  }
  return list;
}

// Reads fields of a stored object over their defaults: a missing or
// mistyped field keeps the default.
class TFieldReader {
 public:
  // Holds a reference to the object, so the reader must not outlive it; each read falls back to
  // the field's current value.
  explicit TFieldReader(const QJsonObject& o) : FObject(o) {}
  // toInt with the current value as its default also keeps that value when the stored number is
  // not whole.
  void operator()(const char* key, int32_t& field) const { field = Value(key).toInt(field); }
  void operator()(const char* key, QString& field) const { field = Value(key).toString(field); }
  void operator()(const char* key, bool& field) const { field = Value(key).toBool(field); }

 private:
  QJsonValue Value(const char* key) const { return FObject.value(QLatin1String(key)); }
  const QJsonObject& FObject;
};

// False when an entry is not a track (a damaged or hand-edited file).
bool ReadTracks(const QJsonValue& value, TSourceTracks& tracks) {
  // Cleared first, so the list holds only this value's tracks; on a false return it may hold those
  // read before the bad entry.
  tracks.clear();
  if (value.isUndefined()) return true;  // lists stored before tracks were kept
  // A value of another type is present, so it is damage rather than an old file.
  if (!value.isArray()) return false;
  for (const QJsonValue& entry : value.toArray()) {
    if (!entry.isObject()) return false;
    const QJsonObject o = entry.toObject();
    TSourceTrack t;
    const TFieldReader field(o);
    // A missing Stream keeps -1, so such a track must name a File to pass the check below.
    field("Stream", t.Stream);
    field("File", t.File);
    field("Codec", t.Codec);
    field("Language", t.Language);
    field("Title", t.Title);
    field("Default", t.Default);
    field("Forced", t.Forced);
    field("Channels", t.Channels);
    field("Layout", t.Layout);
    field("SampleRate", t.SampleRate);
    field("BitRate", t.BitRate);
    field("Bits", t.Bits);
    field("Bitmap", t.Bitmap);
    // A track is a stream of the source or a file of its own.
    if (t.Stream < -1 || (t.Stream == -1) == t.File.isEmpty()) return false;
    tracks << t;
  }
  return true;
}

QJsonObject RecordObject(const TCusOutputOptions& r) {
  QJsonObject o;
  // Every field of the record is written here, and ReadRecord reads the same keys, so a new field
  // needs a line in both.
  o["Valid"] = r.Valid;
  o["SettingsSaved"] = r.SettingsSaved;
  o["FileName"] = r.FileName;
  o["TrackMax"] = r.TrackMax;
  o["TrackPosition"] = r.TrackPosition;
  o["TrackSelStart"] = r.TrackSelStart;
  o["TrackSelEnd"] = r.TrackSelEnd;
  // The 64-bit times and durations go out as strings through Int64; ReadRecord reads them back in
  // its closing loop.
  o["CurrentPTS"] = Int64(r.CurrentPTS);
  o["InputFormat"] = r.InputFormat;
  o["SrcDuration"] = Int64(r.SrcDuration);
  o["SrcMediaDuration"] = Int64(r.SrcMediaDuration);
  o["SrcMissingEnd"] = Int64(r.SrcMissingEnd);
  o["SrcWidth"] = r.SrcWidth;
  o["SrcHeight"] = r.SrcHeight;
  o["SrcSarNum"] = r.SrcSarNum;
  o["SrcSarDen"] = r.SrcSarDen;
  o["SrcInterlaced"] = r.SrcInterlaced;
  o["SrcFrameRate"] = r.SrcFrameRate;
  o["SrcVideoBitRate"] = r.SrcVideoBitRate;
  o["SrcAudioBitRate"] = r.SrcAudioBitRate;
  o["SrcSampleRate"] = r.SrcSampleRate;
  o["SrcChannels"] = r.SrcChannels;
  o["SrcAudioBits"] = r.SrcAudioBits;
  o["SrcSubtitleCodecs"] = QJsonArray::fromStringList(r.SrcSubtitleCodecs);
  o["SrcAudioTracks"] = TracksArray(r.SrcAudioTracks);
  o["SrcSubtitleTracks"] = TracksArray(r.SrcSubtitleTracks);
  o["SrcAttachments"] = r.SrcAttachments;
  o["SrcChapters"] = r.SrcChapters;
  o["SrcRotation"] = r.SrcRotation;
  o["SrcColorTransfer"] = r.SrcColorTransfer;
  o["OutputFolder"] = r.OutputFolder;
  o["FormatIndex"] = r.FormatIndex;
  o["VideoEncoder"] = r.VideoEncoder;
  o["FrameSize"] = r.FrameSize;
  o["ResizeMode"] = r.ResizeMode;
  o["VideoBitRate"] = r.VideoBitRate;
  o["FrameRate"] = r.FrameRate;
  o["AspectRatio"] = r.AspectRatio;
  o["AudioEncoder"] = r.AudioEncoder;
  o["AudioBitRate"] = r.AudioBitRate;
  o["SampleRate"] = r.SampleRate;
  o["ChannelIndex"] = r.ChannelIndex;
  o["QualityIndex"] = r.QualityIndex;
  o["CutEnabled"] = r.CutEnabled;
  o["CutChecked"] = r.CutChecked;
  o["ClipStart"] = Int64(r.ClipStart);
  o["ClipSeek"] = Int64(r.ClipSeek);
  o["ClipEnd"] = Int64(r.ClipEnd);
  o["ClipOutputStart"] = Int64(r.ClipOutputStart);
  o["Rotate"] = r.Rotate;
  o["Flip"] = r.Flip;
  o["WatermarkActive"] = r.WatermarkActive;
  o["WatermarkFile"] = r.WatermarkFile;
  o["WatermarkPosition"] = r.WatermarkPosition;
  o["WatermarkMarginX"] = r.WatermarkMarginX;
  o["WatermarkMarginY"] = r.WatermarkMarginY;
  o["WatermarkX"] = r.WatermarkX;
  o["WatermarkY"] = r.WatermarkY;
  o["WatermarkScale"] = r.WatermarkScale;
  o["AudioTracks"] = r.AudioTracks;
  o["AudioTrackList"] = r.AudioTrackList;
  o["Subtitles"] = r.Subtitles;
  o["BurnTrack"] = r.BurnTrack;
  o["ForcedSubtitlesOnly"] = r.ForcedSubtitlesOnly;
  return o;
}

bool ReadRecord(const QJsonObject& o, TCusOutputOptions& r) {
  if (!o.value("FileName").isString() || o.value("FileName").toString().isEmpty()) return false;
  TCusOutputOptions read;
  const TFieldReader field(o);
  field("Valid", read.Valid);
  field("SettingsSaved", read.SettingsSaved);
  field("FileName", read.FileName);
  field("TrackMax", read.TrackMax);
  field("TrackPosition", read.TrackPosition);
  field("TrackSelStart", read.TrackSelStart);
  field("TrackSelEnd", read.TrackSelEnd);
  field("InputFormat", read.InputFormat);
  field("SrcWidth", read.SrcWidth);
  field("SrcHeight", read.SrcHeight);
  field("SrcSarNum", read.SrcSarNum);
  field("SrcSarDen", read.SrcSarDen);
  field("SrcInterlaced", read.SrcInterlaced);
  read.SrcFrameRate = o.value("SrcFrameRate").toDouble(read.SrcFrameRate);
  field("SrcVideoBitRate", read.SrcVideoBitRate);
  field("SrcAudioBitRate", read.SrcAudioBitRate);
  field("SrcSampleRate", read.SrcSampleRate);
  field("SrcChannels", read.SrcChannels);
  field("SrcAudioBits", read.SrcAudioBits);
  // A missing array gives no codecs, and any entry that is not a string becomes an empty string.
  for (const QJsonValue& codec : o.value(QLatin1String("SrcSubtitleCodecs")).toArray())
    read.SrcSubtitleCodecs << codec.toString();
  // A malformed track list refuses the whole record, unlike most fields, which fall back to their
  // defaults.
  if (!ReadTracks(o.value(QLatin1String("SrcAudioTracks")), read.SrcAudioTracks) ||
      !ReadTracks(o.value(QLatin1String("SrcSubtitleTracks")), read.SrcSubtitleTracks))
    return false;
  field("SrcAttachments", read.SrcAttachments);
  field("SrcChapters", read.SrcChapters);
  field("SrcRotation", read.SrcRotation);
  field("SrcColorTransfer", read.SrcColorTransfer);
  field("OutputFolder", read.OutputFolder);
  field("FormatIndex", read.FormatIndex);
  field("VideoEncoder", read.VideoEncoder);
  field("FrameSize", read.FrameSize);
  field("ResizeMode", read.ResizeMode);
  field("VideoBitRate", read.VideoBitRate);
  field("FrameRate", read.FrameRate);
  field("AspectRatio", read.AspectRatio);
  field("AudioEncoder", read.AudioEncoder);
  field("AudioBitRate", read.AudioBitRate);
  field("SampleRate", read.SampleRate);
  field("ChannelIndex", read.ChannelIndex);
  field("QualityIndex", read.QualityIndex);
  field("CutEnabled", read.CutEnabled);
  field("CutChecked", read.CutChecked);
  field("Rotate", read.Rotate);
  field("Flip", read.Flip);
  field("WatermarkActive", read.WatermarkActive);
  field("WatermarkFile", read.WatermarkFile);
  field("WatermarkPosition", read.WatermarkPosition);
  field("WatermarkMarginX", read.WatermarkMarginX);
  field("WatermarkMarginY", read.WatermarkMarginY);
  field("WatermarkX", read.WatermarkX);
  field("WatermarkY", read.WatermarkY);
  read.WatermarkScale = o.value("WatermarkScale").toDouble(read.WatermarkScale);
  field("AudioTracks", read.AudioTracks);
  field("AudioTrackList", read.AudioTrackList);
  field("Subtitles", read.Subtitles);
  field("BurnTrack", read.BurnTrack);
  field("ForcedSubtitlesOnly", read.ForcedSubtitlesOnly);
  // Each 64-bit field may be absent, in which case the default is kept, but one that is present
  // and not a decimal string refuses the record.
  for (auto [key, field] : {std::pair{"CurrentPTS", &read.CurrentPTS}, {"SrcDuration", &read.SrcDuration},
                            {"ClipStart", &read.ClipStart}, {"ClipSeek", &read.ClipSeek},
                            {"ClipEnd", &read.ClipEnd}, {"ClipOutputStart", &read.ClipOutputStart},
                            {"SrcMediaDuration", &read.SrcMediaDuration}, {"SrcMissingEnd", &read.SrcMissingEnd}})
    if (o.contains(QLatin1String(key)) && !ReadInt64(o, key, *field)) return false;
  // Values a hand-edited or damaged file could bring that the panels cannot show.
  if (read.FormatIndex < 0 || read.ResizeMode < rmStretch || read.ResizeMode > rmFit || read.Flip < fmNone ||
      read.Flip > fmHorizontal || read.ChannelIndex < 0 || read.ChannelIndex > 2 || read.WatermarkPosition < 0 ||
      read.WatermarkPosition > 8 || read.QualityIndex < 0 || read.QualityIndex > 4 || read.AudioTracks < atDefault ||
      read.AudioTracks > atChosen || read.Subtitles < smAuto || read.Subtitles > smNone || read.BurnTrack < 0 ||
      read.SrcAttachments < 0 || read.SrcChapters < 0)
    return false;
  // The caller's record is replaced only after every check has passed, so a refused record leaves
  // r untouched.
  r = read;
  return true;
}

}  // namespace

QString DefaultTaskListStorePath() {
  // XDG_STATE_HOME counts only when it holds an absolute path, as the XDG base directory rules
  // require; otherwise ~/.local/state is used.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  // Tests in test mode keep away from the user's real folders, as the
  // standard locations do.
  if (QStandardPaths::isTestModeEnabled()) state = QDir::homePath() + QStringLiteral("/.qttest/state");
  // For example, with XDG_STATE_HOME unset and the home folder /home/u, the list lives at
  // /home/u/.local/state/video-converter/tasks.json.
  return state + QStringLiteral("/video-converter/tasks.json");
}

QByteArray RecordToJson(const TCusOutputOptions& record) {
  // The same object the saved list holds under each task's Record, written compact.
  return QJsonDocument(RecordObject(record)).toJson(QJsonDocument::Compact);
}

bool RecordFromJson(const QByteArray& json, TCusOutputOptions& record) {
  // Broken JSON gives a null document, which is not an object, so it returns false with the record
  // untouched.
  const QJsonDocument document = QJsonDocument::fromJson(json);
  return document.isObject() && ReadRecord(document.object(), record);
}

bool SaveTaskList(const QString& path, const std::vector<TStoredTask>& tasks, QString& error) {
  QJsonArray list;
  for (const TStoredTask& task : tasks) {
    QJsonObject o;
    o["Checked"] = task.Checked;
    o["FormatText"] = task.FormatText;
    o["TotalTimeText"] = task.TotalTimeText;
    o["ClipTimeText"] = task.ClipTimeText;
    o["Record"] = RecordObject(task.Record);
    list.append(o);
  }
  QJsonObject root;
  root["Kind"] = QLatin1String(StoreKind);
  root["Version"] = StoreVersion;
  root["Tasks"] = list;
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    error = QStringLiteral("cannot create the folder of %1").arg(path);
    return false;
  }
  // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save leaves
  // the previous list whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  // The list names the user's files: only the user reads it.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // A failed write makes commit fail, so the write's result is caught there.
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

bool LoadTaskList(const QString& path, std::vector<TStoredTask>& tasks, int* dropped) {
  // The list is cleared and the count zeroed first, so every false return leaves an empty list and
  // 0 dropped.
  tasks.clear();
  if (dropped) *dropped = 0;
  QFile file(path);
  // A list is a few kB; anything far larger is not one of ours.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024) return false;
  // Broken text parses to a null document whose object is empty, so the Kind check below refuses
  // it.
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  const QJsonObject root = document.object();
  if (root.value("Kind").toString() != QLatin1String(StoreKind) || root.value("Version").toInt() != StoreVersion)
    return false;
  // A missing or non-array Tasks gives an empty array, which loads as an empty list.
  for (const QJsonValue& value : root.value("Tasks").toArray()) {
    const QJsonObject o = value.toObject();
    TStoredTask task;
    // A refused record drops only its own task; the rest of the list still loads.
    if (!ReadRecord(o.value("Record").toObject(), task.Record)) {
      if (dropped) ++*dropped;
      continue;
    }
    // Checked is true when it is absent or not a boolean; the row texts default to empty.
    task.Checked = o.value("Checked").toBool(true);
    task.FormatText = o.value("FormatText").toString();
    task.TotalTimeText = o.value("TotalTimeText").toString();
    task.ClipTimeText = o.value("ClipTimeText").toString();
    tasks.push_back(task);
  }
  // True even when tasks were dropped; callers learn of those only through dropped.
  return true;
}

}  // namespace vc
