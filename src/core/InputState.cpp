#include "core/InputState.h"

#include <QCursor>
#include <QGuiApplication>

#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<InputState> g_installed;

}  // namespace

std::shared_ptr<InputState> InputState::Current() {
  static const std::shared_ptr<InputState> real = std::make_shared<QtInputState>();
  std::lock_guard lock(g_mutex);
  return g_installed ? g_installed : real;
}

void InputState::Install(std::shared_ptr<InputState> service) {
  std::lock_guard lock(g_mutex);
  g_installed = std::move(service);
}

QPoint QtInputState::PointerPos() { return QCursor::pos(); }

Qt::MouseButtons QtInputState::MouseButtons() { return QGuiApplication::mouseButtons(); }

Qt::KeyboardModifiers QtInputState::KeyboardModifiers() {
  return QGuiApplication::queryKeyboardModifiers();
}
