#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/PictureWrite.h"
#include "ExportTestSupport.h"
// The picture viewer's fixture, for its Save As through the program's picture writing.
#include "../picwindows/ViewerDialogScript.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "osbridge/PictureFixtures.h"
#include "support/FakeViewerServices.h"
#include "support/ImmutableFlag.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

namespace fs = std::filesystem;

namespace {

using ExportTest::Filled;
using ExportTest::Noisy;
using ExportTest::ScriptedExporter;
using ExportTest::WrittenFormat;

TEST(OrvelImgSaveMngFilters, TheNamesTypeComesFirst) {
  OrvelImgSaveFileTypes::_Initialize();
  const QString tiff = "TIFF (*.tif *.tiff)", jpeg = "JPEG (*.jpg *.jpeg)", png = "PNG (*.png)", bmp = "BMP (*.bmp)";
  struct Case {
    const char* name;
    QStringList filters;
  };
  const Case cases[] = {
      {"photo.jpeg", {jpeg, tiff, png, bmp}}, {"Photo.BMP", {bmp, tiff, jpeg, png}},
      {"", {tiff, jpeg, png, bmp}},           {"photo", {tiff, jpeg, png, bmp}},
      {"anim.gif", {tiff, jpeg, png, bmp}},   {"scan.TIFF", {tiff, jpeg, png, bmp}},
      {"a.png.jpg", {jpeg, tiff, png, bmp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrvelImgSaveMng::GetFilters(QString::fromUtf8(c.name)), c.filters);
  }
}

class OrvelImgSaveMngTest : public ::testing::Test {
 protected:
  OrvelImgSaveMngTest() { OrvelImgSaveFileTypes::_Initialize(); }

  fs::path Folder() const { return temp_.Path(); }
  // Save As through the registered picture output, over the fake.
  fs::path SaveAs(const QImage& picture, const QString& name) {
    ExportRegistration::Register();
    return PictureOutputService::Get()->SavePictureAs(picture, Folder(), name, {});
  }
  void Answer(const fs::path& file) { dialogs_->typedSaveAnswers.push_back({file, QString()}); }

  std::shared_ptr<TestSupport::FakePictureOutput> fake_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope scope_ = PictureOutputService::Install(fake_);
  TestSupport::ScopedDialogs dialogs_;
  TestSupport::ScopedTempDir temp_;
  // Save As asks the real exporter's settings: accepted as they stand.
  ExportTest::SettingsDialogsConfirmed settings_;
};

// A name of a type the program does not write is refused with a word before anything is written
// (no other format's data under its name) and the dialog is asked again, here cancelled.
TEST_F(OrvelImgSaveMngTest, TheChosenExtensionDecidesTheFormat) {
  struct Case {
    const char* name;
    const char* format;  // null: refused
    QString told;
  };
  const Case cases[] = {{"a.png", "png", {}},
                        {"b", nullptr, MC::Msg_ExchangeFormat_CannotUseFormat()},
                        {"c.gif", nullptr, QStringLiteral("GIF形式では保存できません")},
                        {"d.JPEG", "jpeg", {}},
                        {"e.bmp", "bmp", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    const size_t asked = dialogs_->typedSaveAsks.size();
    Answer(Folder() / c.name);
    const fs::path written = SaveAs(Filled(Qt::red), "old.jpeg");
    if (c.format) {
      EXPECT_EQ(written, Folder() / c.name);
      EXPECT_EQ(WrittenFormat(Folder() / c.name), c.format);
      EXPECT_TRUE(dialogs_->alerts.empty());
      continue;
    }
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(fs::exists(Folder() / c.name));
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_TRUE(dialogs_->alerts[0].explanation.contains(c.told)) << dialogs_->alerts[0].explanation.toStdString();
    EXPECT_EQ(dialogs_->typedSaveAsks.size(), asked + 2) << "asked again";
    EXPECT_EQ(dialogs_->typedSaveAsks.back().suggestedName, QString::fromUtf8(c.name));
  }
  EXPECT_EQ(settings_.confirmed, 3) << "each save asks the exporter's settings";
  ASSERT_FALSE(dialogs_->typedSaveAsks.empty());
  const SaveFileRequest& ask = dialogs_->typedSaveAsks.front();
  EXPECT_EQ(ask.folder, Folder());
  EXPECT_EQ(ask.suggestedName, "old.jpeg");
  EXPECT_EQ(ask.prompt, "保存先を指定して下さい");
  EXPECT_TRUE(ask.title.isEmpty());
  EXPECT_EQ(ask.filters.value(0), "JPEG (*.jpg *.jpeg)");
  EXPECT_EQ(ask.selectedFilter, ask.filters.value(0));
}

TEST_F(OrvelImgSaveMngTest, CancellingAsksNothingMoreAndWritesNothing) {
  // No picture: no dialog.
  EXPECT_TRUE(SaveAs(QImage(), "x.png").empty());
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  // The save dialog cancelled.
  EXPECT_TRUE(SaveAs(Filled(Qt::red), "").empty());
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_TRUE(dialogs_->typedSaveAsks[0].suggestedName.isEmpty());
  EXPECT_EQ(dialogs_->typedSaveAsks[0].filters.value(0), "TIFF (*.tif *.tiff)");
  EXPECT_TRUE(fs::is_empty(Folder()));
}

TEST_F(OrvelImgSaveMngTest, CancelledSettingsShowTheSaveDialogAgain) {
  std::deque<bool> settings;
  fake_->makeExporter = [&settings](const QString& type) { return std::make_shared<ScriptedExporter>(type, &settings); };
  const fs::path chosen = Folder() / "p.jpg";

  // Settings cancelled, then the save dialog cancelled: nothing.
  settings = {false};
  Answer(chosen);
  EXPECT_TRUE(OrvelImgSaveMng::SavePictureAs(Filled(Qt::red), Folder(), "p.png").empty());
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
  EXPECT_EQ(dialogs_->typedSaveAsks[1].suggestedName, "p.jpg");  // where the user left it
  EXPECT_FALSE(fs::exists(chosen));

  // Settings cancelled, the dialog again, settings confirmed: written with those settings.
  settings = {false, true};
  Answer(chosen);
  Answer(chosen);
  EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(Noisy(), Folder(), "p.png"), chosen);
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 4u);
  EXPECT_EQ(WrittenFormat(chosen), "jpeg");
  EXPECT_TRUE(settings.empty());
  const fs::path plain = Folder() / "plain.jpg";
  OrvelGraphicsExporter jpeg("JPEG");
  ASSERT_TRUE(PictureWrite::Save(jpeg, plain, Noisy()).IsDone());
  EXPECT_LT(fs::file_size(chosen), fs::file_size(plain));  // quality 20 from the settings
}

// A place that cannot be written is refused before anything is written and before the settings
// are asked: the file, why in the system's words, and the dialog again where the user left it
// (here cancelled). A writable file in a folder that refuses writes is such a place: the write
// needs the folder for its temporary and the rename.
TEST_F(OrvelImgSaveMngTest, APlaceThatCannotBeWrittenIsRefusedBeforeAnythingIsWritten) {
  // Markup in the name ("/" cannot be in one) stays as it is.
  const fs::path folder = Folder() / "<b>x&amp;";
  fs::create_directory(folder);
  const fs::path kept = folder / "kept.png";
  const fs::path lockedFile = Folder() / "locked.png";
  OrvelGraphicsExporter png("PNGf");
  for (const fs::path& file : {kept, lockedFile})
    ASSERT_TRUE(PictureWrite::Save(png, file, Filled(Qt::blue)).IsDone());
  const QByteArray keptBytes = ExportTest::FileBytes(kept), lockedBytes = ExportTest::FileBytes(lockedFile);
  TestSupport::ScopedLock folderLock(folder);
  if (!folderLock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  TestSupport::ScopedLock fileLock(lockedFile);
  ASSERT_TRUE(fileLock.Locked());
  struct Case {
    const char* label;
    fs::path chosen;
  };
  const Case cases[] = {
      {"a new file in a folder that refuses writes", folder / "p.png"},
      {"a writable file in a folder that refuses writes", kept},
      {"a locked file", lockedFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    Answer(c.chosen);
    EXPECT_TRUE(SaveAs(Filled(Qt::red), "p.png").empty());
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    const AlertRequest& told = dialogs_->alerts[0];
    EXPECT_EQ(told.message, "画像の保存に失敗しました");
    EXPECT_EQ(told.explanation, TextFileIO::PathText(c.chosen) + ": " + TextFileIO::ErrnoText(EPERM));
    EXPECT_EQ(told.iconIndex, 3);
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
    EXPECT_EQ(dialogs_->typedSaveAsks[1].folder, c.chosen.parent_path());
    EXPECT_EQ(dialogs_->typedSaveAsks[1].suggestedName, QString::fromStdString(c.chosen.filename().string()));
  }
  EXPECT_EQ(settings_.confirmed, 0);
  EXPECT_EQ(ExportTest::FileBytes(kept), keptBytes);
  EXPECT_EQ(ExportTest::FileBytes(lockedFile), lockedBytes);
  std::vector<fs::path> left;
  for (const auto& item : fs::directory_iterator(folder)) left.push_back(item.path());
  EXPECT_EQ(left, std::vector<fs::path>{kept});
}

// A write that fails in a place that can be written (a full disk) is told with the writer's
// reason and answers nothing; the dialog is not asked again.
TEST_F(OrvelImgSaveMngTest, AFailedWriteIsToldAndAnswersNothing) {
  Answer(Folder() / "p.png");
  {
    TestSupport::ScopedFileSizeLimit full(64);
    EXPECT_TRUE(SaveAs(Noisy(), "p.png").empty());
  }
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, "画像の保存に失敗しました");
  EXPECT_EQ(dialogs_->alerts[0].explanation,
            TextFileIO::PathText(Folder() / "p.png") + ": " + TextFileIO::ErrnoText(EFBIG));
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_FALSE(fs::exists(Folder() / "p.png"));
}

}  // namespace

namespace {

// The picture viewer's Save As with the program's own picture writing: an edited camera photo
// written in each format that can hold metadata keeps what the camera and the library stored.
class ViewerSaveAsTest : public PicwindowsTest::ViewerDialogFixture {
 protected:
  ViewerSaveAsTest() { OrvelImgSaveFileTypes::_Initialize(); }

  ServiceScope scope_ = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportTest::SettingsDialogsConfirmed settings_;
};

TEST_F(ViewerSaveAsTest, SaveAsKeepsTheSourcesMetadataInEveryFormatThatHoldsIt) {
  ExportRegistration::Register();
  const auto photo = Jpeg("photo.jpg", false, 40, 30);
  PictureFixtures::SetCameraMetadata(photo->FolderItem());
  const PictureFixtures::CameraMetadata before = PictureFixtures::ReadCameraMetadata(photo->FolderItem());
  ASSERT_EQ(before.make, "Orvel Camera Works");
  ASSERT_FALSE(before.icc.isEmpty());

  for (const char* name : {"copy.jpg", "copy.png", "copy.tif"}) {
    SCOPED_TRACE(name);
    // Each round starts from the camera's file, as a user who saves the photo again.
    const auto viewer = PictureViewerInterface::Create(photo);
    const auto tab = viewer->Status()->GetStatus();
    Edit(tab, Qt::blue);
    const fs::path target = home_.Path() / name;
    dialogs_->typedSaveAnswers.push_back({target, QString()});
    ASSERT_TRUE(PictureViewerMng::SavePictureAs(tab));
    ASSERT_TRUE(fs::exists(target));
    const PictureFixtures::CameraMetadata after = PictureFixtures::ReadCameraMetadata(target);
    EXPECT_EQ(after.make, before.make);
    EXPECT_EQ(after.taken, before.taken);
    EXPECT_EQ(after.keywords, before.keywords);
    EXPECT_EQ(after.subject, before.subject);
    EXPECT_EQ(after.icc, before.icc);
    viewer->Close(false);
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

}  // namespace
