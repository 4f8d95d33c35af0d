// The process-wide hardware device list: parsing of the text form and the
// messages for each kind of bad text, creation failures, default names,
// lookups, release, and concurrent use. Creation that needs real hardware
// is made to fail on purpose (device paths and indexes that cannot exist);
// successful creation is exercised with Vulkan only where the machine
// offers a software Vulkan device, and skipped otherwise.
#include "hw/hw_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/loader.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "log/log_unit.h"
#include "software_vulkan.h"

namespace engine {
namespace {

using Strings = std::vector<std::string>;

// Loads the libraries and collects the library's error lines.
class HwDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    KeepSoftwareVulkanDriver();
    ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs));
    Logger.SetTriggerEventInMainThread(false);
    Logger.SetLogLevel(llInfo);
    // No folding of repeated lines (the same failure may be logged twice in
    // a row) and no level names in the text.
    Logger.SetLogFlags(0);
    Logger.SetOnLog([this](TObject*, int, TLogLevel level, const std::string& text) {
      std::lock_guard<std::mutex> guard(Lock);
      if (level == llError) ErrorLines.push_back(text);
    });
  }

  void TearDown() override {
    HwDeviceFreeAll();
    WaitLogDrained(2000);
    Logger.SetOnLog(nullptr);
  }

  // Error lines logged since the last call, without their time/thread prefix.
  Strings TakeErrors() {
    WaitLogDrained(2000);
    std::lock_guard<std::mutex> guard(Lock);
    Strings bodies;
    for (const std::string& line : ErrorLines) {
      // "hh:nn:ss.zzz [thread] " or, for library lines, "hh:nn:ss.zzz [thread]* ".
      size_t end = line.find(']');
      if (end == std::string::npos) {
        bodies.push_back(line);
        continue;
      }
      ++end;
      if (end < line.size() && line[end] == '*') ++end;
      if (end < line.size() && line[end] == ' ') ++end;
      bodies.push_back(line.substr(end));
    }
    ErrorLines.clear();
    return bodies;
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  // A stand-in reference for list tests: a plain buffer, released like a device.
  static AVBufferRef* DummyRef() { return ff::av_buffer_alloc(1); }

  TFFLogger Logger;
  std::mutex Lock;
  Strings ErrorLines;
};

std::string Invalid(const std::string& text, const std::string& reason) {
  return "Invalid device specification \"" + text + "\": " + reason;
}

// ---------------------------------------------------------------------------
// Bad text: rejected before anything is created.

TEST_F(HwDeviceTest, BadTextIsRejectedWithItsReason) {
  // Named "taken" exists, so that the duplicate check has something to find.
  hw_internal::AppendDevice("taken", AV_HWDEVICE_TYPE_DRM, DummyRef());
  struct Case {
    const char* Text;
    const char* Reason;
  } cases[] = {
      {"nosuchtype", "unknown device type"},
      {"nosuchtype=a:b", "unknown device type"},
      {"nosuchtype@taken", "unknown device type"},
      {"", "unknown device type"},
      {"VAAPI", "unknown device type"},
      // The type runs to the first ':', '=' or '@', so this is the type "vaapi!".
      {"vaapi!", "unknown device type"},
      {"vaapi@missing", "invalid source device name"},
      {"vaapi=mine@missing", "invalid source device name"},
      {"vaapi@", "invalid source device name"},
      {"vaapi@taken:x", "invalid source device name"},
      {"vaapi=taken", "named device already exists"},
      {"vaapi=taken:/dev/dri/renderD128", "named device already exists"},
      {"vulkan=taken@taken", "named device already exists"},
      {"vaapi:/nonexistent/dri,novalue", "failed to parse options"},
      {"vaapi=mine:0,a=1,novalue", "failed to parse options"},
  };
  for (const Case& c : cases) {
    THwDevice* out = reinterpret_cast<THwDevice*>(&Lock);  // must stay untouched
    EXPECT_EQ(HwDeviceInitFromString(c.Text, &out), AVERROR(EINVAL)) << c.Text;
    EXPECT_EQ(out, reinterpret_cast<THwDevice*>(&Lock)) << c.Text;
    EXPECT_EQ(TakeErrors(), Strings{Invalid(c.Text, c.Reason)}) << c.Text;
  }
  // Nothing was added.
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI), nullptr);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VULKAN), nullptr);
  EXPECT_EQ(HwDeviceGetByName("mine"), nullptr);
  EXPECT_NE(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), nullptr);
}

TEST_F(HwDeviceTest, BadTextAcceptsNullOut) {
  EXPECT_EQ(HwDeviceInitFromString("nosuchtype", nullptr), AVERROR(EINVAL));
  EXPECT_EQ(TakeErrors(), Strings{Invalid("nosuchtype", "unknown device type")});
}

// ---------------------------------------------------------------------------
// Creation failures: the library's code is logged and returned.

TEST_F(HwDeviceTest, CreationFailureIsLoggedAndReturned) {
  // Device paths and indexes that exist on no machine.
  const char* texts[] = {
      "drm:/nonexistent/card0",          // default name, device string
      "drm=dev:/nonexistent/card0",      // named
      "drm=dev:/nonexistent/card0,a=b",  // with options
      "vaapi=dev:/nonexistent/render",   //
      "vulkan:99",                       // no such device index
      "vulkan=v:99,debug=0",             //
  };
  for (const char* text : texts) {
    THwDevice* out = nullptr;
    const int error = HwDeviceInitFromString(text, &out);
    EXPECT_LT(error, 0) << text;
    EXPECT_EQ(out, nullptr) << text;
    const Strings errors = TakeErrors();
    // The library may add its own lines first; the list's line comes last
    // (and is not a complaint about the text).
    ASSERT_FALSE(errors.empty()) << text;
    EXPECT_EQ(errors.back(), "Device creation failed: " + std::to_string(error) + ".") << text;
  }
  EXPECT_EQ(HwDeviceGetByName("dev"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("drm0"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("vulkan0"), nullptr);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), nullptr);
}

TEST_F(HwDeviceTest, CreationFailureFromType) {
  THwDevice* out = nullptr;
  const int error = HwDeviceInitFromType(AV_HWDEVICE_TYPE_DRM, "/nonexistent/card0", &out);
  EXPECT_LT(error, 0);
  EXPECT_EQ(out, nullptr);
  const Strings errors = TakeErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Device creation failed: " + std::to_string(error) + ".");
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), nullptr);
}

TEST_F(HwDeviceTest, TheLibraryOffersDeviceTypesByName) {
  // What the parser relies on: names map to types and back.
  std::set<std::string> names;
  for (AVHWDeviceType type = ff::av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
       type != AV_HWDEVICE_TYPE_NONE; type = ff::av_hwdevice_iterate_types(type)) {
    const char* name = ff::av_hwdevice_get_type_name(type);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(ff::av_hwdevice_find_type_by_name(name), type) << name;
    names.insert(name);
  }
  for (const char* used : {"drm", "vaapi", "vulkan"}) EXPECT_EQ(names.count(used), 1u) << used;
}

// ---------------------------------------------------------------------------
// Default names

TEST(HwDeviceDefaultName, SmallestUnusedNumber) {
  struct Case {
    Strings Used;
    const char* Expected;
  } cases[] = {
      {{}, "vaapi0"},
      {{"vaapi0"}, "vaapi1"},
      {{"vaapi1"}, "vaapi0"},
      {{"vaapi0", "vaapi2"}, "vaapi1"},
      {{"vaapi2", "vaapi0", "vaapi1"}, "vaapi3"},
      {{"drm0", "vaapi", "vaapi00", "Vaapi0", "vaapi0 "}, "vaapi0"},  // only exact names count
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(hw_internal::DefaultDeviceName("vaapi", c.Used, name), 0);
    EXPECT_EQ(name, c.Expected);
  }
}

TEST(HwDeviceDefaultName, GivesUpAfterAThousand) {
  Strings used;
  for (int i = 0; i < 999; ++i) used.push_back("drm" + std::to_string(i));
  std::string name;
  EXPECT_EQ(hw_internal::DefaultDeviceName("drm", used, name), 0);
  EXPECT_EQ(name, "drm999");
  used.push_back("drm999");
  name = "unchanged";
  EXPECT_EQ(hw_internal::DefaultDeviceName("drm", used, name), AVERROR(ENOMEM));
  EXPECT_EQ(name, "unchanged");
  // drm1000 is never tried, so it does not help.
  used.erase(used.begin() + 500);
  used.push_back("drm1000");
  EXPECT_EQ(hw_internal::DefaultDeviceName("drm", used, name), 0);
  EXPECT_EQ(name, "drm500");
}

TEST_F(HwDeviceTest, FullNameRangeFailsBeforeCreation) {
  for (int i = 0; i < 1000; ++i)
    hw_internal::AppendDevice("drm" + std::to_string(i), AV_HWDEVICE_TYPE_DRM, nullptr);
  THwDevice* out = nullptr;
  EXPECT_EQ(HwDeviceInitFromType(AV_HWDEVICE_TYPE_DRM, "/nonexistent/card0", &out), AVERROR(ENOMEM));
  EXPECT_EQ(HwDeviceInitFromString("drm", &out), AVERROR(ENOMEM));
  EXPECT_EQ(HwDeviceInitFromString("drm:/nonexistent/card0", &out), AVERROR(ENOMEM));
  EXPECT_EQ(out, nullptr);
  // No creation was attempted, so nothing was logged.
  EXPECT_EQ(TakeErrors(), Strings{});
  // A given name does not need a default one: this gets as far as creating.
  const int error = HwDeviceInitFromString("drm=extra:/nonexistent/card0", &out);
  EXPECT_LT(error, 0);
  EXPECT_NE(error, AVERROR(ENOMEM));
  // Other types keep their own numbering.
  hw_internal::AppendDevice("vaapi0", AV_HWDEVICE_TYPE_DRM, nullptr);
  std::string name;
  Strings used;
  for (int i = 0; i < 1000; ++i) used.push_back("drm" + std::to_string(i));
  EXPECT_EQ(hw_internal::DefaultDeviceName("vulkan", used, name), 0);
  EXPECT_EQ(name, "vulkan0");
}

// ---------------------------------------------------------------------------
// Lookups and release

TEST_F(HwDeviceTest, GetByNameMatchesExactly) {
  THwDevice* a = hw_internal::AppendDevice("gpu", AV_HWDEVICE_TYPE_VAAPI, DummyRef());
  THwDevice* b = hw_internal::AppendDevice("gpu0", AV_HWDEVICE_TYPE_VAAPI, DummyRef());
  EXPECT_EQ(HwDeviceGetByName("gpu"), a);
  EXPECT_EQ(HwDeviceGetByName("gpu0"), b);
  EXPECT_EQ(HwDeviceGetByName("GPU"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("gp"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("gpu1"), nullptr);
  EXPECT_EQ(HwDeviceGetByName(""), nullptr);
  EXPECT_EQ(a->Name, "gpu");
  EXPECT_EQ(a->Type, AV_HWDEVICE_TYPE_VAAPI);
  EXPECT_NE(a->DeviceRef, nullptr);
}

TEST_F(HwDeviceTest, GetByTypeNeedsExactlyOne) {
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI), nullptr);
  THwDevice* vaapi = hw_internal::AppendDevice("v", AV_HWDEVICE_TYPE_VAAPI, DummyRef());
  THwDevice* drm = hw_internal::AppendDevice("d", AV_HWDEVICE_TYPE_DRM, DummyRef());
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI), vaapi);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), drm);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_CUDA), nullptr);
  hw_internal::AppendDevice("v2", AV_HWDEVICE_TYPE_VAAPI, DummyRef());
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI), nullptr);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), drm);
}

TEST_F(HwDeviceTest, FreeAllReleasesAndEmpties) {
  HwDeviceFreeAll();  // empty list: nothing to do
  AVBufferRef* ref = DummyRef();
  AVBufferRef* extra = ff::av_buffer_ref(ref);  // watches the count
  hw_internal::AppendDevice("a", AV_HWDEVICE_TYPE_VAAPI, ref);
  hw_internal::AppendDevice("b", AV_HWDEVICE_TYPE_DRM, nullptr);
  EXPECT_EQ(ff::av_buffer_is_writable(extra), 0);  // two references
  HwDeviceFreeAll();
  EXPECT_EQ(ff::av_buffer_is_writable(extra), 1);  // the list's one is gone
  ff::av_buffer_unref(&extra);
  EXPECT_EQ(HwDeviceGetByName("a"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("b"), nullptr);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI), nullptr);
  // Names are free again.
  THwDevice* again = hw_internal::AppendDevice("a", AV_HWDEVICE_TYPE_VAAPI, nullptr);
  EXPECT_EQ(HwDeviceGetByName("a"), again);
}

TEST_F(HwDeviceTest, ConcurrentUseKeepsTheListConsistent) {
  constexpr int Threads = 4, PerThread = 50;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < PerThread; ++i) {
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        THwDevice* added = hw_internal::AppendDevice(name, AV_HWDEVICE_TYPE_VAAPI, nullptr);
        if (HwDeviceGetByName(name) != added) ++mismatches;
        HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI);
        // Parse failures take the creation lock and look names up.
        if (HwDeviceInitFromString("vaapi=" + name, nullptr) != AVERROR(EINVAL)) ++mismatches;
        if (HwDeviceInitFromString("vaapi@nosuch", nullptr) != AVERROR(EINVAL)) ++mismatches;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
  for (int t = 0; t < Threads; ++t)
    for (int i = 0; i < PerThread; ++i)
      EXPECT_NE(HwDeviceGetByName("t" + std::to_string(t) + "_" + std::to_string(i)), nullptr);
  // The log queue is bounded and drops its oldest lines under a burst, so
  // only the kind of each line that arrived is checked.
  const Strings errors = TakeErrors();
  EXPECT_FALSE(errors.empty());
  EXPECT_LE(errors.size(), size_t(2 * Threads * PerThread));
  for (const std::string& line : errors)
    EXPECT_TRUE(EndsWith(line, "\": named device already exists") ||
                line == Invalid("vaapi@nosuch", "invalid source device name"))
        << line;
}

// ---------------------------------------------------------------------------
// Holders: a device stays listed and alive while any task holds it.

TEST_F(HwDeviceTest, ADeviceStaysUntilItsLastHolderLetsGo) {
  AVBufferRef* ref = DummyRef();
  AVBufferRef* watch = ff::av_buffer_ref(ref);  // writable again once the device let go of ref
  THwDeviceHolder first, second;
  THwDevice* shared = hw_internal::AppendDevice("shared", AV_HWDEVICE_TYPE_VAAPI, ref, &first);
  THwDevice* own = hw_internal::AppendDevice("own", AV_HWDEVICE_TYPE_DRM, DummyRef(), &first);
  THwDevice* nobodys = hw_internal::AppendDevice("nobodys", AV_HWDEVICE_TYPE_CUDA, DummyRef());

  // Looked up by each kind of lookup, twice: held once.
  EXPECT_EQ(HwDeviceGetByName("shared", &second), shared);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VAAPI, &second), shared);
  EXPECT_EQ(second.Count(), 1u);
  EXPECT_TRUE(second.Holds(shared));
  EXPECT_FALSE(second.Holds(own));
  EXPECT_EQ(first.Count(), 2u);

  first.Release();  // its end: what nobody else holds goes
  EXPECT_EQ(first.Count(), 0u);
  EXPECT_EQ(HwDeviceGetByName("own"), nullptr);
  EXPECT_EQ(HwDeviceGetByName("shared"), shared);
  EXPECT_EQ(HwDeviceGetByName("nobodys"), nobodys);  // never held: not a task's to free
  EXPECT_EQ(ff::av_buffer_is_writable(watch), 0);

  second.Release();
  EXPECT_EQ(HwDeviceGetByName("shared"), nullptr);
  EXPECT_EQ(ff::av_buffer_is_writable(watch), 1);
  EXPECT_EQ(HwDeviceGetByName("nobodys"), nobodys);
  second.Release();  // again: nothing left to do
  ff::av_buffer_unref(&watch);
}

TEST_F(HwDeviceTest, FreeAllLeavesHeldDevicesAliveOutOfTheList) {
  AVBufferRef* ref = DummyRef();
  AVBufferRef* watch = ff::av_buffer_ref(ref);
  {
    THwDeviceHolder holder;
    THwDevice* device = hw_internal::AppendDevice("held", AV_HWDEVICE_TYPE_VAAPI, ref, &holder);
    HwDeviceFreeAll();
    EXPECT_EQ(HwDeviceGetByName("held"), nullptr);
    // The holder's pointer still reads: the device is only out of the list.
    EXPECT_EQ(device->Name, "held");
    EXPECT_EQ(device->DeviceRef, ref);
    EXPECT_EQ(ff::av_buffer_is_writable(watch), 0);
    // A new device of that name is another one, and the holder's release
    // does not take it out.
    THwDevice* again = hw_internal::AppendDevice("held", AV_HWDEVICE_TYPE_VAAPI, nullptr);
    holder.Release();
    EXPECT_EQ(HwDeviceGetByName("held"), again);
  }
  EXPECT_EQ(ff::av_buffer_is_writable(watch), 1);
  ff::av_buffer_unref(&watch);
}

TEST_F(HwDeviceTest, HoldersOnManyThreads) {
  constexpr int Threads = 4, Rounds = 200;
  hw_internal::AppendDevice("common", AV_HWDEVICE_TYPE_VAAPI, DummyRef());
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < Rounds; ++i) {
        THwDeviceHolder holder;
        const std::string name = "h" + std::to_string(t) + "_" + std::to_string(i);
        THwDevice* mine = hw_internal::AppendDevice(name, AV_HWDEVICE_TYPE_DRM, nullptr, &holder);
        THwDevice* common = HwDeviceGetByName("common", &holder);
        if (common == nullptr || common->Name != "common" || mine->Name != name) ++mismatches;
        holder.Release();
        if (HwDeviceGetByName(name) != nullptr) ++mismatches;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
  // Added for no task, held by the threads in turn: still listed.
  EXPECT_NE(HwDeviceGetByName("common"), nullptr);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_DRM), nullptr);
}

// ---------------------------------------------------------------------------
// Real creation, where a software Vulkan device is available.

TEST_F(HwDeviceTest, CreatesDerivesAndNamesVulkanDevices) {
  if (!CanCreateVulkanDevice()) GTEST_SKIP() << "no Vulkan device can be created here";
  TakeErrors();

  THwDevice* first = nullptr;
  ASSERT_EQ(HwDeviceInitFromString("vulkan", &first), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "vulkan0");
  EXPECT_EQ(first->Type, AV_HWDEVICE_TYPE_VULKAN);
  ASSERT_NE(first->DeviceRef, nullptr);
  EXPECT_EQ(reinterpret_cast<AVHWDeviceContext*>(first->DeviceRef->data)->type, AV_HWDEVICE_TYPE_VULKAN);
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VULKAN), first);
  EXPECT_EQ(HwDeviceGetByName("vulkan0"), first);

  THwDevice* second = nullptr;
  ASSERT_EQ(HwDeviceInitFromType(AV_HWDEVICE_TYPE_VULKAN, nullptr, &second), 0);
  EXPECT_EQ(second->Name, "vulkan1");
  EXPECT_EQ(HwDeviceGetByType(AV_HWDEVICE_TYPE_VULKAN), nullptr);  // now ambiguous

  // Named, with a device string and options; out may be nullptr.
  ASSERT_EQ(HwDeviceInitFromString("vulkan=mine:0,linear_images=1", nullptr), 0);
  THwDevice* mine = HwDeviceGetByName("mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->Type, AV_HWDEVICE_TYPE_VULKAN);

  // Derived from an existing device, by default name and by given name.
  THwDevice* derived = nullptr;
  ASSERT_EQ(HwDeviceInitFromString("vulkan@mine", &derived), 0);
  EXPECT_EQ(derived->Name, "vulkan2");
  ASSERT_EQ(HwDeviceInitFromString("vulkan=copy@vulkan0", &derived), 0);
  EXPECT_EQ(derived->Name, "copy");
  EXPECT_NE(derived->DeviceRef, nullptr);

  EXPECT_EQ(HwDeviceInitFromString("vulkan=mine", nullptr), AVERROR(EINVAL));
  EXPECT_EQ(TakeErrors(), Strings{Invalid("vulkan=mine", "named device already exists")});

  HwDeviceFreeAll();
  EXPECT_EQ(HwDeviceGetByName("mine"), nullptr);
  ASSERT_EQ(HwDeviceInitFromString("vulkan", &first), 0);
  EXPECT_EQ(first->Name, "vulkan0");  // the numbering starts over
}

TEST_F(HwDeviceTest, ConcurrentCreationGivesDistinctNames) {
  if (!CanCreateVulkanDevice()) GTEST_SKIP() << "no Vulkan device can be created here";
  constexpr int Threads = 3;
  std::vector<THwDevice*> created(Threads, nullptr);
  std::vector<int> results(Threads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([t, &created, &results] {
      results[t] = HwDeviceInitFromType(AV_HWDEVICE_TYPE_VULKAN, nullptr, &created[t]);
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (int t = 0; t < Threads; ++t) {
    ASSERT_EQ(results[t], 0);
    names.insert(created[t]->Name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"vulkan0", "vulkan1", "vulkan2"}));
}

}  // namespace
}  // namespace engine
