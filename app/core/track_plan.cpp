#include "core/track_plan.h"

#include <QFileInfo>
#include <algorithm>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/modern_profiles.h"
#include "core/number_text.h"
#include "core/subtitle_options.h"
#include "core/track_choice.h"
#include "engine/argument_quoting.h"

namespace vc {

namespace {

bool Embedded(const TSourceTrack& track) { return track.File.isEmpty(); }

int DefaultSoundTrack(const TSourceTracks& sound) { return std::max(DefaultTrackNumber(sound) - 1, 0); }

// The sound tracks the task keeps, by index, in the order chosen.
QList<int> ChosenSoundTracks(const TCusOutputOptions& record) {
  const TSourceTracks& sound = record.SrcAudioTracks;
  QList<int> chosen;
  if (record.AudioTracks == atAll) {
    for (int i = 0; i < sound.size(); ++i) chosen << i;
  } else if (record.AudioTracks == atChosen) {
    chosen = ChosenAudioTracks(sound, record.AudioTrackList);
  }
  // Nothing named that the source has: its default track, as at atDefault.
  if (chosen.isEmpty()) chosen << DefaultSoundTrack(sound);
  return chosen;
}

// Ogg keeps its tags (Vorbis comments, Opus tags) on each sound stream
// rather than on the file: a sound-only output copies them to the file.
// Other containers' stream tags are the track's own (its title), not the file's.
bool TagsOnTheStream(const QString& sourceFile) {
  static const QStringList ogg = {"ogg", "oga", "ogv", "opus", "spx"};
  return ogg.contains(QFileInfo(sourceFile).suffix().toLower());
}

bool IsDeviceKey(const QString& key) {
  return key.startsWith(QLatin1String("iphone")) || key.startsWith(QLatin1String("ipod")) ||
         key.startsWith(QLatin1String("psp"));
}

void AppendPart(QString& text, const QString& part) {
  if (part.isEmpty()) return;
  if (!text.isEmpty()) text += QLatin1Char(' ');
  text += part;
}

QString Quoted(const QString& argument) {
  return QString::fromStdString(engine::QuoteArgument(argument.toStdString()));
}

// The language and title of output track kind:k, as arguments.
QString TagOptions(const QString& kind, int k, const TSourceTrack& track) {
  QString text;
  const QString option = QStringLiteral("-metadata:s:%1:%2 ").arg(kind).arg(k);
  if (!track.Language.isEmpty()) AppendPart(text, option + Quoted(QStringLiteral("language=") + track.Language));
  if (!track.Title.isEmpty()) AppendPart(text, option + Quoted(QStringLiteral("title=") + track.Title));
  return text;
}

}  // namespace

bool TTrackPlan::NeedsMaps() const {
  return AudioMapped || !Subtitles.isEmpty() || Attachments || (Burn.Active && Burn.Bitmap);
}

TSourceTracks SubtitleTracksOf(const TSourceFacts& facts) {
  if (!facts.SrcSubtitleTracks.isEmpty()) return facts.SrcSubtitleTracks;
  TSourceTracks tracks;
  for (int i = 0; i < facts.SrcSubtitleCodecs.size(); ++i) {
    TSourceTrack track;
    track.Stream = i;  // embedded; its place in the file is not known
    track.Codec = facts.SrcSubtitleCodecs[i];
    track.Bitmap = IsPictureSubtitleCodec(track.Codec);
    tracks << track;
  }
  return tracks;
}

bool HoldsSeveralSoundTracks(const QString& container, const QString& key) {
  if (IsAudioOnlyKey(key) || IsGifProfile(key) || IsDeviceKey(key)) return false;
  static const QStringList several = {"mkv", "mp4", "mov", "webm"};
  return several.contains(container);
}

TTrackPlan PlanTracks(const TCusOutputOptions& record, const QString& container, const QString& key, bool audioOnly,
                      bool modernFamily) {
  TTrackPlan plan;
  const TSourceTracks& sound = record.SrcAudioTracks;
  if (!sound.isEmpty()) {
    QList<int> chosen = ChosenSoundTracks(record);
    if (chosen.size() > 1 && !HoldsSeveralSoundTracks(container, key)) {
      for (int i = 1; i < chosen.size(); ++i) plan.AudioLeftOut << chosen[i] + 1;
      chosen.resize(1);
    }
    int flagged = chosen.first();
    for (const int i : chosen)
      if (sound[i].Default) {
        flagged = i;
        break;
      }
    for (const int i : chosen) {
      TKeptAudio kept;
      kept.Index = i;
      kept.Track = sound[i];
      kept.Default = i == flagged;
      plan.Audio << kept;
    }
    // With one sound track the engine takes it unasked; among several it
    // picks by its own rules, which need not be the chosen one.
    plan.AudioMapped = chosen.size() > 1 || chosen.first() != 0 || sound.size() > 1;
    if (audioOnly && TagsOnTheStream(record.FileName)) plan.StreamTagsFrom = chosen.first();
  }

  // Subtitles go into video files; GIF has no room for them.
  const bool video = !audioOnly && !IsGifProfile(key);
  const TSourceTracks subtitles = SubtitleTracksOf(record);
  QList<int> embeddedIndex;  // each track's index among the source's own subtitle streams
  for (int i = 0, n = 0; i < subtitles.size(); ++i) embeddedIndex << (Embedded(subtitles[i]) ? n++ : -1);
  auto codecOf = [&](const TSourceTrack& track) {
    return key.startsWith(QLatin1String("psp")) ? QString() : SubtitleCodecFor(container, track.Codec);
  };
  switch (record.Subtitles) {
    case smKeep:
      plan.SubtitleTags = true;
      for (int i = 0; i < subtitles.size(); ++i) {
        const TSourceTrack& track = subtitles[i];
        if (record.ForcedSubtitlesOnly && !track.Forced) continue;
        const QString codec = video ? codecOf(track) : QString();
        if (codec.isEmpty()) {
          plan.SubtitlesLeftOut << i + 1;
          continue;
        }
        TKeptSubtitle kept;
        kept.Track = track;
        kept.Codec = codec;
        if (Embedded(track)) {
          kept.Index = embeddedIndex[i];
        } else {
          plan.ExtraInputs << track.File;
          kept.Input = plan.ExtraInputs.size();
        }
        plan.Subtitles << kept;
      }
      break;
    case smBurn:
      if (!audioOnly && record.BurnTrack >= 0 && record.BurnTrack < subtitles.size()) {
        const TSourceTrack& track = subtitles[record.BurnTrack];
        plan.Burn.Bitmap = track.Bitmap || IsPictureSubtitleCodec(track.Codec);
        plan.Burn.OwnFile = !Embedded(track);
        plan.Burn.File = Embedded(track) ? record.FileName : track.File;
        plan.Burn.Index = std::max(embeddedIndex[record.BurnTrack], 0);
        // Pictures are read from a stream of the source only.
        plan.Burn.Active = !(plan.Burn.Bitmap && plan.Burn.OwnFile);
      }
      break;
    case smNone: break;
    default:
      // The profile's own rule: today's profiles and the Matroska profile
      // keep what the container holds of the source's own tracks.
      if (!video || !(modernFamily || (container == QLatin1String("mkv") && key == QLatin1String("mkv")))) break;
      for (int i = 0; i < subtitles.size(); ++i) {
        const QString codec = Embedded(subtitles[i]) ? codecOf(subtitles[i]) : QString();
        if (codec.isEmpty()) continue;
        TKeptSubtitle kept;
        kept.Track = subtitles[i];
        kept.Codec = codec;
        kept.Index = embeddedIndex[i];
        plan.Subtitles << kept;
      }
  }
  // Matroska carries the fonts styled subtitles are drawn with.
  plan.Attachments = !audioOnly && container == QLatin1String("mkv") && record.SrcAttachments > 0;
  return plan;
}

TCusOutputOptions WithSoundTrackFacts(const TCusOutputOptions& record, const TKeptAudio& kept) {
  TCusOutputOptions r = record;
  const TSourceTrack& track = kept.Track;
  // The record's figures are the first track's: another track unmeasured
  // counts as unknown rather than as the first.
  if (track.BitRate > 0 || kept.Index != 0) r.SrcAudioBitRate = track.BitRate;
  if (track.SampleRate > 0) r.SrcSampleRate = track.SampleRate;
  if (track.Channels > 0) r.SrcChannels = track.Channels;
  if (track.Bits > 0 || kept.Index != 0) r.SrcAudioBits = track.Bits;
  return r;
}

QString TrackMaps(const TTrackPlan& plan, const QString& videoMap) {
  if (!plan.NeedsMaps()) return QString();
  QString maps;
  // "V" passes over cover pictures, "?" allows a source without sound.
  if (!videoMap.isEmpty()) AppendPart(maps, QStringLiteral("-map ") + videoMap);
  if (plan.Audio.isEmpty()) AppendPart(maps, QStringLiteral("-map 0:a:0?"));
  for (const TKeptAudio& kept : plan.Audio) AppendPart(maps, QStringLiteral("-map 0:a:%1?").arg(kept.Index));
  for (const TKeptSubtitle& kept : plan.Subtitles)
    AppendPart(maps, QStringLiteral("-map %1:s:%2").arg(kept.Input).arg(kept.Index));
  if (plan.Attachments) AppendPart(maps, QStringLiteral("-map 0:t?"));
  return maps;
}

QString PerTrackSoundOption(const TTrackPlan& plan, const QString& option) {
  QString text;
  for (int k = 0; k < plan.Audio.size(); ++k) {
    const TKeptAudio& kept = plan.Audio[k];
    QString value;
    if (option == QLatin1String("-b:a"))
      value = kept.ARate > 0 ? DecimalText(kept.ARate) + QLatin1Char('k') : QString();
    else if (option == QLatin1String("-ac"))
      value = kept.ChanText;
    else
      value = kept.SRateText;
    // "-b:a" names the kind already: "-b:a:1", "-ar:a:1".
    const QString named = option.endsWith(QLatin1String(":a")) ? option : option + QStringLiteral(":a");
    if (!value.isEmpty()) AppendPart(text, QStringLiteral("%1:%2 %3").arg(named).arg(k).arg(value));
  }
  return text;
}

QString TrackTail(const TTrackPlan& plan) {
  QString text;
  if (plan.Subtitles.isEmpty()) AppendPart(text, QStringLiteral("-sn"));
  for (int k = 0; k < plan.Subtitles.size(); ++k)
    AppendPart(text, QStringLiteral("-c:s:%1 %2").arg(k).arg(plan.Subtitles[k].Codec));
  if (plan.SeveralAudio()) {
    for (int k = 0; k < plan.Audio.size(); ++k) {
      AppendPart(text, TagOptions(QStringLiteral("a"), k, plan.Audio[k].Track));
      AppendPart(text, QStringLiteral("-disposition:a:%1 %2").arg(k).arg(plan.Audio[k].Default ? "default" : "0"));
    }
  }
  if (plan.SubtitleTags) {
    for (int k = 0; k < plan.Subtitles.size(); ++k) {
      const TSourceTrack& track = plan.Subtitles[k].Track;
      AppendPart(text, TagOptions(QStringLiteral("s"), k, track));
      QStringList flags;
      if (track.Default) flags << QStringLiteral("default");
      if (track.Forced) flags << QStringLiteral("forced");
      AppendPart(text, QStringLiteral("-disposition:s:%1 %2")
                           .arg(k)
                           .arg(flags.isEmpty() ? QStringLiteral("0") : flags.join(QLatin1Char('+'))));
    }
  }
  return text;
}

QString StreamTagOptions(const TTrackPlan& plan) {
  if (plan.StreamTagsFrom < 0) return QString();
  return QStringLiteral("-map_metadata 0:s:a:%1").arg(plan.StreamTagsFrom);
}

QString WithBurnedText(const TTrackPlan& plan, const QString& pictureSteps, const QString& inputSeek) {
  if (!plan.Burn.Active || plan.Burn.Bitmap) return pictureSteps;
  // The filter reads the track (with a Matroska source's attached fonts)
  // from the file itself.
  QString filter = QStringLiteral("subtitles=filename=") + FilterGraphPath(plan.Burn.File);
  if (!plan.Burn.OwnFile) filter += QStringLiteral(":si=") + QString::number(plan.Burn.Index);
  if (!inputSeek.isEmpty())
    filter = QStringLiteral("setpts=PTS+%1/TB,").arg(inputSeek) + filter + QStringLiteral(",setpts=PTS-STARTPTS");
  return pictureSteps.isEmpty() ? filter : pictureSteps + QLatin1Char(',') + filter;
}

QString BitmapBurnGraph(const TTrackPlan& plan, const QString& chain) {
  // The pictures are laid over the stored picture, whose size they are drawn for.
  const QString overlay = QStringLiteral("[0:V:0][0:s:%1]overlay").arg(plan.Burn.Index);
  // The watermark's graph reads its picture from [in] and ends in [out].
  if (chain.contains(QLatin1String("[in]"))) return overlay + QStringLiteral(" [in]; ") + chain;
  if (chain.isEmpty()) return overlay + QStringLiteral(" [out]");
  return overlay + QLatin1Char(',') + chain + QStringLiteral(" [out]");
}

}  // namespace vc
