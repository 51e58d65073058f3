/*
 * Checks the two ways of handing a callback to the main thread: Execute, which queues it and
 * returns, and ExecuteSync, which makes a worker wait for the callback's value. Queued calls run
 * only while the test pumps the main thread, so each case decides when they may run and then reads
 * the counters of its Recorder. OnWorker joins the two sides: it runs code on a second thread
 * while the main thread pumps.
 */
#include "TasksTestSupport.h"
#include "tasks/MainThreadCallbackExecutor.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace TasksTest;

TEST(MainThreadCallbackExecutor, ExecuteOnTheMainThreadRunsLaterEvenWithNoReferenceLeft) {
  auto recorder = Recorder::Make();
  std::weak_ptr<MivoCallback> watch;
  {
    std::shared_ptr<MivoCallback> callback = recorder->Callback("Hit");
    watch = callback;
    MainThreadCallbackExecutor::Execute(std::move(callback));
  }
  EXPECT_EQ(recorder->hits.load(), 0);
  EXPECT_FALSE(watch.expired());  // the queued call keeps it
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
  // Pumps on after the first hit, so that a second run of the same callback would be counted.
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), 1);
  EXPECT_TRUE(watch.expired());
}

TEST(MainThreadCallbackExecutor, ExecuteOfNoCallbackDoesNothing) {
  EXPECT_NO_THROW(MainThreadCallbackExecutor::Execute(nullptr));
  PumpFor(10);
}

TEST(MainThreadCallbackExecutor, TenThousandCallsFromEightThreadsAllRunOnTheMainThread) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1250;
  auto recorder = Recorder::Make();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Captures the recorder by value, so each thread holds its own reference to it.
    threads.emplace_back([recorder] {
      for (int i = 0; i < kPerThread; ++i) MainThreadCallbackExecutor::Execute(recorder->Callback("Hit"));
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() >= kThreads * kPerThread; }, 20000));
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), kThreads * kPerThread);
  EXPECT_EQ(recorder->offMainThread.load(), 0);
}

// Runs fn on a worker while the main thread serves queued calls; gives what fn returned.
template <class Fn>
auto OnWorker(Fn fn) {
  // Empty until fn has returned, so the type fn returns needs no default constructor.
  std::optional<decltype(fn())> result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = fn();
    done = true;
  });
  // Pump before joining: a worker inside ExecuteSync waits for the main thread, and a join at this
  // point would leave both waiting for each other.
  const bool finished = PumpUntil([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(finished);
  return *result;
}

TEST(MainThreadCallbackExecutor, ExecuteSyncFromAWorkerWaitsAndReturnsTheCallbacksValue) {
  auto recorder = Recorder::Make();
  const Variant answer = OnWorker([&] { return MainThreadCallbackExecutor::ExecuteSync(recorder->Callback("Answer")); });
  EXPECT_EQ(answer.ToInt64(), 42);

  // The worker goes on only after the callback has run, on the main thread.
  const int hitsSeen = OnWorker([&] {
    MainThreadCallbackExecutor::ExecuteSync(recorder->Callback("Hit"));
    return recorder->hits.load();
  });
  EXPECT_EQ(hitsSeen, 1);
  EXPECT_EQ(recorder->offMainThread.load(), 0);
}

TEST(MainThreadCallbackExecutor, AThrowingCallbackStillReleasesTheWaiter) {
  auto recorder = Recorder::Make();
  const Variant value = OnWorker([&] { return MainThreadCallbackExecutor::ExecuteSync(recorder->Callback("Fail")); });
  // The exception does not reach the worker: its wait ends with nil in place of a value.
  EXPECT_TRUE(value.IsNil());
}

TEST(MainThreadCallbackExecutor, ExecuteSyncOfNoCallbackThrowsOnAnyThread) {
  EXPECT_THROW(MainThreadCallbackExecutor::ExecuteSync(nullptr), NilObjectException);
  const bool threw = OnWorker([] {
    // Caught on the worker itself, since an exception that leaves a std::thread's function ends
    // the process.
    try {
      MainThreadCallbackExecutor::ExecuteSync(nullptr);
    } catch (const NilObjectException&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(threw);
}

TEST(MainThreadCallbackExecutor, ExecuteSyncOnTheMainThreadThrowsAndStillRunsTheCallbackOnce) {
  auto recorder = Recorder::Make();
  // The main thread cannot wait for a call that it has to serve itself, so ExecuteSync throws. The
  // callback is queued all the same: no hit straight after the throw, one after pumping.
  EXPECT_THROW(MainThreadCallbackExecutor::ExecuteSync(recorder->Callback("Hit")), NilObjectException);
  EXPECT_EQ(recorder->hits.load(), 0);
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), 1);
}

}  // namespace
