/*
 * Connects a recorder to a button and a canvas. The button starts or stops the recorder, each
 * Action of the recorder asks the canvas to repaint, and the canvas's paint callback lets the
 * recorder plot itself. The recorder holds all the data, so the window keeps only pointers.
 */
#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"

#include "core/UIBlockingRecorder.h"
#include "sandbox/SandboxCanvas.h"

#include <QPushButton>

namespace {

constexpr int kCheckPeriodMs = 100;
constexpr int kCheckLastIndex = 1000;  // the ring's last index: the newest 1001 gaps are kept

}  // namespace

WinDebugSandBox_CheckUIBlocking::WinDebugSandBox_CheckUIBlocking()
    : SandboxWindow({QStringLiteral("UIChecker"), QSize(361, 164), QSize(350, 164), QSize(32000, 164), true}) {
  uiRec_ = new UIBlockingRecorder(this);
  uiRec_->setObjectName(QStringLiteral("UIRec"));
  // Anchored on both sides, the canvas takes up all the added width: a window widened from 361 to
  // 461 has a canvas of 439 instead of 339. The button only moves right.
  AddControls({
      {SandboxControlKind::Canvas, "Canvas1", QRect(11, 12, 339, 100), QString(),
       ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right},
      {SandboxControlKind::PushButton, "PushButton1", QRect(270, 124, 80, 20), QStringLiteral("Start"),
       ControlAnchors::Top | ControlAnchors::Right},
  });
  canvas1_ = Control<SandboxCanvas>("Canvas1");
  canvas1_->SetPaint([this](QPainter& g) { Canvas1_Paint(g); });
  On(uiRec_, &UIBlockingRecorder::Action, [this] { UIRec_Action(); });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
}

WinDebugSandBox_CheckUIBlocking::~WinDebugSandBox_CheckUIBlocking() = default;

void WinDebugSandBox_CheckUIBlocking::PushButton1_Action() {
  auto* button = Control<QPushButton>("PushButton1");
  // The recorder's own state decides, never the button's label, which is only written here.
  if (uiRec_->IsRunning()) {
    button->setText(QStringLiteral("Start"));
    uiRec_->Stop();
  } else {
    button->setText(QStringLiteral("Stop"));
    uiRec_->Start(kCheckPeriodMs, kCheckLastIndex);
  }
}

// update() only schedules a paint, so several requests before the next paint merge into one.
void WinDebugSandBox_CheckUIBlocking::UIRec_Action() { canvas1_->update(); }

void WinDebugSandBox_CheckUIBlocking::Canvas1_Paint(QPainter& g) { uiRec_->Plot(g); }
