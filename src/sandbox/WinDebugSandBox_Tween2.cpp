/*
 * Moves a field of points that gather at a pressed place and scatter again. A press on the canvas
 * reaches Run, which flips the direction, fits the number of points to the slider, gives the two
 * tweens of every point a new end and starts the container. The container's update callback asks
 * for a repaint, and the paint reads the same point objects the tweens were made for, so the point
 * list is what motion and drawing share.
 */
#include "sandbox/WinDebugSandBox_Tween2.h"

#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "sandbox/SandboxCanvas.h"
#include "widgets/MivoTweenContainer.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>

namespace {

constexpr int kFieldPeriodMs = 50;

}  // namespace

WinDebugSandBox_Tween2::WinDebugSandBox_Tween2()
    : SandboxWindow({QStringLiteral("Tween"), QSize(636, 464), QSize(64, 64), QSize(32000, 32000), true}),
      random_(QRandomGenerator::securelySeeded()) {
  // Tied to all four edges, the canvas changes its size with the window, which is why Run reads
  // its current width and height at each scatter.
  constexpr int kAllEdges = ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom;
  AddControls({
      {SandboxControlKind::Label, "StaticText1", QRect(13, 14, 100, 20), QStringLiteral("イージング：")},
      {SandboxControlKind::PopupMenu, "PMEase", QRect(83, 14, 126, 20), QString()},
      {SandboxControlKind::Label, "StaticText2", QRect(221, 14, 100, 20), QStringLiteral("継続時間：")},
      {SandboxControlKind::Slider, "SlDuration", QRect(291, 16, 95, 16), QString()},
      {SandboxControlKind::Label, "StaticText3", QRect(407, 14, 36, 20), QStringLiteral("数：")},
      {SandboxControlKind::Slider, "SlCount", QRect(441, 16, 95, 16), QString()},
      {SandboxControlKind::Canvas, "CanStage", QRect(20, 48, 596, 396), QString(), kAllEdges},
  });
  auto* ease = Control<QComboBox>("PMEase");
  ease->addItems({QStringLiteral("なし"), QStringLiteral("イーズイン"), QStringLiteral("イーズアウト")});
  ease->setCurrentIndex(0);
  const auto setUp = [](QSlider* slider, int minimum, int maximum, int value) {
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setSingleStep(1);
    slider->setPageStep(20);
  };
  setUp(Control<QSlider>("SlDuration"), 20, 3000, 1000);
  setUp(Control<QSlider>("SlCount"), 3, 300, 20);

  canStage_ = Control<SandboxCanvas>("CanStage");
  canStage_->SetPaint([this](QPainter& g) { CanStage_Paint(g); });
  canStage_->installEventFilter(this);

  // The window opens: the container, and its repaint after every tick, which must not keep the
  // window alive.
  twC_ = std::make_unique<MivoTweenContainer>(kFieldPeriodMs);
  // The method is found by its name, so this string must stay the same as the entry in
  // CallbackMethods.
  twC_->OnUpdate = std::make_shared<MivoCallback>(CallbackTargetRef(static_cast<QObject*>(this)),
                                                  QStringLiteral("Redraw"), nullptr, true);
}

WinDebugSandBox_Tween2::~WinDebugSandBox_Tween2() = default;

const CallbackTarget::MethodTable& WinDebugSandBox_Tween2::CallbackMethods() const {
  // Built once and shared by all windows of the class, so the entry takes its window from the
  // target argument and must not capture this.
  static const MethodTable table = {{QStringLiteral("Redraw"), 0, [](CallbackTarget& target, const VariantArray&) {
                                       Self<WinDebugSandBox_Tween2>(target).Redraw();
                                       return Variant();
                                     }}};
  return table;
}

bool WinDebugSandBox_Tween2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canStage_ && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    ErrMng::Guarded([&] { Run(at.x(), at.y()); });
  }
  return SandboxWindow::eventFilter(watched, event);
}

void WinDebugSandBox_Tween2::ChangePointCount(int64_t count) {
  // A negative count becomes zero before the cast, since -1 as an unsigned size would be a huge
  // number.
  const auto wanted = static_cast<size_t>(std::max<int64_t>(count, 0));
  if (pArr_.size() > wanted) pArr_.resize(wanted);
  while (pArr_.size() < wanted) {
    const double x = Content()->width() * Random();
    const double y = Content()->height() * Random();
    pArr_.push_back(std::make_shared<TweenPointHost>(x, y));
  }
}

void WinDebugSandBox_Tween2::Run(int x, int y) {
  // The flag starts as true, so the first press turns it to false and gathers the points, and the
  // second scatters them.
  isOut_ = !isOut_;
  // Done before the loop, so that points added now already move in this run.
  ChangePointCount(Control<QSlider>("SlCount")->value());
  for (const std::shared_ptr<TweenPointHost>& point : pArr_) {
    const std::shared_ptr<MivoTween> tweenX = twC_->TweenFor(point, QStringLiteral("X"));
    const std::shared_ptr<MivoTween> tweenY = twC_->TweenFor(point, QStringLiteral("Y"));
    double targetX = x;
    double targetY = y;
    if (isOut_) {
      // Drawn anew for each point, so they spread out. Random() stays below 1, so a canvas 596
      // wide gives targets from 0 up to but not including 596.
      targetX = canStage_->width() * Random();
      targetY = canStage_->height() * Random();
    }
    tweenX->StartTween(targetX);
    tweenY->StartTween(targetY);
  }
  // Set after the loop, when the tweens of newly added points have been fetched as well.
  twC_->SetAllDuration(Control<QSlider>("SlDuration")->value());
  twC_->SetAllTweenType(Control<QComboBox>("PMEase")->currentIndex());
  twC_->Start(kFieldPeriodMs);
}

// update() only schedules a paint, so several calls before the next paint event end in one
// repaint.
void WinDebugSandBox_Tween2::Redraw() { canStage_->update(); }

void WinDebugSandBox_Tween2::CanStage_Paint(QPainter& g) {
  g.eraseRect(canStage_->rect());
  for (const std::shared_ptr<TweenPointHost>& host : pArr_) {
    const Point& point = *host->GetPoint();
    // The point is the circle's centre: X = 100 gives a box from 95 to 105.
    g.drawEllipse(QRectF(point.X - 5, point.Y - 5, 10, 10));
  }
}
