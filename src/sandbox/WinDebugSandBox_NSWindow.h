#pragma once
// The developer window "NSWindow": reads and sets its own window level and style mask as decimal
// numbers (through NativeWindow, made at the window's first paint), and clears its background.
// The window paints a light blue circle at the top left of its content and Canvas1 a salmon
// one, to show what still draws over a clear background. A button pressed before the first
// paint finds no NativeWindow and throws NilObjectException to the unhandled-exception path.
//
// Main thread only.
#include "sandbox/NativeWindow.h"
#include "sandbox/SandboxWindow.h"

#include <memory>

class WinDebugSandBox_NSWindow : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_NSWindow();

  static WinDebugSandBox_NSWindow* Instance() { return SandboxInstance<WinDebugSandBox_NSWindow>(); }

  // Level "Get" and "Set".
  void PushButton1_Action();
  void PushButton2_Action();
  // Style mask "Set" and "Get".
  void PushButton3_Action();
  void PushButton4_Action();
  // "Set ClearColor".
  void PushButton5_Action();

  // Null until the first paint, then the same object for the window's life.
  const NativeWindow* CocoaWin() const { return cocoaWin_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Paints the content: makes CocoaWin at the first paint, then the window's circle.
  void Event_Paint();
  NativeWindow& CheckedCocoaWin() const;

  std::unique_ptr<NativeWindow> cocoaWin_;
};
