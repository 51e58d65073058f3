#include "sandbox/WinDebugSandBox_Work.h"

#include "core/MivoCallback.h"
#include "core/ModMessage.h"
#include "messages/MC.h"
#include "tasks/MainThreadCallbackExecutor.h"

#include <QPushButton>

namespace {

// The body of Thread1. Owns everything it touches; the window is reached only through the
// callbacks, on the main thread. showMsgParams is showMsg's own argument array.
void Thread1_Run(std::shared_ptr<MivoCallback> ask, std::shared_ptr<MivoCallback> showMsg,
                 CallbackParams showMsgParams, std::shared_ptr<WinDebugSandBox_Work::Thread1Run> run) {
  try {
    const Variant answer = MainThreadCallbackExecutor::ExecuteSync(ask);
    // A window that has gone answers nil, which reads as no answer.
    const QString text = answer.IsText() ? answer.ToString() : QString();
    (*showMsgParams)[0] = Variant(QStringLiteral("Your answer is ") + text);
    MainThreadCallbackExecutor::ExecuteSync(showMsg);
  } catch (...) {
    // The main thread went away with a hand-over unrun (the application is ending): nothing
    // is left to show.
  }
  ask.reset();
  showMsg.reset();
  run->running = false;
}

}  // namespace

WinDebugSandBox_Work::WinDebugSandBox_Work()
    : SandboxWindow({QStringLiteral("work"), QSize(388, 264), QSize(64, 64), QSize(32000, 32000), true}) {
  AddControls({
      {SandboxControlKind::PushButton, "PushButton1", QRect(105, 80, 177, 20), "Msgbox from Thread"},
  });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
}

WinDebugSandBox_Work::~WinDebugSandBox_Work() {
  if (!thread1_.joinable()) return;
  // A running thread may be waiting for the main thread, which is here: let it end by itself.
  if (run_->running)
    thread1_.detach();
  else
    thread1_.join();
}

void WinDebugSandBox_Work::PushButton1_Action() {
  if (run_ && run_->running) return;
  if (thread1_.joinable()) thread1_.join();  // the last run has ended

  QObject* self = this;
  std::shared_ptr<MivoCallback> ask =
      MivoCallback::Create(self, QStringLiteral("Ask"), "Select what you favorite the most :", "Apple", "Orange", "Banana");
  auto showMsgParams = std::make_shared<VariantArray>(1);
  std::shared_ptr<MivoCallback> showMsg = MivoCallback::CreateWithParams(self, QStringLiteral("ShowMsg"), showMsgParams);
  run_ = std::make_shared<Thread1Run>();
  thread1_ = std::thread(Thread1_Run, std::move(ask), std::move(showMsg), std::move(showMsgParams), run_);
}

QString WinDebugSandBox_Work::Ask(const QString& message, const QString& first, const QString& second,
                                  const QString& third) {
  return ModMessage::Msg_ShowMessage_3(message, {}, first, second, third, ModMessage::kInformationIcon);
}

void WinDebugSandBox_Work::ShowMsg(const QString& text) {
  ShowSandboxMessage(text);
}

const CallbackTarget::MethodTable& WinDebugSandBox_Work::CallbackMethods() const {
  static const MethodTable table = {
      {"Ask", 4,
       [](CallbackTarget& t, const VariantArray& args) -> Variant {
         return Self<WinDebugSandBox_Work>(t).Ask(StringArg(args[0]), StringArg(args[1]), StringArg(args[2]),
                                                  StringArg(args[3]));
       }},
      {"ShowMsg", 1,
       [](CallbackTarget& t, const VariantArray& args) -> Variant {
         Self<WinDebugSandBox_Work>(t).ShowMsg(StringArg(args[0]));
         return {};
       }},
  };
  return table;
}
