#pragma once
// Whether a conversion may write over files that are already there, by the
// reference command line's rule: -y always, -n never, and without either the
// user is asked on a terminal; with no one to ask, nothing is overwritten.
#include <functional>
#include <string>
#include <vector>

#include "front_end_switches.h"

// The file an output name writes to, or empty when it names no local file
// (standard output, a pipe or a network address). "file:" is dropped.
std::string OutputFilePath(const std::string& name);

// Asks the user one question (the text ends in "[y/N] "); true for yes.
using TOverwriteQuestion = std::function<bool(const std::string& question)>;

// Empty when every output may be written; else the reason to stop, naming the
// file. ask is empty when there is no terminal to ask on. Only regular files
// (or links to them) count: writing to a device or a pipe replaces nothing.
std::string OverwriteRefusal(const std::vector<std::string>& outputNames, TOverwrite rule,
                             const TOverwriteQuestion& ask);
