/*
 * Checks how a viewer window's frame is divided into areas, stored in a Dictionary and read back,
 * how tabs return from such an archive, and how a full redraw guards against nesting. The layout
 * test runs a table of frames through LayOut and compares the resulting rectangles. The archive
 * test reads into frames that start with other values, so a field left alone can be told from one
 * that was read. The redraw test depends on its order, because each look at the log must see just
 * the entries since the last one.
 */
#include "viewer/WindowFrame.h"

#include "ViewerTestSupport.h"

#include "core/Dictionary.h"
#include "viewer/ItemStatusTable.h"

#include <stdexcept>

using Coordinates::sRect;

namespace {

class WindowFrameTest : public ViewerTest::ViewerFixture {};

// Left and Top are not set here, so a test that needs a position has to assign them afterwards.
WindowFrame Frame(int64_t width, int64_t height, bool toolbar, bool tabbar, bool sidebar, int64_t sidebarWidth) {
  WindowFrame frame;
  frame.Width = width;
  frame.Height = height;
  frame.ToolbarVisible = toolbar;
  frame.TabbarVisible = tabbar;
  frame.SidebarVisible = sidebar;
  frame.SidebarWidth = sidebarWidth;
  return frame;
}

TEST_F(WindowFrameTest, BothKindsLayOutFromOneTable) {
  const WindowFrameKind folder = WindowFrameKind::Folder();
  const WindowFrameKind pictureLarge = WindowFrameKind::Picture(true);
  const WindowFrameKind pictureSmall = WindowFrameKind::Picture(false);
  const struct {
    const char* name;
    // A reference, not a copy: the three kinds above must outlive the table, which they do as
    // locals of the same test.
    const WindowFrameKind& kind;
    WindowFrame frame;
    sRect toolbar, tabbar, sidebar, panel, scrollY;
  } cases[] = {
      // Folder windows: the areas start below the lowest band; the panel keeps 10 from the
      // sidebar and ends before the scroll bar.
      {"folder, all shown", folder, Frame(980, 720, true, true, true, 240),
       {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 240, 639}, {250, 81, 713, 639}, {964, 81, 16, 639}},
      {"folder, sidebar hidden", folder, Frame(980, 720, true, true, false, 240),
       {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 0, 639}, {10, 81, 953, 639}, {964, 81, 16, 639}},
      {"folder, toolbar hidden", folder, Frame(980, 720, false, true, true, 240),
       {}, {0, 0, 980, 23}, {0, 23, 240, 697}, {250, 23, 713, 697}, {964, 23, 16, 697}},
      {"folder, tab bar hidden", folder, Frame(980, 720, true, false, true, 240),
       {0, 0, 980, 58}, {}, {0, 58, 240, 662}, {250, 58, 713, 662}, {964, 58, 16, 662}},
      {"folder, both bars hidden", folder, Frame(980, 720, false, false, true, 240),
       {}, {}, {0, 0, 240, 720}, {250, 0, 713, 720}, {964, 0, 16, 720}},
      // Picture windows: without a tab bar the areas start at the top, under the toolbar too;
      // the panel takes the whole width, the scroll bar leaves the corner.
      {"picture, large tabs", pictureLarge, Frame(720, 580, false, true, false, 200),
       {}, {0, 0, 720, 48}, {0, 48, 0, 532}, {0, 48, 720, 532}, {704, 48, 16, 516}},
      {"picture, toolbar and small tabs", pictureSmall, Frame(720, 580, true, true, false, 200),
       {0, 0, 720, 42}, {0, 42, 720, 23}, {0, 65, 0, 515}, {0, 65, 720, 515}, {704, 65, 16, 499}},
      {"picture, toolbar without tab bar", pictureLarge, Frame(720, 580, true, false, false, 200),
       {0, 0, 720, 42}, {}, {0, 0, 0, 580}, {0, 0, 720, 580}, {704, 0, 16, 564}},
      {"picture, side bar of 200", pictureLarge, Frame(720, 580, false, true, true, 200),
       {}, {0, 0, 720, 48}, {0, 48, 200, 532}, {200, 48, 720, 532}, {704, 48, 16, 516}},
  };
  // In the first folder row the bands stack to 58 + 23 = 81, which leaves 720 - 81 = 639 in
  // height. The scroll bar starts at 980 - 16 = 964, and the panel runs from 240 + 10 = 250 to
  // 963, one short of it, so it is 713 wide. In the first picture row the scroll bar is 532 - 16 =
  // 516 high, and the panel is not narrowed for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowFrameRects r = c.frame.LayOut(c.kind);
    // The container starts at -1, -1 for both kinds and keeps the frame's full size, whichever
    // bands are shown.
    EXPECT_EQ(r.Container, (sRect{-1, -1, c.frame.Width, c.frame.Height}));
    EXPECT_EQ(r.Toolbar, c.toolbar);
    EXPECT_EQ(r.Tabbar, c.tabbar);
    EXPECT_EQ(r.Sidebar, c.sidebar);
    EXPECT_EQ(r.Panel, c.panel);
    EXPECT_EQ(r.ScrollY, c.scrollY);
  }
}

TEST_F(WindowFrameTest, ArchiveKeysRoundTripAndTheMissingKeyRule) {
  WindowFrame stored = Frame(800, 600, false, false, true, 180);
  // The stored numbers all differ from each other, so two numeric keys swapped between writing and
  // reading would break the comparison below.
  stored.Left = 30;
  stored.Top = 40;
  Dictionary archive;
  stored.WriteTo(archive);
  QStringList keys;
  for (int64_t i = 0; i < archive.Count(); ++i) keys << archive.Key(i).ToString();
  // The list comparison is ordered, so this pins the sequence in which the keys come out as well
  // as their spelling.
  EXPECT_EQ(keys, (QStringList{"ContainerLeft", "ContainerTop", "ContainerWidth", "ContainerHeight", "SidebarVisible",
                               "SidebarWidth", "TabbarVisible", "ToolbarVisible"}));
  // With a complete archive the rule for missing keys must make no difference.
  for (const auto missing : {WindowFrame::MissingKey::EndsReading, WindowFrame::MissingKey::KeepsCurrent}) {
    WindowFrame read;
    EXPECT_TRUE(read.ReadFrom(archive, missing));
    EXPECT_EQ(read, stored);
  }

  Dictionary partial;  // no width: the folder window stops there, the picture window goes on
  partial.SetValue(QStringLiteral("ContainerLeft"), int64_t{5});
  partial.SetValue(QStringLiteral("ContainerHeight"), int64_t{300});
  WindowFrame ends = Frame(700, 500, true, true, false, 90);
  EXPECT_FALSE(ends.ReadFrom(partial, WindowFrame::MissingKey::EndsReading));
  EXPECT_EQ(ends.Left, 5);
  // ContainerHeight is in the archive with 300, but reading ended before it, so the old 500 stays.
  // What was read before the gap, such as Left, is kept and not rolled back.
  EXPECT_EQ(ends.Height, 500);
  WindowFrame keeps = Frame(700, 500, true, true, false, 90);
  EXPECT_TRUE(keeps.ReadFrom(partial, WindowFrame::MissingKey::KeepsCurrent));
  EXPECT_EQ(keeps.Width, 700);
  EXPECT_EQ(keeps.Height, 300);

  Dictionary damaged;  // a value that does not convert ends either reading
  stored.WriteTo(damaged);
  damaged.SetValue(QStringLiteral("SidebarVisible"), Variant(Dictionary::Create()));
  WindowFrame cut = Frame(1, 1, true, true, false, 90);
  EXPECT_FALSE(cut.ReadFrom(damaged, WindowFrame::MissingKey::KeepsCurrent));
  EXPECT_EQ(cut.Width, 800);
  EXPECT_FALSE(cut.SidebarVisible);
  // The archive holds 180, yet 90 remains because the bad SidebarVisible came first. Width was
  // read before it and is already 800, so a false result can leave a frame partly updated.
  EXPECT_EQ(cut.SidebarWidth, 90);
}

TEST_F(WindowFrameTest, StoredTabsAreTakenFromTheirKeyAndADamagedTableThrows) {
  // The restore gets a factory, not a finished table, so a table is supplied only through this
  // call.
  const auto make = [] { return std::make_shared<ItemStatusTable>(std::make_shared<ViewerStatusProvider>()); };
  Dictionary none;
  // A missing key is no error: the null result tells the caller that there are no stored tabs.
  EXPECT_EQ(RestoreWindowTabs(none, make), nullptr);

  const auto two = make();
  two->InsertNewStack(true, -1);
  Dictionary holding;
  holding.SetValue(QStringLiteral("StatusTable"), two->Archive());
  const auto restored = RestoreWindowTabs(holding, make);
  ASSERT_NE(restored, nullptr);
  // One insertion gives two stacks, since a new table already has one. The inserted stack is the
  // current one, at index 1, and that choice must survive the archive too.
  EXPECT_EQ(restored->StackCount(), 2);
  EXPECT_EQ(restored->CrIndex(), 1);

  Dictionary damaged;
  damaged.SetValue(QStringLiteral("StatusTable"), QByteArray("no table"));
  EXPECT_ANY_THROW(RestoreWindowTabs(damaged, make));
}

TEST_F(WindowFrameTest, TheRedrawGuardLogsNestingAndIsPutBackAfterAThrow) {
  bool running = false;
  bool seenInside = false;
  RunFullRedraw(running, [&] {
    seenInside = running;
    RunFullRedraw(running, [] {});
    // The nested call must leave the flag as it found it. If it simply cleared the flag on its way
    // out, the rest of the outer redraw would look as if none were running.
    EXPECT_TRUE(running);
  });
  EXPECT_TRUE(seenInside);
  EXPECT_FALSE(running);
  EXPECT_EQ(log_.Take().count(QStringLiteral("!ViewerInterface|再描画要求がネストしています")), 1);

  EXPECT_THROW(RunFullRedraw(running, [] { throw std::runtime_error("redraw"); }), std::runtime_error);
  // A flag left set by the exception would make the next, unnested call look nested and log the
  // message, which the last check would catch.
  EXPECT_FALSE(running);
  RunFullRedraw(running, [] {});
  EXPECT_TRUE(log_.Take().filter(QStringLiteral("ネスト")).isEmpty());
}

}  // namespace
