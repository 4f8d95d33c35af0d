#pragma once
// Switches of video-encode itself, as opposed to the conversion's options,
// which go to the engine: the live previews (double dash, anywhere on the
// line), and the global options that the front end applies because they are
// about the console and the files on disk, not the conversion: -y, -n,
// -nostats/-stats, -stats_period, -nostdin/-stdin.
#include <string>
#include <vector>

#include "engine/option_arity.h"

enum class TOverwrite {
  Ask,     // neither -y nor -n: ask on a terminal, refuse without one
  Always,  // -y
  Never,   // -n
};

struct TFrontEndSwitches {
  bool PreviewVideo = false;  // --preview-video: watch the pictures being encoded
  bool PreviewAudio = false;  // --preview-audio: hear the audio being encoded
  TOverwrite Overwrite = TOverwrite::Ask;
  bool Stats = true;          // -nostats turns the progress line off
  int StatsPeriodMs = 500;    // -stats_period SECONDS
  bool Keyboard = true;       // -nostdin: no question, no q (for runs in the background)
};

// Takes the front end's switches out of arguments; the rest is returned.
// The arity tells which arguments are another option's value (a value is
// never a switch, even one spelt like it). False with error set for a bad
// switch (both -y and -n, a period that is not a positive number).
bool TakeFrontEndSwitches(const std::vector<std::string>& arguments, const engine::TOptionArity& arity,
                          TFrontEndSwitches& switches, std::vector<std::string>& rest, std::string& error);
