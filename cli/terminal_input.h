#pragma once
// What video-encode reads from the user's terminal: the answer to a question
// and, while it converts, the "q" key that stops it as Ctrl-C does.
#include <string>

#include <termios.h>

// Standard input is a terminal (and not, say, the input file).
bool StandardInputIsTerminal();

// Writes question to standard error and reads one line from standard input;
// true when the answer starts with y or Y.
bool AskYesNo(const std::string& question);

// While it lives, keys typed on the terminal are read one by one without
// being echoed; the terminal's settings come back at its end, and also when
// a second Ctrl-C ends the program at once.
class TQuitKey {
public:
  // Does nothing when enabled is false or standard input is no terminal.
  explicit TQuitKey(bool enabled);
  ~TQuitKey();
  TQuitKey(const TQuitKey&) = delete;
  TQuitKey& operator=(const TQuitKey&) = delete;

  // True once "q" has been typed (reads what is waiting, never blocks).
  bool Pressed();

private:
  bool FActive = false;
  bool FPressed = false;
  termios FSaved{};
};
