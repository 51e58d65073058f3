/*
 * Exercises the log window together with the queue that feeds it. AddToLog stores a row and queues
 * a drain on the main thread; RunQueuedCalls lets that drain run, and the drain makes the window
 * if needed and appends the rows. A typical test therefore logs, runs the queued calls, then finds
 * controls by object name and reads them. The logging switch, the queue, the installed clock, the
 * row probe and the clipboard are shared by the whole process, so the fixture resets them in
 * SetUp, TearDown or both.
 */
#include "CoreTestSupport.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/WinOrvelLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

using CoreTest::RunQueuedCalls;

// Does nothing without a window. Otherwise the window is destroyed, not just hidden, by the time
// this returns, which lets a test check its QPointer straight afterwards.
void CloseLogWindow() {
  if (WinOrvelLog* window = WinOrvelLog::Existing()) {
    window->close();
    // Deletion waits in a DeferredDelete event, so it is delivered by hand here. The null receiver
    // delivers such events for all objects, not only this window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class LogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock counts microseconds: 5'000'000 is 5,000 ms, hence "000,005,000ms" in the
    // expected rows.
    clock_ = std::make_shared<Clock::FakeClock>(5'000'000);
    Clock::Install(clock_);
    // The switch goes off first so that the steps below cannot queue new rows. Drains left over
    // from earlier then run, and what is still queued is thrown away.
    LogMng::LogMng_ShouldShowLog = false;
    CloseLogWindow();
    RunQueuedCalls();
    LogMng::DiscardPending();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    LogMng::LogMng_ShouldShowLog = false;
    // The probe goes before the leftover drains run, since a test's probe may throw.
    WinOrvelLog::SetRowProbe(nullptr);
    CloseLogWindow();
    RunQueuedCalls();
    LogMng::DiscardPending();
    // Null brings back the real clock.
    Clock::Install(nullptr);
  }

  static WinOrvelLog* Window() { return WinOrvelLog::Existing(); }
  template <typename T>
  static T* Control(const char* name) {
    // Gives null when there is no window, or when no child has both this type and this object
    // name.
    return Window() ? Window()->findChild<T*>(QLatin1String(name)) : nullptr;
  }
  static QTreeWidget* List() { return Control<QTreeWidget>("ListBox1"); }
  static QStringList Row(int i) {
    // The item is not checked, and topLevelItem gives null for a bad index, so assert the row
    // count before calling this.
    QTreeWidgetItem* item = List()->topLevelItem(i);
    return {item->text(0), item->text(1), item->text(2)};
  }

  // Shared with Clock, so a test can still move time on after installing it.
  std::shared_ptr<Clock::FakeClock> clock_;
  TestSupport::SyslogCapture syslog_;
};

TEST_F(LogWindowTest, RowsAppearInOrderLastSelectedErrorRowsBold) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("OrvelFile"), QStringLiteral("one"));
  // 5,000,000 + 1,500 microseconds is 5,001.5 ms, which rounds up to 5,002. The rows are drained
  // together yet show different times, so the time is taken when a row is logged.
  clock_->Advance(1'500);
  LogMng::AddToLog(QString(), QString());
  LogMng::AddToLogAsErr(QStringLiteral("VIF"), QStringLiteral("three"));
  EXPECT_EQ(Window(), nullptr) << "the window is made by the drain on the main thread";
  RunQueuedCalls();

  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  ASSERT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_EQ(Row(0), (QStringList{"000,005,000ms", "OrvelFile", "one"}));
  EXPECT_EQ(Row(1), (QStringList{"000,005,002ms", "", ""}));
  EXPECT_EQ(Row(2), (QStringList{"000,005,002ms", "VIF", "three"}));

  QTreeWidgetItem* last = List()->topLevelItem(2);
  EXPECT_EQ(List()->currentItem(), last);
  EXPECT_EQ(List()->selectedItems(), QList<QTreeWidgetItem*>{last});
  // An error row is bold in its sender and message only; the time column stays plain.
  EXPECT_FALSE(last->font(0).bold());
  EXPECT_TRUE(last->font(1).bold());
  EXPECT_TRUE(last->font(2).bold());
  for (int column = 0; column < 3; ++column) EXPECT_FALSE(List()->topLevelItem(0)->font(column).bold());
}

TEST_F(LogWindowTest, ListScrollsToTheNewestRow) {
  LogMng::LogMng_ShouldShowLog = true;
  for (int i = 0; i < 300; ++i) LogMng::AddToLog(QStringLiteral("S"), QString::number(i));
  RunQueuedCalls();
  ASSERT_EQ(List()->topLevelItemCount(), 300);
  QTreeWidgetItem* last = List()->topLevelItem(299);
  EXPECT_TRUE(last->isSelected());
  // The list is about 300 pixels high, far too short for 300 rows, so the last one is in view only
  // if the list has scrolled.
  EXPECT_TRUE(List()->viewport()->rect().intersects(List()->visualItemRect(last)));
}

TEST_F(LogWindowTest, TimeTextIsMillisecondsInNineGroupedDigits) {
  const std::pair<double, const char*> cases[] = {
      {0, "000,000,000ms"},
      {5'000'000, "000,005,000ms"},
      {1'499, "000,000,001ms"},
      {1'500, "000,000,002ms"},
      {1'234'567'890'123.0, "1,234,567,890ms"},
  };
  // Microseconds are rounded to the nearest millisecond: 1,499 gives 1 and 1,500 gives 2. Nine
  // digits are a minimum, not a limit, as the ten-digit case shows.
  for (const auto& [micros, text] : cases) EXPECT_EQ(WinOrvelLog::TimeText(micros), QLatin1String(text)) << micros;
}

TEST_F(LogWindowTest, LoggingOffOpensNothingAndQueuesNothing) {
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("dropped"));
  LogMng::AddToLogAsErr(QStringLiteral("S"), QStringLiteral("dropped too"));
  // Checked before any drain runs, which proves that the rows are refused at the call and not
  // discarded later.
  EXPECT_EQ(LogMng::PendingCount(), 0u);
  RunQueuedCalls();
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(LogWindowTest, EightThreadsAllRowsArriveInEachThreadsOrder) {
  Clock::Install(nullptr);  // the real clock: threads read it concurrently
  LogMng::LogMng_ShouldShowLog = true;
  constexpr int kThreads = 8;
  constexpr int kRows = 10'000;
  // Each thread raises this after its last row. Once it reaches kThreads no more rows can come, so
  // an empty queue then means that everything has been taken; the wait loop tests the two in that
  // order.
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &finished] {
      const QString sender = QStringLiteral("T%1").arg(t);
      for (int i = 0; i < kRows; ++i) LogMng::AddToLog(sender, QString::number(i));
      ++finished;
    });
  while (finished < kThreads || LogMng::PendingCount() > 0) RunQueuedCalls();
  for (auto& thread : threads) thread.join();
  RunQueuedCalls();

  ASSERT_NE(Window(), nullptr);
  // Rows come from worker threads, but Qt widgets must live in the main thread.
  EXPECT_EQ(Window()->thread(), QCoreApplication::instance()->thread());
  ASSERT_EQ(List()->topLevelItemCount(), kThreads * kRows);
  // Holds the next number due from each sender, starting at 0. Rows of different threads may
  // interleave freely; only the order within one thread is checked.
  std::map<QString, int> next;
  for (int i = 0; i < List()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = List()->topLevelItem(i);
    int& expected = next[item->text(1)];
    ASSERT_EQ(item->text(2).toInt(), expected) << item->text(1).toStdString() << " out of order";
    ++expected;
  }
  EXPECT_EQ(next.size(), static_cast<size_t>(kThreads));
}

TEST_F(LogWindowTest, RowLoggedWhileDrainIsPendingComesInThatDrain) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("first"));  // queues the drain call
  // Stays at -1 if the queued lambda never runs, which sets that case apart from an empty list.
  int rowsSeenAfterFirstDrain = -1;
  // Qt delivers queued calls to one thread in posting order, so this one runs right after the
  // drain queued above. Seeing 2 rows there means that the drain also took the row logged after it
  // was queued.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] { rowsSeenAfterFirstDrain = Window() ? List()->topLevelItemCount() : 0; }, Qt::QueuedConnection);
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("second"));
  RunQueuedCalls();
  EXPECT_EQ(rowsSeenAfterFirstDrain, 2);
}

TEST_F(LogWindowTest, TickedClipboardBoxAppendsEachRow) {
  LogMng::LogMng_ShouldShowLog = true;
  // Opens the window, since the box cannot be ticked before it exists. This row precedes the tick
  // and so is missing from the clipboard.
  LogMng::AddToLog(QStringLiteral("Log"), QStringLiteral("opened"));
  RunQueuedCalls();
  Control<QCheckBox>("CBCp")->setChecked(true);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  LogMng::AddToLog(QStringLiteral("A"), QStringLiteral("m1"));
  clock_->Advance(2'000);
  LogMng::AddToLogAsErr(QStringLiteral("B"), QStringLiteral("m2"));
  RunQueuedCalls();
  // Rows are added to what the clipboard already holds, each preceded by a carriage return.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("before\r000,005,000ms | A | m1\r000,005,002ms | B | m2"));
}

TEST_F(LogWindowTest, ClearLeavesOnlyTheClearedRowWhileLogging) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("a"));
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("b"));
  RunQueuedCalls();
  Control<QPushButton>("PushButton1")->click();
  // The "Log Cleared" row travels through the queue like any other, so it shows only after another
  // drain.
  RunQueuedCalls();
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Row(0).mid(1), (QStringList{"Log", "Log Cleared"}));

  Control<QCheckBox>("CheckBox1")->click();  // logging off
  ASSERT_FALSE(LogMng::LogMng_ShouldShowLog);
  Control<QPushButton>("PushButton1")->click();
  RunQueuedCalls();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(LogWindowTest, LoggingSwitchBoxStopsAndResumesRowsWindowStays) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("a"));
  RunQueuedCalls();
  auto* box = Control<QCheckBox>("CheckBox1");
  EXPECT_TRUE(box->isChecked()) << "shows the switch when made";

  box->click();
  EXPECT_FALSE(LogMng::LogMng_ShouldShowLog);
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("dropped"));
  RunQueuedCalls();
  ASSERT_NE(Window(), nullptr);
  // The row logged while the switch was off is lost, not held back: after resuming, the count goes
  // from 1 to 2, not 3.
  EXPECT_EQ(List()->topLevelItemCount(), 1);

  box->click();
  EXPECT_TRUE(LogMng::LogMng_ShouldShowLog);
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("b"));
  RunQueuedCalls();
  EXPECT_EQ(List()->topLevelItemCount(), 2);
}

TEST_F(LogWindowTest, ClosingDropsRowsAndQueueNextRowOpensEmptyWindow) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("shown"));
  RunQueuedCalls();
  QPointer<WinOrvelLog> first = Window();
  // Left undrained on purpose: closing must empty the queue as well. The drain already queued for
  // this row runs later and finds nothing.
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("still queued"));
  CloseLogWindow();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(LogMng::PendingCount(), 0u);
  RunQueuedCalls();
  EXPECT_EQ(Window(), nullptr) << "a drain that finds nothing opens no window";

  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("after"));
  RunQueuedCalls();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Row(0)[2], QStringLiteral("after"));
}

TEST_F(LogWindowTest, DisplayFailureIsLoggedAndLaterRowsWaitForTheNextDrain) {
  LogMng::LogMng_ShouldShowLog = true;
  // Throwing here makes the display of one row fail midway through a drain.
  WinOrvelLog::SetRowProbe([](const LogMng::LogEntry& entry) {
    if (entry.Msg == QLatin1String("bad")) throw IOException(QStringLiteral("no room"));
  });
  for (const char* message : {"a", "bad", "c"}) LogMng::AddToLog(QStringLiteral("S"), QLatin1String(message));
  RunQueuedCalls();

  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Row(0)[2], QStringLiteral("a"));
  EXPECT_EQ(syslog_.Entries(), (std::vector<std::pair<int, QString>>{{1004, "Failed to add log : no room"}}));
  // "a" is shown, "bad" is lost and "c" is still queued. Logging "d" brings the next drain, which
  // shows "c" before "d", for 3 rows in all.
  EXPECT_EQ(LogMng::PendingCount(), 1u);

  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("d"));
  RunQueuedCalls();
  ASSERT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_EQ(Row(1)[2], QStringLiteral("c"));
  EXPECT_EQ(Row(2)[2], QStringLiteral("d"));
}

TEST_F(LogWindowTest, BreakButtonTakesSelectedMessageOnly) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("first"));
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("Second Message"));
  RunQueuedCalls();
  auto* field = Control<QLineEdit>("TEBreak");
  auto* button = Control<QPushButton>("PushButton2");
  EXPECT_EQ(field->text(), QString()) << "empty when the window is made";

  // The newest row is selected on arrival, so the selection has to be cleared to try the button
  // with nothing selected.
  List()->clearSelection();
  button->click();
  EXPECT_EQ(field->text(), QString());

  List()->topLevelItem(1)->setSelected(true);
  button->click();
  EXPECT_EQ(field->text(), QStringLiteral("Second Message"));
  // No preference store has been set up: the break message reads as empty.
  EXPECT_EQ(LogMng::BreakMsg(), QString());
}

TEST_F(LogWindowTest, LayoutFollowsAnchorsWhenResized) {
  LogMng::LogMng_ShouldShowLog = true;
  LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("a"));
  RunQueuedCalls();
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Log"));
  EXPECT_EQ(Window()->size(), QSize(511, 408));
  EXPECT_EQ(List()->geometry(), QRect(-1, 48, 513, 297));
  EXPECT_EQ(List()->font().pixelSize(), 12);
  EXPECT_EQ(List()->headerItem()->text(0), QStringLiteral("時間"));
  EXPECT_EQ(List()->headerItem()->text(1), QStringLiteral("送信者"));
  EXPECT_EQ(List()->headerItem()->text(2), QStringLiteral("内容"));

  // Both sides grow by 100, and the list takes up all of it: 513 becomes 613 and 297 becomes 397.
  Window()->resize(611, 508);
  EXPECT_EQ(List()->geometry(), QRect(-1, 48, 613, 397));
  EXPECT_EQ(Control<QPushButton>("PushButton1")->geometry(), QRect(522, 480, 69, 20));
  EXPECT_EQ(Control<QCheckBox>("CheckBox1")->geometry(), QRect(7, 457, 165, 20));
  EXPECT_EQ(Control<QLineEdit>("TEBreak")->geometry(), QRect(184, 14, 307, 22));
  // Column widths are percentages of the width inside the frame, with fractions dropped. A 1-pixel
  // frame leaves 611, so the columns are 122 and 152 wide.
  const int width = 613 - 2 * List()->frameWidth();
  EXPECT_EQ(List()->columnWidth(0), width * 20 / 100);
  EXPECT_EQ(List()->columnWidth(1), width * 25 / 100);
}

}  // namespace
