/*
 * Connects the source and output panels' signals to the preview, clip controller, simulation and
 * task list with Qt's function-pointer connect, so signal and slot signatures are checked at
 * compile time. Each function connects once per call. Calling one twice makes each signal reach
 * its slot twice. A connection ends when either of its objects is destroyed.
 */
#include "window/panel_wiring.h"

#include "clip/clip_controller.h"
#include "preview/output_simulation.h"
#include "preview/source_preview.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_list.h"

namespace vc {

// The panel's signal names differ from the preview's slot names; look up a button's effect by the
// panel's signal.
void WirePreview(TSourcePanel& panel, TSourcePreview& preview) {
  // Only the person's moves arrive: the panel keeps its own quiet.
  QObject::connect(&panel, &TSourcePanel::TrackMoved, &preview, &TSourcePreview::ScheduleTrackChange);
  // The release is a signal of its own, apart from the moves, so the preview hears when the bar is
  // let go.
  QObject::connect(&panel, &TSourcePanel::TrackReleased, &preview, &TSourcePreview::TrackBarPlayReleased);
  QObject::connect(&panel, &TSourcePanel::PreviousKeyFrameClicked, &preview, &TSourcePreview::BtnPrvKeyFrameClick);
  QObject::connect(&panel, &TSourcePanel::NextFrameClicked, &preview, &TSourcePreview::BtnNextFrameClick);
  QObject::connect(&panel, &TSourcePanel::NextKeyFrameClicked, &preview, &TSourcePreview::BtnNextKeyFrameClick);
  QObject::connect(&panel, &TSourcePanel::PreviewModeChosen, &preview, &TSourcePreview::PM_OutputVideoClick);
  QObject::connect(&panel, &TSourcePanel::PictureClicked, &preview, &TSourcePreview::ImagePrevClick);
}

void WireClip(TOutputPanel& panel, TClipController& clip) {
  // The person's clicks only: the panel shows a task's cut check quietly.
  QObject::connect(&panel, &TOutputPanel::ClipCheckEdited, &clip, &TClipController::CheckBoxCutClick);
  QObject::connect(&panel, &TOutputPanel::SetStartClicked, &clip, &TClipController::BtnSetStartClick);
  QObject::connect(&panel, &TOutputPanel::SetEndClicked, &clip, &TClipController::BtnSetEndClick);
  QObject::connect(&panel, &TOutputPanel::GotoStartClicked, &clip, &TClipController::BtnGotoStartClick);
  QObject::connect(&panel, &TOutputPanel::GotoEndClicked, &clip, &TClipController::BtnGotoEndClick);
  QObject::connect(&panel, &TOutputPanel::AutoCutClicked, &clip, &TClipController::BtnAutoCutClick);
}

// Every settings edit the panel reports reaches the simulation, so the simulated picture follows
// each one.
void WireSimulation(TOutputPanel& panel, TOutputSimulation& simulation) {
  QObject::connect(&panel, &TOutputPanel::SettingsEdited, &simulation, &TOutputSimulation::SettingsEdited);
  QObject::connect(&panel, &TOutputPanel::WatermarkButtonClicked, &simulation,
                   &TOutputSimulation::EditPathWatermarkButtonClick);
}

// Only the task list is told here; none of these connections reaches the preview or the clip
// controller.
void WireTaskRemoval(TSourcePanel& panel, TTaskList& tasks) {
  QObject::connect(&panel, &TSourcePanel::RemoveAllWanted, &tasks, &TTaskList::RemoveAll);
  QObject::connect(&panel, &TSourcePanel::RemoveCheckedWanted, &tasks, &TTaskList::RemoveByCheckMark);
  QObject::connect(&panel, &TSourcePanel::RemoveHighlightedWanted, &tasks, &TTaskList::RemoveHighlighted);
}

}  // namespace vc
