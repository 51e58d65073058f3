/*
 * Checks the toolbar of a folder window: how its folder is first filled with links to the user's
 * places, and where a clicked entry opens. The store comes from the folder-window module, which
 * makes and seeds it on first request and keeps it until shut-down. Clicks are sent straight to
 * the toolbar's handler, and a replaced opener records what would have been opened as a document,
 * so each test can tell the two routes apart.
 */
#include "BrowserTestSupport.h"

#include "browser/FolderViewerMngToolBar.h"
#include "browser/FolderViewerToolBar.h"

#include "files/OrvelFile.h"
#include "files/OrvelPickUpFolder.h"
#include "toolbar/ToolBarDB.h"

#include <algorithm>
#include <string>

namespace BrowserTest {
namespace {

class FolderViewerToolBarTest : public BrowserFixture {
 protected:
  FolderViewerToolBarTest() {
    // Reports each item as handled after noting it, so nothing is really opened.
    opener_ = TestSupport::InstallOpenFolderItem([this](const fs::path& item) {
      opened_.push_back(item);
      return OrvelViewersMng::OpenResult::Handled;
    });
  }

  static fs::path ToolBarFolder() { return SpFolders::ToolBar()->TrueFolderItem(); }
  static std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ToolBarFolder())) names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<fs::path> opened_;
  // Declared after opened_ and therefore destroyed first, so the list still exists while the
  // opener that fills it is installed.
  ServiceScope opener_;
};

TEST_F(FolderViewerToolBarTest, AnEmptyToolbarFolderIsSeededOnceWithTheUsersPlaces) {
  for (const bool downloads : {false, true}) {
    SCOPED_TRACE(downloads);
    fs::create_directories(home_.Path() / "Desktop");
    fs::create_directories(home_.Path() / "Pictures");
    if (downloads) fs::create_directories(home_.Path() / "Downloads");
    if (fs::exists(ToolBarFolder())) {
      // The second round finds the links of the first; they must go, since only an empty folder is
      // seeded.
      for (const auto& entry : fs::directory_iterator(ToolBarFolder())) fs::remove(entry.path());
    }
    const std::shared_ptr<ToolBarDB> store = FolderViewerMng::ToolBarDB();
    const std::string homeName = home_.Path().filename().string();
    // Each name is a three-digit position, the place's name and the ending .alias. A place that
    // does not exist gets no entry, so without Downloads the list ends at 002.
    std::vector<std::string> expected = {"000" + homeName + ".alias", "001Desktop.alias", "002Pictures.alias"};
    if (downloads) expected.push_back("003Downloads.alias");
    EXPECT_EQ(EntryNames(), expected);
    EXPECT_EQ(store->Count(), static_cast<int64_t>(expected.size()));
    // Later calls give the same store and never seed it again, even once it is empty.
    while (store->Count() > 0) store->RemoveItem(store->Items.front());
    EXPECT_EQ(FolderViewerMng::ToolBarDB(), store);
    EXPECT_EQ(store->Count(), 0);
    // Shut-down drops it; the next run makes it afresh.
    FolderViewerMng::TerminateFolderViewerMng();
  }
}

TEST_F(FolderViewerToolBarTest, AClickedPlaceOpensFoldersInTheWindowAndTheRestAsDocuments) {
  const fs::path start = MakeFolder("start");
  const fs::path place = MakeFolder("place");
  const fs::path picture = WritePicture(home_.Path() / "photo.png", "PNG");
  const fs::path pickupFile = home_.Path() / "mine.pickup";
  { OrvelPickUpFolder made(pickupFile); }
  struct Case {
    const char* name;
    fs::path target;
    bool withViewer;
    bool inWindow;   // opened as a new history entry of the window's tab
    bool asDocument; // handed to OpenFolderItem
  };
  // Only an existing folder clicked in a bar that has its viewer opens in the window. The same
  // folder without a viewer goes to the opener instead, and a missing item goes nowhere.
  const Case cases[] = {
      {"folder", place, true, true, false},
      {"picture", picture, true, false, true},
      {"pickup", pickupFile, true, false, true},
      {"folder before the viewer", place, false, false, true},
      {"missing", home_.Path() / "nothing", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    auto viewer = OpenViewer(start);
    FolderViewerToolBar* bar = WindowOf(viewer)->MToolbar();
    // Puts the bar in the state it has before a viewer is attached.
    if (!c.withViewer) bar->SetInterface(nullptr);
    // Taken before the click, so the check sees exactly one new entry for a folder opened in the
    // window and none otherwise.
    const int64_t history = HistoryLength(*viewer);
    bar->Event_ItemSelected(std::make_shared<OrvelFile>(c.target));
    EXPECT_EQ(viewer->Folder()->FolderItem(), c.inWindow ? c.target : start);
    EXPECT_EQ(HistoryLength(*viewer), history + (c.inWindow ? 1 : 0));
    EXPECT_EQ(opened_, c.asDocument ? std::vector<fs::path>{c.target} : std::vector<fs::path>{});
    viewer->Close();
  }
  // No item at all: nothing either.
  opened_.clear();
  WinTabFolderView window;
  window.MToolbar()->Event_ItemSelected(nullptr);
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace BrowserTest
