// The program's own front-to-back order of its windows.
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The windows among `mine`, in the order FrontToBack lists them.
std::vector<QWidget*> OrderOf(std::initializer_list<QWidget*> mine) {
  std::vector<QWidget*> seen;
  for (QWidget* w : WindowOrder::FrontToBack())
    if (std::find(mine.begin(), mine.end(), w) != mine.end()) seen.push_back(w);
  return seen;
}

TEST(WindowOrderTest, ShowingRaisingAndActivatingBringAWindowToTheFront) {
  WindowOrder::Install();
  QWidget a, b, c;
  a.show();
  b.show();
  c.show();
  QCoreApplication::processEvents();  // the platform's activations of the shown windows
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
  a.raise();
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&a, &c, &b}));
  b.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &b);
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&b, &a, &c}));

  c.hide();  // hidden windows are not listed; shown again, at the front
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&b, &a}));
  c.show();
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
  {
    QWidget gone;
    gone.show();
  }
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
}

TEST(WindowOrderTest, FloatingHelpersAndChildWidgetsNeverTakePart) {
  WindowOrder::Install();
  QWidget window;
  QWidget tool(nullptr, Qt::Tool);
  QWidget popup(nullptr, Qt::Popup);
  QWidget* child = new QWidget(&window);
  window.show();
  tool.show();
  popup.show();
  child->show();
  const std::vector<QWidget*> order = WindowOrder::FrontToBack();
  EXPECT_NE(std::find(order.begin(), order.end(), &window), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), &tool), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), &popup), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), child), order.end());
  WindowOrder::BringToFront(&tool);
  WindowOrder::BringToFront(child);
  EXPECT_EQ(WindowOrder::FrontToBack().front(), &window);
}

}  // namespace
