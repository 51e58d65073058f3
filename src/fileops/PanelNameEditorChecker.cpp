/*
 * Polls the clock and the pointer after a click and compares them with the values taken in the
 * constructor. The first tick past a limit opens the name editor; a closed viewer ends the wait
 * without it. Both ways go through Stop, which halts the timer and releases the viewer and the
 * item, so a checker cannot start again.
 */
#include "fileops/PanelNameEditorChecker.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/InputState.h"
#include "fileops/ViewerWindowIF.h"
#include "fileops/ViewerOptionalFuncsInterface.h"

#include <cstdlib>

namespace {

constexpr int kPeriodMs = 100;
constexpr int64_t kRestMicros = 700000;
constexpr int kMovePixels = 3;

}  // namespace

PanelNameEditorChecker::PanelNameEditorChecker(std::shared_ptr<ViewerWindowIF> viewer,
                                               std::shared_ptr<OrvelFile> item)
    : Viewer(std::move(viewer)), TargetOF(std::move(item)) {
  const QPoint pointer = InputState::Current()->PointerPos();
  FX = pointer.x();
  FY = pointer.y();
  StartTimeMS = Clock::Microseconds();
  // The lambda holds a bare this; timer_ is sender and context and dies with this object, which
  // ends the connection.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { ErrMng::Guarded([this] { Event_Action(); }); });
  timer_.setInterval(kPeriodMs);
  timer_.start();
}

void PanelNameEditorChecker::Event_Action() {
  if (!timer_.isActive()) return;
  if (!Viewer || Viewer->IsClosed()) {
    Stop();
    return;
  }
  // Moving away opens the sheet rather than cancelling it; the button state does not matter.
  const QPoint pointer = InputState::Current()->PointerPos();
  // Each limit is strict: 3 pixels on both axes still waits, 4 on one axis opens.
  if (Clock::Microseconds() - StartTimeMS > kRestMicros || std::abs(pointer.x() - FX) > kMovePixels ||
      std::abs(pointer.y() - FY) > kMovePixels)
    OpenEditor();
}

void PanelNameEditorChecker::OpenEditor() {
  // Local copies are needed because Stop empties the members; nothing after the hook call may
  // touch this object.
  std::shared_ptr<ViewerWindowIF> viewer = Viewer;
  std::shared_ptr<OrvelFile> item = TargetOF;
  // Done before the call: the hook may lead the panel to drop this checker.
  Stop();
  if (viewer && item) ViewerOptionalFuncsInterface::ViewerOFI_EditName(viewer, item, QString());
}

void PanelNameEditorChecker::Stop() {
  timer_.stop();
  TargetOF.reset();
  Viewer.reset();
}
