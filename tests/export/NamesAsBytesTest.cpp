// A file's name that text cannot hold, written the ways a user writes pictures: a change of format
// in place over a folder window's selection, the picture viewer's Save As, and the export. Every new name is made of the old one's bytes.
#include "UserWritesFixture.h"

#include "core/DialogService.h"
#include "core/FileNameText.h"
#include "osbridge/PictureFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>

#include <filesystem>
#include <fstream>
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
  // Written through the name's bytes (a writer given the name as text would write another name).
  static void WritePictures(const fs::path& folder) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PictureFixtures::Quadrants(8, 6).save(&buffer, "PNG"));
    for (const std::string& body : kBodies) std::ofstream(folder / (body + ".png"), std::ios::binary) << png.toStdString();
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

// The save dialog shows the picture's name as text and the user types only another extension: the
// dialog's text answer (as Qt's dialog gives it, U+FFFD for each odd byte) is taken back to bytes.
TEST_F(NamesAsBytesTest, SaveAsInThePictureViewerKeepsTheBytesTheUserLeft) {
  dialogs_->onTypedSave = [this](const SaveFileRequest& request) {
    const QString shown = FileNameText::Shown(FileNameText::Text(request.folder.native())) + QLatin1Char('/') +
                          FileNameText::Shown(request.suggestedName).chopped(3) + QStringLiteral("jpg");
    dialogs_->typedSaveAnswers.push_back({FileNameText::Chosen(shown, request.folder, request.suggestedName), QString()});
  };
  for (const bool otherDisk : {false, true}) {
    SCOPED_TRACE(otherDisk ? "another disk" : "the same disk");
    const fs::path folder = FolderOn(otherDisk, "saveas");
    WritePictures(folder);
    for (const std::string& body : kBodies) {
      SCOPED_TRACE(body);
      const auto picture = PictureViewerInterface::Create(std::make_shared<OrvelFile>(folder / (body + ".png")));
      EXPECT_TRUE(PictureViewerMng::SavePictureAs(picture->Status()->GetStatus()));
      picture->Close(false);
    }
    std::vector<std::string> both = Expected(".png");
    const std::vector<std::string> jpegs = Expected(".jpg");
    both.insert(both.end(), jpegs.begin(), jpegs.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Names(folder), both);
    EXPECT_TRUE(dialogs_->alerts.empty());
  }
}

}  // namespace
}  // namespace ExportTest
