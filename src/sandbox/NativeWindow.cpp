#include "sandbox/NativeWindow.h"

#include "core/Exceptions.h"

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
  // The window system gives a window an alpha channel only when the window is made, and the
  // widget's backing store must be made again to match: destroy the native window and let show()
  // make a new one with the same flags. QWidget::destroy is protected; a member pointer taken
  // through a derived class reaches it without pretending the window is of that class.
  struct Recreatable : QWidget {
    using QWidget::destroy;
  };
  const bool visible = window.isVisible();
  window.hide();
  (window.*(&Recreatable::destroy))(true, true);
  if (visible) window.show();
}

void NativeWindow::ApplyFlags(Qt::WindowFlags flags) {
  QWidget& window = Window();
  window.setWindowFlags(flags);
  // Changing the flags hides a top-level window.
  window.show();
}
