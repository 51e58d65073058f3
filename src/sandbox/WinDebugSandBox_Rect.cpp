/*
 * Redraws the difference of two movable rectangles as they change. The sliders write widths and
 * heights straight into r1 and r2, while the mouse arrives through an event filter on the canvas
 * that joins press, moves and release into one drag. Both a slider change and a drag step end in
 * UpdateRect, which only asks for a repaint. The pieces are worked out anew at each paint and
 * stored nowhere, so they follow the rectangles.
 */
#include "sandbox/WinDebugSandBox_Rect.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "sandbox/SandboxCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

namespace sandbox_rect {

const QColor kPieceFill(255, 221, 153);
const QColor kPieceLine(255, 102, 51);
const QColor kR1Line(0, 0, 255);
const QColor kR2Line(0, 255, 0);

SandboxWindowRecord Record() {
  SandboxWindowRecord record;
  record.title = QStringLiteral("Debuging");
  record.size = QSize(644, 497);
  return record;
}

// The range must come before the value, as a slider cuts a value to its current range: under Qt's
// default of 0 to 99, a start of 100 would become 99. The minimum of 1 keeps a slider from giving
// a rectangle no width or height.
void SetUpSlider(QSlider* slider, int value) {
  slider->setRange(1, 200);
  slider->setSingleStep(1);
  slider->setPageStep(20);
  slider->setValue(value);
}

}  // namespace sandbox_rect

WinDebugSandBox_Rect::WinDebugSandBox_Rect() : SandboxWindow(sandbox_rect::Record()) {
  using K = SandboxControlKind;
  AddControls({
      {K::Canvas, "Canvas1", QRect(20, 67, 594, 335)},
      {K::Slider, "SlR1W", QRect(66, 433, 100, 16)},
      {K::Slider, "SlR1H", QRect(67, 461, 100, 16)},
      {K::Slider, "SlR2W", QRect(225, 433, 100, 16)},
      {K::Slider, "SlR2H", QRect(226, 461, 100, 16)},
      {K::Label, "StaticText1", QRect(20, 410, 100, 20), "r1"},
      {K::Label, "StaticText2", QRect(30, 429, 25, 20), "w : "},
      {K::Label, "StaticText3", QRect(30, 457, 25, 20), "h : "},
      {K::Label, "StaticText4", QRect(179, 410, 100, 20), "r2"},
      {K::Label, "StaticText5", QRect(189, 429, 25, 20), "w : "},
      {K::Label, "StaticText6", QRect(189, 457, 25, 20), "h : "},
      {K::Label, "StaticText7", QRect(20, 14, 378, 41),
       QStringLiteral("r1（青）からr2（緑）を引いた残りを矩形分割詰ます。\nr1とr2はドラッグで移動できます。")},
  });

  // The rectangles agree with the sliders' starting values.
  r1 = {100, 50, 100, 100};
  // Spans 120 to 170 by 80 to 130, wholly within r1's 100 to 200 by 50 to 150, so the window opens
  // with a hole inside r1.
  r2 = {120, 80, 50, 50};
  const std::pair<const char*, int64_t Coordinates::sRect::*> sliders[] = {
      {"SlR1W", &Coordinates::sRect::w}, {"SlR1H", &Coordinates::sRect::h},
      {"SlR2W", &Coordinates::sRect::w}, {"SlR2H", &Coordinates::sRect::h}};
  for (int i = 0; i < 4; ++i) {
    auto* slider = Control<QSlider>(QString::fromLatin1(sliders[i].first));
    Coordinates::sRect& target = i < 2 ? r1 : r2;
    // Must come before the handler is connected: setting the value would otherwise call UpdateRect
    // while canvas_ is still null.
    sandbox_rect::SetUpSlider(slider, int(target.*sliders[i].second));
    // target refers to r1 or r2 itself, a member of the window, so the reference outlives the
    // loop; the member pointer is copied because the table is local.
    On(slider, &QSlider::valueChanged, [this, &target, member = sliders[i].second](int value) {
      target.*member = value;
      UpdateRect();
    });
  }

  canvas_ = Control<SandboxCanvas>("Canvas1");
  canvas_->SetPaint([this](QPainter& g) { Canvas1_Paint(g); });
  canvas_->installEventFilter(this);
  UpdateRect();
}

void WinDebugSandBox_Rect::UpdateRect() { canvas_->update(); }

bool WinDebugSandBox_Rect::Canvas1_MouseDown(int64_t x, int64_t y) {
  // r2 first: where the two overlap, a press takes r2.
  if (Coordinates::IsIn(r2, x, y)) {
    LastP = {x, y};
    DragTargetRect = DragTarget::R2;
    return true;
  }
  if (Coordinates::IsIn(r1, x, y)) {
    LastP = {x, y};
    DragTargetRect = DragTarget::R1;
    return true;
  }
  DragTargetRect = DragTarget::None;
  return false;
}

// Moves by the step since the last event, not from the press point. After a press at (110, 60), a
// move to (115, 58) takes r1 from (100, 50) to (105, 48) and leaves LastP at (115, 58).
void WinDebugSandBox_Rect::Canvas1_MouseDrag(int64_t x, int64_t y) {
  Coordinates::sRect* moved = DragTargetRect == DragTarget::R1   ? &r1
                              : DragTargetRect == DragTarget::R2 ? &r2
                                                                 : nullptr;
  if (moved) {
    moved->x += x - LastP.x;
    moved->y += y - LastP.y;
  }
  LastP = {x, y};
  UpdateRect();
}

void WinDebugSandBox_Rect::Canvas1_Paint(QPainter& g) {
  QImage picture = MPicMng::NewMPicture(canvas_->width(), canvas_->height(), 32, 1, 1);
  {
    // The inner scope ends this painter before the picture itself is drawn onto the canvas.
    QPainter p(&picture);
    for (const Coordinates::sRect& piece : Coordinates::sRectSub(r1, r2)) {
      PenDrawing::FillRect(p, piece.x, piece.y, piece.w, piece.h, sandbox_rect::kPieceFill);
      PenDrawing::DrawRect(p, piece.x, piece.y, piece.w, piece.h, {sandbox_rect::kPieceLine});
    }
    PenDrawing::DrawRect(p, r1.x, r1.y, r1.w, r1.h, {sandbox_rect::kR1Line});
    PenDrawing::DrawRect(p, r2.x, r2.y, r2.w, r2.h, {sandbox_rect::kR2Line});
  }
  g.drawImage(QPoint(0, 0), picture);
}

bool WinDebugSandBox_Rect::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas_) return SandboxWindow::eventFilter(watched, event);
  bool consumed = false;
  ErrMng::Guarded([&] {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        dragging_ = Canvas1_MouseDown(at.x(), at.y());
        consumed = dragging_;
        break;
      }
      case QEvent::MouseMove:
        if (dragging_) {
          const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
          Canvas1_MouseDrag(at.x(), at.y());
          consumed = true;
        }
        break;
      case QEvent::MouseButtonRelease:
        // Read before the flag is cleared, so the release that ends a drag is consumed like its
        // press.
        consumed = dragging_;
        dragging_ = false;
        break;
      default:
        break;
    }
  });
  return consumed || SandboxWindow::eventFilter(watched, event);
}
