/*
 * Checks when the rename sheet opens on a viewer's window and what committing it does to the disk.
 * The fixture makes real files in a work folder and holds a fake viewer. Each test asks the editor
 * to open, then searches the viewer's window for the sheet, so a refusal shows as no sheet rather
 * than as an error code.
 */
#include "fileops/FNameEditor.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"

#include "RenameTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using RenameTest::Content;
using RenameTest::Touch;

namespace {

class FNameEditorTest : public RenameTest::RenameFixture {
 protected:
  // The body runs before viewer_ is destroyed, so deletions that were posted for later are carried
  // out while the window still exists.
  ~FNameEditorTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::shared_ptr<OrvelFile> Item(const std::string& name) { return MakeFile<OrvelFile>(Work(name)); }
  // Gives null when no sheet hangs below the window, which is how the tests detect a refusal.
  WinFileNameEdit* Sheet() { return viewer_->Window()->findChild<WinFileNameEdit*>(); }

  std::shared_ptr<RenameTest::FakeViewer> viewer_ = std::make_shared<RenameTest::FakeViewer>();
};

TEST_F(FNameEditorTest, RefusesItemsThatMayNotBeRenamed) {
  Touch(Work(".profile"));
  Touch(Work("secret.jpg"));
  // The listing names secret.jpg, so that file counts as hidden although its own name has no
  // leading dot.
  Touch(Work(".hidden"), "secret.jpg\n");
  Touch(Work("photo.jpg"));
  QWidget* window = viewer_->Window();
  FNameEditor::OpenEditor(window, Item("gone.jpg"), {});
  FNameEditor::OpenEditor(window, Item(".profile"), {});
  FNameEditor::OpenEditor(window, Item("secret.jpg"), {});
  FNameEditor::OpenEditor(window, nullptr, {});
  FNameEditor::OpenEditor(nullptr, Item("photo.jpg"), {});
  EXPECT_EQ(Sheet(), nullptr);
  // The same item now opens, which shows that the call before it was refused for its null window
  // and not for the file.
  FNameEditor::OpenEditor(window, Item("photo.jpg"), {});
  EXPECT_NE(Sheet(), nullptr);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(FNameEditorTest, RefusesTheTrashesFoldersAndTheSettingsFolder) {
  const TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  const TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  const fs::path reserved[] = {data.Path() / "Trash" / "files", Work(".Trash-1000") / "files",
                               config.Path() / "com.vantelo.orvel5" / "Search"};
  for (const fs::path& item : reserved) {
    SCOPED_TRACE(item.native());
    fs::create_directories(item);
    FNameEditor::OpenEditor(viewer_->Window(), MakeFile<OrvelFile>(item), {});
    EXPECT_EQ(Sheet(), nullptr);
  }
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(FNameEditorTest, RefusesALockedItem) {
  Touch(Work("photo.jpg"));
  if (!RenameTest::SetImmutable(Work("photo.jpg"), true)) GTEST_SKIP() << "this process may not set the immutable flag";
  FNameEditor::OpenEditor(viewer_->Window(), Item("photo.jpg"), {});
  // The flag is cleared before the check, because an immutable file could not be deleted with the
  // work folder.
  RenameTest::SetImmutable(Work("photo.jpg"), false);
  EXPECT_EQ(Sheet(), nullptr);
}

TEST_F(FNameEditorTest, LinkIsRenamedItselfNeverItsTarget) {
  Touch(Work("target.jpg"), "t");
  fs::create_symlink("target.jpg", Work("link.jpg"));
  auto item = Item("link.jpg");
  item->SetShouldResolveAlias(true);  // as a grid that opens aliases holds it
  FNameEditor::OpenEditor(viewer_->Window(), item, {});
  WinFileNameEdit* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("EFName"));
  // The field must show the link's own name even though the item is set to resolve aliases.
  EXPECT_EQ(field->text(), QStringLiteral("link.jpg"));
  field->setText(QStringLiteral("renamed.jpg"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(fs::is_symlink(Work("renamed.jpg")));
  // exists() follows links, and target.jpg is still there, so false means that the link's old name
  // is really gone.
  EXPECT_FALSE(fs::exists(Work("link.jpg")));
  EXPECT_EQ(Content(Work("target.jpg")), "t");
}

TEST_F(FNameEditorTest, EditNameOpensOnTheViewersWindowOnly) {
  Touch(Work("photo.jpg"));
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(nullptr, Item("photo.jpg"), {});
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(viewer_, nullptr, {});
  EXPECT_EQ(Sheet(), nullptr);
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(viewer_, Item("photo.jpg"), QStringLiteral("head"));
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_TRUE(Sheet()->isVisible());

  auto windowless = std::make_shared<RenameTest::FakeViewer>();
  windowless->DropWindow();
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(windowless, Item("photo.jpg"), {});  // nothing to open on
  EXPECT_TRUE(windowless->IsClosed());
}

}  // namespace
