// A demonstration, not part of the program: two windows with a tab bar each, whose tabs can be
// dragged from one into the other (or out of both, into a new window). Built and driven under
// Xvfb by run.sh, which takes the screenshots.
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

QColor ColourOf(const QString& title) {
  static const QColor colours[] = {QColor(0x4A, 0x7B, 0xB7), QColor(0xC8, 0x6B, 0x3C), QColor(0x5B, 0x9E, 0x5A),
                                   QColor(0x9C, 0x5B, 0xA8), QColor(0xC9, 0xA2, 0x27), QColor(0x3C, 0x9A, 0x9A)};
  return colours[qHash(title) % (sizeof colours / sizeof colours[0])];
}

// The content under the bar: a coloured page showing the selected tab's title.
QImage PageFor(const QString& title, QSize size) {
  QImage page(size, QImage::Format_ARGB32_Premultiplied);
  page.fill(ColourOf(title));
  QPainter g(&page);
  g.setPen(Qt::white);
  QFont font = QApplication::font();
  font.setPixelSize(22);
  g.setFont(font);
  g.drawText(page.rect(), Qt::AlignCenter, title);
  return page;
}

class DemoWindow : public QWidget {
 public:
  DemoWindow(const QString& name, QRect area, const QStringList& titles) {
    setWindowTitle(name);
    setGeometry(area);
    bar_ = new MivoTabBar(this);
    bar_->setGeometry(0, 6, area.width(), 26);
    bar_->Open();
    bar_->CrTab()->Title = titles.value(0);
    for (int i = 1; i < titles.size(); ++i) {
      bar_->InsertNewTab(false, -1);
      bar_->GetAt(i)->Title = titles[i];
    }
    bar_->Events.TabAdded = [this](const MivoTabBar::ItemPtr& item) {
      item->Title = QStringLiteral("New %1").arg(++added_);
      Refresh();
    };
    bar_->Events.TabChanged = [this](const MivoTabBar::ItemPtr&, const MivoTabBar::ItemPtr&) { Refresh(); };
    bar_->Events.TabRemoved = [this](const MivoTabBar::ItemPtr&) { Refresh(); };
    bar_->Events.TabReordered = [this](const MivoTabBar::ItemPtr&, int64_t, int64_t) { Refresh(); };
    bar_->Events.TabDragStarted = [this](const MivoTabBar::ItemPtr& item) {
      item->Thumbnail = PageFor(item->Title, QSize(200, 130));
    };
    bar_->Events.TabTearoff = [this](const MivoTabBar::ItemPtr& item, int64_t index, MivoTabBar* toBar,
                                     int64_t toIndex) { MoveTab(item, index, toBar, toIndex); };
    bar_->Paint();
  }

  MivoTabBar* Bar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    if (const MivoTabBar::ItemPtr tab = bar_->CrTab())
      g.drawImage(QPoint(0, 32), PageFor(tab->Title, QSize(width(), height() - 32)));
  }

 private:
  void Refresh() {
    bar_->Paint();
    update();
  }

  // The owner's part of a tear-off: the tab goes into the other bar's window, or a new window.
  void MoveTab(const MivoTabBar::ItemPtr& item, int64_t index, MivoTabBar* toBar, int64_t toIndex) {
    const QString title = item->Title;
    DemoWindow* target = toBar ? static_cast<DemoWindow*>(toBar->window()) : nullptr;
    if (!target) {
      const QPoint at = QCursor::pos();
      target = new DemoWindow(QStringLiteral("Torn off"), QRect(at.x() - 60, at.y() - 10, 360, 200), {title});
      target->setAttribute(Qt::WA_DeleteOnClose);
      target->show();
    } else {
      target->Bar()->InsertNewTab(true, toIndex);
      target->Bar()->GetAt(toIndex)->Title = title;
      target->Refresh();
      target->activateWindow();
    }
    if (bar_->TabCount() > 1) {
      bar_->RemoveTab(index);
      Refresh();
    } else {
      close();
    }
  }

  MivoTabBar* bar_ = nullptr;
  int added_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // "--shot FILE": saves a picture of the whole screen instead (the screenshot tool of run.sh).
  const QStringList args = QApplication::arguments();
  if (args.size() == 3 && args[1] == QLatin1String("--shot"))
    return QGuiApplication::primaryScreen()->grabWindow(0).save(args[2]) ? 0 : 1;
  DemoWindow a(QStringLiteral("A"), QRect(30, 30, 430, 230), {"Beach", "Forest", "City"});
  DemoWindow b(QStringLiteral("B"), QRect(500, 30, 430, 230), {"Mountains", "Lake"});
  a.show();
  b.show();
  return app.exec();
}
