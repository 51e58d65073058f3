// The launch benchmark's yardstick: the least a Qt Widgets program does to show a window. A main
// window of the viewer's size with one plain child, and on that child's first paint the same
// kind of "shown" line the viewer writes, on standard error. Nothing else: no menus, no texts,
// no icon, no settings. It stays open until it is stopped.
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class MarkedView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (marked_) return;
    marked_ = true;
    std::fprintf(stderr, "bare: picture shown %dx%d\n", width(), height());
    std::fflush(stderr);
  }

 private:
  bool marked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.resize(600, 500);
  window.setCentralWidget(new MarkedView(&window));
  window.show();
  return application.exec();
}
