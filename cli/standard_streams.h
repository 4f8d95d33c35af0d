#pragma once
// "-" as a file name: standard input for the input, standard output for an
// output, as on the reference command line (the libraries' pipe protocol).
#include <string>

std::string InputUrl(const std::string& name);
std::string OutputUrl(const std::string& name);
// The input is read from standard input, so it is not the user's keyboard.
bool ReadsStandardInput(const std::string& inputName);
