/*
 * Holds the English texts the program starts with and a name table that ties each key of a
 * language file to the text member it fills. Messages() hands out one shared TMessageTexts that
 * starts as EnglishDefaults(). MessageKeys() lists each key with a pointer to its member, so a
 * reader can look up a key's text and write it through that pointer.
 */
#include "core/message_texts.h"

namespace vc {

TMessageTexts TMessageTexts::EnglishDefaults() {
  // Each member is set below; any member left out here would stay an empty QString.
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
  // These markers are written "1%", "2%", while QString::arg fills "%1", so arg would leave them
  // unchanged.
  m.MS_InfoConfirm = "1% conversion tasks are about to start:2%Are you sure?";
  m.MS_InfoDelAll = "Remove all tasks, are you sure?";
  m.MS_InfoDelSel = "Remove checked tasks, are you sure?";
  m.MS_InfoDelUnSel = "Remove unchecked tasks, are you sure?";
  m.MS_InfoLocat = "Locating...";
  m.MS_Video = "Video";
  m.MS_Audio = "Audio";
  // Adjacent string literals join into one text at compile time.
  m.MS_RefusedSampleRate = "The audio encoder 1% does not take the sample rate "
                           "2% Hz; it takes 3% Hz.";
  m.MS_RefusedFrameSize = "The video encoder 1% does not take the frame size "
                          "2%; it needs even sides, such as 3%.";
  m.MS_RefusedFrameRate = "The video encoder 1% does not take the frame rate "
                          "2% fps; it takes 3% fps.";
  m.MS_RefusedAudioBitRate = "The audio encoder 1% does not take the bit rate "
                             "2% kb/s; it takes 3% kb/s or more.";
  m.MS_Warning = "Warning";
  m.MS_Skipped = "Skipped";
  m.MS_Stopped = "Stopped";
  m.MS_InfoSkipped = "Not converted:";
  m.MS_InfoCloseRunning =
      "Tasks are still being converted. Stop them and close?";
  m.MS_NotRegular = "Not a regular file (a folder, device or pipe); not added:";
  m.MS_Probing = "Reading...";
  m.MS_RestoreDropped =
      "%1 task(s) of the list could not be read and were left out.";
  m.MS_StillReading = "still being read";
  m.MS_NotVideo = "Not a video source";
  m.MS_NotAvailable = "N/A";
  m.MS_RestoreQuestion = "The converter did not close normally last time. Its "
                         "task list had %1 task(s). Restore them?";
  m.MS_RestoreMissing = "These files are gone and were not restored:";
  m.MS_Images = "Images";
  m.MS_AlreadyRunning = "The software is already running!";
  m.MS_LockFailed = "The converter cannot check whether it already runs:";
  m.MS_SkipNotVideo = "not a video source";
  m.MS_SkipNeverShown = "its settings were never shown: select it once";
  m.MS_OutputMissing = "The output file is missing: %1";
  m.MS_OutputEmpty = "Nothing was written into %1";
  m.MS_OutputUnreadable =
      "The output file was written but its length cannot be read back: %1";
  // Positional markers: arg(name).arg(a).arg(b) fills %1, %2 and %3 in that order.
  m.MS_OutputShort =
      "The output file is shorter than the source: %1 (%2 of %3)";
  m.MS_SourceEndsEarly = "The source's data ends %1 before the end its header "
                         "gives; the output has all there is: %2";
  m.MS_Seconds = "%1 s";
  m.MS_CannotCreate = "Cannot create %1: %2";
  m.MS_NoFreeName = "No free output name for %1";
  m.MS_SourceDamaged = "Damaged packets in the source: %1, between %2 and %3; "
                       "the rest of the output is kept in time: %4";
  m.MS_SourceDamagedAt = "Damaged packets in the source: %1, at %2; the rest "
                         "of the output is kept in time: %3";
  m.MS_SourceGrew = "The source grew while it was converted; the output "
                    "holds what there was when it was read: %1";
  m.MS_DiskFull = "No space left on device in %1; the part written was "
                  "removed to free the space";
  m.MS_SourceUnreadable = "Damaged or cut off: the source cannot be read";
  m.MS_SoundTracksLeftOut = "The profile %1 keeps one sound track: track %2 is kept; left out: %3.";
  m.MS_SubtitlesLeftOut = "The profile %1 cannot keep these subtitle tracks; left out: %2.";
  m.MS_FolderNoVideos = "No video files in this folder:";
  m.MS_InfoDelHighlighted = "Remove the selected tasks, are you sure?";
  m.MS_Waiting = "Waiting";
  // Only "%1" is a marker, and the last '%' stays as written: arg(42) gives "Converting 42%".
  m.MS_Converting = "Converting %1%";
  m.MS_Done = "Done";
  m.MS_NotifyTitle = "Conversion finished";
  m.MS_NotifyCounts = "%1 converted, %2 failed";
  m.MS_NotifySkipped = "%1 skipped";
  m.MS_NotifyStopped = "%1 stopped";
  m.MS_TrackDefault = "default";
  m.MS_TrackForced = "forced";
  m.MS_SubtitleFiles = "Subtitle files";
  return m;
}

TMessageTexts &Messages() {
  // A function-local static is built once, on the first call; C++ makes that first build
  // thread-safe. All callers get the same object, so a change made through the reference is seen
  // by every later reader.
  static TMessageTexts texts = TMessageTexts::EnglishDefaults();
  return texts;
}

std::span<const TMessageKey> MessageKeys() {
// #name turns the member name into the key text, so VC_MESSAGE_KEY(MS_Auto) gives {"MS_Auto",
// &TMessageTexts::MS_Auto} and the key text cannot drift from its member.
#define VC_MESSAGE_KEY(name)                                                   \
  TMessageKey { #name, &TMessageTexts::name }
  // Each member of TMessageTexts has one entry, listed here in the file's key order, which is not
  // the order the members are declared in. Being a static array, it outlives the call, so the
  // returned span stays valid.
  static constexpr TMessageKey keys[] = {
      VC_MESSAGE_KEY(MS_Auto),
      VC_MESSAGE_KEY(MS_Preview),
      VC_MESSAGE_KEY(MS_Ready),
      VC_MESSAGE_KEY(MS_Pause),
      VC_MESSAGE_KEY(MS_Resume),
      VC_MESSAGE_KEY(MS_Close),
      VC_MESSAGE_KEY(MS_Error),
      VC_MESSAGE_KEY(MS_ErrorLib),
      VC_MESSAGE_KEY(MS_ErrorOpen),
      VC_MESSAGE_KEY(MS_ErrorCvt),
      VC_MESSAGE_KEY(MS_Info),
      VC_MESSAGE_KEY(MS_InfoWait),
      VC_MESSAGE_KEY(MS_InfoNoFile),
      VC_MESSAGE_KEY(MS_InfoNoTask),
      VC_MESSAGE_KEY(MS_InfoCancelTask),
      VC_MESSAGE_KEY(MS_InfoComplet),
      VC_MESSAGE_KEY(MS_InfoSeek),
      VC_MESSAGE_KEY(MS_InfoConfirm),
      VC_MESSAGE_KEY(MS_InfoDelAll),
      VC_MESSAGE_KEY(MS_InfoDelSel),
      VC_MESSAGE_KEY(MS_InfoDelUnSel),
      VC_MESSAGE_KEY(MS_InfoLocat),
      VC_MESSAGE_KEY(MS_Video),
      VC_MESSAGE_KEY(MS_Audio),
      VC_MESSAGE_KEY(MS_RefusedSampleRate),
      VC_MESSAGE_KEY(MS_RefusedFrameSize),
      VC_MESSAGE_KEY(MS_RefusedFrameRate),
      VC_MESSAGE_KEY(MS_RefusedAudioBitRate),
      VC_MESSAGE_KEY(MS_Warning),
      VC_MESSAGE_KEY(MS_Skipped),
      VC_MESSAGE_KEY(MS_Stopped),
      VC_MESSAGE_KEY(MS_InfoSkipped),
      VC_MESSAGE_KEY(MS_InfoCloseRunning),
      VC_MESSAGE_KEY(MS_NotRegular),
      VC_MESSAGE_KEY(MS_Probing),
      VC_MESSAGE_KEY(MS_RestoreDropped),
      VC_MESSAGE_KEY(MS_StillReading),
      VC_MESSAGE_KEY(MS_NotVideo),
      VC_MESSAGE_KEY(MS_NotAvailable),
      VC_MESSAGE_KEY(MS_RestoreQuestion),
      VC_MESSAGE_KEY(MS_RestoreMissing),
      VC_MESSAGE_KEY(MS_Images),
      VC_MESSAGE_KEY(MS_AlreadyRunning),
      VC_MESSAGE_KEY(MS_LockFailed),
      VC_MESSAGE_KEY(MS_SkipNotVideo),
      VC_MESSAGE_KEY(MS_SkipNeverShown),
      VC_MESSAGE_KEY(MS_OutputMissing),
      VC_MESSAGE_KEY(MS_OutputEmpty),
      VC_MESSAGE_KEY(MS_OutputUnreadable),
      VC_MESSAGE_KEY(MS_OutputShort),
      VC_MESSAGE_KEY(MS_SourceEndsEarly),
      VC_MESSAGE_KEY(MS_Seconds),
      VC_MESSAGE_KEY(MS_CannotCreate),
      VC_MESSAGE_KEY(MS_NoFreeName),
      VC_MESSAGE_KEY(MS_SourceDamaged),
      VC_MESSAGE_KEY(MS_SourceDamagedAt),
      VC_MESSAGE_KEY(MS_SourceGrew),
      VC_MESSAGE_KEY(MS_DiskFull),
      VC_MESSAGE_KEY(MS_SourceUnreadable),
      VC_MESSAGE_KEY(MS_SoundTracksLeftOut),
      VC_MESSAGE_KEY(MS_SubtitlesLeftOut),
      VC_MESSAGE_KEY(MS_FolderNoVideos),
      VC_MESSAGE_KEY(MS_InfoDelHighlighted),
      VC_MESSAGE_KEY(MS_Waiting),
      VC_MESSAGE_KEY(MS_Converting),
      VC_MESSAGE_KEY(MS_Done),
      VC_MESSAGE_KEY(MS_NotifyTitle),
      VC_MESSAGE_KEY(MS_NotifyCounts),
      VC_MESSAGE_KEY(MS_NotifySkipped),
      VC_MESSAGE_KEY(MS_NotifyStopped),
      VC_MESSAGE_KEY(MS_TrackDefault),
      VC_MESSAGE_KEY(MS_TrackForced),
      VC_MESSAGE_KEY(MS_SubtitleFiles),
  };
#undef VC_MESSAGE_KEY
  // The array turns into a span that covers its full length.
  return keys;
}

} // namespace vc
