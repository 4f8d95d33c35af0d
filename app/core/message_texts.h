#pragma once
#include <QString>
#include <span>

namespace vc {

// The texts shown in message boxes and labels, one per key. They start as the
// English defaults; a language file replaces them.
struct TMessageTexts {
  QString MS_Auto, MS_Preview, MS_Ready, MS_Pause, MS_Resume, MS_Close, MS_Error, MS_ErrorLib,
      MS_ErrorOpen, MS_ErrorCvt, MS_Info, MS_InfoWait, MS_InfoNoFile, MS_InfoNoTask,
      MS_InfoCancelTask, MS_InfoComplet, MS_InfoSeek, MS_InfoConfirm, MS_InfoDelAll, MS_InfoDelSel,
      MS_InfoDelUnSel, MS_InfoLocat, MS_Video, MS_Audio, MS_Warning, MS_Skipped, MS_Stopped,
      MS_InfoSkipped, MS_InfoCloseRunning;
  // Settings the chosen encoder refuses: 1% encoder, 2% value, 3% what it takes.
  QString MS_RefusedSampleRate, MS_RefusedFrameSize, MS_RefusedFrameRate, MS_RefusedAudioBitRate;
  // Added files: refused unopened, probing, crash-copy records left out,
  // and why a row whose probe has not come back is not converted.
  QString MS_NotRegular, MS_Probing, MS_RestoreDropped, MS_StillReading;
  // Texts the window used to hold in English only: a row that is no video,
  // an unset clip end, the crash copy's questions, the picture filter, the
  // second start.
  QString MS_NotVideo, MS_NotAvailable, MS_RestoreQuestion, MS_RestoreMissing, MS_Images,
      MS_AlreadyRunning, MS_LockFailed;
  // The batch's reasons (video-convert never loads a language, so it prints
  // these English defaults). %1, %2, %3 are filled with QString::arg.
  QString MS_SkipNotVideo, MS_SkipNeverShown, MS_OutputMissing, MS_OutputEmpty,
      MS_OutputUnreadable, MS_OutputShort, MS_SourceEndsEarly, MS_Seconds, MS_CannotCreate,
      MS_NoFreeName;
  // What a finished run found in its source, a full disk, and a source that
  // opens as a media file but cannot be read.
  QString MS_SourceDamaged, MS_SourceDamagedAt, MS_SourceGrew, MS_DiskFull, MS_SourceUnreadable;
  // Told at Convert, the task still runs: %1 the profile, %2 the sound track
  // kept, %3 / %2 the track numbers left out.
  QString MS_SoundTracksLeftOut, MS_SubtitlesLeftOut;
  // An added folder without video files; the question before Delete removes
  // the highlighted rows.
  QString MS_FolderNoVideos, MS_InfoDelHighlighted;
  // A row while its batch runs ("Converting %1%": the percentage), and the
  // notification at the batch's end (%1, %2: counts).
  QString MS_Waiting, MS_Converting, MS_Done, MS_NotifyTitle, MS_NotifyCounts, MS_NotifySkipped,
      MS_NotifyStopped;
  // The tracks panel: a track's marks, and the open dialog's filter name for subtitle files.
  QString MS_TrackDefault, MS_TrackForced, MS_SubtitleFiles;

  static TMessageTexts EnglishDefaults();
};

// The process-wide texts. Written on the main thread only (a language
// switch, which the window refuses while a batch runs); the batch's threads
// read them while it runs.
TMessageTexts& Messages();

// Every key of section "Messages" with the text it fills, in file order.
struct TMessageKey {
  const char* Key;
  QString TMessageTexts::*Text;
};
std::span<const TMessageKey> MessageKeys();

}  // namespace vc
