/*
 * Computes the rectangles of a viewer window's areas and moves its frame to and from an archive.
 * LayOut stacks the bars from the top and fits the sidebar, panel and scroll bar to them, using
 * the measures chosen by Folder or Picture. WriteTo and ReadFrom share one set of keys, while
 * RestoreWindowTabs and RunFullRedraw help a window restore its tabs and repaint.
 */
#include "viewer/WindowFrame.h"

#include "viewer/ItemStatusTable.h"

#include "core/Dictionary.h"
#include "core/ErrMng.h"

#include <QScopedValueRollback>

#include <exception>

WindowFrameKind WindowFrameKind::Folder() {
  WindowFrameKind kind;
  kind.ToolbarHeight = 58;
  kind.TabbarHeight = 23;
  kind.AreasBelowToolbar = true;
  kind.PanelGap = 10;
  kind.PanelFullWidth = false;
  kind.ScrollLeavesCorner = false;
  return kind;
}

WindowFrameKind WindowFrameKind::Picture(bool largeTabs) {
  WindowFrameKind kind;
  kind.ToolbarHeight = 42;
  kind.TabbarHeight = largeTabs ? 48 : 23;
  kind.AreasBelowToolbar = false;
  kind.PanelGap = 0;
  // The picture window lays its panel out with the side bar's width not taken off.
  kind.PanelFullWidth = true;
  kind.ScrollLeavesCorner = true;
  return kind;
}

// A folder window of 1000 x 700 with all bars and a 240 wide sidebar has its tab bar at y 58 and
// its areas from y 81, 619 high. The panel starts at x 250 and is 733 wide, which leaves one pixel
// before the scroll bar at x 984.
WindowFrameRects WindowFrame::LayOut(const WindowFrameKind& kind) const {
  WindowFrameRects r;
  r.Container = {Left, Top, Width, Height};
  if (ToolbarVisible)
    r.Toolbar = {0, 0, Width, kind.ToolbarHeight};
  if (TabbarVisible)
    r.Tabbar = {0, r.Toolbar.y + r.Toolbar.h, Width, kind.TabbarHeight};
  // Where the sidebar, the panel and the scroll bar start.
  int64_t top = 0;
  // A hidden tab bar has height 0. A picture window's areas then start at y 0, under its toolbar,
  // while a folder window's start at 58 if the toolbar shows.
  if (r.Tabbar.h > 0)
    top = r.Tabbar.y + r.Tabbar.h;
  else if (kind.AreasBelowToolbar)
    top = r.Toolbar.y + r.Toolbar.h;
  const int64_t below = Height - top;
  r.Sidebar = {0, top, SidebarVisible ? SidebarWidth : 0, below};
  const int64_t panelX = r.Sidebar.x + r.Sidebar.w + kind.PanelGap;
  const int64_t panelW = kind.PanelFullWidth ? Width : Width - panelX - kind.ScrollBarWidth - 1;
  r.Panel = {panelX, top, panelW, below};
  r.ScrollY = {Width - kind.ScrollBarWidth, top, kind.ScrollBarWidth,
               kind.ScrollLeavesCorner ? below - kind.ScrollBarWidth : below};
  return r;
}

void WindowFrame::WriteTo(Dictionary& archive) const {
  archive.SetValue(QStringLiteral("ContainerLeft"), Left);
  archive.SetValue(QStringLiteral("ContainerTop"), Top);
  archive.SetValue(QStringLiteral("ContainerWidth"), Width);
  archive.SetValue(QStringLiteral("ContainerHeight"), Height);
  archive.SetValue(QStringLiteral("SidebarVisible"), SidebarVisible);
  archive.SetValue(QStringLiteral("SidebarWidth"), SidebarWidth);
  archive.SetValue(QStringLiteral("TabbarVisible"), TabbarVisible);
  archive.SetValue(QStringLiteral("ToolbarVisible"), ToolbarVisible);
}

bool WindowFrame::ReadFrom(const Dictionary& archive, MissingKey missing) {
  const auto value = [&](const char* key, const Variant& current) {
    const QString name = QString::fromLatin1(key);
    return missing == MissingKey::EndsReading ? archive.Value(name) : archive.Lookup(name, current);
  };
  // Each field is assigned only after its value has converted, so the one that fails keeps its old
  // value. With EndsReading and no "SidebarVisible", position and size are taken and the result is
  // false.
  try {
    Left = value("ContainerLeft", Left).ToInt64();
    Top = value("ContainerTop", Top).ToInt64();
    Width = value("ContainerWidth", Width).ToInt64();
    Height = value("ContainerHeight", Height).ToInt64();
    SidebarVisible = value("SidebarVisible", SidebarVisible).ToBoolean();
    SidebarWidth = value("SidebarWidth", SidebarWidth).ToInt64();
    TabbarVisible = value("TabbarVisible", TabbarVisible).ToBoolean();
    ToolbarVisible = value("ToolbarVisible", ToolbarVisible).ToBoolean();
  } catch (const std::exception&) {
    // A partial archive is normal: what came before the stop stays.
    return false;
  }
  return true;
}

std::shared_ptr<ItemStatusTable> RestoreWindowTabs(const Dictionary& archive,
                                                   const std::function<std::shared_ptr<ItemStatusTable>()>& makeTable) {
  if (!archive.HasKey(QStringLiteral("StatusTable")))
    return nullptr;
  // Restoring into the table from makeTable leaves the caller's current one untouched if this
  // throws.
  std::shared_ptr<ItemStatusTable> table = makeTable();
  table->InitWithArchive(archive.Value(QStringLiteral("StatusTable")).ToText());
  return table->StackCount() > 0 ? table : nullptr;
}

void RunFullRedraw(bool& running, const std::function<void()>& redraw) {
  if (running)
    ErrMng::LogError(QStringLiteral("ViewerInterface"), QStringLiteral("再描画要求がネストしています"));
  // Puts back the value found, not false: after a nested redraw, which still runs, the outer one
  // stays marked as running.
  const QScopedValueRollback rollback(running, true);
  redraw();
}
