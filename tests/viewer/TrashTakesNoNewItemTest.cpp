// The Trash window, and a trashed folder opened, make nothing inside a trash: the commands that
// would (duplicate, paste, new folder, a dropped picture, a copying drop, a drop into a trashed
// folder, the renamer or a new name, a conversion) are disabled there, or refused with a word
// when started another way. Every item of a trash keeps its record.
#include "MenuTestSupport.h"

#include "viewer/ViewerOptionalFuncsInterface.h"

#include "fileops/FileAction.h"
#include "fileops/FileOpsRegistration.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"
#include "core/TextFileIO.h"
#include "support/OwnMountTable.h"

#include <QClipboard>
#include <QGuiApplication>

#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ViewerTest {
namespace {

namespace fs = std::filesystem;

class TrashTakesNoNewItemTest : public MenuFixture {
 protected:
  TrashTakesNoNewItemTest() {
    FileOpsRegistration::Register();
    const fs::path volumeTrash = disk_ / (".Trash-" + std::to_string(::getuid()));
    for (const fs::path& trash : {TrashPlaces::HomeTrash(), volumeTrash}) {
      fs::create_directories(trash / "files");
      fs::create_directories(trash / "info");
      ::chmod(trash.c_str(), 0700);
    }
    Trashed(TrashPlaces::HomeTrash(), "h.jpg");
    Trashed(TrashPlaces::HomeTrash(), "dir");
    Trashed(volumeTrash, "d.jpg");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
  }

  // An item in trash with its record: a folder for a name without a dot, else a picture.
  static void Trashed(const fs::path& trash, const std::string& name) {
    const fs::path item = trash / "files" / name;
    if (name.find('.') == std::string::npos) {
      fs::create_directories(item);
      std::ofstream(item / "x.jpg") << "x";
    } else {
      QImage picture(4, 4, QImage::Format_RGB32);
      picture.fill(Qt::green);
      picture.save(QString::fromStdString(item.native()), "JPEG");
    }
    std::ofstream(trash / "info" / (name + ".trashinfo")) << "[Trash Info]\nPath=/old/" << name << "\n";
  }

  // Every item below both trashes, by path: what a refused command must leave as it was.
  std::map<std::string, bool> Trees() const {
    std::map<std::string, bool> items;
    for (const fs::path& root : {TrashPlaces::HomeTrash(), disk_})
      for (const auto& entry : fs::recursive_directory_iterator(root)) items[entry.path()] = entry.is_directory();
    return items;
  }

  // The Trash window with the one named item selected.
  std::shared_ptr<ViewerInterface> TrashWith(const char* name) {
    auto viewer = ViewerOn(TrashPlaces::HomeTrash() / "files");
    EXPECT_TRUE(std::dynamic_pointer_cast<OrvelTrashFolder>(viewer->Folder()));
    Select(viewer, {name});
    return viewer;
  }

  // Whether the alerts so far told that nothing is made in a trash (naming named, when given);
  // they are cleared.
  bool ToldNoNewItem(const fs::path& named = {}) {
    bool told = false;
    for (const AlertRequest& alert : dialogs_->alerts) {
      const QString all =
          QStringList{alert.message, alert.explanation, alert.items.join(QLatin1Char('\n'))}.join(QLatin1Char('\n'));
      told = told || (all.contains(MC::Msg_Trash_NoNewItem()) &&
                      (named.empty() || all.contains(TextFileIO::PathText(named) + QStringLiteral(": "))));
    }
    dialogs_->alerts.clear();
    return told;
  }

  fs::path disk_ = MakeFolder("Disk");
  TestSupport::OwnMountTable mounts_{std::vector<TestSupport::OwnMountTable::Mount>{{disk_}}};
};

TEST_F(TrashTakesNoNewItemTest, TheMenusOfferNothingThatWritesIntoATrash) {
  const fs::path plain = MakeFolder("Plain");
  QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString((plain / "p.jpg").native()), "JPEG");
  const struct {
    const char* what;
    fs::path folder;
    const char* selected;
    bool offered;
  } cases[] = {
      {"a plain folder", plain, "p.jpg", true},
      {"the Trash, an item of the home trash", TrashPlaces::HomeTrash() / "files", "h.jpg", false},
      {"the Trash, an item of another disk's trash", TrashPlaces::HomeTrash() / "files", "d.jpg", false},
      {"a trashed folder opened", TrashPlaces::HomeTrash() / "files" / "dir", "x.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto viewer = ViewerOn(c.folder);
    Select(viewer, {c.selected});
    Front(viewer);
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(Item("FileTrash")->isEnabled());
    for (const char* name : {"FileDuplicate", "FileNewFolder", "EditPaste", "EditPasteSpecial", "OptionRenamer"})
      EXPECT_EQ(Item(name)->isEnabled(), c.offered) << name;
    for (int64_t i = 0; i <= 2; ++i) EXPECT_EQ(Item("FileExchangeTo", i)->isEnabled(), c.offered) << "FileExchangeTo " << i;
    CloseAllViewers();
  }
}

TEST_F(TrashTakesNoNewItemTest, CommandsStartedAnotherWayAreRefusedWithAWordAndChangeNothing) {
  namespace OFI = ViewerOptionalFuncsInterface;
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  const fs::path outside = MakeFolder("Outside", {"o.jpg"});
  const std::map<std::string, bool> before = Trees();
  for (const char* name : {"h.jpg", "d.jpg"}) {
    SCOPED_TRACE(name);
    const auto viewer = TrashWith(name);
    EXPECT_FALSE(OFI::ViewerOFI_Duplicate(viewer));
    EXPECT_TRUE(ToldNoNewItem()) << "duplicate";
    EXPECT_FALSE(OFI::ViewerOFI_PasteImg(viewer, false));
    EXPECT_TRUE(ToldNoNewItem()) << "paste";
    EXPECT_FALSE(OFI::ViewerOFI_CreateFolder(viewer));
    EXPECT_TRUE(ToldNoNewItem()) << "new folder";
    EXPECT_FALSE(OFI::ViewerOFI_CreateImgFile(viewer, picture));
    EXPECT_TRUE(ToldNoNewItem()) << "a dropped picture";
    OFI::ViewerOFI_OpenRenamer(viewer);
    EXPECT_TRUE(ToldNoNewItem()) << "renamer";
    const std::shared_ptr<OrvelFile> item = viewer->Selection()->GetFileAtIndex(0);
    EXPECT_EQ(FileAction::SetFileNameWithUI(item->FolderItem(), QStringLiteral("r.jpg")), 2);
    EXPECT_TRUE(ToldNoNewItem(item->FolderItem())) << "a new name";
    // A click resting on the name asks for the sheet: refused at once, naming the item, and no
    // name is asked for.
    int sheets = 0;
    {
      const ServiceScope sheet = ViewerOptionalFuncsInterface::ReplaceEditName([&](auto&&...) { ++sheets; });
      ViewerOptionalFuncsInterface::ViewerOFI_EditName(viewer, item, QString());
    }
    EXPECT_EQ(sheets, 0);
    EXPECT_TRUE(ToldNoNewItem(item->FolderItem())) << "the name sheet";
    EXPECT_TRUE(outputs_.isEmpty()) << outputs_.join(QLatin1Char(' ')).toStdString();

    // A drop with Ctrl onto the Trash would copy into it; without Ctrl the item is trashed.
    keys_->modifiers = Qt::ControlModifier;
    EXPECT_NE(viewer->Folder()->MoveFInto({outside / "o.jpg"}), 0);
    keys_->modifiers = Qt::NoModifier;
    EXPECT_TRUE(ToldNoNewItem()) << "a copying drop";
    CloseAllViewers();
  }
  // A drop into a trashed folder, moving or copying.
  const auto trashed = OrvelFolderMng::NewOrvelFolder(TrashPlaces::HomeTrash() / "files" / "dir");
  for (const Qt::KeyboardModifiers keys : {Qt::NoModifier, Qt::ControlModifier}) {
    keys_->modifiers = keys;
    EXPECT_NE(trashed->MoveFInto({outside / "o.jpg"}), 0);
    EXPECT_TRUE(ToldNoNewItem()) << "a drop into a trashed folder";
  }
  keys_->modifiers = Qt::NoModifier;
  EXPECT_TRUE(fs::exists(outside / "o.jpg"));
  EXPECT_EQ(Trees(), before);
}

}  // namespace
}  // namespace ViewerTest
