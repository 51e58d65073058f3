// Option > "名前を一括変更..." in a folder window: on with a selection once the renamer is
// registered, and it opens the file list of the selected files.
#include "RenamerWindowTestSupport.h"

#include "renamer/RenamerRegistration.h"

#include "app/Menu.h"
#include "files/OrvelFolderMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>

namespace fs = std::filesystem;

namespace RenamerTest {
namespace {

class RenamerMenuTest : public RenamerWindowFixture {
 protected:
  RenamerMenuTest() {
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::Install();
  }
  ~RenamerMenuTest() override {
    ViewerTest::CloseAllViewers();
    MenuModel::Shared().Clear();
  }

  // The item after an enabling pass with the viewer's window in front.
  static QAction* Item(const std::shared_ptr<ViewerInterface>& viewer) {
    QWidget* window = viewer->ViewerWindow();
    window->show();
    WindowOrder::BringToFront(window);
    QCoreApplication::sendPostedEvents();
    MenuDispatch::EnableMenuItems();
    return MenuModel::Shared().Item(QStringLiteral("OptionRenamer"));
  }

  ServiceScope renamer_ = RenamerService::Install(nullptr);
};

TEST_F(RenamerMenuTest, TheItemIsOnWithASelectionAndOpensTheFileListOfTheSelectedFiles) {
  const auto files = Files({"A.JPG", "B.JPG", "C.JPG", "D.JPG"});
  auto viewer = ViewerInterface::Create();
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(files[0].parent_path()));
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  for (const char* name : {"A.JPG", "B.JPG", "D.JPG"}) folder->SetSelect(folder->GetItemNum(QString::fromLatin1(name), 1), true);
  EXPECT_FALSE(Item(viewer)->isEnabled());  // no renamer yet
  RenamerRegistration::Register();
  ASSERT_TRUE(Item(viewer)->isEnabled());

  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    EXPECT_EQ(ListedNames(w), (QStringList{"A.JPG > A.jpg", "B.JPG > B.jpg", "D.JPG > D.jpg"}));
    Click(w, "PushButton3");
  });
  Item(viewer)->trigger();
  ASSERT_TRUE(list.ran);
  const fs::path dir = files[0].parent_path();
  for (const char* name : {"A.jpg", "B.jpg", "C.JPG", "D.jpg"}) EXPECT_TRUE(fs::exists(dir / name)) << name;

  // After the close box the item opens a working window again.
  folder->SetSelect(folder->GetItemNum(QStringLiteral("C.JPG"), 1), true);
  for (int round = 0; round < 2; ++round) {
    OnModal<RenamerUI_FileListWindow> again([&](RenamerUI_FileListWindow& w) {
      EXPECT_FALSE(ListedNames(w).isEmpty());
      w.close();
    });
    QAction* item = Item(viewer);
    EXPECT_TRUE(item->isEnabled()) << round;
    item->trigger();
    EXPECT_TRUE(again.ran) << round;
  }

  folder->SelectNone();
  EXPECT_FALSE(Item(viewer)->isEnabled());
}

}  // namespace
}  // namespace RenamerTest
