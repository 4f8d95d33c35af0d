/*
 * Builds each source's task record from the request's settings and from what probing the file
 * finds, and returns a one-line reason when the file must be skipped. LoadWatermark and
 * LoadSubtitleFile read the run's shared inputs before FillRecord, which uses the watermark
 * picture's size and the extra subtitle track. FillRecord works in a fixed order: the file type,
 * the probe, whether the streams suit the profile, the subtitle merge, the track choices, the clip
 * and the watermark place; the first failure returns its reason. PrintTexts serves dry runs and
 * keeps its own set of shown names, so numbered names stay distinct.
 */
#include "convert_sources.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "batch/source_probe.h"
#include "batch/subtitle_files.h"
#include "core/app_folder.h"
#include "core/argument_builder.h"
#include "core/message_texts.h"
#include "core/output_naming.h"
#include "core/profile_names.h"
#include "core/regular_file.h"
#include "core/time_text.h"
#include "core/track_choice.h"
#include "core/watermark_offset.h"
#include "engine/decoder.h"
#include "engine/encoder.h"

namespace vc {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

QString TConvertSources::LoadWatermark() {
  // With the watermark off nothing is read; PlaceWatermark returns early for such records, so the
  // empty picture is never used.
  if (!R.Settings.WatermarkActive) return QString();
  Watermark = QImage(R.Settings.WatermarkFile);
  if (Watermark.isNull())
    return QStringLiteral("cannot read the watermark picture %1").arg(Native(R.Settings.WatermarkFile));
  return QString();
}

QString TConvertSources::LoadSubtitleFile() {
  if (R.SubtitleFile.isEmpty()) return QString();
  TSourceTrack track;
  QString error;
  if (!ReadSubtitleFile(R.SubtitleFile, track, error)) return error;
  SubtitleFile = track;
  return QString();
}

QString TConvertSources::FillRecord(const QString& file, TCusOutputOptions& record) {
  const QFileInfo info(file);
  // Set before the early returns, so that even a skipped record names its source.
  record.FileName = info.absoluteFilePath();
  // A FIFO, device or folder is refused before anything opens it, as the window does.
  const TFileType type = FileTypeOf(file);
  if (type == TFileType::Missing) return QStringLiteral("no such file");
  if (type == TFileType::NotRegular)
    return QStringLiteral("not a regular file (a folder, device or pipe); it is not read");
  if (!info.isReadable()) return QStringLiteral("not a readable file");
  // Assigning the settings replaces the whole record, so the file name is set again after it.
  record = R.Settings;
  record.FileName = info.absoluteFilePath();
  record.OutputFolder = WithTrailingSlash(OutputFolder);
  record.Valid = true;
  record.SettingsSaved = true;
  // The probe fills the record's source fields through the decoder that is shared across all
  // sources.
  const TSourceProbe probe = ProbeSourceInto(*Encoder.Decoder(), record);
  const bool audioProfile = IsAudioOnlyKey(ProfileField(R.ProfileRow, 1));
  if (probe.Unreadable) return Messages().MS_SourceUnreadable;
  if (!probe.Opened || (!probe.HasVideo && !probe.HasAudio)) return QStringLiteral("not a media file that can be converted");
  if (probe.Picture) return QStringLiteral("a single picture, not a video");
  // A video profile needs a video stream and an audio profile needs an audio stream.
  if (!probe.HasVideo && !audioProfile)
    return QStringLiteral("no video stream; an audio profile converts it (see --list-profiles)");
  if (!probe.HasAudio && audioProfile)
    return QStringLiteral("no audio stream for the audio profile %1").arg(ProfileShortName(R.ProfileRow));
  // A file beside the source is already among its tracks.
  if (SubtitleFile) {
    const QString named = QFileInfo(SubtitleFile->File).canonicalFilePath();
    // Tracks with an empty File are embedded in the source and never match; a match means the
    // extra subtitle file is already a track, so it is not added twice.
    const auto same = [&named](const TSourceTrack& track) {
      return !track.File.isEmpty() && QFileInfo(track.File).canonicalFilePath() == named;
    };
    if (std::none_of(record.SrcSubtitleTracks.begin(), record.SrcSubtitleTracks.end(), same))
      record.SrcSubtitleTracks << *SubtitleFile;
  }
  if (const QString error = CheckTracks(record); !error.isEmpty()) return error;
  if (R.Clip) {
    const QString error = SetClip(probe.FirstPTS, record);
    if (!error.isEmpty()) return error;
  }
  PlaceWatermark(record);
  return QString();
}

// The tracks the choices name are the source's.
QString TConvertSources::CheckTracks(const TCusOutputOptions& record) const {
  // A chosen list that picks none of the source's sound tracks is refused, with the tracks that
  // exist listed.
  if (record.AudioTracks == atChosen && ChosenAudioTracks(record.SrcAudioTracks, record.AudioTrackList).isEmpty())
    return QStringLiteral("--audio-tracks %1 names no sound track of this source; its sound tracks: %2")
        .arg(record.AudioTrackList, TracksText(record.SrcAudioTracks));
  // BurnTrack is 0-based and shown 1-based. burn:3 is index 2, and with two subtitle tracks 2 >= 2
  // refuses it.
  if (record.Subtitles == smBurn && record.BurnTrack >= record.SrcSubtitleTracks.size())
    return QStringLiteral("--subtitles burn:%1 names no subtitle track of this source; its subtitle tracks: %2")
        .arg(record.BurnTrack + 1)
        .arg(TracksText(record.SrcSubtitleTracks));
  return QString();
}

QString TConvertSources::SetClip(int64_t firstPicture, TCusOutputOptions& record) {
  const int64_t duration = record.SrcDuration;
  // A duration of 0 or less is taken as unknown, so the start cannot be checked against it.
  if (duration > 0 && R.ClipStart >= duration)
    return QStringLiteral("the clip starts at or after the end of the source (%1)").arg(FormatTime(duration));
  int64_t end = R.ClipEnd;
  // With a 60 s source (60,000,000 µs), an open end or an end of 90 s both become 60,000,000. With
  // an unknown length and no end, end is 0, which is not after the start, so the clip is refused.
  if (end == NoTime || (duration > 0 && end > duration)) end = duration;
  if (end <= R.ClipStart) return QStringLiteral("the source's length is unknown; give the clip an end");
  record.CutEnabled = record.CutChecked = true;
  record.ClipStart = R.ClipStart;
  record.ClipEnd = end;
  // Decoding starts from the key frame at or before the clip start; a start of 0 needs no search.
  record.ClipSeek = R.ClipStart > 0 ? KeyFrameAtOrBefore(*Encoder.Decoder(), R.ClipStart) : 0;
  record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, firstPicture);
  return QString();
}

void TConvertSources::PlaceWatermark(TCusOutputOptions& record) const {
  if (!record.WatermarkActive) return;
  TWatermarkPlacement placement;
  placement.Active = true;
  // The offset is computed against the rotated size, so a portrait recording stored sideways gets
  // its margins on the upright picture.
  const QSize upright = UprightSourceSize(record);  // the engine stands the picture upright first
  placement.SourceWidth = upright.width();
  placement.SourceHeight = upright.height();
  placement.PictureWidth = Watermark.width();
  placement.PictureHeight = Watermark.height();
  placement.Scale = record.WatermarkScale;
  placement.Position = record.WatermarkPosition;
  placement.MarginX = record.WatermarkMarginX;
  placement.MarginY = record.WatermarkMarginY;
  const QPoint offset = ComputeWatermarkOffset(placement);
  record.WatermarkX = offset.x();
  record.WatermarkY = offset.y();
}

void TConvertSources::PrintTexts(const TCusOutputOptions& record, const TResolvedOutput& resolved,
                                 const TBuildEnvironment& environment) {
  // No name is reserved in a dry run: two sources of one base name must
  // still not be shown the same output.
  TBuildEnvironment named = environment;
  // With no -o or --name target, a numbered name is asked for, and names already shown in this dry
  // run count as taken.
  if (named.OutputFileName.isEmpty())
    named.OutputFileName = NumberedOutputName(record.OutputFolder, record.FileName, resolved.Ext, TNameClaim::Ask,
                                              [this](const QString& name) { return DryRunNames.count(name) > 0; });
  const engine::TInputOptions input = BuildInputOptions(record);
  const engine::TOutputOptions output = BuildOutputOptions(record, resolved, named);
  const QString name = QString::fromStdString(output.FileName);
  // The shown name is reserved only within the dry run, so a later source with the same base name
  // gets the next number.
  DryRunNames.insert(name);
  ++DryRunCount;
  std::printf("task %d\n  input file:    %s\n  input options:%s\n", DryRunCount, input.FileName.c_str(),
              input.Options.c_str());
  for (const QString& file : resolved.Tracks.ExtraInputs) std::printf("  more input:    %s\n", file.toUtf8().constData());
  std::printf("  output file:   %s\n  output options:%s\n", name.toStdString().c_str(), output.Options.c_str());
  // The track choices, where there is a choice: a chosen mode, or a source
  // with more than one sound track or with subtitles.
  if (record.AudioTracks != atDefault || record.Subtitles != smAuto || record.ForcedSubtitlesOnly ||
      record.SrcAudioTracks.size() > 1 || !record.SrcSubtitleTracks.isEmpty()) {
    const QString subtitles =
        SubtitlesChoiceText(record) + (record.ForcedSubtitlesOnly ? QStringLiteral(", forced only") : QString());
    std::printf("  sound tracks:  %s (of: %s)\n  subtitles:     %s (of: %s)\n",
                AudioTracksChoiceText(record).toStdString().c_str(),
                TracksText(record.SrcAudioTracks).toStdString().c_str(), subtitles.toStdString().c_str(),
                TracksText(record.SrcSubtitleTracks).toStdString().c_str());
  }
  std::fflush(stdout);
}

}  // namespace vc
