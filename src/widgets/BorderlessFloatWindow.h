#pragma once
// A top-level window that floats above ordinary windows and is shown without being activated:
// the window that had the keyboard focus keeps it (a search field's result list).
//
// Placed under what it belongs to (PlaceUnder), it stays wholly on the screen that holds that,
// also as its size changes.
//
// Main thread only.
#include <QRect>
#include <QWidget>

#include <optional>

class BorderlessFloatWindow : public QWidget {
 public:
  explicit BorderlessFloatWindow(QWidget* parent = nullptr);

  // Brings the window to the front without activating it or taking the focus.
  virtual void Show();

  // Places the window under anchor (global coordinates, such as the field it belongs to), its
  // left edge on the anchor's, and keeps it there when its size changes.
  void PlaceUnder(const QRect& anchor);
  // Where a window of that size goes under anchor on a screen with that available area: moved
  // left where it would pass the area's right edge, above the anchor where there is no room below
  // it and more above, and inside the area whatever the anchor.
  static QRect PlaceUnder(const QRect& anchor, const QSize& size, const QRect& area);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Replace();

  std::optional<QRect> anchor_;
};
