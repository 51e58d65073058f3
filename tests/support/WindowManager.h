#pragma once
// A window manager (openbox) for the *X11 suites that need windows framed and stacked as on a
// desktop: started unless one already runs on the display (Qt's, or a display of the test's own,
// OwnDisplay), stopped with the object when it was started here. Header only; main thread.
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace TestSupport {

class WindowManager {
 public:
  // On Qt's display.
  WindowManager() : WindowManager(QString(), Connection()) {}
  // On the display named display (":3"), read through connection, the test's own to it.
  WindowManager(const QString& display, xcb_connection_t* connection) {
    if (Runs(display)) return;
    process_ = std::make_unique<QProcess>();
    if (!display.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("DISPLAY"), display);
      process_->setProcessEnvironment(environment);
    }
    process_->start(QStringLiteral("openbox"), {});
    if (!process_->waitForStarted(5000)) {
      process_.reset();
      return;
    }
    if (PumpUntil([&display] { return Runs(display); }, 10000)) WaitForItsEventLoop(connection);
  }
  ~WindowManager() {
    if (!process_) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) process_->kill();
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK):
  // Qt's, or the one named.
  static bool Runs(const QString& display = QString()) {
    QProcess xprop;
    QStringList arguments{QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")};
    if (!display.isEmpty()) arguments << QStringLiteral("-display") << display;
    xprop.start(QStringLiteral("xprop"), arguments);
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
  }

  // Where the window and its frame are on the screen as the X server and the window manager
  // (_NET_FRAME_EXTENTS) have them now; none before the window manager has framed it. Qt keeps
  // the frame it last worked out: none for a window it has not seen moved since it was framed, or
  // one worked out before the frame took the window's size.
  struct Place {
    QRect window;
    QRect frame;
  };
  static std::optional<Place> PlaceOf(const QWidget& window) {
    if (!window.windowHandle()) return std::nullopt;
    // The window's own: the widget keeps the first id where Qt has made the window anew.
    return PlaceOf(Connection(), xcb_window_t(window.windowHandle()->winId()));
  }
  // The same for any top-level window of the display connection reaches.
  static std::optional<Place> PlaceOf(xcb_connection_t* connection, xcb_window_t id) {
    if (!connection) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::optional<QMargins> sides = FrameExtents(connection, id);
    std::optional<Place> place;
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (sides && size && at) {
      const QRect inner(at->dst_x, at->dst_y, size->width, size->height);
      place = Place{inner, inner.marginsAdded(*sides)};
    }
    std::free(size);
    std::free(at);
    return place;
  }

  // Whether the window is on the screen and the window manager has put its frame around it.
  static bool Framed(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->isExposed() && window.frameGeometry() != window.geometry();
  }

  static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }

  // Returns once the window manager's event loop has answered a request that only that loop
  // answers: the frame it would give a window not yet mapped (_NET_REQUEST_FRAME_EXTENTS). By then
  // it has handled what was sent to it before, and sent on what that asked of it (the news of a
  // move to the window moved). openbox announces itself before its start-up is over, and the
  // events it reads in the rest of it wait in its own queue until more reach its socket: a window
  // mapped in that time is neither framed nor shown until something else happens on the display.
  // The request is sent again now and then, so that one read in the start-up is not left waiting
  // with it.
  static void WaitForItsEventLoop(xcb_connection_t* connection) {
    if (!connection) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    QElapsedTimer sent;
    const auto answered = [&] {
      if (!sent.isValid() || sent.elapsed() > 100) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = request;
        xcb_send_event(connection, false, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        sent.start();
      }
      return FrameExtents(connection, probe).has_value();
    };
    PumpUntil(answered, 10000);
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
  }

 private:
  static xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
  }

  // The frame the window manager has given (or would give) the window: _NET_FRAME_EXTENTS.
  static std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t id) {
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, false, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> sides;
    if (property && property->format == 32 && xcb_get_property_value_length(property) == 16) {
      // left, right, top, bottom
      const auto* side = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
      sides = QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3]));
    }
    std::free(property);
    return sides;
  }

  std::unique_ptr<QProcess> process_;
};

}  // namespace TestSupport
