#include "sandbox/WinDebugSandBox_OFView.h"

WinDebugSandBox_OFView::WinDebugSandBox_OFView()
    : SandboxWindow({QStringLiteral("OFView"), QSize(483, 311), QSize(64, 64), QSize(32000, 32000), true}) {
  // "Open" has no handler: the file view test it stands for was never written.
  AddControls({
      {SandboxControlKind::PushButton, "PushButton1", QRect(20, 130, 80, 20), "Open"},
      {SandboxControlKind::Canvas, "Canvas1", QRect(155, 21, 308, 266), "",
       ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom},
      {SandboxControlKind::TextField, "EFRes", QRect(20, 92, 80, 22), "72"},
  });
}
