#pragma once
// A top-level window that fades in when it is first shown and fades out before it closes.
//
// The first Show takes the window from fully transparent to opaque over one second; Show of a
// shown window only brings it forward. A close request of a shown window (unless the subclass
// objects, or the application is going down) starts a one-second fade-out that closes the
// window at its end. Hide hides at once. The opacity follows the program's clock in 30 ms
// steps, so a late step catches up instead of slowing the fade.
//
// Main thread only.
#include <QWidget>

#include <cstdint>

class QTimer;

class FadingWindow : public QWidget {
 public:
  explicit FadingWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~FadingWindow() override;

  // Shown (and not hidden or faded out since).
  bool IsShown() const { return isShown_; }
  // The window has closed.
  bool IsClosed() const { return isClosed_; }

  virtual void Show();
  virtual void Hide();

 protected:
  // True keeps the window open when a close is requested.
  virtual bool CancelClose() { return false; }
  // Runs once the window has closed.
  virtual void OnClose() {}

  void closeEvent(QCloseEvent* event) override;

 private:
  void StartFade(double from, double to, bool closeAtEnd);
  void FadeStep();

  bool isShown_ = false;
  bool isClosed_ = false;
  QTimer* fadeTimer_ = nullptr;  // child of the window
  int64_t fadeStartMicros_ = 0;
  int64_t fadeFinishMicros_ = 0;
  double fadeFrom_ = 0;
  double fadeTo_ = 1;
  bool closeAtEnd_ = false;
};
