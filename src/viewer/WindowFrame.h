#pragma once
// The frame of a viewer window, one value for the folder and the picture windows alike: where
// the content area stands, its size and which bars show. From it come the rectangles of the
// window's areas (LayOut, a pure function of the frame and the measures of the window's kind),
// its keys in a window archive, the tabs that archive holds, and the guard of a full redraw.
// The two window kinds keep in their own state only what really differs (the folder window's
// preview box, the picture window's guide and shared bar settings).
//
// Values and pure functions: any thread. RunFullRedraw: the main thread, like every redraw.
#include "core/Coordinates.h"

#include <cstdint>
#include <functional>
#include <memory>

class Dictionary;
class ItemStatusTable;

// The measures of one kind of window.
struct WindowFrameKind {
  int64_t ToolbarHeight = 0;
  int64_t TabbarHeight = 0;
  // Without a tab bar the areas start below the toolbar, or else at the very top (the picture
  // window's toolbar floats over its picture).
  bool AreasBelowToolbar = true;
  // Between the sidebar and the panel.
  int64_t PanelGap = 0;
  // The panel keeps the content's whole width, or else it ends one pixel before the scroll bar.
  bool PanelFullWidth = false;
  int64_t ScrollBarWidth = 16;
  // The vertical scroll bar leaves the bottom corner free for a horizontal one.
  bool ScrollLeavesCorner = false;

  static WindowFrameKind Folder();
  static WindowFrameKind Picture(bool largeTabs);
};

// The container in screen coordinates, the others in the content area. An area that does not
// show is (0, 0, 0, 0), or has no width for the sidebar.
struct WindowFrameRects {
  Coordinates::sRect Container;
  Coordinates::sRect Toolbar;
  Coordinates::sRect Tabbar;
  Coordinates::sRect Sidebar;
  Coordinates::sRect Panel;
  Coordinates::sRect ScrollY;
};

struct WindowFrame {
  // -1: not placed yet.
  int64_t Left = -1;
  int64_t Top = -1;
  int64_t Width = 0;
  int64_t Height = 0;
  bool ToolbarVisible = true;
  bool TabbarVisible = true;
  bool SidebarVisible = false;
  int64_t SidebarWidth = 0;

  bool operator==(const WindowFrame&) const = default;

  WindowFrameRects LayOut(const WindowFrameKind& kind) const;

  // The frame's keys, in this order: "ContainerLeft", "ContainerTop", "ContainerWidth",
  // "ContainerHeight", "SidebarVisible", "SidebarWidth", "TabbarVisible", "ToolbarVisible".
  void WriteTo(Dictionary& archive) const;
  // What a missing key does to the reading: end it there, or keep the current value and go on.
  enum class MissingKey { EndsReading, KeepsCurrent };
  // Reads the same keys in the same order. A value that does not convert ends the reading, and
  // so does a missing key with EndsReading; what was read before stays. Never throws; true
  // when the reading went through every key.
  bool ReadFrom(const Dictionary& archive, MissingKey missing);
};

// The tabs a window archive holds under "StatusTable", restored into a table from makeTable;
// null when there is no such key or when they restore to no tab (the window would be left
// without a current entry). A damaged table throws.
std::shared_ptr<ItemStatusTable> RestoreWindowTabs(const Dictionary& archive,
                                                   const std::function<std::shared_ptr<ItemStatusTable>()>& makeTable);

// Runs a window's full redraw with running set, put back also when the redraw throws (or every
// later redraw would read as nested); a redraw started while one runs is logged under
// "ViewerInterface". The redraw's failures reach the caller.
void RunFullRedraw(bool& running, const std::function<void()>& redraw);
