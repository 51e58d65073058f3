#pragma once
// The settings of a top-level window that its window system keeps, read and set as plain
// numbers for the developer window "NSWindow":
//  - the level: 3 while the window stays on top, -1 while it stays at the bottom, else 0;
//    setting a level above 0 keeps it on top, below 0 at the bottom, 0 neither;
//  - the style mask: the window's flags as a number; setting one keeps the window a plain
//    top-level window and takes every other flag from the number, so no number can turn it into
//    a popup, a desktop or a sub-window;
//  - a clear background: the window paints only what its widgets draw; the window system shows
//    that as see-through only where a compositor runs.
// Flag changes re-create the native window and show it again.
//
// Holds the window weakly: once the window has gone every call throws NilObjectException.
// Main thread only.
#include <QPointer>
#include <QWidget>

#include <cstdint>

class NativeWindow {
 public:
  // A null window throws NilObjectException.
  explicit NativeWindow(QWidget* window);

  int64_t level() const;
  void setLevel(int64_t level);
  int32_t styleMask() const;
  void setStyleMask(int32_t mask);
  // False: nothing is filled in below the widgets, so a clear background shows through.
  void setOpaque(bool opaque);

 private:
  QWidget& Window() const;
  // Applies the flags and shows the window again with them.
  void ApplyFlags(Qt::WindowFlags flags);

  QPointer<QWidget> window_;
};
