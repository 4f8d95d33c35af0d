#pragma once
// The text of --help.
#include <string>

std::string UsageText();
