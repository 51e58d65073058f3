// Under a real X server (Xvfb): the side bar's directory tree and preview in a window, driven
// by the real pointer through xdotool. With ORVEL_SCREENSHOT_DIR set, a screenshot of the side
// bar with its balloon is written there as sidebar-balloon.png.
#include "BrowserTestSupport.h"
#include "ThemeFixture.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/SideFilePreview.h"
#include "files/OrvelFile.h"
#include "support/TestSupport.h"
#include "widgets/BallonViewer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace sidebar_x11_test {

namespace fs = std::filesystem;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// A window holding the tree over the preview, as the folder window's side bar does. The volume
// "Volume" holds a few folders; "Pictures" and "Music" hold coloured pictures.
class SidebarX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Volume/Documents", "Volume/Music", "Volume/Pictures", "Volume/Projects"})
      fs::create_directories(Root() / d);
    const QColor colours[] = {QColor(0xE0, 0x60, 0x40), QColor(0x40, 0x90, 0xD0), QColor(0x60, 0xB0, 0x50),
                              QColor(0xD0, 0xB0, 0x30), QColor(0x90, 0x60, 0xC0)};
    int i = 0;
    for (const QColor& colour : colours) {
      QImage picture(160, 120, QImage::Format_RGB32);
      picture.fill(colour);
      ++i;
      for (const char* folder : {"Volume/Pictures", "Volume/Music"}) {
        const fs::path file = Root() / folder / QStringLiteral("IMG_%1.png").arg(i).toStdString();
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
      }
    }
    MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{Root() / "Volume"}; });
    ASSERT_TRUE(themes_.Apply(QStringLiteral("light"),
                              {"app.*fillColor=[&cECECEC]", "app.*textColor=[&c1E1E1E]", "app.*textSize=[12]",
                               "app.folderView.panel.*fillColor=[&cFFFFFF]", "app.folderView.panel.*textSize=[11]",
                               "app.folderView.dirList.*fillColor=[&cF2F2F2]",
                               "app.folderView.dirList.*textColor=[&c1E1E1E]", "app.folderView.dirList.*textSize=[12]",
                               "app.folderView.preview.*fillColor=[&cE6E6E6]", "app.balloon.*fillColor=[&cFFFFF0]"}));

    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("Folder"));
    window_->setGeometry(60, 60, 250, 560);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tree_ = new FolderViewerDirTree(window_.get());
    preview_ = new SideFilePreview(window_.get());
    tree_->setFixedHeight(260);
    layout->addWidget(tree_);
    layout->addWidget(preview_, 1);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window_.get(); }));
    tree_->Init(false);
    tree_->SetExpanded(0, true);
    tree_->SetListIndex(3);  // Pictures
    ASSERT_EQ(tree_->Cell(3, 0), QStringLiteral("Pictures"));
    preview_->SetFile(MakeFile<OrvelFile>(Root() / "Volume/Pictures"));
    const qint64 placeholder = preview_->CurrentImg().cacheKey();
    ASSERT_TRUE(PumpUntil([&] { return preview_->CurrentImg().cacheKey() != placeholder; }));
    PointerTo(QPoint(600, 600));
  }
  void TearDown() override {
    BrowserTest::AwaitBackgroundWork();
    window_.reset();
    MivoDirTree::SetVolumeSource(nullptr);
  }

  fs::path Root() const { return temp_.Path(); }
  static void Xdo(const QStringList& arguments) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0); }
  void PointerTo(QPoint global) {
    Xdo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
  }
  QRect RowOnScreen(int64_t row) const {
    const QRect r = tree_->visualRect(tree_->model()->index(int(row), 0));
    return QRect(tree_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  // Rests the pointer on a row until the balloon shows that row's folder.
  bool RestOn(int64_t row, const fs::path& folder) {
    PointerTo(RowOnScreen(row).center());
    return PumpUntil([&] {
      BallonViewer* b = tree_->PreviewBallon();
      return b && b->isVisible() && b->PreviewTarget() && b->PreviewTarget()->FolderItem() == folder;
    });
  }
  // The balloon lies beside the row: its tip aims into the row, its body off the tree.
  void ExpectBeside(int64_t row) {
    BallonViewer* balloon = tree_->PreviewBallon();
    ASSERT_NE(balloon, nullptr);
    const QRect r = RowOnScreen(row);
    const QRect tree(tree_->mapToGlobal(QPoint(0, 0)), tree_->size());
    EXPECT_GE(balloon->PDirection.y, r.top());
    EXPECT_LE(balloon->PDirection.y, r.bottom() + 1);
    const QRect body = balloon->frameGeometry();
    EXPECT_TRUE(body.left() > tree.right() || body.right() < tree.left()) << body.left() << " " << tree.right();
  }

  ThemeTest::Themes themes_;
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir temp_;
  std::unique_ptr<QWidget> window_;
  FolderViewerDirTree* tree_ = nullptr;
  SideFilePreview* preview_ = nullptr;
};

TEST_F(SidebarX11, TheBalloonShowsBesideTheRowWhileTheFolderWindowStaysActive) {
  ASSERT_TRUE(RestOn(2, Root() / "Volume/Music"));
  ExpectBeside(2);
  EXPECT_EQ(QApplication::activeWindow(), window_.get());
  BallonViewer* balloon = tree_->PreviewBallon();
  if (const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
    ASSERT_TRUE(PumpUntil([&] { return !balloon->PreviewImg().isNull(); }));
    PumpFor(300);
    const QRect area = window_->frameGeometry().united(balloon->frameGeometry()).adjusted(-10, -10, 10, 10);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("sidebar-balloon.png")), "PNG"));
  }

  // Onto the next row: the same balloon follows.
  ASSERT_TRUE(RestOn(3, Root() / "Volume/Pictures"));
  EXPECT_EQ(tree_->PreviewBallon(), balloon);
  ExpectBeside(3);
  EXPECT_EQ(QApplication::activeWindow(), window_.get());

  // Out of the tree: the balloon closes.
  PointerTo(QPoint(600, 600));
  EXPECT_TRUE(PumpUntil([&] { return tree_->PreviewBallon() == nullptr; }));
  EXPECT_EQ(tree_->FocusRowIndex(), -1);
}

}  // namespace sidebar_x11_test
