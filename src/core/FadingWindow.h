#pragma once
// A top-level window that fades in when it is first shown and fades out before it closes.
//
// The first Show takes the window from fully transparent to opaque over one second; Show of a
// shown window only brings it forward. A close request of a shown window (unless the subclass
// objects, or the application is quitting) starts a one-second fade-out that closes the window
// at its end. Hide hides at once. ShowModal and ShowModalWinIn show without a fade and wait in a
// local event loop until the window is hidden or closed.
//
// Main thread only.
#include <QPointer>
#include <QWidget>

class QEventLoop;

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
  // Application-modal, without a fade; returns once the window is hidden or closed.
  void ShowModal();
  // Modal to the parent's window, without a fade; returns once the window is hidden or closed.
  void ShowModalWinIn(QWidget* parent);

 protected:
  // True keeps the window open when a close is requested.
  virtual bool CancelClose() { return false; }
  // Runs once, after the window was first shown (and its fade-in started).
  virtual void OnOpen() {}
  // Runs once the window has closed.
  virtual void OnClose() {}

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RunModal(Qt::WindowModality modality);

  bool isShown_ = false;
  bool isClosed_ = false;
  bool opened_ = false;
  bool fadingOut_ = false;  // the close was put off for a fade-out
  QPointer<QEventLoop> modalLoop_;
};
