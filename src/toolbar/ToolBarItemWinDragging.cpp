#include "toolbar/ToolBarItemWinDragging.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/InputState.h"
#include "core/RbExWinMng.h"
#include "core/WindowTransparentAnimater.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarView.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kFollowPeriodMs = 100;
constexpr float kStartOpacity = 0.8f;
constexpr float kOverViewOpacity = 0.9f;

// Sixtieths of a second on the program's clock.
int64_t Ticks() { return static_cast<int64_t>(static_cast<double>(Clock::Microseconds()) * 60.0 / 1000000.0); }
}  // namespace

ToolBarItemWinDragging::ToolBarItemWinDragging(QWidget* parent)
    : TransparentWindow(parent, /*plainBox=*/true), TimerMCnt_(new QTimer(this)) {
  // A tooltip-type window: no platform activates it when shown, so the folder window keeps the
  // focus.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip);
  setWindowTitle(QStringLiteral("ToolBar"));
  setAttribute(Qt::WA_DeleteOnClose);
  TimerMCnt_->setInterval(kFollowPeriodMs);
  connect(TimerMCnt_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { TimerMCnt_Action(); }); });
}

ToolBarItemWinDragging::~ToolBarItemWinDragging() = default;

bool ToolBarItemWinDragging::Init(int64_t x, int64_t y, ToolBarView* view, std::shared_ptr<ToolBarItemView> item) {
  if (!view || !item || !InputState::Current()->MouseDown()) {
    close();
    return false;
  }
  PFirst = QPointF(static_cast<double>(x), static_cast<double>(y));
  TargetView = view;
  Item = std::move(item);
  const QPoint mouse = InputState::Current()->PointerPos();
  setGeometry(static_cast<int>(mouse.x() - x), static_cast<int>(mouse.y() - y), static_cast<int>(Item->Width),
              static_cast<int>(Item->Height));
  ShowWindow();
  // Without a compositor only the painted shape may show; the look stays the same while it
  // travels, so the shape is taken once.
  UpdateShapeMask();
  TimerMCnt_->start();
  return true;
}

void ToolBarItemWinDragging::Show() { RbExWinMng::OrderFront(this); }

void ToolBarItemWinDragging::ShowWindow() {
  RbExWinMng::SetWindowAlpha(this, kStartOpacity);
  Show();
}

void ToolBarItemWinDragging::CloseWindow() { RbExWinMng::DisappearWindow(this); }

void ToolBarItemWinDragging::TimerMCnt_Action() {
  ToolBarView* view = TargetView;
  if (!view || !view->window() || !view->window()->isVisible()) {
    // The view's window has gone: nobody to tell.
    TimerMCnt_->stop();
    close();
    return;
  }
  const QPoint mouse = InputState::Current()->PointerPos();
  const int64_t mx = mouse.x();
  const int64_t my = mouse.y();

  bool moved = false;
  const auto left = static_cast<int>(static_cast<double>(mx) - PFirst.x());
  const auto top = static_cast<int>(static_cast<double>(my) - PFirst.y());
  if (x() != left) {
    move(left, y());
    moved = true;
  }
  if (y() != top) move(x(), top);  // a vertical change alone does not count as a move

  if (!IsItemOnViewLastTime) {
    const float pulse = 0.5f + 0.2f * std::sin(static_cast<float>(Ticks()) / 20.0f);
    RbExWinMng::SetWindowAlpha(this, pulse);
  }

  const QPoint origin = view->mapToGlobal(QPoint(0, 0));
  const int64_t vx = origin.x();
  const int64_t vy = origin.y();
  const bool inside = vx < mx && mx < vx + view->width() && vy < my && my < vy + view->height();

  const std::shared_ptr<ToolBarItemView> item = Item;
  if (!InputState::Current()->MouseDown()) {
    // Stopped before the drop is carried out: what the drop does may wait in a modal window,
    // whose loop would run this timer again, and may close this window meanwhile.
    TimerMCnt_->stop();
    const QPointer<ToolBarItemWinDragging> self(this);
    if (inside)
      view->DraggingItemDropIn(item, mx - vx, my - vy);
    else
      view->DraggingItemDropOut(item);
    if (self) CloseWindow();
    return;
  }
  if (inside == IsItemOnViewLastTime) {
    if (inside && moved) view->DraggingItemMove(item, mx - vx, my - vy);
  } else if (!inside) {
    view->DraggingItemExit(item);
    IsItemOnViewLastTime = false;
  } else {
    WindowTransparentAnimater::Start(this, kOverViewOpacity, kOverViewOpacity, 0.1f)->Finish();
    view->DraggingItemEnter(item);
    IsItemOnViewLastTime = true;
  }
}

void ToolBarItemWinDragging::paintEvent(QPaintEvent*) {
  if (!Item) return;
  QPainter g(this);
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.fillRect(rect(), Qt::transparent);
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Item->PlotImgDraging(g, 0, 0);
}

void ToolBarItemWinDragging::closeEvent(QCloseEvent* event) {
  TargetView = nullptr;
  Item = nullptr;
  TimerMCnt_->stop();
  TransparentWindow::closeEvent(event);
}
