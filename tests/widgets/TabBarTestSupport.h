#pragma once
// Fixtures of the tab bar tests: a bar that opens its protected lists to the test, names its
// tabs t0, t1, ... in order of creation and records its events as text.
#include "WidgetsTestSupport.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"

#include <QImage>
#include <QStringList>

namespace WidgetsTest {

class TestBar : public MivoTabBar {
 public:
  using MivoTabBar::DraggingTabItem;
  using MivoTabBar::SelectedIndex;
  using MivoTabBar::SepBar;
  using MivoTabBar::SysTabList;
  using MivoTabBar::TabList;

  TestBar() {
    resize(605, 23);
    Events.TabAdded = [this](const ItemPtr& item) { log << "added " + item->Title; };
    Events.TabChanged = [this](const ItemPtr& previous, const ItemPtr& current) {
      log << "changed " + (previous ? previous->Title : QStringLiteral("nil")) + ">" + current->Title;
    };
    Events.TabRemoving = [this](const ItemPtr& item, int64_t selected) {
      log << QStringLiteral("removing %1 sel %2").arg(item->Title).arg(selected);
      return keepTabs;
    };
    Events.TabRemoved = [this](const ItemPtr& item) { log << "removed " + item->Title; };
    Events.TabReordered = [this](const ItemPtr& item, int64_t from, int64_t to) {
      log << QStringLiteral("reordered %1 %2>%3").arg(item->Title).arg(from).arg(to);
    };
    Events.TabTearoff = [this](const ItemPtr& item, int64_t index, MivoTabBar* toBar, int64_t toIndex) {
      log << QStringLiteral("tearoff %1 %2 %3 %4").arg(item->Title).arg(index).arg(toBar ? "bar" : "nil").arg(toIndex);
    };
    Events.Open = [this] { log << QStringLiteral("open %1+%2").arg(TabCount()).arg(SysTabList.size()); };
  }

  ItemPtr NewTabItem() override {
    ItemPtr item = MivoTabBar::NewTabItem();
    item->Title = QStringLiteral("t%1").arg(made_++);
    return item;
  }

  // Opened with n tabs, tab `selected` selected, laid out, the log cleared.
  void OpenWith(int n, int selected = 0) {
    Open();
    for (int i = 1; i < n; ++i) InsertNewTab(false, -1);
    ChangeTab(selected);
    Arrange();
    log.clear();
  }

  QStringList Titles() const {
    QStringList titles;
    for (const ItemPtr& t : TabList) titles << t->Title;
    return titles;
  }

  QStringList log;
  bool keepTabs = false;

 private:
  int made_ = 0;
};

// A picture of w x h filled with a colour no drawing uses.
inline QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(255, 0, 255));
  return image;
}

}  // namespace WidgetsTest
