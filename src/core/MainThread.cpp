#include "core/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <future>

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace MainThread {
namespace {

// Qt's event queue orders a post before its call with locks inside Qt. The thread sanitizer
// cannot see those when Qt is built without it: the hand-over is told to it here, after the
// poster's last write to the call and before the main thread's first read.
#ifdef __SANITIZE_THREAD__
char g_handOver;
void HandOver() { __tsan_release(&g_handOver); }
void TakeOver() { __tsan_acquire(&g_handOver); }
#else
void HandOver() {}
void TakeOver() {}
#endif

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A queued call, made whole by the poster before it is handed over.
class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> fn) : QEvent(kCallEvent), fn_(std::move(fn)) {}
  void Run() { fn_(); }

 private:
  std::function<void()> fn_;
};

// Lives on the main thread as a child of the application; runs the calls posted to it.
class CallReceiver : public QObject {
 public:
  using QObject::QObject;
  ~CallReceiver() override;
  bool event(QEvent* event) override {
    TakeOver();
    if (event->type() != kCallEvent) return QObject::event(event);
    static_cast<CallEvent*>(event)->Run();
    return true;
  }
};

std::atomic<CallReceiver*> g_receiver{nullptr};

CallReceiver::~CallReceiver() { g_receiver.store(nullptr); }

// Made with the application object, on its thread, before any worker can post.
void MakeReceiver() { g_receiver.store(new CallReceiver(QCoreApplication::instance())); }
Q_COREAPP_STARTUP_FUNCTION(MakeReceiver)

}  // namespace

bool IsMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

bool Post(std::function<void()> fn) {
  CallReceiver* receiver = g_receiver.load();
  if (!receiver || !QCoreApplication::instance()) return false;
  auto* call = new CallEvent(std::move(fn));
  HandOver();
  QCoreApplication::postEvent(receiver, call);
  return true;
}

void RunAndWait(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> result = done->get_future();
  const bool posted = Post([&fn, done] {
    try {
      fn();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  if (!posted) {
    fn();
    return;
  }
  result.get();
}

}  // namespace MainThread
