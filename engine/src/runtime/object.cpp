#include "engine/object.h"

#include <chrono>
#include <thread>

#include "engine/main_thread.h"
#include "runtime/object_life.h"

namespace engine {

TObject::TObject() : FLife(std::make_shared<TObjectLife>()) {}

TObject::TObject(const TObject&) : FLife(std::make_shared<TObjectLife>()) {}

TObject::~TObject() { EndLife(); }

void TObject::EndLife() {
  TObjectLife& life = *FLife;
  // A handler holding it may run on the log thread and wait for the main
  // thread: keep serving main-thread calls while waiting there.
  while (!life.Lock.try_lock()) {
    if (IsMainThread())
      CheckSynchronize(1);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  life.Alive = false;
  life.Lock.unlock();
}

std::string TObject::LogPrefix() const {
  return std::string("[") + ClassName() + "] ";
}

}  // namespace engine
