#pragma once
// The developer's stall checker ("UIChecker"): while started, a recorder on the window ticks
// every 100 ms on the main thread and records how late each tick comes; the canvas draws the
// newest gaps as a strip chart, one column per 100 ms, grey when on time and red when the main
// thread was blocked. The button names the next action, "Start" or "Stop". "Stop" keeps the
// recorded gaps, drawn again at every repaint; the next "Start" writes over them. Only the
// window's width can change, and the chart widens with it.
//
// Main thread only: a stall of the main thread is what the chart shows.
#include "sandbox/SandboxWindow.h"

class QPainter;
class SandboxCanvas;
class UIBlockingRecorder;

class WinDebugSandBox_CheckUIBlocking : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_CheckUIBlocking();
  ~WinDebugSandBox_CheckUIBlocking() override;

  static WinDebugSandBox_CheckUIBlocking* Instance() { return SandboxInstance<WinDebugSandBox_CheckUIBlocking>(); }

  // The recorder, a child of the window.
  UIBlockingRecorder* UIRec() const { return uiRec_; }

 private:
  void PushButton1_Action();
  void UIRec_Action();
  void Canvas1_Paint(QPainter& g);

  UIBlockingRecorder* uiRec_ = nullptr;
  SandboxCanvas* canvas1_ = nullptr;
};
