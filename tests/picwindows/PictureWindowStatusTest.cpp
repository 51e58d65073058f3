/*
 * Checks the state object behind a picture viewer window: its frame, its bars, its table of tabs
 * and the archive that carries all three. Bars and window size live in shared settings, so writing
 * them through one window changes what another answers, and the tests look at both the window and
 * the settings. Most tests build a window with numbered tabs, act on it, then compare rectangles,
 * dictionary keys or the tabs' file names. Settings have to be in place before a window is built,
 * because construction reads the default size from them.
 */
#include "picwindows/PictureWindowStatus.h"

#include "PicwindowsTestSupport.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "viewer/ViewerStatus.h"

#include <fstream>
#include <vector>

namespace PicwindowsTest {
namespace {

namespace PVS = PictureViewerSettings;
using Coordinates::sRect;

// The base fixture puts the shared settings back to their defaults before each test. The tests
// here overwrite those settings freely and rely on that reset.
class PictureWindowStatusTest : public ModelFixture {
 protected:
  // A window of count tabs, tab i showing the (empty) file "i.png" below home.
  std::unique_ptr<PictureWindowStatus> WindowOfTabs(int count) {
    auto window = std::make_unique<PictureWindowStatus>();
    // A new window already has one tab, so the loop starts at 1 and adds count - 1 more.
    for (int i = 1; i < count; ++i) window->StatusTable()->InsertNewStack(true, -1);
    for (int i = 0; i < count; ++i) {
      const std::filesystem::path file = home_.Path() / (std::to_string(i) + ".png");
      // The temporary stream creates the file and closes it at once. Braces are needed: with
      // parentheses this would parse as declaring a variable named file.
      std::ofstream{file};
      // GetStatus answers for the current tab, so each tab must be selected before its file is
      // set. The last tab stays current afterwards, which later checks depend on.
      window->StatusTable()->ChangeStack(i);
      window->GetStatus()->File = MakeFile<OrvelFile>(file);
    }
    return window;
  }
  QStringList TabFiles(const PictureWindowStatus& window) {
    QStringList names;
    for (const auto& tab : window.StatusTable()->GetStackArr()) {
      EXPECT_EQ(tab->GetStatusArr().size(), 1u);
      const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(tab->CrStatus());
      // A tab without a file, or whose entry is of another class and so casts to null, is listed
      // as "-" and keeps its place in the list.
      names << (entry && entry->File ? entry->File->DisplayName() : QStringLiteral("-"));
    }
    return names;
  }
};

TEST_F(PictureWindowStatusTest, ANewWindowTakesTheDefaultSizeAtLeast300By400) {
  struct Case {
    int64_t defaultWidth, defaultHeight, width, height;
  };
  // Each side has its own minimum: 200 x 100 becomes 300 x 400, while the other two sizes pass
  // unchanged. The raised size is also written back to the settings.
  for (const Case& c : std::vector<Case>{{720, 580, 720, 580}, {200, 100, 300, 400}, {900, 700, 900, 700}}) {
    SCOPED_TRACE(testing::Message() << c.defaultWidth << " x " << c.defaultHeight);
    PVS::DefaultWindowWidth = c.defaultWidth;
    PVS::DefaultWindowHeight = c.defaultHeight;
    PictureWindowStatus window;
    EXPECT_EQ(window.GetContainerRect(), (sRect{-1, -1, c.width, c.height}));
    EXPECT_EQ(PVS::DefaultWindowWidth, c.width);
    EXPECT_EQ(PVS::DefaultWindowHeight, c.height);
    EXPECT_EQ(window.StatusTable()->StackCount(), 1);
    EXPECT_EQ(window.GetStatus()->File, nullptr);
  }
}

TEST_F(PictureWindowStatusTest, TheAreasFollowTheSharedBarSettings) {
  struct Case {
    const char* name;
    bool toolbar;
    int64_t tabSize;
    bool tabBar;
    bool hideWithOneTab;
    int tabs;
    bool sidebar;
    // Each is x, y, width, height. With toolbar and small tabs the panel starts at 42 + 23 = 65
    // and keeps 580 - 65 = 515. The scroll area is the rightmost 16 of 720, so it starts at 704,
    // and it ends 16 above the bottom: 515 - 16 = 499.
    sRect toolbarRect, tabbarRect, sidebarRect, panelRect, scrollYRect;
  };
  // 720 x 580, as the default settings give.
  const std::vector<Case> cases = {
      {"no toolbar, large tabs", false, 0, true, false, 1, false,
       {0, 0, 0, 0}, {0, 0, 720, 48}, {0, 48, 0, 532}, {0, 48, 720, 532}, {704, 48, 16, 516}},
      {"toolbar, small tabs", true, 1, true, false, 1, false,
       {0, 0, 720, 42}, {0, 42, 720, 23}, {0, 65, 0, 515}, {0, 65, 720, 515}, {704, 65, 16, 499}},
      {"tab size 2 is small", true, 2, true, false, 1, false,
       {0, 0, 720, 42}, {0, 42, 720, 23}, {0, 65, 0, 515}, {0, 65, 720, 515}, {704, 65, 16, 499}},
      {"hidden with one tab", false, 0, true, true, 1, false,
       {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 580}, {0, 0, 720, 580}, {704, 0, 16, 564}},
      {"shown with two tabs", false, 0, true, true, 2, false,
       {0, 0, 0, 0}, {0, 0, 720, 48}, {0, 48, 0, 532}, {0, 48, 720, 532}, {704, 48, 16, 516}},
      {"toolbar without tab bar", true, 0, false, false, 1, false,
       {0, 0, 720, 42}, {0, 0, 0, 0}, {0, 0, 0, 580}, {0, 0, 720, 580}, {704, 0, 16, 564}},
      {"side bar of 200", false, 0, true, false, 1, true,
       {0, 0, 0, 0}, {0, 0, 720, 48}, {0, 48, 200, 532}, {200, 48, 720, 532}, {704, 48, 16, 516}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row sets all four settings, so nothing carries over from the row before.
    PVS::ShouldUseToolbar = c.toolbar;
    PVS::TabSize = c.tabSize;
    PVS::ShouldUseTab = c.tabBar;
    PVS::ShouldHidePanelWhenTabCountIs1 = c.hideWithOneTab;
    auto window = WindowOfTabs(c.tabs);
    window->SidebarVisible = c.sidebar;

    EXPECT_EQ(window->IsTabSizeLarge(), c.tabSize == 0);
    EXPECT_EQ(window->GetToolbarRect(), c.toolbarRect);
    EXPECT_EQ(window->GetTabbarRect(), c.tabbarRect);
    EXPECT_EQ(window->GetSidebarRect(), c.sidebarRect);
    EXPECT_EQ(window->GetPanelRect(), c.panelRect);
    EXPECT_EQ(window->GetScrollYRect(), c.scrollYRect);
  }
}

TEST_F(PictureWindowStatusTest, TheBarsAndTheSizeAreTheSharedSettings) {
  PictureWindowStatus one;
  PictureWindowStatus other;
  // Small is stored as 1 and large as 0; reading treats just 0 as large, so a stored 2 also counts
  // as small.
  one.SetIsTabSizeLarge(false);
  EXPECT_EQ(PVS::TabSize, 1);
  EXPECT_FALSE(other.IsTabSizeLarge());
  one.SetIsTabSizeLarge(true);
  EXPECT_EQ(PVS::TabSize, 0);
  one.SetToolBarVisible(true);
  one.SetGuideVisible(true);
  one.SetTabBarVisible(false);
  EXPECT_TRUE(other.ToolBarVisible() && other.GuideVisible() && !other.TabBarVisible());
  EXPECT_TRUE(PVS::ShouldUseToolbar && PVS::ShouldShowGuide && !PVS::ShouldUseTab);

  one.SetContainerWidth(900);
  one.SetContainerHeight(700);
  // A window built after the change starts at 900 x 700, because the setters wrote to the shared
  // default size.
  EXPECT_EQ(PictureWindowStatus().GetContainerRect(), (sRect{-1, -1, 900, 700}));
  other.ToDefault(true);
  EXPECT_EQ(PVS::DefaultWindowWidth, 720);
  EXPECT_EQ(PVS::DefaultWindowHeight, 580);
}

TEST_F(PictureWindowStatusTest, TheArchiveHoldsFrameBarsAndTabsInOrder) {
  auto window = WindowOfTabs(2);
  window->ContainerLeft = 10;
  window->ContainerTop = -20;
  PVS::ShouldShowGuide = true;

  const auto withTable = window->ArchiveAsDict(true);
  const QStringList frameKeys = {"class:PictureWindowStatus", "ContainerLeft", "ContainerTop", "ContainerWidth",
                                 "ContainerHeight", "SidebarVisible", "SidebarWidth", "TabbarVisible",
                                 "ToolbarVisible", "GuideVisible", "PreviewboxSize"};
  EXPECT_EQ(Keys(*withTable), frameKeys + QStringList("StatusTable"));
  EXPECT_EQ(withTable->Value("ContainerTop"), Variant(int64_t{-20}));
  EXPECT_EQ(withTable->Value("GuideVisible"), Variant(true));
  EXPECT_EQ(withTable->Value("TabbarVisible"), Variant(true));
  EXPECT_EQ(withTable->Value("PreviewboxSize"), Variant(int64_t{0}));
  // Without the table the keys and their order stay the same; just the last one, StatusTable, is
  // missing.
  EXPECT_EQ(Keys(*window->ArchiveAsDict(false)), frameKeys);

  PictureWindowStatus restored;
  restored.InitWithArchive(window->Archive());
  EXPECT_EQ(restored.GetContainerRect(), (sRect{10, -20, 720, 580}));
  EXPECT_EQ(TabFiles(restored), QStringList({"0.png", "1.png"}));
  // The current tab travels with the archive: WindowOfTabs left the second one selected.
  EXPECT_EQ(restored.StatusTable()->CrIndex(), 1);
}

TEST_F(PictureWindowStatusTest, RestoringFrameAndTabsTakesWhatTheDictionaryHolds) {
  auto source = WindowOfTabs(2);
  source->ContainerLeft = 40;
  source->ContainerTop = 50;
  source->SetContainerWidth(800);
  source->SetContainerHeight(640);
  source->SidebarVisible = true;
  source->SidebarWidth = 150;
  PVS::ShouldUseTab = false;
  PVS::ShouldUseToolbar = true;
  const auto frameOnly = source->ArchiveAsDict(false);
  // Carries the class signature but no frame keys, so restoring it has to leave the frame alone.
  auto tabsOnly = DictionaryServices::CreateSignedDict(*source);
  tabsOnly->SetValue("StatusTable", source->StatusTable()->Archive());
  // A value that does not convert ends the frame there.
  const auto damaged = source->ArchiveAsDict(true);
  // Left, top, width and height come before this key and are still taken. The side bar and the
  // later TabbarVisible keep their defaults, although the source had changed both, and the tabs
  // are restored all the same.
  damaged->SetValue("SidebarVisible", Variant(Dictionary::Create()));

  struct Case {
    const char* name;
    std::shared_ptr<Dictionary> archive;
    sRect frame;
    bool sidebar;
    bool tabBar;
    QStringList tabs;
  };
  const QStringList ownTabs = {"0.png", "1.png", "2.png"};
  const std::vector<Case> cases = {
      {"frame only", frameOnly, {40, 50, 800, 640}, true, false, ownTabs},
      {"tabs only", tabsOnly, {-1, -1, 720, 580}, false, true, {"0.png", "1.png"}},
      {"damaged frame", damaged, {40, 50, 800, 640}, false, true, {"0.png", "1.png"}},
      {"nothing", nullptr, {-1, -1, 720, 580}, false, true, ownTabs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Building the source, and each earlier case, changed the shared size and bars. Without this
    // reset "tabs only" would start at 800 x 640 instead of 720 x 580.
    PVS::InitPictureViewerSettings();
    // Three tabs against the archive's two, so the names show whether the table was replaced or
    // kept.
    auto window = WindowOfTabs(3);

    window->InitWithArchiveDict(c.archive);

    EXPECT_EQ(window->GetContainerRect(), c.frame);
    EXPECT_EQ(PVS::DefaultWindowWidth, c.frame.w);
    EXPECT_EQ(window->SidebarVisible, c.sidebar);
    EXPECT_EQ(PVS::ShouldUseTab, c.tabBar);
    EXPECT_EQ(TabFiles(*window), c.tabs);
  }
}

TEST_F(PictureWindowStatusTest, AnotherClassesArchiveIsRefusedWithNothingChanged) {
  auto window = WindowOfTabs(2);
  // Signed as a string's archive, yet holding keys the window knows, so a value applied before the
  // class check would show up below.
  auto foreign = DictionaryServices::CreateSignedDict(QStringLiteral("x"));
  foreign->SetValue("ContainerLeft", int64_t{300});
  foreign->SetValue("TabbarVisible", false);

  EXPECT_THROW(window->InitWithArchive(DictionaryServices::Dictionary_Description(foreign)), TypeMismatchException);
  EXPECT_EQ(window->ContainerLeft, -1);
  EXPECT_TRUE(PVS::ShouldUseTab);
  EXPECT_EQ(TabFiles(*window), QStringList({"0.png", "1.png"}));
  // Bytes that are no archive are ignored without an exception, unlike a readable archive of
  // another class.
  window->InitWithArchive(QByteArray("not an archive"));
  EXPECT_EQ(TabFiles(*window), QStringList({"0.png", "1.png"}));
}

TEST_F(PictureWindowStatusTest, WithoutAFileTheWindowAnswersAFileItemWithoutTarget) {
  auto window = WindowOfTabs(2);
  EXPECT_EQ(window->GetFile()->DisplayName(), QStringLiteral("1.png"));
  // Clearing leaves one tab with no file, not an empty table.
  window->ClearTable();
  EXPECT_EQ(TabFiles(*window), QStringList("-"));
  const std::shared_ptr<OrvelFile> none = window->GetFile();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->StoredTarget().empty());

  // An entry of another class in the table: GetStatus refuses it, GetFile still answers.
  window->StatusTable()->ReplaceStack(0, std::make_shared<ItemStatusStack>(std::make_shared<ViewerStatusProvider>()));
  EXPECT_THROW(window->GetStatus(), TypeMismatchException);
  EXPECT_TRUE(window->GetFile()->StoredTarget().empty());

  // Drops the rows logged so far, so the row found next must come from destroying the window.
  log_.Take();
  window.reset();
  EXPECT_TRUE(log_.Take().contains("PictureViewerWindowStatus|Closed"));
}

}  // namespace
}  // namespace PicwindowsTest
