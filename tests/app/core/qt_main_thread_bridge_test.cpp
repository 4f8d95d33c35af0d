/*
 * Checks that engine::Synchronize calls from worker threads run on the GUI thread, served by the
 * Qt event loop, while a vc::TQtMainThreadBridge exists. The tests cover several cases: many
 * workers served while QTRY processes events; a call made on the GUI thread itself; a handler's
 * exception reaching the calling worker; calls after the bridge is destroyed, served only by
 * engine::CheckSynchronize; and an encoder's Stop(true) from the GUI thread serving synchronised
 * progress events while it waits. Every test that can block arms a TWatchdog, so a deadlock ends
 * the process with exit code 3 instead of hanging.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace {

// Ends the process when a test is stuck: a deadlock must fail, not hang.
class TWatchdog {
 public:
  explicit TWatchdog(int seconds)
      : FThread([this, seconds] {
          std::unique_lock<std::mutex> lock(FLock);
          // The predicate form ignores spurious wakeups, and wait_for returns false only when the
          // time runs out while FDone is still false.
          if (!FDisarmed.wait_for(lock, std::chrono::seconds(seconds), [this] { return FDone; })) {
            std::fprintf(stderr, "watchdog: stuck after %d s (deadlock)\n", seconds);
            // _Exit runs no destructors or atexit handlers, so threads stuck in the deadlock
            // cannot block the exit.
            std::_Exit(3);
          }
        }) {}
  // FDone is set under the lock before the notify, so the watchdog thread either sees it in its
  // predicate or is woken by the notify; join then waits for that thread to leave.
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FDone = true;
    }
    FDisarmed.notify_all();
    FThread.join();
  }

 private:
  std::mutex FLock;
  std::condition_variable FDisarmed;
  bool FDone = false;
  // It is declared after the mutex, condition variable and flag so that they exist before the
  // lambda that uses them starts running.
  std::thread FThread;
};

// The application object's thread is the thread that created it, which is the GUI thread here.
bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace

class QtMainThreadBridgeTest : public QObject {
  Q_OBJECT
 private slots:
  void workersAreServedByTheEventLoop() {
    TWatchdog watchdog(120);
    vc::TQtMainThreadBridge bridge;
    constexpr int Workers = 4;
    constexpr int CallsEach = 50;
    int served = 0;  // touched on the GUI thread only
    bool allOnGui = true;
    // The workers increment it while the GUI thread polls it, so it is atomic, unlike served.
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w)
      workers.emplace_back([&] {
        for (int i = 0; i < CallsEach; ++i)
          engine::Synchronize([&] {
            allOnGui = allOnGui && OnGuiThread() && engine::IsMainThread();
            ++served;
          });
        finished.fetch_add(1);
      });
    // Nothing but the Qt event loop serves them.
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), Workers, 60000);
    for (std::thread& worker : workers) worker.join();
    // 4 workers times 50 calls: every call must have run exactly once, 200 in all.
    QCOMPARE(served, Workers * CallsEach);
    QVERIFY(allOnGui);
  }

  void callOnTheGuiThreadRunsAtOnce() {
    vc::TQtMainThreadBridge bridge;
    bool ran = false;
    // ran is checked straight after the call, so the handler must run inside the call and not be
    // queued for later.
    engine::Synchronize([&] { ran = true; });
    QVERIFY(ran);
  }

  void exceptionReachesTheWorker() {
    TWatchdog watchdog(60);
    vc::TQtMainThreadBridge bridge;
    std::atomic<bool> caught{false}, done{false};
    std::thread worker([&] {
      try {
        // The throw happens on the GUI thread; the worker catches it only if Synchronize carries
        // it back and rethrows it there.
        engine::Synchronize([] { throw std::runtime_error("from the handler"); });
      } catch (const std::runtime_error&) {
        caught = true;
      }
      done = true;
    });
    // QTRY processes events while it polls, and that is what serves the worker's pending call.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    worker.join();
    QVERIFY(caught.load());
  }

  void removedBridgeIsNotCalledAgain() {
    TWatchdog watchdog(60);
    { vc::TQtMainThreadBridge bridge; }
    // The bridge is gone: a worker's call waits for the engine's own pump.
    std::atomic<bool> done{false};
    bool ran = false;
    std::thread worker([&] {
      engine::Synchronize([&] { ran = true; });
      done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // With the bridge gone, only CheckSynchronize can run the worker's call; processEvents keeps
    // Qt itself responsive.
    while (!done && clock.elapsed() < 30000) {
      QCoreApplication::processEvents();
      engine::CheckSynchronize(5);
    }
    worker.join();
    QVERIFY(ran);
  }

  // The GUI thread stops a running batch and waits for it while the worker is
  // blocked in a synchronised progress event: the wait itself serves it.
  void stopWaitingDuringSynchronisedProgressDoesNotDeadlock() {
    // The watchdog outlasts the 90 s QTRY wait below, so a slow run fails through QTRY and only a
    // true hang reaches the watchdog.
    TWatchdog watchdog(180);
    vc::TQtMainThreadBridge bridge;
    // The folder name includes the process id, so concurrent runs do not share it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("bridge-test-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);

    engine::TFFEncoder encoder;
    QVERIFY2(encoder.LoadLibraries(""), encoder.LastErrorText().c_str());
    encoder.SetProgressInterval(20);
    int progressEvents = 0;
    int progressDuringStop = 0;
    bool inStop = false;
    bool progressOnGui = true;
    bool finalSeen = false;
    int stopCalls = 0;
    encoder.SetOnProgress([&](engine::TObject*, engine::PProgressInfo) {
      progressOnGui = progressOnGui && OnGuiThread();
      ++progressEvents;
      if (inStop) ++progressDuringStop;
      // Only the first progress event schedules the stop, which is why stopCalls must end at 1.
      if (progressEvents == 1) {
        // As a button would: later, from the event loop.
        QTimer::singleShot(0, [&] {
          // Hold the GUI thread long enough for the worker to queue its next
          // progress event and block on it.
          std::this_thread::sleep_for(std::chrono::milliseconds(400));
          // inStop brackets Stop so that progress callbacks delivered during its wait are counted;
          // at least one shows the wait itself served them.
          inStop = true;
          ++stopCalls;
          encoder.Stop(true);
          inStop = false;
        });
      }
    });
    encoder.SetOnTerminate([&](engine::TObject*, const engine::TTerminateInfo& info) {
      // A negative TaskIndex is what this test treats as the end of the batch.
      if (info.TaskIndex < 0) finalSeen = true;
    });

    engine::TInputOptions input;
    // With -re the 120 s source is read at its native rate and cannot finish on its own within the
    // 90 s wait, so only the stop ends the batch in time.
    input.Options = "-re -f lavfi";
    const int task = encoder.AddTask("testsrc2=size=160x120:rate=25:duration=120", &input);
    QVERIFY2(task >= 0, encoder.LastErrorText().c_str());
    engine::TOutputOptions output;
    // The null muxer discards the encoded output.
    output.Options = "-c:v mpeg4 -f null";
    QVERIFY2(encoder.SetOutput(task, (folder / "out.null").string(), &output) >= 0,
             encoder.LastErrorText().c_str());
    encoder.StartTask(1);

    QTRY_VERIFY_WITH_TIMEOUT(finalSeen, 90000);
    QCOMPARE(stopCalls, 1);
    QVERIFY(progressOnGui);
    QVERIFY2(progressDuringStop >= 1, "the waiting Stop served no progress event");
    // Once the final notice has been seen, clearing the tasks must leave the encoder idle.
    encoder.ClearTasks();
    QVERIFY(!encoder.Working());
    std::filesystem::remove_all(folder);
  }
};

QTEST_GUILESS_MAIN(QtMainThreadBridgeTest)
#include "qt_main_thread_bridge_test.moc"
