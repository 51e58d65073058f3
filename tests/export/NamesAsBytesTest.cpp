// A file's name that text cannot hold, written the ways a user writes pictures: a change of format
// in place over a folder window's selection, the picture viewer's Save As through the real save
// dialog, and the export. Every new name is made of the old one's bytes.
#include "UserWritesFixture.h"

#include "core/DialogService.h"
#include "osbridge/PictureFixtures.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

namespace ExportTest {
namespace {

namespace fs = std::filesystem;

// Bytes that are not UTF-8, a lone continuation byte, a line break and a leading "-".
const std::vector<std::string> kBodies = {"pic-\xff\xfe", "half-\xe9", "lone-\x80", "two\nlines", "-leading"};

class NamesAsBytesTest : public UserWritesFixture {
 protected:
  // A folder on the test's disk, or on another one (a tmpfs where one can be mounted).
  fs::path FolderOn(bool otherDisk, const char* name) {
    const fs::path folder = (otherDisk && tmpfs_.Mounted() ? tmpfs_.Path() : home_.Path()) / name;
    fs::create_directories(folder);
    return folder;
  }
  // One PNG for each body in folder, every one selected as Ctrl+A selects them.
  std::shared_ptr<ViewerInterface> SelectAllIn(const fs::path& folder) {
    const auto viewer = ViewerOn(folder);
    for (int64_t n = 1; n <= viewer->Folder()->Count(); ++n) viewer->Folder()->SetSelect(n, true);
    return viewer;
  }
  static void WritePictures(const fs::path& folder) {
    for (const std::string& body : kBodies)
      PictureFixtures::Write(folder / (body + ".png"), PictureFixtures::Quadrants(8, 6), "png");
  }
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Expected(const char* extension) {
    std::vector<std::string> names;
    for (const std::string& body : kBodies) names.push_back(body + extension);
    std::sort(names.begin(), names.end());
    return names;
  }

  TestSupport::ScopedTmpfs tmpfs_{size_t{8} << 20};
};

TEST_F(NamesAsBytesTest, AConversionInPlaceOverTheSelectionNamesEachFileFromItsOwnBytes) {
  for (const bool otherDisk : {false, true}) {
    SCOPED_TRACE(otherDisk ? "another disk" : "the same disk");
    const fs::path folder = FolderOn(otherDisk, "convert");
    WritePictures(folder);
    ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(SelectAllIn(folder), QStringLiteral("TIFF")));
    RunPosted();
    EXPECT_EQ(Names(folder), Expected(".tif"));
    EXPECT_TRUE(dialogs_->alerts.empty());
  }
}

TEST_F(NamesAsBytesTest, AnExportKeepsTheBytesOfEachName) {
  for (const bool otherDisk : {false, true}) {
    SCOPED_TRACE(otherDisk ? "another disk" : "the same disk");
    const fs::path folder = FolderOn(otherDisk, "export");
    WritePictures(folder);
    for (const std::string& body : kBodies) Export(folder / (body + ".png"), "JPEG", "jpg");
    EXPECT_EQ(Names(folder / "out"), Expected(".jpg"));
  }
}

// The save dialog shows the picture's name and the user types only another extension.
TEST_F(NamesAsBytesTest, SaveAsInThePictureViewerKeepsTheBytesTheUserLeft) {
  const auto real = std::make_shared<QtDialogService>();
  for (const bool otherDisk : {false, true}) {
    SCOPED_TRACE(otherDisk ? "another disk" : "the same disk");
    const fs::path folder = FolderOn(otherDisk, "saveas");
    WritePictures(folder);
    for (const std::string& body : kBodies) {
      SCOPED_TRACE(body);
      const auto picture = PictureViewerInterface::Create(std::make_shared<OrvelFile>(folder / (body + ".png")));
      DialogService::Install(real);
      TestSupport::WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(field->text().chopped(3) + QStringLiteral("jpg"));
        static_cast<QDialog*>(dialog)->accept();
      });
      const bool saved = PictureViewerMng::SavePictureAs(picture->Status()->GetStatus());
      DialogService::Install(dialogs_);
      EXPECT_TRUE(saved);
      picture->Close(false);
    }
    std::vector<std::string> both = Expected(".png");
    const std::vector<std::string> jpegs = Expected(".jpg");
    both.insert(both.end(), jpegs.begin(), jpegs.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Names(folder), both);
  }
}

}  // namespace
}  // namespace ExportTest
