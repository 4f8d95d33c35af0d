/*
 * Asks yes/no questions and, through TQuitKey, switches the terminal to unechoed key-at-a-time
 * reads so the conversion can poll for q.
 */
#include "terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "interrupt_signal.h"

namespace {

// The settings to bring back from the signal handler: a plain copy, written
// before the handler may read it.
termios SavedForSignal{};

void RestoreFromSignal() { tcsetattr(STDIN_FILENO, TCSANOW, &SavedForSignal); }

}  // namespace

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool AskYesNo(const std::string& question) {
  std::fputs(question.c_str(), stderr);
  std::fflush(stderr);
  char answer[64] = {};
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) return false;
  // Only the first character counts, so end of input or an empty line means no.
  return answer[0] == 'y' || answer[0] == 'Y';
}

TQuitKey::TQuitKey(bool enabled) {
  if (!enabled || !StandardInputIsTerminal() || tcgetattr(STDIN_FILENO, &FSaved) != 0) return;
  termios keys = FSaved;
  // Signals stay on: Ctrl-C still arrives as SIGINT.
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // VMIN and VTIME of 0 make read return at once when nothing is waiting.
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  // The copy is written and the cleanup registered before the mode changes, so a signal right
  // after tcsetattr can still restore the terminal; a failed change unregisters it.
  SavedForSignal = FSaved;
  SetInterruptCleanup(RestoreFromSignal);
  FActive = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  if (!FActive) SetInterruptCleanup(nullptr);
}

TQuitKey::~TQuitKey() {
  if (!FActive) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &FSaved);
  SetInterruptCleanup(nullptr);
}

bool TQuitKey::Pressed() {
  // Once q has been seen, later calls return true without reading.
  if (!FActive || FPressed) return FPressed;
  pollfd waiting{STDIN_FILENO, POLLIN, 0};
  while (poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0) {
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) != 1) break;
    if (key == 'q') FPressed = true;
  }
  return FPressed;
}
