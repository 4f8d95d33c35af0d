#include "core/message_texts.h"

namespace vc {

TMessageTexts TMessageTexts::EnglishDefaults() {
  TMessageTexts m;
  m.MS_Auto = "Auto";
  m.MS_Preview = "Preview";
  m.MS_Ready = "Ready";
  m.MS_Pause = "Pause";
  m.MS_Resume = "Resume";
  m.MS_Close = "Ok";
  m.MS_Error = "Error";
  m.MS_ErrorLib = "Can not load library!";
  m.MS_ErrorOpen = "File open error:";
  m.MS_ErrorCvt = "Cannot do convert, error:";
  m.MS_Info = "Information";
  m.MS_InfoWait = "Please wait for the last task to complete";
  m.MS_InfoNoFile = "Please add and select video files.";
  m.MS_InfoNoTask = "No conversion tasks!";
  m.MS_InfoCancelTask = "Really want to cancel all the tasks?";
  m.MS_InfoComplet = "Completed all the tasks.";
  m.MS_InfoSeek = "Can not be positioned correctly!";
  m.MS_InfoConfirm = "1% conversion tasks are about to start:2%Are you sure?";
  m.MS_InfoDelAll = "Remove all tasks, are you sure?";
  m.MS_InfoDelSel = "Remove checked tasks, are you sure?";
  m.MS_InfoDelUnSel = "Remove unchecked tasks, are you sure?";
  m.MS_InfoLocat = "Locating...";
  m.MS_Video = "Video";
  m.MS_Audio = "Audio";
  m.MS_RefusedSampleRate = "The audio encoder 1% does not take the sample rate 2% Hz; it takes 3% Hz.";
  m.MS_RefusedFrameSize = "The video encoder 1% does not take the frame size 2%; it needs even sides, such as 3%.";
  m.MS_Warning = "Warning";
  m.MS_Skipped = "Skipped";
  m.MS_Stopped = "Stopped";
  m.MS_InfoSkipped = "Not converted:";
  m.MS_InfoCloseRunning = "Tasks are still being converted. Stop them and close?";
  m.MS_NotRegular = "Not a regular file (a folder, device or pipe); not added:";
  m.MS_Probing = "Reading...";
  m.MS_RestoreDropped = "%1 task(s) of the list could not be read and were left out.";
  m.MS_StillReading = "still being read";
  m.MS_Waiting = "Waiting";
  m.MS_Converting = "Converting %1%";
  m.MS_Done = "Done";
  m.MS_NotifyTitle = "Conversion finished";
  m.MS_NotifyCounts = "%1 converted, %2 failed";
  m.MS_NotifySkipped = "%1 skipped";
  m.MS_NotifyStopped = "%1 stopped";
  return m;
}

TMessageTexts& Messages() {
  static TMessageTexts texts = TMessageTexts::EnglishDefaults();
  return texts;
}

}  // namespace vc
