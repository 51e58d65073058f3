/*
 * Answers polls of the pointer, buttons and modifiers from Qt, and of the Space key by asking the
 * X server over Qt's own xcb connection. Callers go through Current, which hands out the installed
 * service or else one shared QtInputState; a mutex covers the swap.
 */
#include "core/InputState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex g_inputMutex;
// Null means that Current returns the real service.
std::shared_ptr<InputState> g_inputInstalled;

constexpr xcb_keysym_t kSpaceKeysym = 0x20;

// The key codes whose key syms include Space, from the server's keyboard mapping.
std::vector<xcb_keycode_t> SpaceKeycodes(xcb_connection_t* c) {
  std::vector<xcb_keycode_t> codes;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  if (!reply) return codes;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  // The table is flat, with perCode syms for each key code in turn; the break lists a code once
  // even if several of its syms are Space.
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < perCode; ++j)
      if (syms[i * perCode + j] == kSpaceKeysym) {
        codes.push_back(xcb_keycode_t(first + i));
        break;
      }
  // xcb allocates replies with malloc and leaves them to the caller to free.
  std::free(reply);
  return codes;
}

}  // namespace

// The returned shared_ptr keeps a service alive for its caller even if Install replaces it
// meanwhile.
std::shared_ptr<InputState> InputState::Current() {
  static const std::shared_ptr<InputState> real = std::make_shared<QtInputState>();
  std::lock_guard lock(g_inputMutex);
  return g_inputInstalled ? g_inputInstalled : real;
}

void InputState::Install(std::shared_ptr<InputState> service) {
  std::lock_guard lock(g_inputMutex);
  g_inputInstalled = std::move(service);
}

QPoint QtInputState::PointerPos() { return QCursor::pos(); }

Qt::MouseButtons QtInputState::MouseButtons() { return QGuiApplication::mouseButtons(); }

Qt::KeyboardModifiers QtInputState::KeyboardModifiers() {
  return QGuiApplication::queryKeyboardModifiers();
}

bool QtInputState::SpaceDown() {
  // Null without an application object or on a platform other than X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
  if (!reply) return false;
  // The mapping is read once: asked on every pointer move, a second round trip would be waste.
  static const std::vector<xcb_keycode_t> codes = SpaceKeycodes(c);
  bool down = false;
  // The key map holds one bit per key code: code 65 is bit 1 of byte 8.
  for (xcb_keycode_t code : codes)
    if (reply->keys[code / 8] & (1 << (code % 8))) down = true;
  std::free(reply);
  return down;
}
