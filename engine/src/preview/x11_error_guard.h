#pragma once
// The preview window's X connection (SDL's x11 video driver). Xlib's own
// answer to an error, such as a window that another program destroyed, is
// to end the process; a preview fault must never end a conversion. Once
// guarded, errors are counted instead and the preview that met one gives up
// its window.
namespace engine {

// Main thread, after SDL's video started: installs the counting handler
// when SDL drives an X display (other drivers: nothing to do).
void GuardPreviewX11Errors();
// X errors counted since the last call (lastCode: the last one's code);
// clears the count.
int TakePreviewX11Errors(int* lastCode = nullptr);
// Before a window that met an error is destroyed: SDL waits for the server
// to unmap it, which never comes when another program destroyed it; the
// wait is answered from here.
void ReleaseFailedPreviewWindows();

}  // namespace engine
