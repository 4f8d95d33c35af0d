#pragma once
// What a log line looks like on the console.
#include <string>

// The logger writes each line as "HH:MM:SS.mmm [thread]* [TSender] text"
// (the star on the main thread). On a console that clutters every line, so
// it shows the text alone, as the reference command line does, unless the
// user asked for debug output. The line end is dropped too.
std::string ConsoleLogText(const std::string& line, bool keepStampAndThread);
