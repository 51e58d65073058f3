#pragma once
// A window manager (openbox) for the *X11 suites that need windows framed and stacked as on a
// desktop: started unless one already runs on the display, stopped with the object when it was
// started here. Header only; main thread.
#include "support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace TestSupport {

class WindowManager {
 public:
  WindowManager() {
    if (Runs()) return;
    process_ = std::make_unique<QProcess>();
    process_->start(QStringLiteral("openbox"), {});
    if (!process_->waitForStarted(5000)) {
      process_.reset();
      return;
    }
    PumpUntil(Runs, 10000);
  }
  ~WindowManager() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) process_->kill();
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
  static bool Runs() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
  }

  // Whether the window is on the screen and the window manager has put its frame around it.
  static bool Framed(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->isExposed() && window.frameGeometry() != window.geometry();
  }

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace TestSupport
