#include "widgets/DefaultKeyAccepter.h"
#include "widgets/DefaultScrollBar.h"
#include "widgets/EventProvideWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

class KeyField : public QLineEdit, public DefaultKeyAccepter {
 public:
  using QLineEdit::QLineEdit;
};

struct Wheel {
  int64_t x, y, deltaX, deltaY;
  bool operator==(const Wheel&) const = default;
};

// A 300 x 300 window whose background is a plain panel (it leaves presses and wheel events to
// the window), with the events recorded.
struct RoutedWindow {
  RoutedWindow() {
    window_.resize(300, 300);
    panel_->setGeometry(0, 0, 300, 300);
    window_.MouseDown = [this](int64_t x, int64_t y) {
      downs_.emplace_back(int(x), int(y));
      return false;
    };
    window_.MouseWheel = [this](int64_t x, int64_t y, int64_t dx, int64_t dy) {
      wheels_.push_back({x, y, dx, dy});
      return wheelAnswer_;
    };
  }

  DefaultScrollBar* Bar(QRect geometry) {
    auto* bar = new DefaultScrollBar(panel_);
    bar->setGeometry(geometry);
    bar->setRange(0, 1000);
    bar->setValue(500);
    bar->setSingleStep(20);
    return bar;
  }
  void Show() {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  // A wheel event over the panel at (100, 120), in eighths of a degree (120 = one notch up or
  // left), delivered as QTest delivers its mouse events: as if from the window system, so that
  // what the panel leaves goes on to its parents.
  void Turn(int angleX, int angleY) {
    const QPointF at(100, 120);
    QWheelEvent event(at, panel_->mapToGlobal(at), QPoint(), QPoint(angleX, angleY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(panel_, &event);
  }

  EventProvideWindow window_;
  QWidget* panel_ = new QWidget(&window_);
  std::vector<QPoint> downs_;
  std::vector<Wheel> wheels_;
  bool wheelAnswer_ = false;
};

class EventProvideWindowTest : public ::testing::Test, protected RoutedWindow {};

TEST(EventProvideWindowShapeTest, ScrollBarsAreTakenByTheirShape) {
  const struct {
    QRect geometry;
    int value;  // after one notch down (deltaY 1) and two right (deltaX 2)
  } cases[] = {{{0, 0, 15, 200}, 520}, {{0, 0, 200, 15}, 540}, {{0, 0, 40, 40}, 520}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.geometry.width() << "x" << c.geometry.height());
    RoutedWindow fresh;
    DefaultScrollBar* bar = fresh.Bar(c.geometry);
    fresh.Show();
    fresh.Turn(-240, -120);
    EXPECT_EQ(bar->value(), c.value);
  }
}

TEST_F(EventProvideWindowTest, WheelStepsTheBarsByLinesWhateverTheSubclassAnswers) {
  DefaultScrollBar* vertical = Bar({285, 0, 15, 285});
  DefaultScrollBar* horizontal = Bar({0, 285, 285, 15});
  Show();
  const struct {
    int angleX, angleY;
    bool answer;
    int vertical, horizontal;
    Wheel raised;
  } cases[] = {
      {0, -120, false, 520, 500, {100, 120, 0, 1}},   // one notch down
      {0, -360, true, 580, 500, {100, 120, 0, 3}},    // three notches, answered
      {0, 120, false, 560, 500, {100, 120, 0, -1}},   // up
      {120, 0, true, 560, 480, {100, 120, -1, 0}},    // left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angleX << "," << c.angleY);
    wheels_.clear();
    wheelAnswer_ = c.answer;
    Turn(c.angleX, c.angleY);
    EXPECT_EQ(vertical->value(), c.vertical);
    EXPECT_EQ(horizontal->value(), c.horizontal);
    EXPECT_EQ(wheels_, std::vector<Wheel>{c.raised});
  }

  // Half notches are carried to the next event.
  wheels_.clear();
  Turn(0, -60);
  EXPECT_EQ(vertical->value(), 560);
  EXPECT_TRUE(wheels_.empty());
  Turn(0, -60);
  EXPECT_EQ(vertical->value(), 580);
  EXPECT_EQ(wheels_, (std::vector<Wheel>{{100, 120, 0, 1}}));
}

TEST_F(EventProvideWindowTest, ABackgroundClickFocusesTheLastMarkedControl) {
  auto* first = new KeyField(panel_);
  first->setGeometry(10, 10, 100, 20);
  auto* box = new QWidget(panel_);
  box->setGeometry(10, 40, 200, 100);
  auto* nested = new KeyField(box);
  nested->setGeometry(0, 0, 100, 20);
  auto* button = new QPushButton(QStringLiteral("OK"), panel_);
  button->setGeometry(10, 200, 80, 30);
  Show();
  auto* late = new KeyField(panel_);  // added after the first show: never chosen
  late->setGeometry(10, 250, 100, 20);
  late->show();
  late->setFocus();
  first->setFocus();

  // A press a child takes does not reach the window.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(downs_.empty());
  EXPECT_NE(window_.focusWidget(), nested);

  QTest::mouseClick(panel_, Qt::LeftButton, {}, QPoint(250, 150));
  EXPECT_EQ(window_.focusWidget(), nested);
  EXPECT_EQ(downs_, std::vector<QPoint>{QPoint(250, 150)});
}

TEST_F(EventProvideWindowTest, WithoutMarkedControlsEventsArePassedOn) {
  auto* plainBar = new QScrollBar(Qt::Vertical, panel_);
  plainBar->setGeometry(285, 0, 15, 285);
  plainBar->setRange(0, 100);
  auto* field = new QLineEdit(panel_);
  field->setGeometry(10, 10, 100, 20);
  auto* other = new QLineEdit(panel_);
  other->setGeometry(10, 40, 100, 20);
  int opened = 0;
  window_.Open = [&] { ++opened; };
  Show();
  window_.hide();
  window_.show();
  EXPECT_EQ(opened, 1);
  other->setFocus();

  QTest::mouseClick(panel_, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(downs_, std::vector<QPoint>{QPoint(200, 200)});
  EXPECT_EQ(window_.focusWidget(), other);
  Turn(0, -120);
  EXPECT_EQ(plainBar->value(), 0);
  EXPECT_EQ(wheels_, (std::vector<Wheel>{{100, 120, 0, 1}}));
}

}  // namespace
