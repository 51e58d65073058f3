#include "sandbox/NativeWindow.h"

#include "core/Exceptions.h"

#include <QWindow>

namespace {

constexpr int64_t kTopLevel = 3;
constexpr int64_t kBottomLevel = -1;
constexpr Qt::WindowFlags kLevelFlags = Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;

}  // namespace

NativeWindow::NativeWindow(QWidget* window) : window_(window) {
  if (!window) throw NilObjectException(QStringLiteral("NativeWindow: no window"));
}

QWidget& NativeWindow::Window() const {
  if (!window_) throw NilObjectException(QStringLiteral("NativeWindow: the window has gone"));
  return *window_;
}

int64_t NativeWindow::level() const {
  const Qt::WindowFlags flags = Window().windowFlags();
  if (flags & Qt::WindowStaysOnTopHint) return kTopLevel;
  if (flags & Qt::WindowStaysOnBottomHint) return kBottomLevel;
  return 0;
}

void NativeWindow::setLevel(int64_t level) {
  Qt::WindowFlags flags = Window().windowFlags() & ~kLevelFlags;
  if (level > 0) flags |= Qt::WindowStaysOnTopHint;
  if (level < 0) flags |= Qt::WindowStaysOnBottomHint;
  ApplyFlags(flags);
}

int32_t NativeWindow::styleMask() const { return Window().windowFlags().toInt(); }

void NativeWindow::setStyleMask(int32_t mask) {
  const Qt::WindowFlags hints = Qt::WindowFlags::fromInt(mask) & ~Qt::WindowType_Mask;
  ApplyFlags(hints | Qt::Window);
}

void NativeWindow::setOpaque(bool opaque) {
  QWidget& window = Window();
  window.setAttribute(Qt::WA_TranslucentBackground, !opaque);
  window.setAttribute(Qt::WA_NoSystemBackground, !opaque);
  window.setAutoFillBackground(false);
  // The window system takes the alpha channel only when it makes the native window: make it
  // again with the same flags.
  const bool visible = window.isVisible();
  window.hide();
  if (QWindow* handle = window.windowHandle()) handle->destroy();
  window.setWindowFlags(window.windowFlags());
  if (visible) window.show();
}

void NativeWindow::ApplyFlags(Qt::WindowFlags flags) {
  QWidget& window = Window();
  window.setWindowFlags(flags);
  // Changing the flags hides a top-level window.
  window.show();
}
