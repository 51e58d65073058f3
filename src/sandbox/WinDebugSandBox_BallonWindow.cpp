/*
 * Toggles a single balloon from one button and keeps it beside that button. Viewer is the whole
 * state: PBSel_Action sets and clears it, and the move and resize handlers pass the button's
 * current screen rectangle to it through FollowButton. As a QPointer it turns null when the
 * balloon deletes itself, so the next press then makes a new one.
 */
#include "sandbox/WinDebugSandBox_BallonWindow.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "widgets/BallonViewer.h"

#include <QPushButton>

namespace sandbox_balloon {

SandboxWindowRecord Record() {
  SandboxWindowRecord record;
  record.title = QStringLiteral("名称未設定");
  record.size = QSize(324, 226);
  record.resizable = true;
  record.maximiseButton = true;
  return record;
}

}  // namespace sandbox_balloon

WinDebugSandBox_BallonWindow::WinDebugSandBox_BallonWindow() : SandboxWindow(sandbox_balloon::Record()) {
  AddControls({{SandboxControlKind::PushButton, "PBSel", QRect(104, 102, 115, 21), "ShowBallon"}});
  pbSel_ = Control<QPushButton>("PBSel");
  On(pbSel_, &QPushButton::clicked, [this] { PBSel_Action(); });
}

void WinDebugSandBox_BallonWindow::PBSel_Action() {
  if (Viewer) {
    BallonViewer* closing = Viewer;
    // Cleared before close(), so that events raised by the closing find no held balloon to place
    // again.
    Viewer = nullptr;
    closing->close();
    return;
  }
  auto* balloon = new BallonViewer;
  // A closed balloon is done with; nothing else frees a parentless window.
  balloon->setAttribute(Qt::WA_DeleteOnClose);
  balloon->Direction = 3;
  const std::filesystem::path chosen = DialogService::Current()->AskFolder({}, this);
  if (!chosen.empty()) {
    balloon->SetPoint(AnchorRect(), true);
    balloon->ShowPreview(MakeFile<OrvelFile>(chosen));
  }
  // Stored last: while the folder dialog is up, moving or resizing the window finds no balloon to
  // follow the button.
  Viewer = balloon;
}

Coordinates::sRect WinDebugSandBox_BallonWindow::AnchorRect() const {
  // Maps the button's own top left corner to the screen. With the content's corner at (200, 300),
  // the starting layout gives (304, 402) and a size of 115 by 21.
  const QPoint corner = pbSel_->mapToGlobal(QPoint(0, 0));
  return {corner.x(), corner.y(), pbSel_->width(), pbSel_->height()};
}

void WinDebugSandBox_BallonWindow::FollowButton() {
  if (Viewer) Viewer->SetPoint(AnchorRect(), true);
}

void WinDebugSandBox_BallonWindow::moveEvent(QMoveEvent* event) {
  SandboxWindow::moveEvent(event);
  ErrMng::Guarded([this] { FollowButton(); });
}

void WinDebugSandBox_BallonWindow::resizeEvent(QResizeEvent* event) {
  SandboxWindow::resizeEvent(event);
  ErrMng::Guarded([this] { FollowButton(); });
}
