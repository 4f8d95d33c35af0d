// The logger: level mapping, library line assembly, repeat folding, item
// sizes, line format, outputs (event, file) and concurrency.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/exceptions.h"
#include "engine/logger.h"
#include "engine/main_thread.h"
#include "engine/notice.h"
#include "log/log_unit.h"
#include "loader/media_headers.h"

using namespace engine;

namespace {

// Packs the variadic arguments into the va_list that LibraryLogCallback takes, so the tests can
// call it the way the media library calls its log hook, with printf-style arguments and a context
// pointer.
void LibraryLog(void* context, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LibraryLogCallback(context, level, format, args);
  va_end(args);
}

// A library context as the libraries lay them out: an AVClass pointer first,
// here followed by a parent context pointer.
struct FakeContext {
  const AVClass* Class;
  // MakeClass points parent_log_context_offset here, so the logger reaches the outer context
  // through this field, and a null Parent means no outer context appears in the line.
  FakeContext* Parent;
  const char* Name;
};

// The item_name hook: the logger shows the name it returns as "[name @ address]", as the format
// tests below expect.
const char* FakeItemName(void* context) { return static_cast<FakeContext*>(context)->Name; }

// Besides the name hooks, the version field is filled with the current library version so that the
// newer fields, such as the parent offset, are taken into account.
AVClass MakeClass() {
  AVClass cls{};
  cls.class_name = "Fake";
  cls.item_name = FakeItemName;
  cls.version = LIBAVUTIL_VERSION_INT;
  cls.parent_log_context_offset = offsetof(FakeContext, Parent);
  return cls;
}

// One event as the OnLog handler received it.
struct Line {
  // The handler gets an int; it is stored unsigned so that it compares directly with
  // MainThreadId().
  uint32_t ThreadId;
  TLogLevel Level;
  TObject* Sender;
  std::string Text;  // the whole line
  // The line after "hh:nn:ss.zzz [xxxxxxxx] " (or "]* ").
  std::string Body() const {
    // The prefix is 24 characters: 12 for the time, a space, then "[" at 13, eight hex digits at
    // 14 to 21 and "]" at 22. Index 23 is either the space or the main-thread mark "*", and after
    // the mark one more space follows, so the body then starts at 25. Shorter texts are returned
    // whole.
    if (Text.size() < 24) return Text;
    return Text.substr(Text[23] == '*' ? 25 : 24);
  }
};

// A logger whose lines are collected on the log thread.
class LoggerTest : public ::testing::Test {
protected:
  // Events are not sent to the main thread, so the handler runs on the log thread and no message
  // pump is needed. Flags 1 turns on repeat folding, as the folding cases show, and the Info level
  // drops verbose library lines.
  void SetUp() override {
    Logger.SetTriggerEventInMainThread(false);
    Logger.SetLogFlags(1);
    Logger.SetLogLevel(llInfo);
    Logger.SetOnLog([this](TObject* sender, int threadId, TLogLevel level, const std::string& text) {
      // The handler runs on the log thread while the test thread reads Lines, so both sides take
      // Lock.
      std::lock_guard<std::mutex> guard(Lock);
      Lines.push_back({static_cast<uint32_t>(threadId), level, sender, text});
    });
  }

  // Once this returns the log thread no longer calls into Lines.
  void TearDown() override { Logger.SetOnLog(nullptr); }

  // Waits for the log thread in steps of WaitLogDrained(50), at most 400 times, and stops early
  // once at least atLeast lines are collected. With the default of 0 it returns after the first
  // drain. It returns a copy taken under the lock, so callers can read it while more lines arrive.
  std::vector<Line> Collected(size_t atLeast = 0) {
    for (int i = 0; i < 400; ++i) {
      WaitLogDrained(50);
      {
        std::lock_guard<std::mutex> guard(Lock);
        if (Lines.size() >= atLeast) break;
      }
    }
    std::lock_guard<std::mutex> guard(Lock);
    return Lines;
  }

  std::vector<std::string> Bodies(size_t atLeast = 0) {
    std::vector<std::string> bodies;
    for (const Line& line : Collected(atLeast)) bodies.push_back(line.Body());
    return bodies;
  }

  // An explicit instance: while the fixture lives, it is the logger FFLogger() returns, so library
  // lines end up in this fixture's handler.
  TFFLogger Logger;
  std::mutex Lock;
  std::vector<Line> Lines;
};

using Strings = std::vector<std::string>;

}  // namespace

// The library levels step by 8 from -8 (Quiet) to 56 (Trace), and each engine level maps to one of
// them and back.
TEST(LoggerLevels, MapBothWays) {
  struct Case {
    TLogLevel Level;
    int Library;
    const char* Name;
  } cases[] = {{llQuiet, -8, "Quiet"}, {llPanic, 0, "Panic"},    {llFatal, 8, "Fatal"},
               {llError, 16, "Error"}, {llWarning, 24, "Warning"}, {llInfo, 32, "Info"},
               {llVerbose, 40, "Verbose"}, {llDebug, 48, "Debug"}, {llTrace, 56, "Trace"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToLibraryLevel(c.Level), c.Library) << c.Name;
    EXPECT_EQ(FromLibraryLevel(c.Library), c.Level) << c.Name;
    EXPECT_STREQ(LogLevelName(c.Level), c.Name);
  }
  // Values between two steps map to the lower level's name: -7 lies between -8 and 0 and gives
  // Panic, 20 lies in 16..23 and gives Error. Anything below -8 is Quiet, and anything above 56 is
  // Trace.
  struct Odd {
    int Library;
    TLogLevel Level;
  } odd[] = {{-100, llQuiet}, {-9, llQuiet}, {-7, llPanic}, {20, llError}, {60, llTrace}, {1000, llTrace}};
  for (const Odd& o : odd) EXPECT_EQ(FromLibraryLevel(o.Library), o.Level) << o.Library;
}

// The AV1 encoder writes its own lines to standard error at the level it
// reads from SVT_LOG: the engine's level is passed on, its banner of
// settings counting as verbose.
TEST(LoggerLevels, TheAv1EncodersOwnLogFollows) {
  // SetLogLevel writes SVT_LOG into the environment, so a value the user set beforehand would be
  // overwritten; the test runs only when the variable is absent.
  if (std::getenv("SVT_LOG")) GTEST_SKIP() << "SVT_LOG is set by the user; it is left as it is";
  struct Case {
    TLogLevel Level;
    const char* Svt;
  } cases[] = {{llVerbose, "3"}, {llInfo, "2"}, {llError, "1"}, {llQuiet, "0"}, {llDebug, "4"}, {llWarning, "2"}};
  for (const Case& c : cases) {
    FFLogger().SetLogLevel(c.Level);
    const char* value = std::getenv("SVT_LOG");
    ASSERT_NE(value, nullptr) << LogLevelName(c.Level);
    EXPECT_STREQ(value, c.Svt) << LogLevelName(c.Level);
  }
  // Puts the global logger back at Info for later tests; SVT_LOG stays at "2".
  FFLogger().SetLogLevel(llInfo);
}

TEST_F(LoggerTest, FragmentsJoinIntoOneLineWithTheFirstFragmentsTimeAndContext) {
  const AVClass cls = MakeClass();
  FakeContext first{&cls, nullptr, "first"}, later{&cls, nullptr, "later"};
  const auto before = std::chrono::system_clock::now();
  // No line feed yet: the fragment stays pending, and its time and context are remembered.
  LibraryLog(&first, AV_LOG_INFO, "one ");
  // The pause puts the later fragments at a visibly later time, so a stamp taken from them would
  // fail the last check.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const auto middle = std::chrono::system_clock::now();
  LibraryLog(&later, AV_LOG_INFO, "two ");
  LibraryLog(&later, AV_LOG_INFO, "three ");
  LibraryLog(&later, AV_LOG_INFO, "%s\n", "four");
  // Only the final "\n" completes the line, so exactly one line must arrive.
  const std::vector<Line> lines = Collected(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].Body().find("[first @ "), std::string::npos) << lines[0].Text;
  EXPECT_EQ(lines[0].Body().find("later"), std::string::npos);
  EXPECT_TRUE(lines[0].Text.ends_with("] one two three four")) << lines[0].Text;
  EXPECT_EQ(lines[0].Sender, &Logger);

  // The line's time is the first fragment's: before the 120 ms pause ended.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[0].Text, m, std::regex("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d) ")));
  // Turns a time point into milliseconds since local midnight, the same scale as the stamp in the
  // line.
  auto msOfDay = [](std::chrono::system_clock::time_point t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&s, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + ms;
  };
  // Example: "01:02:03.456" gives ((1*60+2)*60+3)*1000+456 = 3723456.
  const long long stamped = ((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 60 + std::stoi(m[3])) * 1000LL + std::stoi(m[4]);
  EXPECT_GE(stamped, msOfDay(before));
  // A stamp before middle can only come from the first fragment.
  EXPECT_LT(stamped, msOfDay(middle));
}

TEST_F(LoggerTest, RestAfterTheLastLineFeedStaysPendingPerThread) {
  // "a" is complete and goes out; "b" waits as this thread's pending rest.
  LibraryLog(nullptr, AV_LOG_INFO, "a\nb");
  // The other thread has its own pending state, so "x" becomes a line of its own instead of
  // joining "b".
  std::thread other([] { LibraryLog(nullptr, AV_LOG_INFO, "x\n"); });
  other.join();
  // The only pending item is this thread's "b".
  EXPECT_EQ(LogUnit().PendingQueue.Count(), 1);
  LibraryLog(nullptr, AV_LOG_INFO, "c\n");
  // "c\n" completes "b" into "bc", which leaves nothing pending.
  EXPECT_EQ(Bodies(3), (Strings{"a", "x", "bc"}));
  EXPECT_EQ(LogUnit().PendingQueue.Count(), 0);
}

TEST_F(LoggerTest, MultiLineTextUpToTheLastFeedIsOneItem) {
  // Everything up to the last line feed becomes one item with its inner line feed kept; "third"
  // stays pending until the next "\n".
  LibraryLog(nullptr, AV_LOG_INFO, "first\nsecond\nthird");
  LibraryLog(nullptr, AV_LOG_INFO, "\n");
  EXPECT_EQ(Bodies(2), (Strings{"first\nsecond", "third"}));
}

TEST_F(LoggerTest, RepeatedLibraryLinesAreFolded) {
  // Folding shows the first line, then a single "(repeated N times)" line once a different line
  // ends the run. A run of two shows the second copy plainly, and flags 0 turns folding off.
  struct Case {
    int Flags;
    int Repeats;
    Strings Expected;
  } cases[] = {
      {1, 5, {"same", "same (repeated 4 times)", "other"}},
      {1, 2, {"same", "same", "other"}},
      {1, 1, {"same", "other"}},
      {0, 3, {"same", "same", "same", "other"}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      // Each case starts with an empty Lines so that Bodies compares only that case's lines.
      Lines.clear();
    }
    Logger.SetLogFlags(c.Flags);
    for (int i = 0; i < c.Repeats; ++i) LibraryLog(nullptr, AV_LOG_INFO, "same\n");
    LibraryLog(nullptr, AV_LOG_INFO, "other\n");
    EXPECT_EQ(Bodies(c.Expected.size()), c.Expected) << "flags " << c.Flags << " repeats " << c.Repeats;
    // The separator carries the repeat count, so consecutive cases never produce two equal
    // separators that would be folded.
    LibraryLog(nullptr, AV_LOG_INFO, "separator %d\n", c.Repeats);  // ends the run of "other"
    // Waits for the separator too; otherwise it could arrive after the next case's clear and show
    // up among that case's bodies.
    Collected(c.Expected.size() + 1);
  }
}

// Identical text from two contexts, from another thread, and with no context on this thread: none
// of them counts as a repeat of another, so all four lines arrive even with folding on.
TEST_F(LoggerTest, RepeatsAreTrackedPerThreadAndContext) {
  const AVClass cls = MakeClass();
  FakeContext a{&cls, nullptr, "a"}, b{&cls, nullptr, "b"};
  LibraryLog(&a, AV_LOG_INFO, "same\n");
  LibraryLog(&b, AV_LOG_INFO, "same\n");
  std::thread other([] { LibraryLog(nullptr, AV_LOG_INFO, "same\n"); });
  other.join();
  LibraryLog(nullptr, AV_LOG_INFO, "same\n");
  EXPECT_EQ(Collected(4).size(), 4u);
}

TEST(LoggerItems, TextSizesChooseInlineOrHeap) {
  // Texts under 2048 characters stay inline in the item. Longer ones go to the heap in steps of 16
  // bytes: 2048 and 2062 characters take 2064 bytes, while 2063 take 2080.
  struct Case {
    size_t Length;
    bool Heap;
    int HeapSize;
  } cases[] = {{0, false, 0}, {2047, false, 0}, {2048, true, 2064}, {2063, true, 2080}, {2062, true, 2064},
               {5000, true, 5008}};
  for (const Case& c : cases) {
    TLogItem item;
    const std::string text(c.Length, 'x');
    StoreObjectText(item, text);
    EXPECT_EQ(item.HeapText != nullptr, c.Heap) << c.Length;
    EXPECT_EQ(item.HeapSize, c.HeapSize) << c.Length;
    EXPECT_EQ(std::string(item.TextPtr()), text);
  }
  // Pending rests grow in steps of 2048 that leave room past the text: 2048 and 4095 characters
  // take 4096 bytes, while 4096 take 6144.
  struct RestCase {
    size_t Length;
    int HeapSize;
  } rests[] = {{2047, 0}, {2048, 4096}, {4095, 4096}, {4096, 6144}};
  for (const RestCase& c : rests) {
    TLogItem item;
    StoreRestText(item, std::string(c.Length, 'y'));
    EXPECT_EQ(item.HeapSize, c.HeapSize) << c.Length;
    EXPECT_EQ(std::string(item.TextPtr()).size(), c.Length);
  }
  TLogItem original;
  StoreObjectText(original, std::string(3000, 'z'));
  // Clone gives the copy its own heap buffer with the same text, so the two items can be freed
  // separately.
  TLogItem copy = original.Clone();
  ASSERT_NE(copy.HeapText.get(), original.HeapText.get());
  EXPECT_STREQ(copy.TextPtr(), original.TextPtr());
}

TEST_F(LoggerTest, LongTextsArriveWhole) {
  // 2047 and 2048 characters fall on either side of the inline limit, and both must arrive
  // unchanged.
  const std::string object2047(2047, 'o'), object2048(2048, 'p');
  Logger.Log(nullptr, llInfo, object2047);
  Logger.Log(nullptr, llInfo, object2048);
  const std::string library(5000, 'l'), rest(3000, 'r');
  // A 5000-character library line goes out at once, while the 3000-character rest stays pending
  // until "!\n" completes it.
  LibraryLog(nullptr, AV_LOG_INFO, "%s\n%s", library.c_str(), rest.c_str());
  LibraryLog(nullptr, AV_LOG_INFO, "!\n");
  EXPECT_EQ(Bodies(4), (Strings{object2047, object2048, library, rest + "!"}));
}

TEST_F(LoggerTest, ControlCharactersBecomeQuestionMarks) {
  // Control characters below space become "?", except tab, backspace, vertical tab, form feed and
  // carriage return. DEL (0x7f) is kept, and the final "\n" only ends the line.
  LibraryLog(nullptr, AV_LOG_INFO, "a\x01" "b\x07" "c\x0e" "d\x1f" "e\t\b\v\f\r|\x7f\n");
  EXPECT_EQ(Bodies(1), (Strings{"a?b?c?d?e\t\b\v\f\r|\x7f"}));
}

TEST_F(LoggerTest, LineFormatMarksTheMainThreadAndNamesTheOrigin) {
  Logger.SetLogFlags(3);
  TFFBaseComponent component;
  component.SetName("Encoder1");
  TObject plain;
  const AVClass cls = MakeClass();
  FakeContext parent{&cls, nullptr, "demuxer"}, child{&cls, &parent, "decoder"};

  // Sent from the test's main thread, so "*" follows the thread id; a component shows as
  // "[ClassName.Name]".
  Logger.Log(&component, llWarning, "from main");
  // A plain TObject from a worker: no "*" and only the class name.
  std::thread worker([&] { Logger.Log(&plain, llError, "from worker"); });
  worker.join();
  // Verbose is below the Info level and is dropped, which is why only three lines are expected.
  LibraryLog(&child, AV_LOG_VERBOSE, "too verbose\n");
  LibraryLog(&child, AV_LOG_INFO, "library\n");

  const std::vector<Line> lines = Collected(3);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex mainLine("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[[0-9a-f]{8}\\]\\* \\[TFFBaseComponent\\.Encoder1\\] \\[Warning\\] from main$");
  EXPECT_TRUE(std::regex_match(lines[0].Text, mainLine)) << lines[0].Text;
  EXPECT_EQ(lines[0].Sender, &component);
  EXPECT_EQ(lines[0].ThreadId, MainThreadId());
  EXPECT_EQ(lines[0].Level, llWarning);

  const std::regex workerLine("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[[0-9a-f]{8}\\] \\[TObject\\] \\[Error\\] from worker$");
  EXPECT_TRUE(std::regex_match(lines[1].Text, workerLine)) << lines[1].Text;
  EXPECT_NE(lines[1].ThreadId, MainThreadId());

  // A library context shows its parents first, each as "[name @ address]", with the address in 8
  // to 16 upper-case hex digits.
  const std::regex libraryLine("\\]\\* \\[demuxer @ [0-9A-F]{8,16}\\] \\[decoder @ [0-9A-F]{8,16}\\] \\[Info\\] library$");
  EXPECT_TRUE(std::regex_search(lines[2].Text, libraryLine)) << lines[2].Text;
  EXPECT_EQ(lines[2].Level, llInfo);
}

TEST_F(LoggerTest, QuietLevelBlocksLibraryMessages) {
  // Quiet stops even panic messages from both paths before anything is queued or left pending.
  Logger.SetLogLevel(llQuiet);
  EXPECT_EQ(Logger.LogLevel(), llQuiet);
  LibraryLog(nullptr, AV_LOG_PANIC, "panic\n");
  Logger.Log(nullptr, llPanic, "object panic");
  EXPECT_EQ(LogUnit().OutputQueue.Count(), 0);
  EXPECT_EQ(LogUnit().PendingQueue.Count(), 0);
  // At Error, warnings are dropped while errors pass.
  Logger.SetLogLevel(llError);
  LibraryLog(nullptr, AV_LOG_WARNING, "warning\n");
  LibraryLog(nullptr, AV_LOG_ERROR, "error\n");
  EXPECT_EQ(Bodies(1), (Strings{"error"}));
}

TEST(LoggerSilent, NothingIsQueuedWithoutAnOutput) {
  TFFLogger logger;
  // A logger with no handler and no file is silent, and then nothing is queued, not even an
  // unfinished fragment.
  EXPECT_TRUE(logger.Silent());
  logger.Log(nullptr, llError, "dropped");
  LibraryLog(nullptr, AV_LOG_ERROR, "dropped fragment");
  LibraryLog(nullptr, AV_LOG_ERROR, "dropped\n");
  EXPECT_EQ(LogUnit().OutputQueue.Count(), 0);
  EXPECT_EQ(LogUnit().PendingQueue.Count(), 0);

  logger.SetOnLog([](TObject*, int, TLogLevel, const std::string&) {});
  EXPECT_FALSE(logger.Silent());
  // An inactive logger is silent even with a handler set.
  logger.SetActive(false);
  EXPECT_TRUE(logger.Silent());
  logger.SetActive(true);
  logger.SetOnLog(nullptr);
  logger.SetLogFile("/tmp/never-written.log");
  EXPECT_TRUE(logger.Silent());  // a file name alone is no output
  // A file counts as an output only once writing to it is turned on.
  logger.SetLogToFile(true);
  EXPECT_FALSE(logger.Silent());
}

TEST(LoggerInstances, OneExplicitLoggerReplacesTheAutomaticOne) {
  // With no explicit logger alive, FFLogger() makes one on demand and keeps returning it.
  TFFLogger& automatic = FFLogger();
  EXPECT_TRUE(automatic.CreatedAutomatically());
  EXPECT_EQ(&FFLogger(), &automatic);
  {
    TFFLogger explicitOne;
    EXPECT_EQ(&FFLogger(), &explicitOne);
    EXPECT_FALSE(explicitOne.CreatedAutomatically());
    // A second explicit logger while one exists throws, and the first one stays in place.
    try {
      TFFLogger second;
      FAIL() << "a second logger was created";
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), "Allow creating only one instance of TFFLogger.");
    }
    EXPECT_EQ(&FFLogger(), &explicitOne);
  }
  // Once it is gone, a new automatic one serves.
  EXPECT_TRUE(FFLogger().CreatedAutomatically());
}

TEST_F(LoggerTest, LinesAreAppendedToTheLogFile) {
  // A directory per process id, so parallel test runs do not share the file.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("logtest-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "engine.log";
  { std::ofstream(file) << "existing line\n"; }
  Logger.SetLogFile(file.string());
  Logger.SetLogToFile(true);
  Logger.Log(nullptr, llInfo, "first");
  LibraryLog(nullptr, AV_LOG_INFO, "second\n");
  ASSERT_EQ(Collected(2).size(), 2u);
  // Closing the file before reading ensures both lines have been written out.
  Logger.SetLogToFile(false);  // closes the file
  std::ifstream in(file);
  std::vector<std::string> fileLines;
  for (std::string line; std::getline(in, line);) fileLines.push_back(line);
  ASSERT_EQ(fileLines.size(), 3u);
  EXPECT_EQ(fileLines[0], "existing line");
  EXPECT_TRUE(fileLines[1].ends_with(" first"));
  EXPECT_TRUE(fileLines[2].ends_with(" second"));
  std::filesystem::remove_all(dir);
}

TEST_F(LoggerTest, AnUnwritableLogFileIsReportedOnceAndSwitchedOff) {
  std::mutex noticeLock;
  std::vector<std::string> notices;
  // The handler may be called from the log thread, so the notices are guarded by their own mutex.
  SetNoticeHandler([&](TNoticeKind kind, const std::string& caption, const std::string& text) {
    std::lock_guard<std::mutex> guard(noticeLock);
    EXPECT_EQ(kind, TNoticeKind::Information);
    notices.push_back(caption + "|" + text);
  });
  struct Case {
    const char* Path;
  } cases[] = {{"/nonexistent-folder/engine.log"}, {"/tmp"}, {"/proc/version"}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> guard(noticeLock);
      notices.clear();
    }
    {
      std::lock_guard<std::mutex> guard(Lock);
      Lines.clear();
    }
    Logger.SetLogFile(c.Path);
    Logger.SetLogToFile(true);
    Logger.Log(nullptr, llInfo, "one");
    // Two lines, yet only one notice is expected: after the first failure, writing to the file is
    // switched off.
    Logger.Log(nullptr, llInfo, "two");
    EXPECT_EQ(Bodies(2), (Strings{"one", "two"})) << c.Path;  // events still flow
    EXPECT_FALSE(Logger.LogToFile()) << c.Path;
    std::lock_guard<std::mutex> guard(noticeLock);
    ASSERT_EQ(notices.size(), 1u) << c.Path;
    EXPECT_TRUE(notices[0].starts_with(std::string("Information|Cannot ")) ) << notices[0];
    EXPECT_NE(notices[0].find(c.Path), std::string::npos) << notices[0];
  }
  // Removes the handler before its captured locals go out of scope.
  SetNoticeHandler(nullptr);
}

TEST(LoggerMainThread, EventsArriveOnTheMainThreadWhileItPumps) {
  // Events go to the main thread by default; they are delivered only while the main thread calls
  // CheckSynchronize.
  TFFLogger logger;
  std::atomic<int> received{0};
  std::atomic<bool> offMain{false};
  logger.SetOnLog([&](TObject*, int, TLogLevel, const std::string&) {
    if (!IsMainThread()) offMain = true;
    ++received;
  });
  EXPECT_TRUE(logger.TriggerEventInMainThread());
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) logger.Log(nullptr, llInfo, "line " + std::to_string(i));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received < 20 && std::chrono::steady_clock::now() < deadline) CheckSynchronize(10);
  worker.join();
  EXPECT_EQ(received, 20);
  EXPECT_FALSE(offMain);
}

TEST_F(LoggerTest, ManyThreadsThroughTheLibraryCallbackLoseAndTearNothing) {
  // Below the ring's capacity every line must arrive whole, in each thread's order.
  constexpr int Threads = 4, PerThread = 30;
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < PerThread; ++i) {
        // Each line comes in three fragments, and the per-thread pending rests must keep other
        // threads' fragments from getting between them.
        LibraryLog(nullptr, AV_LOG_INFO, "thread %d ", t);
        LibraryLog(nullptr, AV_LOG_INFO, "line %d", i);
        LibraryLog(nullptr, AV_LOG_INFO, " end\n");
      }
    });
  for (std::thread& w : workers) w.join();
  const std::vector<Line> lines = Collected(Threads * PerThread);
  ASSERT_EQ(lines.size(), size_t(Threads * PerThread));
  std::vector<int> next(Threads, 0);
  for (const Line& line : lines) {
    int t = -1, i = -1;
    // sscanf proves the shape, the exact comparison catches extra text, and next[t] checks that
    // each thread's lines arrive in order.
    ASSERT_EQ(std::sscanf(line.Body().c_str(), "thread %d line %d end", &t, &i), 2) << line.Text;
    ASSERT_TRUE(t >= 0 && t < Threads);
    EXPECT_EQ(line.Body(), "thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
    EXPECT_EQ(i, next[t]++) << "thread " << t;
  }
}

TEST_F(LoggerTest, FloodingBeyondCapacityDropsOldestWithoutBlocking) {
  constexpr int Threads = 4, PerThread = 2000;
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([t] {
      // 8000 lines, more than the ring holds; the writers must finish without waiting for the log
      // thread.
      for (int i = 0; i < PerThread; ++i) LibraryLog(nullptr, AV_LOG_INFO, "flood %d %d\n", t, i);
    });
  for (std::thread& w : workers) w.join();
  // After a flood, how many lines are left is open; the checks only need some to arrive, none to
  // be invented, and each one whole.
  const std::vector<Line> lines = Collected();
  EXPECT_GT(lines.size(), 0u);
  EXPECT_LE(lines.size(), size_t(Threads * PerThread));
  for (const Line& line : lines) EXPECT_TRUE(line.Body().starts_with("flood ")) << line.Text;
}
