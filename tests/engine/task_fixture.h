#pragma once
// Test support: a task object with the libraries loaded, a scratch folder
// (also the working directory, for files the engine writes by default),
// media made there by the reference command-line tool, and opening of
// inputs and outputs the way the component will do it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "log_capture.h"
#include "task/ffmpeg_opt.h"

// The libraries loaded, the log captured, and a scratch folder of the test's
// own that is the working directory while the test runs.
class TScratchFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(engine::FFLoader().LoadLibs(engine::EncoderLibs)) << engine::FFLoader().LoadErrorText();
    Folder = std::filesystem::temp_directory_path() /
             (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
  }
  void TearDown() override {
    if (!Previous.empty()) std::filesystem::current_path(Previous);
    if (!Folder.empty()) std::filesystem::remove_all(Folder);
  }

  std::string Path(const std::string& name) const { return (Folder / name).string(); }

  // A small media file made by the reference command-line tool.
  std::string Make(const std::string& name, const std::string& arguments) {
    const std::string path = Path(name);
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  bool Logged(const std::string& part) { return Log.Logged(part); }

  TLogCapture Log;
  engine::TFFLogger& Logger = Log.Logger;
  std::filesystem::path Folder;
  std::filesystem::path Previous;
};

// The option layer of a task: inputs and outputs are opened on it, and the
// option context of the last open stays for the test to look at.
class TTaskFixture : public TScratchFixture {
protected:
  void SetUp() override {
    TScratchFixture::SetUp();
    if (HasFatalFailure()) return;
    Task.BuildOptionTable();
  }

  int Open(const std::string& options, const std::string& name) {
    NewContext();
    return Task.OpenInputFile(Context.get(), options, name, "");
  }

  // The result of an output open; a fatal error gives -1 and its text.
  int OpenOut(const std::string& options, const std::string& name) {
    NewContext();
    try {
      return Task.OpenOutputFile(Context.get(), options, name, "");
    } catch (const engine::FFmpegException& e) {
      EXPECT_EQ(Task.LastErrorText, e.what());
      return -1;
    }
  }

  engine::TCustomFFmpegOpt Task;
  std::unique_ptr<engine::TOptionsContext> Context;

private:
  void NewContext() {
    Task.Opts.InitParseContext();
    Context = std::make_unique<engine::TOptionsContext>();
    Context->Group = &Task.Opts.CurrentGroup;
    Task.LastErrorText.clear();
  }
};
