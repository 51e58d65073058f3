#pragma once
// The developer window "Work": "Msgbox from Thread" starts the worker thread Thread1, which asks
// the user a three-button question and then shows the answer, each dialog handed to the main
// thread while the worker waits for it. A press while Thread1 runs does nothing.
//
// Threads: the window lives on the main thread. Thread1 holds only its own run state and two
// callbacks that reach the window weakly by the names "Ask" and "ShowMsg"; a hand-over that
// finds the window gone runs nothing and answers "", so the thread ends by itself. The window
// never waits for a thread that may be waiting for the main thread: when it goes it joins a
// finished thread and detaches a running one. The callbacks are made on the main thread when
// the thread starts, because looking the window's methods up from the worker could race with
// the window's deletion.
#include "sandbox/SandboxWindow.h"

#include "core/CallbackTarget.h"

#include <atomic>
#include <memory>
#include <thread>

class WinDebugSandBox_Work : public SandboxWindow, public CallbackTarget {
  Q_OBJECT
 public:
  // One run of Thread1, shared by the thread and the window.
  struct Thread1Run {
    // Cleared by the thread as the very last thing it does.
    std::atomic<bool> running{true};
  };

  WinDebugSandBox_Work();
  ~WinDebugSandBox_Work() override;

  static WinDebugSandBox_Work* Instance() { return SandboxInstance<WinDebugSandBox_Work>(); }

  // "Msgbox from Thread": starts Thread1 unless it runs.
  void PushButton1_Action();

  // The three-button question; the caption of the pressed button, "" when it could not be shown.
  QString Ask(const QString& message, const QString& first, const QString& second, const QString& third);
  // A message box with one button.
  void ShowMsg(const QString& text);

  // The latest run; null before the first start.
  std::shared_ptr<const Thread1Run> Thread1State() const { return run_; }

  const MethodTable& CallbackMethods() const override;

 private:
  std::thread thread1_;
  std::shared_ptr<Thread1Run> run_;
};
