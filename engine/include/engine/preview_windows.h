#pragma once
// The live preview's windows (switched on with TFFEncoder::SetPreviewVideo)
// are SDL windows painted on the main thread. Each picture shown also handles
// the windows' pending events; a program that wants them to answer between
// pictures (moved, uncovered, closed while the task waits) calls
// PumpPreviewWindows from its main loop.
namespace engine {

// Main thread only (elsewhere it does nothing): handles the pending window
// events of every open preview window. Does nothing while none was opened.
void PumpPreviewWindows();

}  // namespace engine
