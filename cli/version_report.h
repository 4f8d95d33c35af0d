#pragma once

// Prints the program's version; loads the media libraries and prints each one's name, version and file;
// the exit code (1 when the required ones cannot be loaded).
int PrintVersions();
