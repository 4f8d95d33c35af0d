#pragma once
#include <string>

// The folder of the running program, ending in "/" (empty when unknown).
std::string ProgramFolder();
