#pragma once
// The panels' signals to the parts that act on them: the window's assembly,
// shared with the tests that build a part of the window alone.

namespace vc {

class TClipController;
class TOutputPanel;
class TOutputSimulation;
class TSourcePanel;
class TSourcePreview;
class TTaskList;

// The track bar, the frame steps, the preview menu and the picture.
void WirePreview(TSourcePanel& panel, TSourcePreview& preview);
// The cut check and the clip's buttons.
void WireClip(TOutputPanel& panel, TClipController& clip);
// The edits the simulated picture follows and the watermark's file button.
void WireSimulation(TOutputPanel& panel, TOutputSimulation& simulation);
// The remove menu's commands.
void WireTaskRemoval(TSourcePanel& panel, TTaskList& tasks);

}  // namespace vc
