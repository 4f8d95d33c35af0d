#pragma once
// One conversion through the encoder component, from the command line's
// arguments to the exit code: 0 when the task finished, 1 when it failed
// (the error text is printed), 130 when a signal stopped it.
#include <string>
#include <vector>

int RunConversion(const std::vector<std::string>& arguments);
