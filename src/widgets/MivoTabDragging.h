#pragma once
// The floating window that carries a dragged tab. A tab bar makes one when a press on a tab
// becomes a drag and calls StartDrag; from then on the window follows the pointer by polling
// the input service every 25 ms until the button is released, then closes and deletes itself.
//
// While it follows the pointer it looks for the bar of the tab's group under it, in the
// frontmost window that holds one (anywhere in that window's content area counts): over the
// source bar's window it reorders the source bar live; over another window of the group it
// shows the plain tab; over none it grows, in 50 ms steps over 500 ms, into the tab on top of a
// content thumbnail. At the release it tells the source bar where the tab went through
// TabTearoff (another bar and the insert index there, or none), and nothing over its own window.
//
// The window is never activated: the source window keeps the focus. It never takes part in the
// front-to-back order. Global pointer positions and window placement need X11 (also XWayland).
// Main thread only.
#include "core/Coordinates.h"
#include "widgets/NumericPropertyHost.h"
#include "widgets/TransparentWindow.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>

class MivoTabBar;
class MivoTabItem;
class MivoTweenContainer;

class MivoTabDragging : public TransparentWindow, public NumericPropertyHost {
  Q_OBJECT

 public:
  // View modes.
  enum ViewMode : int64_t { TabOnly = 1, TabOverThumbnail = 2 };

  // A hidden plain box of 120 x 20, deleted when closed.
  explicit MivoTabDragging(QWidget* parent = nullptr);
  ~MivoTabDragging() override;

  // "Left", "Top", "Width", "Height" of the content area, for the size tweens.
  const PropertyTable& NumericProperties() const override;

  // Starts the drag of an item of a bar: covers the tab exactly, renders its picture, starts
  // following the pointer and shows the window. An item without a live bar closes the window.
  void StartDrag(const std::shared_ptr<MivoTabItem>& item);
  // The pointer moved (global position from the input service).
  void Moved();
  // The button was found released.
  void Uped();
  // The bar of the drag's group in the frontmost window whose content area (edges included)
  // holds the global point; of two bars in one window the one registered later. Null when none.
  MivoTabBar* TabBarForPoint(int64_t x, int64_t y) const;
  // A global point in the bar's coordinates (the source bar when bar is null).
  Coordinates::sPoint ToBarLocal(int64_t x, int64_t y, MivoTabBar* bar) const;
  // Where a tab dropped at the global point would be inserted into the bar (the source bar when
  // null): the tab position under the point's x, or the bar's tab count beyond its last tab.
  int64_t InsIndexInBarForPoint(int64_t x, int64_t y, MivoTabBar* bar) const;
  // 1: the tab alone; 2: the tab over the content thumbnail. Another mode is only recorded.
  void SetViewMode(int64_t mode);
  // Shows the window above the others without activating it.
  void Show();

  // The pointer timer's tick; the timer calls it, tests call it directly.
  void TimerCheckCursorAction();

  std::shared_ptr<MivoTabItem> TargetItem;
  // The pointer's offset from the window's top-left corner, fixed at the start.
  Coordinates::sPoint PLocal;
  QPointer<MivoTabBar> TargetParent;
  // The tab's picture at the window's device pixel ratio.
  QImage TabImg;
  QImage ContThumbImg;
  std::unique_ptr<MivoTweenContainer> TWC;
  int64_t LastViewMode = TabOnly;
  Coordinates::sPoint LastMouseP;
  QTimer TimerCheckCursor;

  // What shows under the tab picture in thumbnail mode (kept when the window shrinks back).
  const QImage& Backdrop() const { return backdrop_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RestoreCursor();
  // The window's shape: the whole window without a backdrop, else the backdrop's opaque part
  // (the tab's place and the thumbnail). Set at once from the geometry rather than from a
  // rendering, which a mask in place would clip while the window grows.
  void UpdateShape();

  QImage backdrop_;
  bool cursorSet_ = false;
};
