#include "browser/ControlAnchors.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

// Each control starts at (10, 20, 30, 40) in a 100 x 100 parent, which then grows by
// (50, 30), also while it is hidden.
TEST(ControlAnchorsTest, AnchoredEdgesKeepTheirDistanceToTheParentsEdges) {
  using A = ControlAnchors;
  struct Case {
    const char* name;
    int edges;
    QRect after;
  };
  const Case cases[] = {
      {"none", A::None, {10, 20, 30, 40}},
      {"left top", A::Left | A::Top, {10, 20, 30, 40}},
      {"right", A::Right, {60, 20, 30, 40}},
      {"left right", A::Left | A::Right, {10, 20, 80, 40}},
      {"bottom", A::Bottom, {10, 50, 30, 40}},
      {"top bottom", A::Top | A::Bottom, {10, 20, 30, 70}},
      {"all", A::Left | A::Top | A::Right | A::Bottom, {10, 20, 80, 70}},
  };
  for (const bool hiddenWhileResized : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hiddenWhileResized ? ", hidden" : ""));
      QWidget parent;
      parent.resize(100, 100);
      auto* control = new QWidget(&parent);
      control->setGeometry(10, 20, 30, 40);
      ControlAnchors anchors;
      anchors.Anchor(control, c.edges);
      parent.show();
      if (hiddenWhileResized) parent.hide();
      parent.resize(150, 130);
      parent.show();
      EXPECT_EQ(control->geometry(), c.after);
      // A move made in between is kept: the next resize starts from it.
      control->move(0, 0);
      parent.resize(100, 100);
      EXPECT_EQ(control->pos(), QPoint(c.edges & A::Right && !(c.edges & A::Left) ? -50 : 0,
                                       c.edges & A::Bottom && !(c.edges & A::Top) ? -30 : 0));
    }
  }
}

}  // namespace
