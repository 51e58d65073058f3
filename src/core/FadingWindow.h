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

  // Where the window is in its life. Every change goes through Show, Hide, the modal shows and
  // the show and close events below.
  enum class Phase {
    Unopened,   // never shown
    Opening,    // the first show is under way; its show event has not come yet
    Shown,
    Hidden,     // hidden by Hide (a fade-out that was under way goes on)
    FadingOut,  // a close was put off for the fade-out; the window closes at its end
    Closed,     // closed (a later Show shows it again)
  };
  Phase CurrentPhase() const { return phase_; }

  // Shown (and not hidden or faded out since).
  bool IsShown() const { return phase_ == Phase::Opening || phase_ == Phase::Shown; }
  // The window has closed.
  bool IsClosed() const { return phase_ == Phase::Closed; }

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
  // The phase a show request leads to: the first one opens the window.
  void EnterShown();

  Phase phase_ = Phase::Unopened;
  QPointer<QEventLoop> modalLoop_;
};
