/*
 * Tests the format exchange dialog together with the ImgFormatExchanger that opens it, then the
 * export command that uses both. Showing a dialog blocks, so a zero-delay timer is queued
 * beforehand and its callback finds the visible window, works its controls and closes it. Choices
 * in the dialog reach the exchanger at once, which is why tests read the exchanger while the
 * window is still up and again after a cancel. Folder choosers and alerts are scripted through
 * dialogs_, and unwritable folders are made with the immutable flag, so tests that need it skip
 * where it cannot be set.
 */
#include "export/ExportRegistration.h"
#include "export/ImgFormatExchanger.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/WinExchangeFormat.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "core/TextFileIO.h"
#include "files/OrvelFolderMng.h"
#include "fileops/OrvelFileView.h"
#include "messages/MC.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/JpegEncoder.h"
#include "osbridge/PictureFixtures.h"
#include "support/FakeViewerServices.h"
#include "support/ImmutableFlag.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QImageWriter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The dialogs are created inside the code under test, so tests hold no pointer to them and search
// the top-level widgets by type. Hidden windows are passed over, and null means that none is
// showing, which callers have to check.
template <class Window>
Window* ShownWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<Window*>(window); found && found->isVisible()) return found;
  return nullptr;
}

class ExchangeDialogTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return dir_.Path(); }
  // The format decides the content and the name is taken as given, so the two may disagree, as
  // with a PNG called d.jpg. Files are added in the order of the names.
  void AddPictures(ImgFormatExchanger& exchanger, const char* format, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      PictureFixtures::Write(Folder() / name, PictureFixtures::Quadrants(16, 12), format);
      exchanger.AddFile(Folder() / name);
    }
  }
  // Shows the exchanger's dialog and acts in it once it is up; the dialog's answer.
  static bool Open(ImgFormatExchanger& exchanger, const std::function<void(WinExchangeFormat&)>& act) {
    // If the callback found no window, act would not run and its checks would be missed silently;
    // this flag turns that into a failure.
    bool found = false;
    QTimer::singleShot(0, [&] {
      WinExchangeFormat* window = ShownWindow<WinExchangeFormat>();
      if (!window) return;
      found = true;
      // A failing ASSERT inside act returns from act alone, so control still reaches the cancel
      // below and OpenSettingWindow is not left waiting.
      act(*window);
      // A test that left it up: cancelled.
      if (window->isVisible()) window->PushButton4()->click();
    });
    const bool answer = exchanger.OpenSettingWindow(nullptr);
    EXPECT_TRUE(found);
    return answer;
  }

  TestSupport::ScopedDialogs dialogs_;

 private:
  TestSupport::ScopedTempDir dir_;
};

TEST_F(ExchangeDialogTest, ThreeJpegsFillTheDialog) {
  ImgFormatExchanger exchanger;
  AddPictures(exchanger, "jpeg", {"a.jpg", "b.jpg", "c.jpg"});
  Open(exchanger, [&](WinExchangeFormat& window) {
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window.size(), QSize(386, 394));
    EXPECT_EQ(window.STFileCount()->text(), QStringLiteral("対象項目：3項目"));
    ASSERT_EQ(window.LBFiles()->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
      // Indexing the literal picks one letter per row, so row 1 expects b.jpg: the list keeps the
      // order in which the files were added.
      EXPECT_EQ(window.LBFiles()->topLevelItem(row)->text(0), QString(QLatin1Char("abc"[row])) + ".jpg");
      EXPECT_EQ(window.LBFiles()->topLevelItem(row)->text(1), "JPEG");
    }
    EXPECT_EQ(window.PopFormat()->currentData().toString(), "JPEG");
    EXPECT_EQ(window.EFEx()->text(), "jpg");
    // The folder's cell is drawn with the selection fill: not as the plain cell.
    const QImage shown = window.LocationPicture();
    // A null image would also differ from the plain cell, so the comparison below means something
    // only after this check.
    ASSERT_FALSE(shown.isNull());
    const auto plain = OrvelFolderMng::NewOrvelFolder(Folder());
    EXPECT_NE(shown, OrvelFileView::GetImgView(OrvelFileViewSettings(150, 42, 0), plain, false));
  });
}

// Each file's format is named as its content says, one the type table lacks (WebP) and one its
// name misstates included.
TEST_F(ExchangeDialogTest, EachFileShowsItsFormatByName) {
  ImgFormatExchanger exchanger;
  AddPictures(exchanger, "png", {"a.png"});
  AddPictures(exchanger, "bmp", {"b.bmp"});
  AddPictures(exchanger, "tiff", {"c.tif"});
  AddPictures(exchanger, "png", {"d.jpg"});
  QStringList expected{"PNG", "BMP", "TIFF", "PNG"};
  // WebP support comes from an optional Qt plugin. The file and its expected row are added
  // together, so the row count matches either way.
  if (QImageWriter::supportedImageFormats().contains("webp")) {
    AddPictures(exchanger, "webp", {"e.webp"});
    expected << "WEBP";
  }
  Open(exchanger, [&](WinExchangeFormat& window) {
    ASSERT_EQ(window.LBFiles()->topLevelItemCount(), expected.size());
    QStringList shown;
    for (int row = 0; row < expected.size(); ++row) shown << window.LBFiles()->topLevelItem(row)->text(1);
    EXPECT_EQ(shown, expected);
  });
}

TEST_F(ExchangeDialogTest, TheFormatAndTheExtensionGoToTheExchanger) {
  ImgFormatExchanger exchanger;
  AddPictures(exchanger, "jpeg", {"a.jpg"});
  const int64_t defaultQuality = OSLib::CGImageDestination::kJpegQuality;
  Open(exchanger, [&](WinExchangeFormat& window) {
    // A quality change through the settings dialog, then another format and back.
    QTimer::singleShot(0, [] {
      auto* settings = ShownWindow<WinOrvelGraphicsExporterSettimgsWithResizer>();
      ASSERT_TRUE(settings);
      settings->SlQuality()->setValue(30);
      settings->PBOK()->click();
    });
    // This click opens the settings dialog and returns once it is closed. The timer queued above
    // fires inside it, so the new quality can be read on the next line.
    window.PushButton5()->click();
    EXPECT_EQ(exchanger.Exporter()->Quality, 30);
    window.PopFormat()->setCurrentIndex(window.PopFormat()->findText("TIFF"));
    EXPECT_EQ(window.EFEx()->text(), "tif");
    window.PopFormat()->setCurrentIndex(window.PopFormat()->findText("JPEG"));
    // The 30 set earlier does not survive a change of format: coming back to JPEG starts again
    // from the default quality.
    EXPECT_EQ(exchanger.Exporter()->Quality, defaultQuality);

    window.PopFormat()->setCurrentIndex(window.PopFormat()->findText("PNG"));
    EXPECT_EQ(window.EFEx()->text(), "png");
    EXPECT_EQ(exchanger.GetFormat(), "PNGf");
    // Typing an extension changes the file name's ending and leaves the format alone, so PNG data
    // can be written under .jpeg. Choosing a format, by contrast, replaces the extension.
    window.EFEx()->setText("jpeg");
    EXPECT_EQ(exchanger.GetFormat(), "PNGf");
    EXPECT_EQ(exchanger.GetExtension(), "jpeg");
  });
}

TEST_F(ExchangeDialogTest, AWriteProtectedFolderIsRefusedWithItsName) {
  ImgFormatExchanger exchanger;
  AddPictures(exchanger, "png", {"a.png"});
  // The name contains a tag, so the expected explanation covers a path with characters that rich
  // text would interpret.
  fs::create_directory(Folder() / "<i>locked");
  // On an immutable folder writing fails with EPERM, the reason the alert is compared with below.
  // Removing permission bits would give EACCES instead, and would not stop a privileged process.
  TestSupport::ScopedLock lock(Folder() / "<i>locked");
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  fs::create_directory(Folder() / "open");
  // Handed out one per press of PushButton6: the locked folder, an empty path that stands for a
  // cancelled chooser, then a folder that is accepted.
  dialogs_->folderAnswers = {Folder() / "<i>locked", fs::path(), Folder() / "open"};
  Open(exchanger, [&](WinExchangeFormat& window) {
    const QImage before = window.LocationPicture();
    window.PushButton6()->click();
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].iconIndex, 2);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_ExchangeFormat_CannotUseDir());
    // The folder, and why it cannot be written in the system's words.
    EXPECT_EQ(dialogs_->alerts[0].explanation,
              TextFileIO::PathText(Folder() / "<i>locked") + ": " + TextFileIO::ErrnoText(EPERM));
    // A refusal leaves both the destination and its picture as they were, so the dialog still
    // shows the folder that would be used.
    EXPECT_EQ(exchanger.GetLocation(), Folder());
    EXPECT_EQ(window.LocationPicture(), before);
    window.PushButton6()->click();  // cancelled
    EXPECT_EQ(exchanger.GetLocation(), Folder());
    window.PushButton6()->click();
    EXPECT_EQ(exchanger.GetLocation(), Folder() / "open");
  });
  // The first chooser was opened at the destination current at that moment, the pictures' own
  // folder.
  EXPECT_EQ(dialogs_->folderAsks.front(), Folder());
}

// Execute into a destination that cannot be written is refused with the folder and the system's
// reason, and the dialog stays up: never a conversion that does nothing unseen. Both ways a user
// meets it: every picture in a folder that refuses writing (no destination to show), and the
// destination made read-only while the dialog is open.
TEST_F(ExchangeDialogTest, ExecuteRefusesADestinationThatCannotBeWrittenWithTheReason) {
  {
    // The probe has its own block so that its lock is released before the cases start; they lock
    // folders of their own.
    TestSupport::ScopedLock probe(Folder());
    if (!probe.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  }
  struct Case {
    const char* label;
    // True locks the folder before the file is added, so the exchanger starts without a
    // destination. False locks it only after the dialog has opened with the folder already
    // accepted.
    bool lockedWhenListed;
  };
  for (const Case& c : {Case{"locked when listed", true}, Case{"locked while the dialog is open", false}}) {
    SCOPED_TRACE(c.label);
    TestSupport::ScopedTempDir dir;
    PictureFixtures::Write(dir.Path() / "a.png", PictureFixtures::Quadrants(16, 12), "png");
    // Declared after dir so that it is destroyed first, even when an assertion leaves early: an
    // immutable folder could not be deleted.
    std::optional<TestSupport::ScopedLock> lock;
    if (c.lockedWhenListed) lock.emplace(dir.Path());
    ImgFormatExchanger exchanger;
    exchanger.AddFile(dir.Path() / "a.png");
    EXPECT_EQ(exchanger.GetLocation().empty(), c.lockedWhenListed);
    dialogs_->alerts.clear();
    // The answer is true although the first press was refused, because the second press, after the
    // lock is lifted, is the one that closes the dialog.
    EXPECT_TRUE(Open(exchanger, [&](WinExchangeFormat& window) {
      if (!lock) lock.emplace(dir.Path());
      window.PushButton3()->click();
      EXPECT_TRUE(window.isVisible());
      EXPECT_FALSE(window.IsUserSelectOK());
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_ExchangeFormat_CannotUseDir());
      EXPECT_EQ(dialogs_->alerts[0].explanation,
                TextFileIO::PathText(dir.Path()) + ": " + TextFileIO::ErrnoText(EPERM));
      // Writable again: Execute goes ahead, into that folder.
      lock.reset();
      window.PushButton3()->click();
    }));
    // Holds for the first case too, where the location was empty at the start: Execute settled on
    // the picture's own folder.
    EXPECT_EQ(exchanger.GetLocation(), dir.Path());
    // Still the one alert from the refused press; the successful one raised none.
    EXPECT_EQ(dialogs_->alerts.size(), 1u);
  }
}

TEST_F(ExchangeDialogTest, TheTriangleAndTheCountHideTheList) {
  ImgFormatExchanger exchanger;
  Open(exchanger, [&](WinExchangeFormat& window) {
    // Folding the list away shortens the window from 394 to 234, and the controls beneath it must
    // move up by the same 160 pixels while the triangle stays in place.
    const QPoint execute = window.PushButton3()->pos();
    const QPoint format = window.PopFormat()->pos();
    window.DTList()->click();
    EXPECT_EQ(window.size(), QSize(386, 234));
    EXPECT_FALSE(window.LBFiles()->isVisibleTo(&window));
    EXPECT_EQ(window.PushButton3()->pos(), execute - QPoint(0, 160));
    EXPECT_EQ(window.PopFormat()->pos(), format - QPoint(0, 160));
    EXPECT_EQ(window.DTList()->pos(), QPoint(20, 17));
    // The event goes straight to the count label and is sent twice: the first press unfolds the
    // list, the second folds it again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.STFileCount(), &press);
    EXPECT_EQ(window.size(), QSize(386, 394));
    EXPECT_TRUE(window.LBFiles()->isVisibleTo(&window));
    EXPECT_EQ(window.PushButton3()->pos(), execute);
    QApplication::sendEvent(window.STFileCount(), &press);
    EXPECT_EQ(window.size(), QSize(386, 234));
  });
}

TEST_F(ExchangeDialogTest, ExecuteAnswersTrueAndCancelKeepsTheChanges) {
  ImgFormatExchanger exchanger;
  EXPECT_TRUE(Open(exchanger, [](WinExchangeFormat& window) {
    // Enabled with nothing listed and no destination: the job then converts nothing.
    EXPECT_TRUE(window.PushButton3()->isEnabled());
    window.PushButton3()->click();
  }));
  EXPECT_FALSE(Open(exchanger, [](WinExchangeFormat& window) {
    EXPECT_FALSE(window.IsUserSelectOK());  // reset for each showing
    window.PopFormat()->setCurrentIndex(window.PopFormat()->findText("BMP"));
    window.PushButton4()->click();
  }));
  // The dialog was cancelled, yet BMP and its extension remain, since the choice was stored in the
  // exchanger when it was made.
  EXPECT_EQ(exchanger.GetFormat(), "BMPf");
  EXPECT_EQ(exchanger.GetExtension(), "bmp");

  Open(exchanger, [](WinExchangeFormat& window) {
    // A slash would turn the extension into part of a path, so Execute is disabled and the field
    // is filled with a warning colour. A leading dot is accepted and clears both.
    window.EFEx()->setText("a/b");
    EXPECT_FALSE(window.PushButton3()->isEnabled());
    EXPECT_EQ(window.EFEx()->palette().color(QPalette::Base), QColor(255, 48, 0));
    window.EFEx()->setText(".b");
    EXPECT_TRUE(window.PushButton3()->isEnabled());
    EXPECT_NE(window.EFEx()->palette().color(QPalette::Base), QColor(255, 48, 0));
  });
}

TEST_F(ExchangeDialogTest, TheExchangerClosesItsDialog) {
  // The pointer turns null when the window is deleted, which separates closing from destroying:
  // the closed dialog still exists while its exchanger lives and goes away with it.
  QPointer<WinExchangeFormat> window;
  {
    ImgFormatExchanger exchanger;
    Open(exchanger, [&](WinExchangeFormat& shown) {
      window = &shown;
      EXPECT_EQ(shown.Exchanger(), &exchanger);
    });
    EXPECT_TRUE(window);
  }
  EXPECT_FALSE(window);
}

TEST_F(ExchangeDialogTest, TheExportCommandConvertsOnlyAfterExecute) {
  // The fake goes in first, Register runs on top of it, and the service is fetched only
  // afterwards, so the test uses whatever registration left in place.
  ServiceScope scope = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportRegistration::Register();
  const std::shared_ptr<PictureOutputService> service = PictureOutputService::Get();
  EXPECT_TRUE(service->CommandAvailable(PictureOutputService::Command::Conversion));
  PictureFixtures::Write(Folder() / "a.png", PictureFixtures::Quadrants(16, 12), "png");
  // The text file is not a picture and is not even created; the single row expected below shows
  // that it was left out of the list.
  const std::vector<fs::path> files = {Folder() / "a.png", Folder() / "notes.txt"};
  // Cancel has to come first: the a.jpg written by the Execute pass would make the check for its
  // absence fail.
  for (const bool execute : {false, true}) {
    SCOPED_TRACE(execute);
    int rows = -1;
    QTimer::singleShot(0, [&] {
      WinExchangeFormat* window = ShownWindow<WinExchangeFormat>();
      ASSERT_TRUE(window);
      rows = window->LBFiles()->topLevelItemCount();
      (execute ? window->PushButton3() : window->PushButton4())->click();
    });
    service->ExportPictures(files);
    EXPECT_EQ(rows, 1);
    if (execute) {
      // The conversion may finish after ExportPictures has returned, so events are pumped until
      // the file appears. After a cancel there is nothing to wait for, so a short fixed wait gives
      // an unwanted file the chance to show up.
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(Folder() / "a.jpg"); }));
    } else {
      TestSupport::PumpFor(50);
      EXPECT_FALSE(fs::exists(Folder() / "a.jpg"));
    }
  }
  // The dialog went with its exchanger.
  EXPECT_FALSE(ShownWindow<WinExchangeFormat>());
}

// The options sheet says 90 for a JPEG: the export writes 90 over a source of quality 40 whether
// the sheet was opened (and OK'd untouched) or not, as read back from the written tables.
TEST_F(ExchangeDialogTest, TheExportCommandWritesTheQualityTheOptionsSheetShows) {
  ServiceScope scope = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportRegistration::Register();
  const fs::path source = Folder() / "a.jpg";
  ASSERT_TRUE(PictureFixtures::Quadrants(64, 48).save(QFile::decodeName(source.c_str()), "JPEG", 40));
  // Makes sure the source really reads back as 40, so that the quality found in the copy cannot
  // simply be the source's own.
  ASSERT_EQ(JpegEncoder::ReadLayout(source)->quality, 40);
  for (const bool openSheet : {false, true}) {
    SCOPED_TRACE(openSheet);
    int shown = -1;
    QTimer::singleShot(0, [&] {
      WinExchangeFormat* window = ShownWindow<WinExchangeFormat>();
      ASSERT_TRUE(window);
      if (openSheet) {
        // Queued from within the first callback, just before the click that opens the sheet, so it
        // fires while the sheet is up. Queued any earlier, it could run before there was a sheet
        // to find.
        QTimer::singleShot(0, [&] {
          auto* sheet = ShownWindow<WinOrvelGraphicsExporterSettimgsWithResizer>();
          ASSERT_TRUE(sheet);
          shown = sheet->SlQuality()->value();
          sheet->PBOK()->click();
        });
        window->PushButton5()->click();
      }
      window->PushButton3()->click();
    });
    PictureOutputService::Get()->ExportPictures({source});
    fs::path copy;
    // The source already occupies a.jpg, so the copy gets another name and is found as the other
    // .jpg in the folder. Requiring a readable layout as well keeps a half-written file from being
    // taken as finished.
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      for (const auto& entry : fs::directory_iterator(Folder()))
        if (entry.path() != source && entry.path().extension() == ".jpg") copy = entry.path();
      return !copy.empty() && JpegEncoder::ReadLayout(copy);
    }));
    if (openSheet) EXPECT_EQ(shown, OSLib::CGImageDestination::kJpegQuality);
    EXPECT_EQ(JpegEncoder::ReadLayout(copy)->quality, OSLib::CGImageDestination::kJpegQuality);
    // Without this the second pass could pick up the first pass's copy and check the wrong file.
    fs::remove(copy);
  }
}

}  // namespace
