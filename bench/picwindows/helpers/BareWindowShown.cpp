// The launch benchmark's yardstick: the least a Qt Widgets program does to show a window. A main
// window of the viewer's size with one plain child, and on that child's first paint the same
// kind of "shown" line the viewer writes, on standard error. Nothing else: no menus, no texts,
// no icon, no settings. It stays open until it is stopped.
//
// With --menu-bar the window also has a menu bar holding the titles of the program's own menu
// bar: the least a window that shows any text pays (the font set-up and the Japanese face).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>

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
  if (argc > 1 && std::strcmp(argv[1], "--menu-bar") == 0) {
    for (const char* title : {"ファイル", "編集", "表示", "移動", "画像", "オプション", "ウインドウ", "ヘルプ"})
      window.menuBar()->addMenu(QString::fromUtf8(title));
  }
  window.setCentralWidget(new MarkedView(&window));
  window.show();
  return application.exec();
}
