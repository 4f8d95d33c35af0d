#pragma once
// For front ends that print the log and then end: lines are written out by
// the log thread, so the last ones (often the reason of a failure) may still
// be queued when the program is about to stop listening or exit.
namespace engine {

// Waits up to timeoutMs until every queued line has been written out (the
// OnLog handler has run for it); false when the time ran out.
bool WaitLogDrained(int timeoutMs);

}  // namespace engine
