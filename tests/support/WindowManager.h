#pragma once
// A window manager (openbox) for the *X11 suites that need windows framed and stacked as on a
// desktop: started unless one already runs on the display, stopped with the object when it was
// started here. Header only; main thread.
//
// While the object lives, a property of the root window changes every 100 ms. Under load openbox
// can keep X events it has already read (a window's request to be mapped) unhandled until
// another event reaches it; on a desktop the pointer's moves bring one at once, under Xvfb
// nothing does, and a window asked for stays unmapped for good (seen: a modal question never
// shown, its test waiting for half an hour until a new window came). The change is that event.
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace TestSupport {

class WindowManager {
 public:
  WindowManager() {
    StartNudging();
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
  void StartNudging() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    static constexpr char kName[] = "_ORVEL_TEST_NUDGE";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, sizeof kName - 1, kName), nullptr);
    if (!reply) return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    nudge_.setInterval(100);
    QObject::connect(&nudge_, &QTimer::timeout, [connection, root, atom, count = std::uint32_t(0)]() mutable {
      ++count;
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_CARDINAL, 32, 1, &count);
      xcb_flush(connection);
    });
    nudge_.start();
  }

  QTimer nudge_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace TestSupport
