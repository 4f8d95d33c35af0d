#pragma once
// Switches of video-encode itself (double dash, anywhere on the line), as
// opposed to the conversion's options, which go to the engine.
#include <string>
#include <vector>

struct TFrontEndSwitches {
  bool PreviewVideo = false;  // --preview-video: watch the pictures being encoded
  bool PreviewAudio = false;  // --preview-audio: hear the audio being encoded
};

// Takes the front end's switches out of arguments; the rest is returned.
std::vector<std::string> TakeFrontEndSwitches(const std::vector<std::string>& arguments, TFrontEndSwitches& switches);
