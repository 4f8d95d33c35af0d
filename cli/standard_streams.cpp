/*
 * Turns "-" into the pipe protocol's standard input or output, and recognises input names that
 * read standard input.
 */
#include "standard_streams.h"

std::string InputUrl(const std::string& name) { return name == "-" ? "pipe:0" : name; }

std::string OutputUrl(const std::string& name) { return name == "-" ? "pipe:1" : name; }

bool ReadsStandardInput(const std::string& inputName) {
  return inputName == "-" || inputName == "pipe:" || inputName == "pipe:0" || inputName == "/dev/stdin";
}
