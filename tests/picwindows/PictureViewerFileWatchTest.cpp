// Every picture viewer tab follows its file on disk, not only the one on show.
#include "PicViewerWindowFixture.h"

#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"

#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"
#include "support/TestSupport.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MivoTabItem.h"

#include <functional>

namespace PicwindowsTest {

namespace fs = std::filesystem;

class PictureViewerFileWatchTest : public ViewerWindowFixture {
 protected:
  std::shared_ptr<OrvelFile> Picture(const char* name) {
    const fs::path item = pictures_ / name;
    PictureFixtures::Write(item, PictureFixtures::Quadrants(64, 48), "jpeg");
    return std::make_shared<OrvelFile>(item);
  }

  static std::shared_ptr<PictureViewerStatus> Entry(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t tab) {
    return std::dynamic_pointer_cast<PictureViewerStatus>(viewer->Status()->StatusTable()->GetAt(tab)->CrStatus());
  }

  static QString TabTitle(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t tab) {
    const auto items = Window(viewer)->MTab()->GetTabArr();
    return tab < int64_t(items.size()) ? items[size_t(tab)]->Title : QString();
  }

  fs::path pictures_ = home_.Path() / "pictures";
};

// A tab behind the front one, or in another window, kept its old name and lost its picture when
// its file was renamed: only the front tab followed. Every tab follows its file, whoever renamed
// or moved it, and a tab whose file went to the Trash or was deleted says that it is not found.
TEST_F(PictureViewerFileWatchTest, EveryTabFollowsItsFileOrSaysItIsGone) {
  enum class Position { Front, Behind, OtherWindow };
  struct Operation {
    const char* what;
    // Changes the file; where it is now, nil when it is gone.
    std::function<fs::path(const fs::path&)> change;
  };
  const fs::path elsewhere = home_.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  const Operation operations[] = {
      {"rename here",
       [](const fs::path& from) {
         EXPECT_EQ(FileAction::SetFileNameWithUI(from, QStringLiteral("here.jpg")), 0);
         return from.parent_path() / "here.jpg";
       }},
      {"rename outside",
       [](const fs::path& from) {
         fs::rename(from, from.parent_path() / "outside.jpg");
         return from.parent_path() / "outside.jpg";
       }},
      {"renamer",
       [](const fs::path& from) {
         EXPECT_EQ(SafeFileOps::RenameNoReplace(from, from.parent_path() / "renamer.jpg"), 0);
         return from.parent_path() / "renamer.jpg";
       }},
      {"move",
       [elsewhere](const fs::path& from) {
         EXPECT_EQ(FileAction::MoveItem(from, elsewhere / from.filename()), 0);
         return elsewhere / from.filename();
       }},
      {"Trash",
       [](const fs::path& from) {
         EXPECT_EQ(FileAction::MoveFilesToTrash({from}), 0);
         return fs::path();
       }},
      {"deleted outside",
       [](const fs::path& from) {
         fs::remove(from);
         return fs::path();
       }},
  };
  const std::pair<Position, const char*> positions[] = {
      {Position::Front, "front"}, {Position::Behind, "behind"}, {Position::OtherWindow, "other window"}};
  for (const Operation& operation : operations) {
    for (const auto& [position, where] : positions) {
      SCOPED_TRACE(std::string(operation.what) + ", " + where);
      fs::remove_all(pictures_);
      fs::create_directories(pictures_);
      const auto other = PictureViewerInterface::Create(Picture("other.jpg"));
      const auto viewer = PictureViewerInterface::Create(Picture("behind.jpg"));
      viewer->OpenTab(Picture("front.jpg"));
      ASSERT_EQ(viewer->Status()->StatusTable()->CrIndex(), 1);
      const std::shared_ptr<PictureViewerInterface> holder = position == Position::OtherWindow ? other : viewer;
      const int64_t tab = position == Position::Behind ? 0 : position == Position::Front ? 1 : 0;
      const std::shared_ptr<PictureViewerStatus> entry = Entry(holder, tab);
      const fs::path from = entry->File->StoredTarget();
      // The picture is out of memory: it must come back from wherever the file went.
      entry->GetImg();
      entry->ReleaseImg();

      const fs::path to = operation.change(from);
      const QString name = to.empty() ? QString::fromStdString(from.filename().native()) + QStringLiteral(" (") +
                                            MC::Msg_FileNotFound() + QStringLiteral(")")
                                      : QString::fromStdString(to.filename().native());
      EXPECT_TRUE(TestSupport::PumpUntil([&] {
        return TabTitle(holder, tab) == name && (to.empty() || entry->File->StoredTarget() == to);
      })) << TabTitle(holder, tab).toStdString();
      if (!to.empty()) {
        EXPECT_EQ(entry->File->StoredTarget(), to);
        EXPECT_FALSE(entry->GetImg()->Picture(false).isNull());
      }
      if (position != Position::Behind) {
        EXPECT_EQ(holder->ViewerWindow()->windowTitle(), MC::Orvel() + QStringLiteral(" ") + name);
      }
      // The other tabs are as they were.
      if (position != Position::Front) { EXPECT_EQ(TabTitle(viewer, 1), QStringLiteral("front.jpg")); }
      if (position != Position::Behind) { EXPECT_EQ(TabTitle(viewer, 0), QStringLiteral("behind.jpg")); }
      if (position != Position::OtherWindow) { EXPECT_EQ(TabTitle(other, 0), QStringLiteral("other.jpg")); }
      PictureViewerMng::CloseAllViewers(false);
    }
  }
}

// A file whose name is not valid UTF-8 is watched under its own bytes: its tab does not take it
// for gone when another file of its folder is renamed, and follows its own renames.
TEST_F(PictureViewerFileWatchTest, ATabOfANameThatIsNotUtf8FollowsItsFile) {
  fs::create_directories(pictures_);
  // Written under a plain name, then given its bytes: the fixture writes through a text name.
  const fs::path named = pictures_ / "bad-\377\376-name.jpg";
  fs::rename(Picture("source.jpg")->StoredTarget(), named);
  const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(named));
  Picture("sibling.jpg");
  const std::shared_ptr<PictureViewerStatus> entry = Entry(viewer, 0);
  ASSERT_EQ(entry->File->StoredTarget().native(), named.native());
  ASSERT_FALSE(entry->GetImg()->Picture(false).isNull());
  const QString notFound = MC::Msg_FileNotFound();
  // A rename beside it: the watch reports nothing about this file, and it stays found.
  fs::rename(pictures_ / "sibling.jpg", pictures_ / "sibling renamed.jpg");
  const fs::path steps[] = {pictures_ / "moved-\376\377.jpg", pictures_ / "plain.jpg", pictures_ / "back-\377.jpg"};
  fs::path from = entry->File->StoredTarget();
  for (const fs::path& to : steps) {
    SCOPED_TRACE(to.filename().native());
    fs::rename(from, to);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return entry->File->StoredTarget() == to; }))
        << QByteArray::fromStdString(entry->File->StoredTarget().native()).toHex().toStdString();
    EXPECT_FALSE(TabTitle(viewer, 0).contains(notFound)) << TabTitle(viewer, 0).toStdString();
    EXPECT_FALSE(entry->GetImg()->Picture(false).isNull());
    from = to;
  }
  PictureViewerMng::CloseAllViewers(false);
}

}  // namespace PicwindowsTest
