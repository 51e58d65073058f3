#pragma once
// One tab of a MivoTabBar: a model object, not a widget. The bar lays it out (Left, Width,
// Height, IconSize, IsSelected), slides its painted position "PhysicalLeft" toward Left with a
// tween, paints it into the bar's painter and forwards the mouse to it in item coordinates.
// The item holds what the tab shows and knows the rectangles of its parts.
//
// Painting runs five steps: background, close box, icon, title, information line. Each step
// first asks its handler in Events; a handler answering true has drawn that part, otherwise the
// step draws the plain look. Subclasses may instead override the steps and the Area* methods;
// PaintAt and AreaAt always call the overriding versions.
//
// Items are made through Create, which raises Open once the object is complete (a subclass sets
// its handlers in its constructor). The item holds its bar weakly. Main thread only.
#include "core/Coordinates.h"
#include "widgets/AreaGraphics.h"
#include "widgets/NumericPropertyHost.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class MivoTabBar;
class QPainter;

class MivoTabItem : public NumericPropertyHost, public std::enable_shared_from_this<MivoTabItem> {
 public:
  // Hit codes of AreaAt.
  enum Hit : int64_t { Outside = 0, InItem = 1, InCloseBox = 2, InIcon = 3, InTitle = 4 };

  // Handlers of the item's events; an empty one counts as not handled (false).
  struct EventHandlers {
    std::function<bool(const AreaGraphics& item)> PaintBackground;
    std::function<void()> Open;
    std::function<void()> Removed;
    std::function<bool(const AreaGraphics& title)> PaintTitle;
    // The painter handed to PaintAt (not clipped to the item) and the icon area in its
    // coordinates.
    std::function<bool(QPainter& g, Coordinates::sRect area)> PaintIcon;
    std::function<bool(const AreaGraphics& closeBox)> PaintCloseBox;
    std::function<bool(const AreaGraphics& info)> PaintInfo;
  };

  // Makes an item of class T for the bar and raises its Open.
  template <class T = MivoTabItem, class... Args>
  static std::shared_ptr<T> Create(MivoTabBar* bar, Args&&... args) {
    auto item = std::make_shared<T>(bar, std::forward<Args>(args)...);
    static_cast<MivoTabItem*>(item.get())->HandleOpen();
    return item;
  }

  // Keeps the bar weakly. Use Create, which also raises Open.
  explicit MivoTabItem(MivoTabBar* bar);
  MivoTabItem(const MivoTabItem&) = delete;
  MivoTabItem& operator=(const MivoTabItem&) = delete;
  ~MivoTabItem() override = default;

  const PropertyTable& NumericProperties() const override;

  // The bar while it is alive, else null.
  MivoTabBar* Parent() const;
  const QImage& Icon() const { return icon_; }
  // Does not repaint.
  void SetIcon(const QImage& icon) { icon_ = icon; }

  // While Visible, PaintAt(g, PhysicalLeft, 0).
  void Paint(QPainter* g);
  // Paints the item with its top-left corner at (x, y) of g. Below 1 x 1 it logs the size and
  // draws nothing.
  void PaintAt(QPainter* g, int64_t x, int64_t y);

  // The hit code at (x, y) in item coordinates; every area includes its right and bottom edge.
  int64_t AreaAt(int64_t x, int64_t y) const;

  // Hover tracking of the close box; none of them repaints.
  void MouseEnter(int64_t x, int64_t y);
  void MouseMove(int64_t x, int64_t y);
  void MouseExit(int64_t x, int64_t y);
  // With a live bar: remembers the press, has the bar repaint, and answers whether the press
  // is on the close box. Without one: false.
  virtual bool MouseDown(int64_t x, int64_t y);
  // With a live bar, when the release hits the same area as the press: on the close box the
  // bar is asked to remove the item and Removed is raised (also when the bar's handler refused
  // the removal); in every such case the bar repaints.
  virtual void MouseUp(int64_t x, int64_t y);

  // Whether the named event (any letter case) has a handler.
  bool IsEventImplemented(const QString& name) const;

  EventHandlers Events;

  QString Title = QStringLiteral("NewTab");
  int64_t Width = 120;
  // Layout position in bar coordinates; mouse coordinates are relative to it.
  int64_t Left = 0;
  // Pixel size of the title's font.
  int64_t TextSize = 12;
  QColor BorderColor = QColor(0xAA, 0xAA, 0xAA);
  QColor FillColor = QColor(0xF0, 0xF0, 0xF0);
  QColor SelectedFillColor = QColor(0xFF, 0xFF, 0xFF);
  QColor TextColor = QColor(0x33, 0x33, 0x33);
  bool IsSelected = false;
  int64_t Height = 20;
  int64_t IconSize = 16;
  bool HasCloseBox = true;
  // Where the item is painted now, in bar coordinates; slides toward Left.
  int64_t PhysicalLeft = 0;
  bool Visible = true;
  // A picture of the tab's content, set by the owner for the tab dragging window; never drawn
  // by the item.
  QImage Thumbnail;
  QString InfoText;
  bool IsShowInfo = true;

  // Areas in item coordinates.
  virtual Coordinates::sRect AreaItem() const;
  virtual Coordinates::sRect AreaCloseBox() const;
  virtual Coordinates::sRect AreaIcon() const;
  virtual Coordinates::sRect AreaTitle() const;
  virtual Coordinates::sRect AreaInfo() const;

 protected:
  // Runs once from Create: raises Open.
  virtual void HandleOpen();

  // The painting steps; each does nothing without a painter.
  virtual void PaintBackground(const AreaGraphics& g);
  virtual void PaintCloseBox(const AreaGraphics& g);
  virtual void PaintIcon(QPainter* g, Coordinates::sRect area);
  virtual void PaintTitle(const AreaGraphics& g);
  virtual void PaintInfo(const AreaGraphics& g);
  // One line in the painter's font and pen at x 0 with its baseline at the font's ascent + 1,
  // cut at its end with "..." to the width.
  static void DrawTextLine(QPainter& g, const QString& text, int64_t width);

  bool IsCloseBoxFocused = false;
  // Item coordinates of the last press.
  Coordinates::sPoint ClickPoint;

 private:
  QImage icon_;
  QPointer<MivoTabBar> parent_;
};
