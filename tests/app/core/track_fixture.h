#pragma once
// Source records with several sound and subtitle tracks, as the probe fills
// them, and the task's track choices written as short texts.
#include "core/task_record.h"

namespace track_fixture {

inline vc::TSourceTrack Sound(const char* language, const char* codec, int channels, int rate, int bitRate,
                              bool isDefault = false, const char* title = "") {
  vc::TSourceTrack t;
  t.Codec = codec;
  t.Language = language;
  t.Title = title;
  t.Channels = channels;
  t.SampleRate = rate;
  t.BitRate = bitRate;
  t.Default = isDefault;
  return t;
}

inline vc::TSourceTrack Subtitle(const char* language, const char* codec, bool bitmap = false, bool isDefault = false,
                                 bool forced = false) {
  vc::TSourceTrack t;
  t.Codec = codec;
  t.Language = language;
  t.Bitmap = bitmap;
  t.Default = isDefault;
  t.Forced = forced;
  return t;
}

// Fills the facts of a named source into r (a 1280x720 25 fps picture):
// "film"  /videos/film.mkv: French stereo 192k (not default), English 5.1
//         384k "English 5.1" (default), English commentary AAC 96k at 44.1 kHz;
//         subtitles English SubRip (default), French ASS (forced), English
//         PGS pictures, German SubRip beside it (film.de.srt); one font, chapters.
// "one"   one French stereo 192k track, flagged default; no subtitles.
// "ogg"   /music/song.ogg: Vorbis with its tags on the stream, no picture.
// The record's own sound figures are the first track's, as the probe writes them.
inline void FillSource(vc::TCusOutputOptions& r, const QString& name) {
  r.SrcAudioTracks.clear();
  r.SrcSubtitleTracks.clear();
  r.SrcSubtitleCodecs.clear();
  if (name == "film") {
    r.FileName = "/videos/film.mkv";
    r.SrcAudioTracks = {Sound("fra", "ac3", 2, 48000, 192000), Sound("eng", "ac3", 6, 48000, 384000, true, "English 5.1"),
                        Sound("eng", "aac", 2, 44100, 96000, false, "Director's commentary")};
    r.SrcSubtitleTracks = {Subtitle("eng", "subrip", false, true), Subtitle("fra", "ass", false, false, true),
                           Subtitle("eng", "hdmv_pgs_subtitle", true), Subtitle("deu", "subrip")};
    for (int i = 0; i < 3; ++i) r.SrcSubtitleTracks[i].Stream = 4 + i;
    r.SrcSubtitleTracks[3].File = "/videos/film.de.srt";
    r.SrcSubtitleCodecs = {"subrip", "ass", "hdmv_pgs_subtitle"};
    r.SrcAttachments = 1;
    r.SrcChapters = 3;
  } else if (name == "one") {
    r.SrcAudioTracks = {Sound("fra", "aac", 2, 48000, 192000, true)};
  } else if (name == "ogg") {
    r.FileName = "/music/song.ogg";
    r.SrcWidth = r.SrcHeight = 0;
    r.SrcAudioTracks = {Sound("", "vorbis", 2, 48000, 192000, true)};
  }
  for (int i = 0; i < r.SrcAudioTracks.size(); ++i) r.SrcAudioTracks[i].Stream = 1 + i;
  if (!r.SrcAudioTracks.isEmpty()) {
    r.SrcAudioBitRate = r.SrcAudioTracks[0].BitRate;
    r.SrcSampleRate = r.SrcAudioTracks[0].SampleRate;
    r.SrcChannels = r.SrcAudioTracks[0].Channels;
  }
}

// "default", "all", "list:eng,3"; "keep", "forced", "burn:N", "none"
// (any of them joined by a blank).
inline void Choose(vc::TCusOutputOptions& r, const QString& choice) {
  for (const QString& part : choice.split(' ', Qt::SkipEmptyParts)) {
    if (part == "all") r.AudioTracks = vc::atAll;
    if (part.startsWith("list:")) {
      r.AudioTracks = vc::atChosen;
      r.AudioTrackList = part.mid(5);
    }
    if (part == "keep") r.Subtitles = vc::smKeep;
    if (part == "forced") r.Subtitles = vc::smKeep, r.ForcedSubtitlesOnly = true;
    if (part == "none") r.Subtitles = vc::smNone;
    if (part.startsWith("burn:")) {
      r.Subtitles = vc::smBurn;
      r.BurnTrack = part.mid(5).toInt();
    }
  }
}

}  // namespace track_fixture
