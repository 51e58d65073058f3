#include "widgets/MivoTabDragging.h"

#include "core/ErrMng.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "core/RbExWinMng.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"
#include "widgets/MivoTween.h"
#include "widgets/MivoTweenContainer.h"
#include "widgets/WindowOrder.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>

#include <map>

namespace {

const QString kSender = QStringLiteral("MivoTabDragging");
constexpr int kCursorPeriodMs = 25;
constexpr int kSizeTweenPeriodMs = 50;
constexpr double kSizeTweenMs = 500;
constexpr int kThumbSide = 256;

Coordinates::sPoint PointerNow() {
  const QPoint p = InputState::Current()->PointerPos();
  return {p.x(), p.y()};
}

}  // namespace

MivoTabDragging::MivoTabDragging(QWidget* parent)
    : TransparentWindow(parent, /*plainBox=*/true), TWC(std::make_unique<MivoTweenContainer>(kSizeTweenPeriodMs)) {
  // A tooltip-type window, like Qt's own drag image: no platform activates it when it is shown
  // (the offscreen one activates tool windows), so the source window keeps the focus.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip);
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(12, 8);
  setMaximumSize(32000, 32000);
  resize(120, 20);
  TWC->DefaultTweenType = MivoTween::EaseOut;
  TimerCheckCursor.setInterval(kCursorPeriodMs);
  connect(&TimerCheckCursor, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { TimerCheckCursorAction(); }); });
}

MivoTabDragging::~MivoTabDragging() { RestoreCursor(); }

const NumericPropertyHost::PropertyTable& MivoTabDragging::NumericProperties() const {
  return WindowGeometryProperties();
}

void MivoTabDragging::StartDrag(const std::shared_ptr<MivoTabItem>& item) {
  MivoTabBar* bar = item ? item->Parent() : nullptr;
  if (!bar) {
    close();
    return;
  }
  TargetItem = item;
  TargetParent = bar;
  // The offset from the tab's top-left corner on the screen; the tab's top is the bar's top.
  const QPoint tabOrigin = bar->mapToGlobal(QPoint(static_cast<int>(item->Left), 0));
  const Coordinates::sPoint grab = PointerNow();
  PLocal = {grab.x - tabOrigin.x(), grab.y - tabOrigin.y()};
  const Coordinates::sPoint mouse = PointerNow();
  setGeometry(static_cast<int>(mouse.x - PLocal.x), static_cast<int>(mouse.y - PLocal.y), static_cast<int>(item->Width),
              static_cast<int>(item->Height));

  // Rendered once, at the screen's pixel density, and drawn back at the tab's size.
  const double scale = devicePixelRatioF();
  TabImg = MPicMng::NewMPicture(static_cast<int64_t>(static_cast<double>(item->Width) * scale),
                                static_cast<int64_t>(static_cast<double>(item->Height) * scale), 32, 1, 1);
  {
    QPainter g(&TabImg);
    g.scale(scale, scale);
    item->PaintAt(&g, 0, 0);
  }

  ContThumbImg = item->Thumbnail;
  if (ContThumbImg.isNull()) {
    ContThumbImg = MPicMng::NewMPicture(kThumbSide, kThumbSide, 32, 1, 1);
    const QImage& icon = item->Icon();
    if (!icon.isNull()) {
      QPainter g(&ContThumbImg);
      g.drawImage(QPointF((kThumbSide - icon.width()) * 0.5, (kThumbSide - icon.height()) * 0.5), icon);
    }
  }

  // The source bar keeps the pointer grab, so a cursor of this window would never show.
  QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
  cursorSet_ = true;
  TimerCheckCursor.start();
  Show();
  RbExWinMng::SetWindowAlpha(this, 0.92f);
}

void MivoTabDragging::TimerCheckCursorAction() {
  const Coordinates::sPoint mouse = PointerNow();
  if (mouse != LastMouseP) {
    move(static_cast<int>(mouse.x - PLocal.x), static_cast<int>(mouse.y - PLocal.y));
    Moved();
  }
  if (!InputState::Current()->MouseDown()) {
    // Stopped before the drop is carried out: what the drop does may wait in a modal window,
    // whose loop would run this timer again, and may close this window meanwhile.
    TimerCheckCursor.stop();
    const QPointer<MivoTabDragging> self(this);
    Uped();
    if (!self) return;
    TargetItem = nullptr;
    close();  // deletes the window later, from the event loop
  }
  LastMouseP = mouse;
}

void MivoTabDragging::Moved() {
  const Coordinates::sPoint mouse = PointerNow();
  MivoTabBar* bar = TabBarForPoint(mouse.x, mouse.y);
  if (!bar || bar != TargetParent) {
    // Another bar learns of the tab only at the release.
    SetViewMode(bar ? TabOnly : TabOverThumbnail);
    return;
  }
  const int64_t from = bar->IndexOf(TargetItem.get());
  const int64_t to = InsIndexInBarForPoint(mouse.x, mouse.y, bar);
  LogMng::AddToLog(kSender, QStringLiteral("Moved:%1 -> %2").arg(from).arg(to));
  if (from != to) bar->TabReorder(from, to);
  SetViewMode(TabOnly);
}

void MivoTabDragging::Uped() {
  MivoTabBar* source = TargetParent;
  if (!source) return;  // the source bar has gone: nobody to tell
  const Coordinates::sPoint mouse = PointerNow();
  MivoTabBar* bar = TabBarForPoint(mouse.x, mouse.y);
  const int64_t index = source->IndexOf(TargetItem.get());
  if (bar == source) {
    LogMng::AddToLog(kSender, QStringLiteral("Uped"));  // the order was changed while moving
  } else if (bar) {
    source->TabTearoff(index, bar, InsIndexInBarForPoint(mouse.x, mouse.y, bar));
  } else {
    source->TabTearoff(index, nullptr, 0);
  }
}

MivoTabBar* MivoTabDragging::TabBarForPoint(int64_t x, int64_t y) const {
  if (!TargetParent) return nullptr;
  std::map<QWidget*, MivoTabBar*> barOfWindow;
  for (MivoTabBar* bar : MivoTabBar::GetInstances(TargetParent->TabGroup)) {
    QWidget* window = bar->window();
    const QRect area = window->geometry();
    if (Coordinates::IsIn({area.x(), area.y(), area.width(), area.height()}, x, y))
      barOfWindow[window] = bar;  // a later bar of the same window wins
  }
  if (barOfWindow.empty()) return nullptr;
  for (QWidget* window : WindowOrder::FrontToBack()) {
    const auto found = barOfWindow.find(window);
    if (found != barOfWindow.end()) return found->second;
  }
  return nullptr;
}

Coordinates::sPoint MivoTabDragging::ToBarLocal(int64_t x, int64_t y, MivoTabBar* bar) const {
  MivoTabBar* b = bar ? bar : TargetParent.data();
  if (!b) return {x, y};
  const QPoint local = b->mapFromGlobal(QPoint(static_cast<int>(x), static_cast<int>(y)));
  return {local.x(), local.y()};
}

int64_t MivoTabDragging::InsIndexInBarForPoint(int64_t x, int64_t y, MivoTabBar* bar) const {
  MivoTabBar* b = bar ? bar : TargetParent.data();
  if (!b) return 0;
  const int64_t index = b->TabIndexAtPoint(ToBarLocal(x, y, b).x, true);
  return index == -1 ? b->TabCount() : index;
}

void MivoTabDragging::SetViewMode(int64_t mode) {
  if (mode == LastViewMode) return;
  LastViewMode = mode;
  if (!TargetItem || (mode != TabOnly && mode != TabOverThumbnail)) return;
  int64_t targetWidth = TargetItem->Width;
  int64_t targetHeight = TargetItem->Height;
  if (mode == TabOverThumbnail) {
    const int64_t th = TargetItem->Height;
    const int64_t thumbWidth = ContThumbImg.width();
    const int64_t thumbHeight = ContThumbImg.height();
    targetWidth = thumbWidth;
    targetHeight = th + thumbHeight;
    if (targetWidth >= 1 && targetHeight >= 1) {
      // The thumbnail and its grey outline under the tab; only the tab's place and the
      // thumbnail are opaque.
      QImage backdrop = MPicMng::NewMPicture(targetWidth, targetHeight, 32, 1, 1);
      QPainter g(&backdrop);
      g.drawImage(QPoint(0, static_cast<int>(th)), ContThumbImg);
      PenDrawing::DrawRect(g, 0, th, thumbWidth, thumbHeight, {QColor(0xAA, 0xAA, 0xAA), 1, 1});
      QRegion clear(0, 0, static_cast<int>(targetWidth), static_cast<int>(targetHeight));
      clear -= QRegion(0, 0, static_cast<int>(TargetItem->Width), static_cast<int>(th));
      clear -= QRegion(0, static_cast<int>(th), static_cast<int>(thumbWidth), static_cast<int>(thumbHeight));
      g.setClipRegion(clear);
      g.setCompositionMode(QPainter::CompositionMode_Clear);
      g.fillRect(backdrop.rect(), Qt::transparent);
      g.end();
      backdrop_ = backdrop;
      UpdateShape();
      update();
    }
  }
  if (targetWidth == 0 || targetHeight == 0) return;
  if (width() == targetWidth && height() == targetHeight) return;
  TWC->TweenFor(TweenTargetRef(this), QStringLiteral("Width"))->StartTween(width(), static_cast<double>(targetWidth), kSizeTweenMs);
  TWC->TweenFor(TweenTargetRef(this), QStringLiteral("Height"))->StartTween(height(), static_cast<double>(targetHeight), kSizeTweenMs);
  TWC->Start(kSizeTweenPeriodMs);
}

void MivoTabDragging::Show() { RbExWinMng::OrderFront(this); }

void MivoTabDragging::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (!backdrop_.isNull()) g.drawImage(QPoint(0, 0), backdrop_);
  if (!TabImg.isNull()) {
    const double scale = devicePixelRatioF();
    g.drawImage(QRectF(0, 0, TabImg.width() / scale, TabImg.height() / scale), TabImg);
  }
}

void MivoTabDragging::resizeEvent(QResizeEvent* event) {
  TransparentWindow::resizeEvent(event);
  UpdateShape();
}

void MivoTabDragging::UpdateShape() {
  if (backdrop_.isNull() || !TargetItem) {
    clearMask();
    return;
  }
  // Without a compositor the clear parts would show black.
  const int th = static_cast<int>(TargetItem->Height);
  QRegion shape(0, 0, static_cast<int>(TargetItem->Width), th);
  shape += QRegion(0, th, ContThumbImg.width(), ContThumbImg.height());
  shape &= QRegion(rect());
  setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

void MivoTabDragging::closeEvent(QCloseEvent* event) {
  TimerCheckCursor.stop();
  TWC->Stop();
  backdrop_ = QImage();
  RestoreCursor();
  TransparentWindow::closeEvent(event);
}

void MivoTabDragging::RestoreCursor() {
  if (!cursorSet_) return;
  cursorSet_ = false;
  QGuiApplication::restoreOverrideCursor();
}
