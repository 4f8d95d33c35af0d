// The manual-reset event, the component base (defaults, log prefixes, FPU
// masking) and the notice hook.
#include <fenv.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base_component.h"
#include "engine/manual_reset_event.h"
#include "engine/notice.h"
#include "engine/object.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- TManualResetEvent ------------------------------------------------------

TEST(ManualResetEvent, InitialStateIsHonoured) {
  TManualResetEvent unset;
  EXPECT_FALSE(unset.IsSet());
  EXPECT_FALSE(unset.WaitFor(0));

  TManualResetEvent set(true);
  EXPECT_TRUE(set.IsSet());
  EXPECT_TRUE(set.WaitFor(0));
}

TEST(ManualResetEvent, StaysSetForEveryWaitUntilReset) {
  TManualResetEvent event;
  event.SetEvent();
  // Unlike an auto-reset event, passing a wait does not consume the signal.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(event.WaitFor(0)) << "wait " << i;
  EXPECT_TRUE(event.WaitFor(-1));
  EXPECT_TRUE(event.IsSet());

  event.ResetEvent();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.WaitFor(0));
}

TEST(ManualResetEvent, WaitTimesOutWhenNotSet) {
  TManualResetEvent event;
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitFor(60));
  EXPECT_GE(Clock::now() - start, 50ms);
}

TEST(ManualResetEvent, SetFromAnotherThreadWakesABlockedWaiter) {
  TManualResetEvent event;
  std::thread setter([&] {
    std::this_thread::sleep_for(30ms);
    event.SetEvent();
  });
  const auto start = Clock::now();
  // Bounded, and far longer than the setter needs: a lost wake-up fails here.
  EXPECT_TRUE(event.WaitFor(10000));
  EXPECT_LT(Clock::now() - start, 5s);
  setter.join();
}

TEST(ManualResetEvent, OneSetReleasesEveryWaiter) {
  constexpr int kWaiters = 8;
  TManualResetEvent event;
  std::atomic<int> waiting{0};
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&] {
      ++waiting;
      if (event.WaitFor(8000)) ++released;
    });
  while (waiting < kWaiters) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // let them reach the wait
  EXPECT_EQ(released, 0);

  // Every waiter must pass promptly, not only once its own time-out re-checks
  // the flag (which is what waking just one of them would look like).
  event.SetEvent();
  const auto deadline = Clock::now() + 3s;
  while (released < kWaiters && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(released, kWaiters);
  for (auto& t : waiters) t.join();
}

// --- TObject / TFFBaseComponent ---------------------------------------------

class TPlainThing : public TObject {
public:
  const char* ClassName() const override { return "TPlainThing"; }
};

class TTestEncoder : public TFFBaseComponent {
public:
  using TFFBaseComponent::TFFBaseComponent;
  const char* ClassName() const override { return "TTestEncoder"; }
  // Records what reached the override, then clamps: a component may refuse
  // values it cannot pass on.
  void SetReadTimeout(int milliseconds) override {
    LastRequested = milliseconds;
    TFFBaseComponent::SetReadTimeout(milliseconds < 1000 ? 1000 : milliseconds);
  }
  void SetWriteTimeout(int milliseconds) override {
    LastRequested = milliseconds;
    TFFBaseComponent::SetWriteTimeout(milliseconds * 2);
  }
  int LastRequested = 0;
};

TEST(ObjectLogPrefix, NamesTheClass) {
  TObject base;
  TPlainThing thing;
  const TObject& asBase = thing;
  EXPECT_EQ(base.LogPrefix(), "[TObject] ");
  EXPECT_EQ(asBase.LogPrefix(), "[TPlainThing] ");
}

TEST(BaseComponentLogPrefix, NamesClassAndComponent) {
  struct TCase {
    bool Derived;
    std::string Name;
    std::string Expected;
  };
  const TCase cases[] = {
      {false, "", "[TFFBaseComponent.] "},
      {false, "base", "[TFFBaseComponent.base] "},
      {true, "encoder1", "[TTestEncoder.encoder1] "},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TFFBaseComponent> component =
        c.Derived ? std::make_unique<TTestEncoder>() : std::make_unique<TFFBaseComponent>();
    component->SetName(c.Name);
    const TObject& asObject = *component;
    EXPECT_EQ(asObject.LogPrefix(), c.Expected);
  }
}

TEST(BaseComponent, Defaults) {
  TFFBaseComponent owner;
  TFFBaseComponent owned(&owner);
  EXPECT_EQ(owner.Owner(), nullptr);
  EXPECT_EQ(owned.Owner(), &owner);
  EXPECT_EQ(owned.Name(), "");
  EXPECT_EQ(owned.About, "");
  EXPECT_STREQ(TFFBaseComponent::Version(), "7.6");
  EXPECT_EQ(owned.ReadTimeout(), 30000);
  EXPECT_EQ(owned.WriteTimeout(), 30000);
}

TEST(BaseComponent, TimeoutSettersDispatchToTheOverride) {
  TTestEncoder encoder;
  TFFBaseComponent& base = encoder;
  base.SetReadTimeout(10);
  EXPECT_EQ(encoder.LastRequested, 10);
  EXPECT_EQ(base.ReadTimeout(), 1000);
  base.SetWriteTimeout(500);
  EXPECT_EQ(encoder.LastRequested, 500);
  EXPECT_EQ(base.WriteTimeout(), 1000);

  TFFBaseComponent plain;
  plain.SetReadTimeout(10);
  plain.SetWriteTimeout(20);
  EXPECT_EQ(plain.ReadTimeout(), 10);
  EXPECT_EQ(plain.WriteTimeout(), 20);
}

TEST(BaseComponentFPU, MaskingDisablesTrapsAndCountsEveryCall) {
  const int before = TFFBaseComponent::MaskFPUExceptionsCalls();
  // ctest runs this in a fresh process, so this is the first call: unmask a
  // trap first to see that the call really masks it. Run together with other
  // tests that already masked, only the counting is checked.
  if (before == 0) {
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    ASSERT_NE(fegetexcept(), 0);
  }
  TFFBaseComponent::MaskFPUExceptions();
  TFFBaseComponent::MaskFPUExceptions();
  EXPECT_EQ(TFFBaseComponent::MaskFPUExceptionsCalls(), before + 2);
  EXPECT_EQ(fegetexcept(), 0);

  // Would raise SIGFPE if the trap were still enabled.
  volatile double zero = 0.0;
  const double quotient = 1.0 / zero;
  EXPECT_TRUE(std::isinf(quotient));
}

TEST(BaseComponentFPU, ConcurrentCallsAreAllCounted) {
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 1000;
  const int before = TFFBaseComponent::MaskFPUExceptionsCalls();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([] {
      for (int j = 0; j < kCallsEach; ++j) TFFBaseComponent::MaskFPUExceptions();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(TFFBaseComponent::MaskFPUExceptionsCalls(), before + kThreads * kCallsEach);
}

// --- notices ----------------------------------------------------------------

// Restores the default handler even when a test fails half-way.
struct TNoticeGuard {
  ~TNoticeGuard() { SetNoticeHandler(nullptr); }
};

TEST(Notice, DefaultHandlerWritesCaptionAndTextToStderr) {
  testing::internal::CaptureStderr();
  ShowNotice(TNoticeKind::Warning, "Log file", "cannot write /tmp/x.log");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Log file: cannot write /tmp/x.log\n");
}

TEST(Notice, InstalledHandlerReceivesTheNoticeAndNullRestoresTheDefault) {
  TNoticeGuard guard;
  struct TSeen {
    TNoticeKind Kind;
    std::string Caption, Text;
  };
  std::vector<TSeen> seen;
  SetNoticeHandler([&](TNoticeKind kind, const std::string& caption, const std::string& text) {
    seen.push_back({kind, caption, text});
  });
  testing::internal::CaptureStderr();
  ShowNotice(TNoticeKind::Error, "Encoder", "failed");
  SetNoticeHandler(nullptr);
  ShowNotice(TNoticeKind::Information, "Back", "to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Back: to stderr\n");

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Kind, TNoticeKind::Error);
  EXPECT_EQ(seen[0].Caption, "Encoder");
  EXPECT_EQ(seen[0].Text, "failed");
}

TEST(Notice, HandlerMayReplaceItselfWithoutDeadlock) {
  TNoticeGuard guard;
  int first = 0, second = 0;
  SetNoticeHandler([&](TNoticeKind, const std::string&, const std::string&) {
    ++first;
    // Runs outside the handler lock, so this must not block.
    SetNoticeHandler([&](TNoticeKind, const std::string&, const std::string&) { ++second; });
  });
  ShowNotice(TNoticeKind::Information, "a", "b");
  ShowNotice(TNoticeKind::Information, "a", "b");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace engine
