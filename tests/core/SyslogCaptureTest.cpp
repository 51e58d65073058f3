// The tests' system-log capture is read by a test while workers of the code under test still log
// into it: nothing may be lost or torn, and each worker's entries keep their order.
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(SyslogCapture, KeepsEveryEntryOfWorkersLoggingWhileTheTestReads) {
  constexpr int kWorkers = 4;
  constexpr int kEntries = 2000;
  TestSupport::SyslogCapture capture;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([w, &finished] {
      for (int i = 0; i < kEntries; ++i) ErrMng::Syslog(1006, QStringLiteral("%1 %2").arg(w).arg(i));
      ++finished;
    });
  // The test reads as the workers write, as a test does that checks the log before its workers
  // have ended.
  while (finished < kWorkers) (void)capture.Lines();
  for (std::thread& worker : workers) worker.join();

  const QStringList lines = capture.Lines();
  ASSERT_EQ(lines.size(), kWorkers * kEntries);
  std::vector<int> next(kWorkers, 0);
  for (const QString& line : lines) {
    const QStringList parts = line.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    const int w = parts[0].toInt();
    ASSERT_TRUE(w >= 0 && w < kWorkers) << line.toStdString();
    EXPECT_EQ(parts[1].toInt(), next[w]++) << line.toStdString();
  }
}

}  // namespace
