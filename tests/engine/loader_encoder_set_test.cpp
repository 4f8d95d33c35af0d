// Loading the encoder set the way a component does: the media SDK is
// optional and its absence only logged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base_component.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "log/log_unit.h"

using namespace engine;

// With the media SDK's file name pointed at a file that does not exist, the encoder set still
// loads, the error text comes back empty, and the missing library appears only as a warning line
// that carries the component's class and name.
TEST(LoaderEncoderSet, MissingMediaSdkIsOnlyAWarning) {
  TFFLogger logger;
  // The handler runs on the logging thread rather than waiting for a main thread the test never
  // pumps, so the collected lines are guarded by the mutex.
  logger.SetTriggerEventInMainThread(false);
  std::mutex lock;
  std::vector<std::pair<TLogLevel, std::string>> lines;
  logger.SetOnLog([&](TObject*, int, TLogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    lines.emplace_back(level, text);
  });
  TFFBaseComponent component;
  component.SetName("Encoder");
  FFLoader().SetFileName(libMfx, "libnothere-mfx.so.1");
  std::string error;
  ASSERT_TRUE(LoadEncoderLibraries("", &component, error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(FFLoader().LibsLoaded(EncoderLibs));
  EXPECT_FALSE(FFLoader().IsLibLoaded(libMfx));
  // The warning may still be queued when LoadEncoderLibraries returns, so the lines are read only
  // once the log has drained.
  ASSERT_TRUE(WaitLogDrained(5000));
  std::lock_guard<std::mutex> guard(lock);
  bool warned = false;
  for (const auto& [level, text] : lines)
    if (level == llWarning && text.find("[TFFBaseComponent.Encoder] ") != std::string::npos &&
        text.find("Load library libnothere-mfx.so.1 error(#2): ") != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
}

TEST(LoaderEncoderSet, FailureHandsBackTheLoadErrorText) {
  // The folder name carries the process id so that test processes running side by side never share
  // it.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("encoder-set-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "libswresample.so.4") << "not a library"; }
  // The earlier test may have left libraries loaded; unloading everything makes the load below
  // start from nothing.
  FFLoader().UnloadLibs(AllLibs);
  std::string error;
  // The folder is searched before the system, so the text file named like swresample is what gets
  // opened, and the whole call fails.
  EXPECT_FALSE(LoadEncoderLibraries(folder.string(), nullptr, error));
  EXPECT_EQ(error.rfind("Load library " + (folder / "libswresample.so.4").string() + " error(#8): ", 0), 0u)
      << error;
  // Neither avutil nor libmfx stays loaded after the failure.
  EXPECT_FALSE(FFLoader().IsLibLoaded(libAvutil));
  EXPECT_FALSE(FFLoader().IsLibLoaded(libMfx));
  std::filesystem::remove_all(folder);
}
