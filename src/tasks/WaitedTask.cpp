#include "tasks/WaitedTask.h"

#include "core/Clock.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "tasks/WinTaskViewer.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace WaitedTask {
namespace {

// How often a quit's wait for a begun write looks whether it has ended.
constexpr int64_t kFinishLookMicros = 10'000;
// How often the wait looks whether the user cancelled.
constexpr int kCancelLookMs = 50;

// Holds back, for its lifetime, the input that would start other work while the user waits.
class InputHold : public QObject {
 public:
  explicit InputHold(std::shared_ptr<Task> task) : task_(std::move(task)) { qApp->installEventFilter(this); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The progress window (its stop button) and a modal window that opened meanwhile (an alert
    // of other work) answer as ever. The events reach the widgets after their native windows:
    // they are held back there.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || Answers(*widget->window())) return false;
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Accepted as a key the focus wants: no shortcut or menu command fires for it.
        event->accept();
        return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) task_->ReqCancel();
        return true;
      case QEvent::Close:
        // The window manager's close button; a close the program itself makes (its quit) goes on.
        if (!event->spontaneous()) return false;
        event->ignore();
        return true;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Shortcut:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

 private:
  static bool Answers(const QWidget& window) {
    return window.isModal() || dynamic_cast<const WinTaskViewer*>(&window) != nullptr;
  }

  const std::shared_ptr<Task> task_;
};

}  // namespace

bool PostAndWait(const std::shared_ptr<TaskMng>& manager, const std::shared_ptr<Task>& task) {
  if (!manager || !task) return false;
  QEventLoop loop;
  const QPointer<QEventLoop> waiting(&loop);
  const auto finished = std::make_shared<bool>(false);
  // Runs later on the main thread, possibly after this wait was ended (a quit): it touches only
  // what it holds.
  task->SetOnFinish([finished, waiting] {
    *finished = true;
    if (waiting) waiting->quit();
  });
  // The user waits on it: it goes before work queued earlier that nobody waits on.
  task->SetTaskPriority(std::max(task->TaskPriority(), 1));
  const InputHold hold(task);
  // A cancel taken (Escape, the progress window's stop) ends the wait at once: a worker held in
  // a call to a volume that does not answer comes back only when the volume does, and then writes
  // nothing, its run cancelled.
  QTimer cancelled;
  cancelled.setInterval(kCancelLookMs);
  QObject::connect(&cancelled, &QTimer::timeout, &loop, [&loop, task] {
    if (task->IsCanceled() && !task->IsCommitted()) loop.quit();
  });
  cancelled.start();
  manager->AddTask(task);
  if (!*finished) loop.exec();
  cancelled.stop();
  if (*finished) return true;
  // The wait was ended (a quit): work that has not begun what it cannot take back stops; a write
  // that has begun ends first, so that the caller hears how it ended. A committed task needs this
  // thread no more.
  task->ReqCancel();
  if (!task->IsCommitted() && !task->IsFinished()) return false;
  // Within the grace a begun write has at the quit: one held by a volume that does not answer is
  // left to the quit's end of the workers, which tells it.
  const int64_t start = Clock::Microseconds();
  while (!task->IsFinished()) {
    if (Clock::Microseconds() - start >= TaskMng::kBegunWriteGraceMicros) return false;
    Clock::SleepMicros(kFinishLookMicros);
  }
  return true;
}

}  // namespace WaitedTask
