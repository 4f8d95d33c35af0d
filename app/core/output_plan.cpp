/*
 * Turns a task record into a TResolvedOutput and from that into argument text, with the family
 * rules chosen by the profile row's container and key. ResolveOutput plans the tracks, resolves
 * the family on the first kept sound track's facts, and resolves each further sound track on its
 * own. It then adds any burned-in subtitle step and the output's sound figures, and shares out the
 * threads. ShareThreads can be run again on a resolved output once the parallel share is known.
 */
#include "core/output_plan.h"

#include <algorithm>
#include <utility>

#include "core/argument_builder.h"
#include "core/encoder_threads.h"
#include "core/format_profiles.h"
#include "core/modern_output_options.h"
#include "core/modern_profiles.h"
#include "core/number_text.h"
#include "engine/argument_quoting.h"

namespace vc {

const TOutputFamily& OutputFamilyOf(const QString& container, const QString& key) {
  return IsModernProfile(container, key) ? ModernOutputFamily() : ClassicOutputFamily();
}

const TOutputFamily& OutputFamilyOf(int formatIndex) {
  // Columns 0 and 1 of the profile row are the container and key.
  return OutputFamilyOf(ProfileField(formatIndex, 0), ProfileField(formatIndex, 1));
}

TResolvedOutput ResolveOutput(const TCusOutputOptions& record, const TThreadShare& threads) {
  const TOutputFamily& family = OutputFamilyOf(record.FormatIndex);
  const QString container = ProfileField(record.FormatIndex, 0), key = ProfileField(record.FormatIndex, 1);
  TTrackPlan tracks = PlanTracks(record, container, key, IsAudioOnlyKey(key), family.KeepsSourceValues());
  // The profile's rules apply to the sound track converted, not to the
  // source's first one.
  const TCusOutputOptions first = tracks.Audio.isEmpty() ? record : WithSoundTrackFacts(record, tracks.Audio.first());
  TResolvedOutput output = family.Resolve(first);
  if (output.ACodec.isEmpty()) {  // GIF: no sound at all
    tracks.Audio.clear();
    tracks.AudioLeftOut.clear();
    tracks.AudioMapped = false;
    tracks.StreamTagsFrom = -1;
  }
  for (int k = 0; k < tracks.Audio.size(); ++k) {
    TKeptAudio& kept = tracks.Audio[k];
    // Track 0 reuses the result already worked out; every further track is resolved on its own
    // sample rate and channels.
    const TResolvedOutput own = k == 0 ? output : family.Resolve(WithSoundTrackFacts(record, kept));
    kept.ARate = own.ARate;
    kept.SRateText = own.SRateText;
    kept.ChanText = own.ChanText;
  }
  // The seek time is handed to the burned-in text step only when the clip seeks on the input side.
  // Output-side seeking, or no clip, passes an empty text.
  const bool inputSeek = ClipInForce(record) && !UseOutputSeek(record);
  output.PictureSteps =
      WithBurnedText(tracks, output.PictureSteps, inputSeek ? SecondsText(record.ClipSeek) : QString());
  output.Tracks = std::move(tracks);
  output.Family = &family;
  output.SourceSize = QSize(record.SrcWidth, record.SrcHeight);
  // The sound as it comes out: a text left empty keeps the source's.
  output.SampleRate = output.SRateText.isEmpty() ? std::max(first.SrcSampleRate, 0) : output.SRateText.toInt();
  output.Channels = output.ChanText.isEmpty() ? std::max(first.SrcChannels, 0) : output.ChanText.toInt();
  if (output.ACodec.isEmpty()) output.SampleRate = output.Channels = 0;
  ShareThreads(output, threads);
  return output;
}

void ShareThreads(TResolvedOutput& output, const TThreadShare& threads) {
  output.EncoderThreads = EncoderThreadCount(threads.Processors, threads.PerTask);
  // The thread count depends on both figures, but the share is marked as shared only when a
  // per-task count was given.
  output.SharedThreads = threads.PerTask > 0;
}

QString OutputArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output, const QString& tmpFolder) {
  // An output that ResolveOutput did not produce has no family, so the record's profile row picks
  // one.
  const TOutputFamily& family = output.Family ? *output.Family : OutputFamilyOf(record.FormatIndex);
  return family.ArgumentText(record, output, tmpFolder);
}

}  // namespace vc
