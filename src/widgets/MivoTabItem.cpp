/*
 * Paints one tab, tells which of its parts lies under a point and turns mouse presses into a close
 * request. The Area* methods compute the part rectangles from the item's sizes and flags, and both
 * painting and hit testing read them, so what is drawn and what reacts stay in the same place.
 * Hover calls set the close box highlight that the next paint shows. A press stores its point, and
 * the release is compared with it before the bar is asked to remove the tab.
 */
#include "widgets/MivoTabItem.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "core/PenDrawing.h"
#include "widgets/MivoTabBar.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Half of n, cut toward zero or rounded up.
int64_t HalfDown(int64_t n) { return n / 2; }
// Differs from HalfDown only for positive odd numbers: 9 gives 5 here and 4 there. Negative
// numbers are cut toward zero in both.
int64_t HalfUp(int64_t n) { return n > 0 ? (n + 1) / 2 : n / 2; }

// Runs a step with g's origin moved to the area and drawing clipped to it; the painter's
// state is restored afterwards, so no step sees what another set.
template <class Step>
void InArea(QPainter& g, Coordinates::sRect area, Step step) {
  g.save();
  g.translate(static_cast<qreal>(area.x), static_cast<qreal>(area.y));
  // The clip is set after the translation, so it is in the area's own coordinates. Intersecting
  // keeps a nested area inside the outer one, and a negative size becomes an empty clip, though
  // the step still runs and receives the raw size.
  g.setClipRect(Coordinates::sRectToRBRect({0, 0, std::max<int64_t>(area.w, 0), std::max<int64_t>(area.h, 0)}),
                Qt::IntersectClip);
  step(AreaGraphics{&g, area.w, area.h});
  g.restore();
}

}  // namespace

MivoTabItem::MivoTabItem(MivoTabBar* bar) : parent_(bar) {}

void MivoTabItem::DrawTextLine(QPainter& g, const QString& text, int64_t width) {
  const QFontMetrics metrics = g.fontMetrics();
  // A narrow tab can give a negative title width: 40 wide with a close box and a 16 pixel icon
  // gives 40 - 34 - 14 = -8, which becomes 0. The upper bound keeps the narrowing to int in range.
  const QString shown = metrics.elidedText(text, Qt::ElideRight, static_cast<int>(std::clamp<int64_t>(width, 0, 1 << 20)));
  g.drawText(QPointF(0, metrics.ascent() + 1), shown);
}

const NumericPropertyHost::PropertyTable& MivoTabItem::NumericProperties() const {
  // The accessors take the host as an argument and store no item, so one table serves all items.
  static const PropertyTable table = {
      {QStringLiteral("PhysicalLeft"),
       [](NumericPropertyHost& h) { return static_cast<double>(Self<MivoTabItem>(h).PhysicalLeft); },
       [](NumericPropertyHost& h, double v) { Self<MivoTabItem>(h).PhysicalLeft = Numbers::ToInt64(v); }},
  };
  return table;
}

MivoTabBar* MivoTabItem::Parent() const { return parent_.data(); }

void MivoTabItem::HandleOpen() {
  if (Events.Open) Events.Open();
}

void MivoTabItem::Paint(QPainter* g) {
  if (Visible) PaintAt(g, PhysicalLeft, 0);
}

void MivoTabItem::PaintAt(QPainter* g, int64_t x, int64_t y) {
  if (!g) return;
  if (Width < 1 || Height < 1) {
    ErrMng::LogError(QStringLiteral("MivoTabItem.PaintAt"),
                     QStringLiteral("Invalid picture size w=%1,H=%2").arg(Width).arg(Height));
    return;
  }
  // The background fills the whole item, so it has to come before the other parts.
  InArea(*g, {x, y, Width, Height}, [&](const AreaGraphics& item) {
    PaintBackground(item);
    InArea(*g, AreaCloseBox(), [&](const AreaGraphics& a) { PaintCloseBox(a); });
  });
  // The icon step runs outside InArea and gets the caller's painter, so its area must be shifted
  // by hand: for a default tab painted at x 240, the icon area at (16, 2) becomes (256, 2).
  PaintIcon(g, Coordinates::sRectShift(AreaIcon(), x, y));
  InArea(*g, {x, y, Width, Height}, [&](const AreaGraphics&) {
    InArea(*g, AreaTitle(), [&](const AreaGraphics& a) { PaintTitle(a); });
    InArea(*g, AreaInfo(), [&](const AreaGraphics& a) { PaintInfo(a); });
  });
}

void MivoTabItem::PaintBackground(const AreaGraphics& g) {
  if (!g.Painter || g.Width < 1 || g.Height < 1) return;
  if (Events.PaintBackground && Events.PaintBackground(g)) return;
  QPainter& p = *g.Painter;
  // The fill covers the border pixels too, so the lines are drawn after it.
  PenDrawing::FillRect(p, 0, 0, g.Width, g.Height, IsSelected ? SelectedFillColor : FillColor);
  const PenDrawing::Pen border{BorderColor, 1, 1};
  // No bottom line: the tab stays open toward the content below.
  PenDrawing::DrawLine(p, 0, 0, g.Width - 1, 0, border);
  PenDrawing::DrawLine(p, 0, 0, 0, g.Height - 1, border);
  PenDrawing::DrawLine(p, g.Width - 1, 0, g.Width - 1, g.Height - 1, border);
}

void MivoTabItem::PaintCloseBox(const AreaGraphics& g) {
  if (!g.Painter) return;
  if (Events.PaintCloseBox && Events.PaintCloseBox(g)) return;
  // Checked after the handler, which is therefore asked even when the tab has no close box.
  if (g.Width < 1 || g.Height < 1) return;  // no close box: nothing would show
  const PenDrawing::Pen pen{IsCloseBoxFocused ? TextColor : BorderColor, 1, 1};
  // Centres a cross spanning 6 pixels: in the 12 x 12 box both offsets are 3, and the strokes join
  // (3, 3) to (9, 9) and (9, 3) to (3, 9).
  const int64_t e = HalfDown(g.Width - 6);
  const int64_t d = HalfDown(g.Height - 6);
  PenDrawing::DrawLine(*g.Painter, e, d, e + 6, d + 6, pen);
  PenDrawing::DrawLine(*g.Painter, e + 6, d, e, d + 6, pen);
}

void MivoTabItem::PaintIcon(QPainter* g, Coordinates::sRect area) {
  if (!g) return;
  if (Events.PaintIcon && Events.PaintIcon(*g, area)) return;
  if (icon_.isNull()) return;
  // The smaller ratio keeps the proportions and fits both sides: a 32 x 16 picture in a 16 x 16
  // area scales by 0.5 to 16 x 8 and is drawn 4 pixels down. Smaller pictures are enlarged.
  const double scale = std::min(static_cast<double>(area.w) / icon_.width(), static_cast<double>(area.h) / icon_.height());
  const int64_t w = static_cast<int64_t>(icon_.width() * scale);
  const int64_t h = static_cast<int64_t>(icon_.height() * scale);
  // A very flat picture can lose a side to truncation: 64 x 2 in 16 x 16 scales by 0.25, its
  // height 0.5 becomes 0, and nothing is drawn.
  if (w < 1 || h < 1) return;
  g->save();
  g->setRenderHint(QPainter::SmoothPixmapTransform, true);
  g->drawImage(QRectF(static_cast<double>(area.x) + (area.w - w) * 0.5, static_cast<double>(area.y) + (area.h - h) * 0.5,
                      static_cast<double>(w), static_cast<double>(h)),
               icon_);
  g->restore();
}

void MivoTabItem::PaintTitle(const AreaGraphics& g) {
  if (!g.Painter) return;
  if (Events.PaintTitle && Events.PaintTitle(g)) return;
  QFont font = QApplication::font();
  // A size below 1 leaves the application font's own size, since Qt requires a positive pixel
  // size.
  if (TextSize >= 1) font.setPixelSize(static_cast<int>(std::min<int64_t>(TextSize, 1 << 12)));
  g.Painter->setFont(font);
  g.Painter->setPen(TextColor);
  DrawTextLine(*g.Painter, Title, g.Width);
}

void MivoTabItem::PaintInfo(const AreaGraphics& g) {
  // With IsShowInfo off the handler is not asked either.
  if (!g.Painter || !IsShowInfo) return;
  if (Events.PaintInfo && Events.PaintInfo(g)) return;
  DrawTextLine(*g.Painter, InfoText, g.Width);  // in the font and colour the graphics has
}

Coordinates::sRect MivoTabItem::AreaItem() const { return {0, 0, Width, Height}; }

Coordinates::sRect MivoTabItem::AreaCloseBox() const {
  if (!HasCloseBox) return {};
  return {2, HalfUp(Height - 12), 12, 12};
}

Coordinates::sRect MivoTabItem::AreaIcon() const {
  return {HasCloseBox ? 16 : 2, HalfDown(Height - IconSize), IconSize, IconSize};
}

Coordinates::sRect MivoTabItem::AreaTitle() const {
  const int64_t x = IconSize + (HasCloseBox ? 18 : 4);
  // With the default sizes and a close box, x is 34 and the width 120 - 34 - 14 = 72. Two lines of
  // 12 do not fit in a height of 20, so the top is held at 2; without the information line it is
  // (20 - 12) / 2 = 4.
  const int64_t y = IsShowInfo ? std::max<int64_t>(2, HalfDown(Height - 2 * TextSize)) : HalfDown(Height - TextSize);
  return {x, y, Width - x - 14, TextSize * 3 / 2};
}

Coordinates::sRect MivoTabItem::AreaInfo() const {
  if (!IsShowInfo) return {};
  Coordinates::sRect r = AreaTitle();
  // Starts from the virtual AreaTitle, so a subclass that moves the title moves this line as well.
  r.y += TextSize;
  return r;
}

int64_t MivoTabItem::AreaAt(int64_t x, int64_t y) const {
  // The flag is tested first because a missing close box yields an empty rectangle, and with edges
  // included that would still hold the point (0, 0).
  if (HasCloseBox && Coordinates::IsIn(AreaCloseBox(), x, y)) return InCloseBox;
  if (Coordinates::IsIn(AreaIcon(), x, y)) return InIcon;
  if (Coordinates::IsIn(AreaTitle(), x, y)) return InTitle;
  // The whole item comes last, as it would otherwise hide its parts. The information line has no
  // code of its own: with default sizes (50, 15) still lies in the title area.
  if (Coordinates::IsIn(AreaItem(), x, y)) return InItem;
  return Outside;
}

void MivoTabItem::MouseEnter(int64_t x, int64_t y) { IsCloseBoxFocused = AreaAt(x, y) == InCloseBox; }

void MivoTabItem::MouseMove(int64_t x, int64_t y) { IsCloseBoxFocused = AreaAt(x, y) == InCloseBox; }

void MivoTabItem::MouseExit(int64_t, int64_t) { IsCloseBoxFocused = false; }

bool MivoTabItem::MouseDown(int64_t x, int64_t y) {
  MivoTabBar* bar = Parent();
  if (!bar) return false;
  ClickPoint = {x, y};
  bar->Paint();
  return AreaAt(x, y) == InCloseBox;
}

void MivoTabItem::MouseUp(int64_t x, int64_t y) {
  // Held weakly because the removal or a Removed handler may destroy the bar; it is tested again
  // before the final repaint.
  QPointer<MivoTabBar> bar = Parent();
  if (!bar) return;
  // The bar drops its reference while removing the item; this one keeps it alive to the end.
  const std::shared_ptr<MivoTabItem> self = weak_from_this().lock();
  const int64_t code = AreaAt(x, y);
  // Areas are compared, not points: a press at (5, 8) and a release at (10, 12) are both in the
  // default close box and count as a click.
  if (code != AreaAt(ClickPoint.x, ClickPoint.y)) return;
  if (code == InCloseBox) {
    bar->RemoveTab(bar->IndexOf(this));
    if (Events.Removed) Events.Removed();
  }
  if (bar) bar->Paint();
}

bool MivoTabItem::IsEventImplemented(const QString& name) const {
  const std::pair<const char*, bool> events[] = {
      {"PaintBackground", bool(Events.PaintBackground)}, {"Open", bool(Events.Open)},
      {"Removed", bool(Events.Removed)},                 {"PaintTitle", bool(Events.PaintTitle)},
      {"PaintIcon", bool(Events.PaintIcon)},             {"PaintCloseBox", bool(Events.PaintCloseBox)},
      {"PaintInfo", bool(Events.PaintInfo)},
  };
  for (const auto& [event, handled] : events)
    if (name.compare(QLatin1String(event), Qt::CaseInsensitive) == 0) return handled;
  return false;
}
