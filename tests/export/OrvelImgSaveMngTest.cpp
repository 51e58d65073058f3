#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/PictureWrite.h"
#include "ExportTestSupport.h"
// The picture viewer's fixture, for its Save As through the program's picture writing.
#include "../picwindows/ViewerDialogScript.h"

#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "osbridge/PictureFixtures.h"
#include "support/FakeViewerServices.h"
#include "support/ImmutableFlag.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>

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
// (no other format's data under its name) and the dialog is asked again, here cancelled. A name
// without an extension takes the chosen type's.
TEST_F(OrvelImgSaveMngTest, TheChosenExtensionDecidesTheFormat) {
  struct Case {
    const char* name;
    QString filter;       // the type the user left chosen; empty: the one proposed
    const char* written;  // null: refused
    const char* format;
    QString told;
  };
  const QString png = "PNG (*.png)", tiff = "TIFF (*.tif *.tiff)";
  const Case cases[] = {{"a.png", {}, "a.png", "png", {}},
                        {"b", {}, "b.jpg", "jpeg", {}},
                        {"noext", png, "noext.png", "png", {}},
                        {"scan", tiff, "scan.tif", "tiff", {}},
                        {"c.gif", png, nullptr, nullptr, QStringLiteral("GIF形式では保存できません")},
                        {"d.JPEG", tiff, "d.JPEG", "jpeg", {}},
                        {"e.bmp", {}, "e.bmp", "bmp", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    const size_t asked = dialogs_->typedSaveAsks.size();
    dialogs_->typedSaveAnswers.push_back({Folder() / c.name, c.filter});
    const fs::path written = SaveAs(Filled(Qt::red), "old.jpeg");
    if (c.written) {
      EXPECT_EQ(written, Folder() / c.written);
      EXPECT_EQ(WrittenFormat(Folder() / c.written), c.format);
      EXPECT_TRUE(dialogs_->alerts.empty());
      EXPECT_FALSE(fs::exists(Folder() / c.name) && std::string(c.name) != c.written);
      continue;
    }
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(fs::exists(Folder() / c.name));
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_TRUE(dialogs_->alerts[0].explanation.contains(c.told)) << dialogs_->alerts[0].explanation.toStdString();
    EXPECT_EQ(dialogs_->typedSaveAsks.size(), asked + 2) << "asked again";
    EXPECT_EQ(dialogs_->typedSaveAsks.back().suggestedName, QString::fromUtf8(c.name));
  }
  EXPECT_EQ(settings_.confirmed, 6) << "each save asks the exporter's settings";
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

// A file that is there is replaced only when the user says so, and only after the name was found
// to be one the picture can be written under: a format the program cannot write is told first,
// with no question. Cancelling the question shows the dialog again where the user left it.
TEST_F(OrvelImgSaveMngTest, AFileThereIsReplacedOnlyWhenTheUserSaysSoAndARefusalComesFirst) {
  const fs::path kept = Folder() / "kept.png", gif = Folder() / "w.gif", typed = Folder() / "typed.png";
  OrvelGraphicsExporter png("PNGf");
  for (const fs::path& file : {kept, typed}) ASSERT_TRUE(PictureWrite::Save(png, file, Filled(Qt::blue)).IsDone());
  ASSERT_TRUE(TextFileIO::WriteAtomic(gif, QByteArray("GIF89a")));
  const QByteArray keptBytes = ExportTest::FileBytes(kept);
  const QString question = MC::FillMsg(MC::Msg_SaveAs_Replace_q(), QStringLiteral("kept.png"));

  // Cancelled, then the dialog cancelled: nothing written.
  Answer(kept);
  dialogs_->alertAnswers = {AlertButton::Cancel};
  EXPECT_TRUE(SaveAs(Filled(Qt::red), "p.png").empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, question);
  EXPECT_TRUE(dialogs_->alerts[0].destructive);
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
  EXPECT_EQ(dialogs_->typedSaveAsks[1].suggestedName, "kept.png");
  EXPECT_FALSE(dialogs_->typedSaveAsks[0].confirmOverwrite) << "the dialog leaves the question to the save";
  EXPECT_EQ(ExportTest::FileBytes(kept), keptBytes);
  EXPECT_EQ(settings_.confirmed, 0);

  // A name of a type it cannot write, that is there: told why, never asked about replacing.
  dialogs_->alerts.clear();
  Answer(gif);
  EXPECT_TRUE(SaveAs(Filled(Qt::red), "p.png").empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, "画像の保存に失敗しました");
  EXPECT_TRUE(dialogs_->alerts[0].explanation.contains(QStringLiteral("GIF形式では保存できません")));
  EXPECT_EQ(ExportTest::FileBytes(gif), QByteArray("GIF89a"));

  // Replaced when the user says so; a name typed without its extension is asked about by the
  // name it gets.
  for (const fs::path& chosen : {kept, Folder() / "typed"}) {
    dialogs_->alerts.clear();
    dialogs_->typedSaveAnswers.push_back({chosen, QStringLiteral("PNG (*.png)")});
    dialogs_->alertAnswers = {AlertButton::Action};
    const fs::path written = chosen == kept ? kept : typed;
    EXPECT_EQ(SaveAs(Filled(Qt::red), "p.png"), written);
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_SaveAs_Replace_q(), FileFacts::Name(written)));
    EXPECT_EQ(QImage(QFile::decodeName(written.c_str())).pixelColor(0, 0), QColor(Qt::red));
  }
}

// Under a picture's name there may be something no picture can be written over: a pipe (whose
// reading would wait for good), a socket, a folder, a link that leads nowhere, links that lead
// only to one another. Each is refused and told before anything is asked or opened, the dialog
// asked again; it stays as it was.
TEST_F(OrvelImgSaveMngTest, ANameThatHoldsNoFileIsRefusedWithoutBeingOpened) {
  const fs::path pipe = Folder() / "pipe.png", folder = Folder() / "folder.png", dangling = Folder() / "gone.png",
                 toPipe = Folder() / "topipe.png", socket = Folder() / "socket.png", self = Folder() / "self.png",
                 one = Folder() / "one.png", other = Folder() / "other.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(socket));
  fs::create_directory(folder);
  fs::create_symlink(Folder() / "nowhere.png", dangling);
  fs::create_symlink(pipe, toPipe);
  TestSupport::MakeLinkLoops(self, one, other);
  struct Case {
    fs::path chosen;
    QString told;
  };
  const Case cases[] = {{pipe, MC::Msg_Save_SpecialFileThere()},   {toPipe, MC::Msg_Save_SpecialFileThere()},
                        {socket, MC::Msg_Save_SpecialFileThere()}, {folder, MC::Msg_Save_FolderThere()},
                        {dangling, MC::Msg_Save_LinkLeadsNowhere()}, {self, MC::Sys_ELOOP()},
                        {one, MC::Sys_ELOOP()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.filename().string());
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    Answer(c.chosen);
    EXPECT_TRUE(SaveAs(Filled(Qt::red), "p.png").empty());
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, "画像の保存に失敗しました");
    EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(c.chosen) + ": " + c.told);
    EXPECT_EQ(dialogs_->typedSaveAsks.size(), 2u);
  }
  EXPECT_EQ(settings_.confirmed, 0);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  EXPECT_TRUE(fs::is_symlink(dangling) && fs::is_symlink(toPipe));
  EXPECT_TRUE(fs::is_socket(socket));
  EXPECT_EQ(fs::read_symlink(self), self.filename());
  EXPECT_EQ(fs::read_symlink(one), other.filename());
}

// The write runs off the main thread while the user waits; Escape then stops it and the file that
// was there stays as it was, untold (the user stopped it).
TEST_F(OrvelImgSaveMngTest, TheWriteRunsWhileTheUserWaitsAndEscapeLeavesTheFile) {
  const fs::path kept = Folder() / "kept.png";
  OrvelGraphicsExporter png("PNGf");
  ASSERT_TRUE(PictureWrite::Save(png, kept, Filled(Qt::blue)).IsDone());
  const QByteArray keptBytes = ExportTest::FileBytes(kept);
  QWidget window;
  window.show();
  std::atomic<bool> onMainThread{true};
  // The encode waits until Escape reached the window (at most a minute, so that a failure
  // cannot hang).
  auto escaped = std::make_shared<std::promise<void>>();
  std::shared_future<void> escapedSeen = escaped->get_future().share();
  bool escape = false;
  fake_->makeExporter = [&](const QString& type) {
    return std::make_shared<ExportTest::EncodeHookExporter>(type, [&, escapedSeen] {
      onMainThread = MainThread::IsMainThread();
      if (!escape || onMainThread) return;
      MainThread::Post([&window, escaped] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &key);
        escaped->set_value();
      });
      escapedSeen.wait_for(std::chrono::minutes(1));
    });
  };

  dialogs_->typedSaveAnswers = {{Folder() / "new.png", {}}};
  EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(Filled(Qt::red), Folder(), "p.png"), Folder() / "new.png");
  EXPECT_FALSE(onMainThread) << "encoded on the main thread";

  escape = true;
  Answer(kept);
  dialogs_->alertAnswers = {AlertButton::Action};
  EXPECT_TRUE(OrvelImgSaveMng::SavePictureAs(Filled(Qt::red), Folder(), "p.png").empty());
  EXPECT_FALSE(onMainThread);
  EXPECT_EQ(ExportTest::FileBytes(kept), keptBytes);
  ASSERT_EQ(dialogs_->alerts.size(), 1u) << "only the replace question";
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_SaveAs_Replace_q(), QStringLiteral("kept.png")));
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 2u) << "not asked again";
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
