#pragma once
// An X server of the test's own (Xvfb) with one screen of the size asked for, on the first free
// display number, and the test's own connection to it: for tests that run the program as a
// process on a screen of a known size and read from the server where its windows are. The
// server is killed with the object, or earlier by Kill (the display going away under its
// clients). Header only; main thread.
#include "support/TestSupport.h"
#include "support/WindowManager.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace TestSupport {

class OwnDisplay {
 public:
  explicit OwnDisplay(QSize screen) {
    const QString size = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    // The server writes its display number once it takes connections.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), size});
    if (!server_.waitForStarted()) return;
    QByteArray number;
    const bool written = PumpUntil(
        [&] {
          number += server_.readAllStandardOutput();
          return number.endsWith('\n');
        },
        60000);
    if (!written) return;
    name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    connection_ = xcb_connect(name_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) {
      xcb_disconnect(connection_);
      connection_ = nullptr;
    }
  }
  ~OwnDisplay() { Kill(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  bool IsUp() const { return connection_ != nullptr; }
  // ":N", for the DISPLAY of the processes run on it.
  const QString& Name() const { return name_; }
  xcb_connection_t* Connection() const { return connection_; }

  // The whole screen, as the server has it.
  QRect Screen() const {
    if (!connection_) return {};
    const xcb_screen_t* screen = Root();
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  }

  // The server ends at once, as when the display goes away under its clients.
  void Kill() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(60000);
  }

  // The windows the window manager manages (_NET_CLIENT_LIST), with their titles.
  struct Client {
    xcb_window_t id = XCB_WINDOW_NONE;
    QString title;
  };
  std::vector<Client> Clients() const {
    std::vector<Client> clients;
    if (!connection_) return clients;
    const QByteArray list = Property(Root()->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
    for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_window_t)); ++i)
      clients.push_back(
          {ids[i], QString::fromUtf8(Property(ids[i], "_NET_WM_NAME", WindowManager::Atom(connection_, "UTF8_STRING")))});
    return clients;
  }
  // The first client whose title is title.
  std::optional<xcb_window_t> ClientTitled(const QString& title) const {
    for (const Client& client : Clients())
      if (client.title == title) return client.id;
    return std::nullopt;
  }

  // Where the client and its frame are once it shows (mapped, and framed by the window manager);
  // none before.
  std::optional<WindowManager::Place> ShownPlaceOf(xcb_window_t client) const {
    if (!connection_) return std::nullopt;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, client), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable ? WindowManager::PlaceOf(connection_, client) : std::nullopt;
  }

  // Whether the client asked for a place of its own, the program's or the user's (a position in
  // its WM_NORMAL_HINTS), rather than leaving its place to the window manager.
  bool AskedForAPlace(xcb_window_t client) const {
    const QByteArray hints = Property(client, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    if (hints.size() < qsizetype(sizeof(uint32_t))) return false;
    uint32_t flags = 0;
    std::memcpy(&flags, hints.constData(), sizeof flags);
    constexpr uint32_t kUserPosition = 1u << 0, kProgramPosition = 1u << 2;
    return (flags & (kUserPosition | kProgramPosition)) != 0;
  }

  // Whether the client has handled every event the server sent it before this call: it answers a
  // ping of the window manager's kind (_NET_WM_PING) once it has read the events before it.
  bool Answers(xcb_window_t client, int timeoutMs) const {
    if (!connection_) return false;
    const xcb_window_t root = Root()->root;
    // The answer goes to the root window, to those who listen there (Qt sends it to those who
    // listen to the root window's own changes).
    const uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &listen);
    const xcb_atom_t protocols = WindowManager::Atom(connection_, "WM_PROTOCOLS");
    const xcb_atom_t ping = WindowManager::Atom(connection_, "_NET_WM_PING");
    static uint32_t stamp = 0;
    ++stamp;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = client;
    xcb_send_event(connection_, false, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    bool answered = false;
    PumpUntil(
        [&] {
          while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
              const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
              answered = answered || (reply->window == root && reply->type == protocols &&
                                      reply->data.data32[0] == ping && reply->data.data32[1] == stamp);
            }
            std::free(event);
          }
          return answered;
        },
        timeoutMs);
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &none);
    xcb_flush(connection_);
    return answered;
  }

  // What the screen shows now.
  QImage Grab() const {
    const QRect screen = Screen();
    if (screen.isEmpty()) return {};
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, Root()->root, 0, 0, std::uint16_t(screen.width()),
                      std::uint16_t(screen.height()), ~0u),
        nullptr);
    QImage picture;
    // Depth 24 in 32-bit pixels: the layout of QImage::Format_RGB32.
    if (reply && xcb_get_image_data_length(reply) == screen.width() * screen.height() * 4)
      picture = QImage(xcb_get_image_data(reply), screen.width(), screen.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    return picture;
  }

 private:
  const xcb_screen_t* Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data; }

  QByteArray Property(xcb_window_t window, const char* name, xcb_atom_t type) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, false, window, WindowManager::Atom(connection_, name), type, 0, 4096),
        nullptr);
    QByteArray value;
    if (reply)
      value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
  }

  QProcess server_;
  QString name_;
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace TestSupport
