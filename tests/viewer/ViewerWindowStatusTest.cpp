/*
 * Checks the state of a viewer window: its frame, the layout of its bars, the table of tabs and
 * the defaults for new windows. State travels through a signed dictionary: ArchiveAsDict writes
 * it, InitWithArchiveDict reads it back and then fits the frame to the fake screens, and Archive
 * and InitWithArchive do the same with bytes. Each tab has a current entry that holds the folder,
 * which is why many tests reach through StatusTable or GetStatus. The defaults are static and
 * shared by all windows, and the fixture resets them after each test.
 */
#include "viewer/ViewerWindowStatus.h"

#include "ViewerTestSupport.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "files/OrvelFolderMng.h"

using Coordinates::sRect;

namespace {

class ViewerWindowStatusTest : public ViewerTest::ViewerFixture {
 protected:
  // Names the current entry by giving it a folder of that name.
  static void ShowFolder(ViewerWindowStatus& w, const std::filesystem::path& folder) {
    // The change reaches the current tab alone. A test with several tabs has to call this again
    // after it has switched to the next one.
    w.GetStatus()->Folder = OrvelFolderMng::NewOrvelFolder(folder);
  }
};

TEST_F(ViewerWindowStatusTest, NewObject) {
  ViewerWindowStatus w;
  EXPECT_EQ(w.ContainerWidth, 1007);
  EXPECT_EQ(w.ContainerHeight, 700);
  // A left and top of -1 mean that the window has no position yet. A restore replaces them, since
  // its fitting to the screen does not leave them negative.
  EXPECT_EQ(w.ContainerLeft, -1);
  EXPECT_EQ(w.ContainerTop, -1);
  EXPECT_EQ(w.StatusTable()->StackCount(), 1);
  ASSERT_TRUE(w.GetStatus());
  EXPECT_FALSE(w.GetStatus()->Folder);
  EXPECT_FALSE(w.Closed);
}

TEST_F(ViewerWindowStatusTest, NewObjectTakesBarDefaults) {
  ViewerWindowStatus::DefaultSidebarVisible = false;
  ViewerWindowStatus::DefaultSidebarWidth = 300;
  ViewerWindowStatus::DefaultPreviwboxSize = 111;
  ViewerWindowStatus::DefaultToolbarVisible = false;
  ViewerWindowStatus::DefaultTabbarVisible = false;
  // Set to something far from 1007, so that the last check can show this default has no influence
  // on a new window's width.
  ViewerWindowStatus::DefaultContainerWidth = 500;
  ViewerWindowStatus w;
  EXPECT_FALSE(w.SidebarVisible);
  EXPECT_EQ(w.SidebarWidth, 300);
  EXPECT_EQ(w.PreviewboxSize, 111);
  EXPECT_FALSE(w.ToolbarVisible);
  EXPECT_FALSE(w.TabbarVisible);
  EXPECT_EQ(w.ContainerWidth, 1007);  // the size comes from the screen, not the defaults
}

TEST_F(ViewerWindowStatusTest, Layout) {
  // The toolbar is 58 high and the tab bar 23, so with both shown the rest starts at 81 and is 720
  // - 81 = 639 high. The scroll bar takes the last 16 pixels, from 964. The panel starts 10 right
  // of the sidebar and ends at 963: 250 + 713, or 10 + 953 without the sidebar. A hidden toolbar
  // or tab bar gives an empty rectangle, whereas a hidden sidebar keeps its height and loses its
  // width.
  const struct {
    const char* name;
    bool toolbar, tabbar, sidebar;
    sRect toolbarRect, tabbarRect, sidebarRect, panelRect, scrollRect;
  } cases[] = {
      {"all shown", true, true, true, {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 240, 639}, {250, 81, 713, 639}, {964, 81, 16, 639}},
      {"sidebar hidden", true, true, false, {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 0, 639}, {10, 81, 953, 639}, {964, 81, 16, 639}},
      {"toolbar hidden", false, true, true, {}, {0, 0, 980, 23}, {0, 23, 240, 697}, {250, 23, 713, 697}, {964, 23, 16, 697}},
      {"both bars hidden", false, false, true, {}, {}, {0, 0, 240, 720}, {250, 0, 713, 720}, {964, 0, 16, 720}},
      {"tab bar hidden", true, false, true, {0, 0, 980, 58}, {}, {0, 58, 240, 662}, {250, 58, 713, 662}, {964, 58, 16, 662}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerWindowStatus w;
    w.ContainerWidth = 980;
    w.ContainerHeight = 720;
    w.SidebarWidth = 240;
    w.ToolbarVisible = c.toolbar;
    w.TabbarVisible = c.tabbar;
    w.SidebarVisible = c.sidebar;
    EXPECT_EQ(w.GetToolbarRect(), c.toolbarRect);
    EXPECT_EQ(w.GetTabbarRect(), c.tabbarRect);
    EXPECT_EQ(w.GetSidebarRect(), c.sidebarRect);
    EXPECT_EQ(w.GetPanelRect(), c.panelRect);
    EXPECT_EQ(w.GetScrollYRect(), c.scrollRect);
  }
  ViewerWindowStatus w;
  w.ContainerLeft = 5;
  w.ContainerTop = 6;
  EXPECT_EQ(w.GetContainerRect(), (sRect{5, 6, 1007, 700}));
}

// A window state with set values, to see which of them a restore changes.
void SetFrame(ViewerWindowStatus& w) {
  // The values differ from those of a new window, and the frame fits on the 1440 x 875 screen: 100
  // + 800 and 120 + 600 stay inside. A restore therefore returns it unchanged, and no difference
  // can come from the fitting.
  w.ContainerLeft = 100;
  w.ContainerTop = 120;
  w.ContainerWidth = 800;
  w.ContainerHeight = 600;
  w.SidebarVisible = false;
  w.SidebarWidth = 180;
  w.TabbarVisible = false;
  w.ToolbarVisible = false;
  w.PreviewboxSize = 90;
}

// Signs a dictionary for the class of w and adds the named values alone, so a test decides exactly
// which keys are missing.
std::shared_ptr<Dictionary> Signed(const ViewerWindowStatus& w, std::initializer_list<std::pair<const char*, Variant>> values) {
  auto d = DictionaryServices::CreateSignedDict(w);
  for (const auto& [key, value] : values)
    d->SetValue(QString::fromLatin1(key), value);
  return d;
}

TEST_F(ViewerWindowStatusTest, InitWithArchiveDictFrame) {
  {
    SCOPED_TRACE("nil: not even the clamp");
    ViewerWindowStatus w;
    // The position stays at -1, -1; fitting to the screen would have moved it to the edge.
    w.InitWithArchiveDict(nullptr);
    EXPECT_EQ(w.GetContainerRect(), (sRect{-1, -1, 1007, 700}));
  }
  {
    SCOPED_TRACE("empty: only the clamp");
    // A screen that starts at 25. The top is kept 20 below the screen's edge, so it becomes 45,
    // and the height is cut to 850 - 20 = 830. The width is limited to the full 1440.
    screens_->screens = {QRect(0, 25, 1440, 850)};
    ViewerWindowStatus w;
    w.ContainerWidth = 2000;
    w.ContainerHeight = 2000;
    const auto table = w.StatusTable();
    w.InitWithArchiveDict(Dictionary::Create());
    EXPECT_EQ(w.GetContainerRect(), (sRect{0, 45, 1440, 830}));
    EXPECT_EQ(w.StatusTable(), table);
    // The blocks share the fixture's screens, so the usual one has to return before the next block
    // restores a frame.
    screens_->screens = {QRect(0, 0, 1440, 875)};
  }
  {
    SCOPED_TRACE("left and top only");
    ViewerWindowStatus w;
    SetFrame(w);
    // A height is given but no width. The 300 is not taken and the old size of 800 x 600 stays, so
    // the size keys do not apply independently of one another.
    w.InitWithArchiveDict(Signed(w, {{"ContainerLeft", 30}, {"ContainerTop", 40}, {"ContainerHeight", 300}}));
    EXPECT_EQ(w.GetContainerRect(), (sRect{30, 40, 800, 600}));
    EXPECT_FALSE(w.SidebarVisible);
    EXPECT_EQ(w.SidebarWidth, 180);
    EXPECT_EQ(w.PreviewboxSize, 90);
  }
  {
    SCOPED_TRACE("every key");
    ViewerWindowStatus source;
    SetFrame(source);
    ViewerWindowStatus w;
    w.InitWithArchiveDict(source.ArchiveAsDict(false));
    EXPECT_EQ(w.GetContainerRect(), (sRect{100, 120, 800, 600}));
    EXPECT_FALSE(w.SidebarVisible);
    EXPECT_EQ(w.SidebarWidth, 180);
    EXPECT_FALSE(w.TabbarVisible);
    EXPECT_FALSE(w.ToolbarVisible);
    EXPECT_EQ(w.PreviewboxSize, 90);
  }
}

TEST_F(ViewerWindowStatusTest, RestoredFrameStaysOnAScreen) {
  // The second screen lies to the left of the main one, so negative positions can be real ones.
  screens_->screens = {QRect(0, 0, 1440, 875), QRect(-1280, 0, 1280, 1024)};
  // Position and size are corrected separately. A frame that is too large keeps its corner and is
  // cut to 1440 wide or 875 - 20 = 855 high. One that lies outside all screens moves to 0, 20,
  // even if one of its coordinates was usable, such as the top of 300. Reaching over the right
  // edge is allowed: 1000 + 800 is more than 1440 and stays.
  const struct {
    const char* name;
    int64_t left, top, width, height;
    sRect expected;
  } cases[] = {
      {"left of the main screen", -300, 100, 800, 600, {0, 100, 800, 600}},
      {"too wide", 50, 100, 3000, 600, {50, 100, 1440, 600}},
      {"too tall", 50, 100, 800, 2000, {50, 100, 800, 855}},
      {"right of every screen", 5000, 300, 800, 600, {0, 20, 800, 600}},
      {"below every screen", 100, 4000, 800, 600, {0, 20, 800, 600}},
      {"partly on the main screen", 1000, 300, 800, 600, {1000, 300, 800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerWindowStatus w;
    w.InitWithArchiveDict(Signed(w, {{"ContainerLeft", c.left}, {"ContainerTop", c.top}, {"ContainerWidth", c.width},
                                     {"ContainerHeight", c.height}}));
    EXPECT_EQ(w.GetContainerRect(), c.expected);
  }
}

TEST_F(ViewerWindowStatusTest, RestoredTabs) {
  const auto pictures = MakeFolder("Pictures");
  const auto photos = MakeFolder("Photos");
  ViewerWindowStatus source;
  ShowFolder(source, pictures);
  // True makes the new tab the current one, so the next ShowFolder names the second tab and leaves
  // the first on Pictures.
  source.StatusTable()->InsertNewStack(true, -1);
  ShowFolder(source, photos);
  const QByteArray twoTabs = source.StatusTable()->Archive();

  {
    SCOPED_TRACE("no StatusTable");
    ViewerWindowStatus w;
    // Keeps the table from before the restore. Comparing pointers afterwards shows whether the
    // object itself was replaced, which equal contents could not tell.
    const auto table = w.StatusTable();
    w.InitWithArchiveDict(Signed(w, {}));
    EXPECT_EQ(w.StatusTable(), table);
  }
  {
    SCOPED_TRACE("two tabs");
    ViewerWindowStatus w;
    w.InitWithArchiveDict(Signed(w, {{"StatusTable", twoTabs}}));
    ASSERT_EQ(w.StatusTable()->StackCount(), 2);
    EXPECT_EQ(w.StatusTable()->Names(), (QStringList{"Pictures", "Photos"}));
    // The current tab is part of the archive: Photos was current when it was written and is again
    // after the restore.
    EXPECT_EQ(w.StatusTable()->CrIndex(), 1);
    EXPECT_EQ(w.GetFolder()->TrueFolderItem(), photos);
  }
  // A readable dictionary whose one tab holds no data, as opposed to the bytes below, which are no
  // dictionary in the first place. Both must leave the window with the table it had, so that it
  // still has a current entry.
  const QByteArray emptyTabs = DictionaryServices::Dictionary_Description([] {
    auto d = Dictionary::Create();
    d->SetValue("Index", 0);
    d->SetValue(0, QByteArray());
    return d;
  }());
  const QByteArray notADictionary = TestSupport::Hex("07 00 00 00 08 00 41");
  for (const QByteArray& unusable : {emptyTabs, notADictionary}) {
    SCOPED_TRACE("unusable table");
    ViewerWindowStatus w;
    const auto table = w.StatusTable();
    w.InitWithArchiveDict(Signed(w, {{"StatusTable", unusable}}));
    EXPECT_EQ(w.StatusTable(), table);
    ASSERT_TRUE(w.GetStatus());
  }
}

TEST_F(ViewerWindowStatusTest, ArchiveRoundTrip) {
  const auto pictures = MakeFolder("Pictures");
  ViewerWindowStatus source;
  SetFrame(source);
  ShowFolder(source, pictures);
  // False adds a tab without switching to it. Pictures therefore stays current, and the restored
  // index is expected to be 0 although there are two tabs.
  source.StatusTable()->InsertNewStack(false, -1);

  // The flag decides whether the tabs are included, so the frame can be stored without them.
  EXPECT_FALSE(source.ArchiveAsDict(false)->HasKey("StatusTable"));
  EXPECT_TRUE(source.ArchiveAsDict(true)->HasKey("StatusTable"));

  ViewerWindowStatus w;
  w.InitWithArchive(source.Archive());
  EXPECT_EQ(w.GetContainerRect(), (sRect{100, 120, 800, 600}));
  EXPECT_FALSE(w.ToolbarVisible);
  EXPECT_EQ(w.PreviewboxSize, 90);
  EXPECT_EQ(w.StatusTable()->StackCount(), 2);
  EXPECT_EQ(w.StatusTable()->CrIndex(), 0);
  EXPECT_EQ(w.GetFolder()->TrueFolderItem(), pictures);

  // Callers have to be ready for exceptions here, unlike with ViewerStatus, which logs and goes
  // on. Empty bytes and the archive of another class throw, whereas a record that is no dictionary
  // is passed over and leaves the window as it was.
  EXPECT_THROW(w.InitWithArchive(QByteArray()), TypeMismatchException);
  EXPECT_THROW(w.InitWithArchive(w.StatusTable()->CrStack()->Archive()), TypeMismatchException);
  w.ContainerLeft = 7;
  EXPECT_NO_THROW(w.InitWithArchive(TestSupport::Hex("07 00 00 00 08 00 41")));
  EXPECT_EQ(w.ContainerLeft, 7);
}

TEST_F(ViewerWindowStatusTest, Defaults) {
  auto withTab = ViewerWindowStatus::GetDefaults(true);
  EXPECT_TRUE(DictionaryServices::CheckSignedDict(withTab, QStringLiteral("ViewerWindowStatus:Defaults")));
  ASSERT_TRUE(withTab->HasKey("ViewerStatus"));
  EXPECT_TRUE(DictionaryServices::CheckSignedDict(withTab->Value("ViewerStatus").ToDictionary(),
                                                  QStringLiteral("ViewerStatus:Defaults")));
  EXPECT_TRUE(withTab->HasKey("DefaultPreviwboxSize"));
  EXPECT_FALSE(ViewerWindowStatus::GetDefaults(false)->HasKey("ViewerStatus"));

  // Another tag, or a window archive: nothing changes.
  auto other = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerStatus:Defaults"));
  other->SetValue("DefaultSidebarWidth", 99);
  ViewerWindowStatus::SetDefaults(other);
  ViewerWindowStatus w;
  // A window's archive carries the tag of the class without ":Defaults", so it is refused even
  // though the key added to it has the right name.
  auto archive = w.ArchiveAsDict(true);
  archive->SetValue("DefaultSidebarWidth", 99);
  ViewerWindowStatus::SetDefaults(archive);
  ViewerWindowStatus::SetDefaults(nullptr);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 240);

  // A missing "DefaultSidebarWidth" ends the reading, the nested tab defaults still apply.
  auto partial = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerWindowStatus:Defaults"));
  // The keys up to "DefaultSidebarVisible" are taken, then the missing width ends the reading. The
  // false for the tab bar comes after that point and is never reached, so this default stays true.
  partial->SetValue("DefaultContainerHeight", 500);
  partial->SetValue("DefaultContainerWidth", 600);
  partial->SetValue("DefaultPreviwboxSize", 70);
  partial->SetValue("DefaultSidebarVisible", false);
  partial->SetValue("DefaultTabbarVisible", false);
  auto tabDefaults = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerStatus:Defaults"));
  tabDefaults->SetValue("DefaultIconSize", 222);
  partial->SetValue("ViewerStatus", Variant(tabDefaults));
  ViewerWindowStatus::SetDefaults(partial);
  EXPECT_EQ(ViewerWindowStatus::DefaultContainerHeight, 500);
  EXPECT_EQ(ViewerWindowStatus::DefaultPreviwboxSize, 70);
  EXPECT_FALSE(ViewerWindowStatus::DefaultSidebarVisible);
  EXPECT_TRUE(ViewerWindowStatus::DefaultTabbarVisible);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 222);

  // A wrong type under "ViewerStatus" is an error for the caller, while a missing key merely ends
  // the reading.
  partial->SetValue("ViewerStatus", 5);
  EXPECT_THROW(ViewerWindowStatus::SetDefaults(partial), TypeMismatchException);
}

TEST_F(ViewerWindowStatusTest, ToDefault) {
  ViewerWindowStatus w;
  SetFrame(w);
  w.GetStatus()->IconSize = 190;
  // The flag decides whether the current tab's icon size and sort become defaults too. With false
  // the icon size of 190 stays in this window, and the shared default remains 100.
  w.ToDefault(false);
  EXPECT_EQ(ViewerWindowStatus::DefaultContainerWidth, 800);
  EXPECT_EQ(ViewerWindowStatus::DefaultContainerHeight, 600);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 180);
  EXPECT_FALSE(ViewerWindowStatus::DefaultSidebarVisible);
  EXPECT_FALSE(ViewerWindowStatus::DefaultToolbarVisible);
  EXPECT_FALSE(ViewerWindowStatus::DefaultTabbarVisible);
  EXPECT_EQ(ViewerWindowStatus::DefaultPreviwboxSize, 90);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 100);
  w.ToDefault(true);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 190);
  // The position is never a default: no default holds 100 or 120.
  const auto d = ViewerWindowStatus::GetDefaults(false);
  // Looks for the numbers that SetFrame gives to left and top. This works as long as no other
  // value stored there is 100 or 120, so keep that in mind when changing SetFrame.
  for (int64_t i = 0; i < d->Count(); ++i)
    EXPECT_FALSE(d->ValueAt(i).IsNumber() && (d->ValueAt(i).ToInt64() == 100 || d->ValueAt(i).ToInt64() == 120));
}

TEST_F(ViewerWindowStatusTest, ClearTableFolderAndRelease) {
  {
    ViewerWindowStatus w;
    ShowFolder(w, MakeFolder("Pictures"));
    w.StatusTable()->InsertNewStack(true, -1);
    // Holding the old table also keeps its address in use, so the new one cannot land on it and
    // the comparison below is reliable.
    const auto old = w.StatusTable();
    w.ClearTable();
    EXPECT_NE(w.StatusTable(), old);
    EXPECT_EQ(w.StatusTable()->StackCount(), 1);
    // After clearing, the window offers a folder without a path or items instead of null, so code
    // that asks for the folder still gets an object.
    const auto folder = w.GetFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->TrueFolderItem().empty());
    EXPECT_EQ(folder->Count(), 0);
    // Emptied as the last step of the block, so the rows read afterwards come from the release of
    // the window and what it held.
    log_.Take();
  }
  const QStringList rows = log_.Take();
  // The tables and entries released in the same block may log as well, so the filter picks out the
  // window's own row, which must appear once.
  EXPECT_EQ(rows.filter("ViewerWindowStatus|Closed").size(), 1);
}

}  // namespace
