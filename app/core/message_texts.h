#pragma once
#include <QString>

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
  QString MS_RefusedSampleRate, MS_RefusedFrameSize;
  // Added files: refused unopened, probing, crash-copy records left out,
  // and why a row whose probe has not come back is not converted.
  QString MS_NotRegular, MS_Probing, MS_RestoreDropped, MS_StillReading;
  // A row while its batch runs ("Converting %1%": the percentage), and the
  // notification at the batch's end (%1, %2: counts).
  QString MS_Waiting, MS_Converting, MS_Done, MS_NotifyTitle, MS_NotifyCounts, MS_NotifySkipped,
      MS_NotifyStopped;

  static TMessageTexts EnglishDefaults();
};

// The process-wide texts (main thread only).
TMessageTexts& Messages();

}  // namespace vc
