#pragma once
// The real pointer of the *X11 suites, driven through xdotool. Each step waits for its
// condition, never for a fixed time: a move (xdotool's own --sync waits for the server) returns
// once the program has received a pointer event at the target; a press or release once the
// program's button state shows it. Header only; main thread.
#include "support/TestSupport.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QSinglePointEvent>
#include <QStringList>

namespace XPointer {

// True when xdotool ran and succeeded.
inline bool Xdo(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

namespace detail {
// The global place of the last pointer event any object of the program received.
class SeenPointer : public QObject {
 public:
  SeenPointer() { QCoreApplication::instance()->installEventFilter(this); }
  QPoint last{-1, -1};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->isSinglePointEvent()) last = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
    return QObject::eventFilter(watched, event);
  }
};

inline SeenPointer& Seen() {
  static SeenPointer* seen = new SeenPointer();  // lives with the application
  return *seen;
}
}  // namespace detail

// Moves the pointer to the global point; true once the program has seen it there. A pointer
// already there sends no event: then the server's word is enough.
inline bool MoveTo(QPoint global, int timeoutMs = 3000) {
  detail::SeenPointer& seen = detail::Seen();
  if (QCursor::pos() == global) return true;
  if (!Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
            QString::number(global.y())}))
    return false;
  return TestSupport::PumpUntil([&] { return seen.last == global; }, timeoutMs);
}

// Presses or releases the left button; true once the program's button state follows.
inline bool Press() {
  return Xdo({QStringLiteral("mousedown"), QStringLiteral("1")}) &&
         TestSupport::PumpUntil([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); });
}
inline bool Release() {
  return Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}) &&
         TestSupport::PumpUntil([] { return !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); });
}

}  // namespace XPointer
