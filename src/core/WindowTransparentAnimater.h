#pragma once
// Moves one window's opacity from a start value to a finish value over a duration, in steps of
// 30 ms that each read the program's clock, so a late step catches up instead of slowing the
// fade. Optionally closes the window at the end.
//
// Made only through Start, which registers the animator under its window (RbExWinMng holds it
// and so keeps it running). A window that goes away ends the animator without being touched.
// Main thread only.
#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;

class WindowTransparentAnimater : public std::enable_shared_from_this<WindowTransparentAnimater> {
 public:
  // Starts the fade: registers, then applies the start opacity at once (a duration of 0
  // finishes, and unregisters, before this returns). A nil window makes an idle animator that
  // registers nothing.
  static std::shared_ptr<WindowTransparentAnimater> Start(QWidget* window, float start, float finish,
                                                          float durationSeconds, bool closeAtEnd = false);
  ~WindowTransparentAnimater();
  WindowTransparentAnimater(const WindowTransparentAnimater&) = delete;
  WindowTransparentAnimater& operator=(const WindowTransparentAnimater&) = delete;

  // Jumps to the end: the finish opacity, then the close of the window when asked for.
  void Finish();
  // Puts the start opacity back and ends.
  void Cancel();
  // Stops and unregisters; afterwards nothing touches the window.
  void Close();
  // One step; the timer calls it every 30 ms.
  void OnAction();

  double StartMS() const { return startMS_; }
  double FinishMS() const { return finishMS_; }
  float StartAlpher() const { return startAlpher_; }
  float FinishAlpher() const { return finishAlpher_; }
  QWidget* TargetWindow() const { return targetWindow_.data(); }
  bool ShouldCloseWindow() const { return shouldCloseWindow_; }
  bool IsRunning() const;

 private:
  struct TimerDeleter {
    void operator()(QTimer* timer) const;
  };

  WindowTransparentAnimater();
  void SetAlpher(QWidget* window, float alpha);

  std::unique_ptr<QTimer, TimerDeleter> timer_;
  double startMS_ = 0;
  double finishMS_ = 0;
  float startAlpher_ = 0;
  float finishAlpher_ = 0;
  QPointer<QWidget> targetWindow_;
  const QWidget* windowKey_ = nullptr;  // the registry's key, also once the window has gone
  bool shouldCloseWindow_ = false;
};
