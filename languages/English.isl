; English texts of the video converter: message texts, then one section per window.
; Keys are component names and property names (Caption, Hint, Items, Columns);
; lists are joined by "||". UTF-8.
[Messages]
MS_Auto=Auto
MS_Preview=Preview
MS_Ready=Ready
MS_Pause=Pause
MS_Resume=Resume
MS_Close=Ok
MS_Error=Error
MS_ErrorLib=Can not load library!
MS_ErrorOpen=File open error:
MS_ErrorCvt=Cannot do convert, error:
MS_Info=Information
MS_InfoWait=Please wait for the last task to complete
MS_InfoNoFile=Please add and select video files.
MS_InfoNoTask=No conversion tasks!
MS_InfoCancelTask=Really want to cancel all the tasks?
MS_InfoComplet=Completed all the tasks.
MS_InfoSeek=Can not be positioned correctly!
MS_InfoConfirm=1% conversion tasks are about to start:2%Are you sure?
MS_InfoDelAll=Remove all tasks, are you sure?
MS_InfoDelSel=Remove checked tasks, are you sure?
MS_InfoDelUnSel=Remove unchecked tasks, are you sure?
MS_InfoLocat=Locating...
MS_Video=Video
MS_Audio=Audio

[FrmDUzizudiri]
LabelLanguage.Caption=Change Language
BtnSysMinSize.Hint=Minimize
BtnSysClose.Hint=Close
LabelSource.Caption=Source
BtnAdd.Caption=Add
BtnClear.Caption=Remove
ListViewFiles.Columns=Video File||Output Format||Total Time||Clip Time||Progress
BtnPrvKeyFrame.Hint=Previous key frame
BtnNextFrame.Hint=Next frame
BtnNextKeyFrame.Hint=Next key frame
PM_Removeall.Caption=Remove All
PM_RemoveSelected.Caption=Remove Selected
PM_RemoveUnselected.Caption=Remove Unselected
PM_RemoveSel.Caption=Remove selected
PM_OutputVideo.Caption=Output Video
PM_SourceVideo.Caption=Source Video
LabelOutput.Caption=Output
BtnHelp.Hint=Help
BtnSave.Caption=Convert
LabelFormat.Caption=Format:
LabelPath.Caption=Folder:
BtnPath.Hint=Choose the output folder
TabSheetNormal.Caption=Normal
TabSheetWaterMark.Caption=Water Mark
TabSheetEdit.Caption=Edit
LabelEncoder.Caption=Encoder:
LabelFrameSize.Caption=Frame Size:
RadioGroupSize.Caption=Resize
RadioGroupSize.Items=Stretch||Cut||Fit
LabelVideoBitRate.Caption=Bit Rate:
LabelKbps.Caption=kbps
LabelFrameRate.Caption=Frame Rate:
LabelFps.Caption=fps
LabelAspectRatio.Caption=Aspect:
CheckBoxWatermark.Caption=Add a water mark picture
LabelWatermarkFile.Caption=Picture:
LabelPostion.Caption=Position:
ComboBoxPostion.Items=Left - Top||Left - Center||Left - Bottom||Center - Top||Center - Center||Center - Bottom||Right - Top||Right - Center||Right - Bottom
LabelMarginX.Caption=Margin X:
LabelMarginY.Caption=Margin Y:
LabelSizeScale.Caption=Scale:
LabelRotate.Caption=Rotate:
LabelFlip.Caption=Flip:
ComboBoxFlip.Items=None||vertical||Horizontal
LabelAudio.Caption=Audio
LabelAudioEncoder.Caption=Encoder:
LabelAudioBitRate.Caption=Bit Rate:
LabelAudioSR.Caption=Sample:
LabelAudioChannel.Caption=Channels:
ComboBoxAudioChannel.Items=Auto||Mono||Stereo
LabelCutClip.Caption=Cut clip
BtnSetStart.Caption=Start
BtnSetStart.Hint=Set the clip start to the shown picture
BtnSetEnd.Caption=End
BtnSetEnd.Hint=Set the clip end to the shown picture
BtnGotoStart.Hint=Go to the clip start
BtnGotoEnd.Hint=Go to the clip end
BtnAutoCut.Caption=Auto Cut
BtnAutoCut.Hint=Cut seconds off the head and the tail

[FrmPress]
LabelCaption.Caption=Converting...
LabelOutPutTitle.Caption=Output:
LabelSpeedTitle.Caption=Speed:
BtnCancel.Caption=Cancel
LabelPaused.Caption=Paused
LabelFinished.Caption=Finished
LabelTimeLeftTitle.Caption=Time left:
LabelEstimating.Caption=estimating...

[FrmAutoCut]
LabelTop.Caption=Cut from head:
LabelSec1.Caption=sec
LabelEnd.Caption=Cut from end:
LabelSec2.Caption=sec
CheckBoxApply.Caption=Apply to all tasks
BtnOk.Caption=OK
BtnCancel.Caption=Cancel
