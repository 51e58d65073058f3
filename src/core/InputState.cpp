#include "core/InputState.h"

#include <QCursor>
#include <QGuiApplication>

#include <mutex>

namespace {

std::mutex g_inputMutex;
std::shared_ptr<InputState> g_inputInstalled;

}  // namespace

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
