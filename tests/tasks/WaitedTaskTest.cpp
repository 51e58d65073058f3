#include "TaskMngTestSupport.h"
#include "core/MainThread.h"
#include "tasks/WaitedTask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using namespace TasksTest;

// A window with a button, and what reached it.
class Window {
 public:
  Window() {
    auto* layout = new QVBoxLayout(&window_);
    button_ = new QPushButton(QStringLiteral("Go"), &window_);
    layout->addWidget(button_);
    QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks; });
    window_.show();
    button_->setFocus();
  }

  // A click on the button and a key pressed in it, as the user makes them.
  void Click() {
    const QPointF centre = QRectF(button_->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, centre, button_->mapToGlobal(centre), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(button_, &event);
    }
  }
  void Press(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(button_, &event);
  }

  QWidget& Widget() { return window_; }
  int clicks = 0;

 private:
  QWidget window_;
  QPushButton* button_ = nullptr;
};

// While the user waits for a task the window keeps painting; a click is held back, Escape
// cancels the task, and once the wait is over the window answers input again.
TEST(WaitedTask, TheWindowPaintsHoldsInputBackAndEscapeCancels) {
  Window window;
  ASSERT_TRUE(PumpUntil([&] { return window.Widget().isVisible(); }));
  auto manager = Manager(1);
  auto painted = std::make_shared<Gate>();
  bool paintedWhileRunning = false;
  auto task = Probe(QStringLiteral("Waited"));
  // The task runs until the window has painted and it was cancelled (the gate gives up after its
  // limit, so that a failure cannot hang).
  bool asked = false;
  task->work = [&window, &asked, painted](ProbeTask&, const Variant&) {
    MainThread::Post([&window, &asked] {
      asked = true;
      window.Click();
      window.Press(Qt::Key_A);
      window.Widget().update();
    });
    painted->Wait();
    return Variant();
  };
  struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && onPaint) onPaint();
      return false;
    }
  } watch;
  watch.onPaint = [&] {
    // A paint of the window's own (its first) before the update asked for does not count.
    if (!asked || task->IsFinished() || paintedWhileRunning) return;
    paintedWhileRunning = true;
    window.Press(Qt::Key_Escape);
    painted->Open();
  };
  window.Widget().installEventFilter(&watch);

  // The cancel ends the wait, whether or not the worker has come back yet.
  WaitedTask::PostAndWait(manager, task);
  EXPECT_TRUE(paintedWhileRunning);
  EXPECT_EQ(window.clicks, 0);
  EXPECT_TRUE(task->IsCanceled());
  EXPECT_TRUE(PumpUntil([&] { return task->IsFinished(); }));
  EXPECT_EQ(task->ErrorCode(), Task::kCanceled);

  window.Click();
  EXPECT_EQ(window.clicks, 1);
  EXPECT_TRUE(ReleaseManager(manager));
}

// A task cancelled while it still waits for its worker is never run, and the wait for it ends.
TEST(WaitedTask, ATaskCancelledBeforeItRanEndsTheWait) {
  Window window;
  ASSERT_TRUE(PumpUntil([&] { return window.Widget().isVisible(); }));
  auto manager = Manager(1);
  auto gate = std::make_shared<Gate>();
  manager->AddTask(Blocker(QStringLiteral("Earlier"), gate));
  ASSERT_TRUE(gate->AwaitEntered(1));
  auto task = Probe(QStringLiteral("Waited"));
  QTimer::singleShot(0, [&] {
    window.Press(Qt::Key_Escape);
    gate->Open();
  });
  WaitedTask::PostAndWait(manager, task);
  EXPECT_TRUE(task->IsCanceled());
  EXPECT_TRUE(PumpUntil([&] { return task->IsFinished(); }));
  EXPECT_EQ(task->runs.load(), 0);
  EXPECT_TRUE(ReleaseManager(manager));
}

// A cancel taken ends the wait while the worker is still held (as by a call to a volume that
// does not answer): the user goes on, and the run, once let go, ends cancelled.
TEST(WaitedTask, ACancelEndsTheWaitWhileTheWorkerIsStillHeld) {
  Window window;
  ASSERT_TRUE(PumpUntil([&] { return window.Widget().isVisible(); }));
  auto manager = Manager(1);
  auto held = std::make_shared<Gate>(std::chrono::minutes(2));
  auto task = Probe(QStringLiteral("Waited"));
  task->work = [held](ProbeTask&, const Variant&) {
    held->Wait();
    return Variant();
  };
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(held->AwaitEntered(1));
    window.Press(Qt::Key_Escape);
  });
  EXPECT_FALSE(WaitedTask::PostAndWait(manager, task));
  EXPECT_FALSE(task->IsFinished()) << "the wait lasted until the worker came back";
  window.Click();
  EXPECT_EQ(window.clicks, 1);
  held->Open();
  EXPECT_TRUE(PumpUntil([&] { return task->IsFinished(); }));
  EXPECT_EQ(task->ErrorCode(), Task::kCanceled);
  EXPECT_TRUE(ReleaseManager(manager));
}

}  // namespace
