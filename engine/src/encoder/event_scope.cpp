/*
 * Keeps a per-thread stack of scopes linked through FOuter; scopes must end in reverse order of
 * creation.
 */
#include "encoder/event_scope.h"

namespace engine {

namespace {
thread_local const TEventScope* Innermost = nullptr;
}

TEventScope::TEventScope(const TFFmpeg* task) : FTask(task), FOuter(Innermost) { Innermost = this; }

TEventScope::~TEventScope() { Innermost = FOuter; }

bool TEventScope::Inside(const TFFmpeg* task) {
  // Walks outward from the innermost scope, so nested handlers of several tasks all count.
  for (const TEventScope* scope = Innermost; scope != nullptr; scope = scope->FOuter)
    if (scope->FTask == task) return true;
  return false;
}

}  // namespace engine
