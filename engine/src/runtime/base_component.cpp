#include "engine/base_component.h"

#include <fenv.h>

#include <atomic>
#include <mutex>

namespace engine {

namespace {

std::once_flag FPUMasked;
std::atomic<int> FPUMaskCalls{0};

}  // namespace

TFFBaseComponent::TFFBaseComponent(TFFBaseComponent* owner) : FOwner(owner) {}

std::string TFFBaseComponent::LogPrefix() const {
  return std::string("[") + ClassName() + "." + FName + "] ";
}

void TFFBaseComponent::MaskFPUExceptions() {
  // The mask is part of the calling thread's FP environment; threads created
  // afterwards inherit it from their creator.
  std::call_once(FPUMasked, [] { fedisableexcept(FE_ALL_EXCEPT); });
  FPUMaskCalls.fetch_add(1, std::memory_order_relaxed);
}

int TFFBaseComponent::MaskFPUExceptionsCalls() {
  return FPUMaskCalls.load(std::memory_order_relaxed);
}

}  // namespace engine
