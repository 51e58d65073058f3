// The folder window's sidebar: the layout of tree, separator and preview box, the tree following
// the folder shown, clicks and drops on the tree, the side list in single view, and the two
// separators dragged with the mouse and painted.
#include "BrowserTestSupport.h"

#include "fileops/CopyMoveTestSupport.h"

#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerSep.h"
#include "browser/SideFilePreview.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskWaitRun.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "themes/OrvelStyleMng.h"
#include "panels/OrvelFolderListbox.h"
#include "widgets/MivoFolderTreeListItem.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <thread>

namespace BrowserTest {
namespace {

// Toolbar (58) and tab bar (23) above the sidebar.
constexpr int kSidebarTop = 81;

QUrl UrlOf(const fs::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

class FolderWindowSidebarTest : public BrowserFixture {
 protected:
  FolderWindowSidebarTest() {
    MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  }
  ~FolderWindowSidebarTest() override { MivoDirTree::SetVolumeSource(nullptr); }

  // A viewer on the folder whose content area is width x height, after the full redraw that
  // follows a resize once it has settled: the counts of a test start from a quiet window.
  std::shared_ptr<ViewerInterface> Open(const fs::path& folder, int width = 980, int height = 720) {
    auto viewer = OpenViewer(folder);
    window_ = WindowOf(viewer);
    EXPECT_TRUE(window_);
    // Every pass is counted with the number of selected items it found. The counts are shared
    // with the window's handlers, which may outlive this fixture until the window is deleted.
    Watched(window_).onPass = [passes = passes_, v = std::weak_ptr<ViewerInterface>(viewer)] {
      if (const auto live = v.lock()) passes->push_back(live->Selection()->Count());
    };
    auto fullRedraws = std::make_shared<int>(0);
    Watched(window_).onFullRedraw = [fullRedraws] { ++*fullRedraws; };
    viewer->Status()->ContainerWidth = width;
    viewer->Status()->ContainerHeight = height;
    viewer->Redraw(true);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return *fullRedraws >= 2; }));
    EXPECT_TRUE(ViewerTest::AwaitSettled(*window_));
    passes_->clear();
    return viewer;
  }
  int Passes() const { return static_cast<int>(passes_->size()); }

  // The tree row holding the folder; -1 when none does.
  int64_t RowOf(const fs::path& folder) const {
    FolderViewerDirTree* tree = window_->MDirList();
    for (int64_t row = 0; row < tree->RowCount(); ++row)
      if (auto node = std::dynamic_pointer_cast<MivoFolderTreeListItem>(tree->GetItemForRow(row)))
        if (node->FolderItem() == folder) return row;
    return -1;
  }
  QPoint TreeRowPoint(int64_t row) const {
    FolderViewerDirTree* tree = window_->MDirList();
    return tree->visualRect(tree->model()->index(static_cast<int>(row), 0)).center();
  }
  // A press and release at p on the view's viewport.
  static void Click(QAbstractItemView* view, QPoint p) {
    const QPoint global = view->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
  }
  // A drag of the URLs entering the tree and dropped at p of its viewport, its source allowing
  // the actions; whether the tree took the drag. told: the action the source was told.
  bool DropOnTree(const QList<QUrl>& urls, QPoint p, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction,
                  Qt::DropAction* told = nullptr) {
    QWidget* port = window_->MDirList()->viewport();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(p, allowed, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(p), allowed, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    if (told) *told = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    // The copy or move it handed over carried out on the engine's workers, then told here; the
    // window's own events wait, so that what it does after the drop is seen alone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CopyMoveExecutor::Workers()->IsRunning() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    QCoreApplication::sendPostedEvents();
    return true;
  }

  // Presses the separator at its middle, moves the pointer through the offsets from there and
  // lets go at the last.
  static void Drag(QWidget* sep, std::initializer_list<QPoint> path) {
    const QPoint start(sep->width() / 2, sep->height() / 2);
    const QPoint pressed = sep->mapToGlobal(start);
    QTest::mousePress(sep, Qt::LeftButton, {}, start);
    QPoint last = pressed;
    for (const QPoint& offset : path) {
      last = pressed + offset;
      QTest::mouseMove(sep, sep->mapFromGlobal(last));
    }
    QTest::mouseRelease(sep, Qt::LeftButton, {}, sep->mapFromGlobal(last));
  }
  static void Drag(QWidget* sep, QPoint offset) { Drag(sep, {offset}); }

  WinTabFolderView* window_ = nullptr;
  // The number of selected items each pass found.
  std::shared_ptr<std::vector<int64_t>> passes_ = std::make_shared<std::vector<int64_t>>();
};

TEST_F(FolderWindowSidebarTest, ThePreviewBoxSitsAtTheSidebarsBottomUnderTheTreeAndTheSeparator) {
  struct Case {
    const char* name;
    int sidebarHeight;
    int64_t previewboxSize;
    bool single;
    int box;  // the box's height; 0 also hides it
  };
  const Case cases[] = {
      {"room for less than the size", 300, 250, false, 200},
      {"room for the size", 350, 250, false, 250},
      {"single view: the list", 350, 250, true, 250},
      {"size 0", 350, 0, false, 0},
      {"negative size", 350, -5, true, 0},
  };
  const fs::path folder = MakeFolder("pics", {"a.txt"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = Open(folder, 980, kSidebarTop + c.sidebarHeight);
    // The box changes in a pass of its own: a pass that resizes the window runs a second one
    // inside it, which shows the box chosen (even one of height 0) again.
    viewer->Status()->PreviewboxSize = c.previewboxSize;
    viewer->Status()->GetStatus()->SingleView = c.single;
    viewer->Redraw(true);
    ASSERT_EQ(window_->MSidebar()->height(), c.sidebarHeight);
    QWidget* box = c.single ? static_cast<QWidget*>(window_->MPreviewS()) : window_->MPreviewM();
    QWidget* other = c.single ? static_cast<QWidget*>(window_->MPreviewM()) : window_->MPreviewS();
    const int sidebarBottom = kSidebarTop + c.sidebarHeight;
    EXPECT_EQ(box->height(), c.box);
    EXPECT_EQ(box->isVisibleTo(window_->MSidebar()), c.box > 0);
    EXPECT_FALSE(other->isVisibleTo(window_->MSidebar()));
    if (c.box > 0) {
      EXPECT_EQ(window_->Sidebar().ContentTop(box), sidebarBottom - c.box);
    }
    EXPECT_EQ(window_->MDirList()->height(), c.sidebarHeight - c.box - 10);
    EXPECT_EQ(window_->Sidebar().ContentTop(window_->MDirList()), kSidebarTop);
    // The separator right under the tree, over the box.
    EXPECT_EQ(window_->Sidebar().ContentTop(window_->MSidebarSepV()), sidebarBottom - c.box - 10);
    EXPECT_EQ(viewer->Status()->PreviewboxSize, c.previewboxSize);
    EXPECT_EQ(window_->MSideSep()->geometry(), QRect(240, kSidebarTop, 10, c.sidebarHeight));
    viewer->Close();
  }
}

TEST_F(FolderWindowSidebarTest, ASidebarLowerThan100HasNoBoxAndTheSeparatorAtItsBottom) {
  // The window's content is never that low: the step is given such a sidebar directly.
  auto viewer = Open(MakeFolder("pics"));
  window_->MSidebar()->resize(240, 90);
  window_->Sidebar().MUpdateSidebar(viewer->Status(), false, nullptr);
  EXPECT_EQ(window_->MPreviewM()->height(), 0);
  EXPECT_FALSE(window_->MPreviewM()->isVisibleTo(window_->MSidebar()));
  EXPECT_EQ(window_->MDirList()->height(), 80);
  EXPECT_EQ(window_->Sidebar().ContentTop(window_->MSidebarSepV()) + 10, kSidebarTop + 90);
  EXPECT_EQ(viewer->Status()->PreviewboxSize, 250);
}

TEST_F(FolderWindowSidebarTest, AHiddenSidebarLeavesTheVerticalSeparatorAtTheLeftEdgeOverTheSidebarsHeight) {
  auto viewer = Open(MakeFolder("pics"));
  viewer->Status()->SidebarVisible = false;
  viewer->Status()->ToolbarVisible = false;
  viewer->Redraw(true);
  EXPECT_FALSE(window_->MSidebar()->isVisible());
  EXPECT_EQ(window_->MSideSep()->geometry(), QRect(0, 23, 10, 697));
}

TEST_F(FolderWindowSidebarTest, TheTreeSelectsTheRowOfTheFolderShownComparingPathsExactly) {
  const fs::path c = MakeFolder("a/b/c");
  const fs::path upper = MakeFolder("Photos");
  const fs::path lower = MakeFolder("photos");
  auto viewer = Open(c);
  FolderViewerDirTree* tree = window_->MDirList();
  EXPECT_EQ(tree->GetFolderItem(), c);
  ASSERT_GE(RowOf(c), 0);
  EXPECT_TRUE(tree->Expanded(RowOf(home_.Path() / "a")));
  EXPECT_TRUE(tree->Expanded(RowOf(home_.Path() / "a/b")));
  for (const fs::path& shown : {lower, upper, lower}) {
    SCOPED_TRACE(shown.filename().string());
    viewer->Open(FolderOf(shown));
    viewer->Redraw();
    EXPECT_EQ(tree->GetFolderItem(), shown);
    EXPECT_EQ(tree->ListIndex(), RowOf(shown));
  }
}

TEST_F(FolderWindowSidebarTest, AClickOnTheShownFoldersRowIsSkippedAndAnotherRowOpensInTheTab) {
  const fs::path c = MakeFolder("a/b/c");
  const fs::path b = home_.Path() / "a/b";
  auto viewer = Open(c);
  FolderViewerDirTree* tree = window_->MDirList();
  const int64_t history = HistoryLength(*viewer);
  log_.Take();
  tree->SetListIndex(-1);
  EXPECT_EQ(log_.Take("!WinTabFolderView.MDirList|"), QStringList{"!WinTabFolderView.MDirList|Invalid Folder : Item = Nil"});
  // A real click on the row of the folder shown.
  Click(tree, TreeRowPoint(RowOf(c)));
  EXPECT_EQ(log_.Take("!WinTabFolderView.MDirList|"), QStringList{"!WinTabFolderView.MDirList|Skip Change : F = c"});
  EXPECT_EQ(HistoryLength(*viewer), history);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);

  Click(tree, TreeRowPoint(RowOf(b)));
  EXPECT_EQ(viewer->Folder()->FolderItem(), b);
  EXPECT_EQ(HistoryLength(*viewer), history + 1);
  EXPECT_EQ(tree->GetFolderItem(), b);
  // The pass after the navigation finds the row already on the folder.
  EXPECT_TRUE(log_.Take("!WinTabFolderView.MDirList|").isEmpty());
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);

  // With Alt held the row's folder opens in a new window.
  keys_->modifiers = Qt::AltModifier;
  Click(tree, TreeRowPoint(RowOf(c)));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  EXPECT_EQ(viewer->Folder()->FolderItem(), b);
  EXPECT_EQ(HistoryLength(*viewer), history + 1);
}

TEST_F(FolderWindowSidebarTest, ThePreviewBoxFollowsTheFolderShownByTheTreeOrANewTab) {
  const fs::path a = MakeFolder("a");
  const fs::path b = MakeFolder("b");
  WritePicture(a / "1.png", "PNG");
  WritePicture(b / "2.png", "PNG");
  const struct {
    const char* what;
    std::function<void(ViewerInterface&)> change;
  } cases[] = {{"a click on the tree", [&](ViewerInterface&) { Click(window_->MDirList(), TreeRowPoint(RowOf(b))); }},
               {"a new tab", [&](ViewerInterface& viewer) {
                  viewer.OpenTab(FolderOf(b));
                  viewer.Redraw(true);
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto viewer = Open(a);
    viewer->SelectAtNum(1, false, false);
    viewer->Redraw(true);
    SideFilePreview* box = window_->MPreviewM();
    ASSERT_TRUE(box->GetTarget());
    ASSERT_EQ(box->GetTarget()->FolderItem(), a / "1.png");
    c.change(*viewer);
    ASSERT_EQ(viewer->Folder()->FolderItem(), b);
    EXPECT_EQ(box->GetFolder(), viewer->Folder());
    const std::shared_ptr<OrvelFile> shown = box->GetTarget();
    EXPECT_TRUE(!shown || shown->FolderItem().parent_path() == b) << shown->FolderItem();
    ViewerTest::CloseAllViewers();
  }
}

TEST_F(FolderWindowSidebarTest, AShownFolderDeletedWithItsRowSelectedLeavesTheTreeAlone) {
  const fs::path c = MakeFolder("a/b/c");
  auto viewer = Open(c);
  const int64_t row = window_->MDirList()->ListIndex();
  fs::remove_all(c);
  log_.Take();
  viewer->Redraw(true);
  EXPECT_EQ(window_->MDirList()->GetFolderItem(), c);
  EXPECT_EQ(window_->MDirList()->ListIndex(), row);
  EXPECT_TRUE(log_.Take("!WinTabFolderView.MDirList|").isEmpty());
}

TEST_F(FolderWindowSidebarTest, TheListIsHandedTheSameFocusFileOnlyAgainAfterTheBoxChangedSize) {
  const fs::path folder = MakeFolder("pics");
  for (const char* name : {"1.png", "2.png", "3.png"}) WritePicture(folder / name, "PNG");
  auto viewer = Open(folder);
  viewer->SelectAtNum(2, false, false);
  viewer->Status()->GetStatus()->SingleView = true;
  viewer->Status()->GetStatus()->FirstIndex = 1;
  viewer->Redraw(true);
  OrvelFolderListbox* list = window_->MPreviewS();
  int handed = 0;
  list->FileChanged = [&, inner = list->FileChanged] {
    ++handed;
    inner();
  };
  const std::shared_ptr<OrvelFile> target = list->GetTarget();
  ASSERT_TRUE(target);
  viewer->Redraw(true);
  EXPECT_EQ(handed, 0);
  viewer->Status()->PreviewboxSize = 200;
  viewer->Redraw(true);
  EXPECT_EQ(handed, 1);
  EXPECT_EQ(list->GetTarget(), target);
}

// A solid picture of the colour and width, its modification time set to when (whole seconds
// apart: caches of thumbnails keep times in seconds). Its folder's time is moved there too, as a
// new entry moves it, or left as it was, as a file rewritten in place leaves it.
enum class FolderTime { Moved, Kept };
void WriteSolid(const fs::path& path, QColor colour, fs::file_time_type when, FolderTime folderTime = FolderTime::Moved,
                int width = 40) {
  const fs::path folder = path.parent_path();
  const auto folderWas = fs::last_write_time(folder);
  QImage picture(width, 30, QImage::Format_RGB32);
  picture.fill(colour);
  const fs::path written = fs::path(path).concat(".new");
  ASSERT_TRUE(picture.save(QFile::decodeName(written.c_str()), "PNG"));
  fs::rename(written, path);
  fs::last_write_time(path, when);
  fs::last_write_time(folder, folderTime == FolderTime::Moved ? when : folderWas);
}

QRgb CentreOf(const QImage& picture) {
  return picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
}

// The grid's cell and the preview box follow the focused file, whether its folder changed with
// it or not, and whatever way its time moved.
TEST_F(FolderWindowSidebarTest, ThePreviewBoxAndTheCellShowTheFocusedFilesCurrentPicture) {
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  using std::chrono::seconds;
  const struct {
    const char* what;
    const char* written;
    QColor colour;
    QRgb shown;
    seconds after;  // the new time against the first picture's
    FolderTime folderTime;
    int width;
  } cases[] = {
      {"the focused file rewritten", "c.png", Qt::blue, qRgb(0, 0, 255), seconds(60), FolderTime::Moved, 40},
      {"copies listed before the focused file", "a_old.png", Qt::green, qRgb(255, 0, 0), seconds(60),
       FolderTime::Moved, 40},
      {"the focused file rewritten, its folder as it was", "c.png", Qt::blue, qRgb(0, 0, 255), seconds(60),
       FolderTime::Kept, 40},
      {"another picture copied over with an older time", "c.png", Qt::blue, qRgb(0, 0, 255), seconds(-60),
       FolderTime::Kept, 40},
      {"another picture of another size at the same time", "c.png", Qt::blue, qRgb(0, 0, 255), seconds(0),
       FolderTime::Kept, 60},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = MakeFolder(("pics" + std::to_string(++n)).c_str());
    const auto first = std::chrono::floor<seconds>(fs::file_time_type::clock::now()) + seconds(60);
    WriteSolid(folder / "c.png", Qt::red, first);
    auto viewer = Open(folder);
    viewer->SelectAtNum(1, false, false);
    viewer->Redraw(true);
    SideFilePreview* box = window_->MPreviewM();
    // The box's own picture is made, not only its placeholder.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !box->Waiter() || !box->Waiter()->IsEnableToStop(); }));
    AwaitBackgroundWork();
    ASSERT_EQ(CentreOf(box->CurrentImg()), qRgb(255, 0, 0));
    // The grid cell's picture: the focused item's preview.
    const auto cellShows = [&](QRgb colour) {
      const std::shared_ptr<OrvelFolder> shown = viewer->Folder();
      const std::shared_ptr<OrvelFile> focused = shown->GetContentsAtNum(shown->GetFocusedNum());
      return focused && CentreOf(focused->HeldPreview(1, true)) == colour;
    };
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return cellShows(qRgb(255, 0, 0)); }, 20000));

    WriteSolid(folder / c.written, c.colour, first + c.after, c.folderTime, c.width);
    // The window's own updater finds the change, in the folder or in the file.
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
      return box->GetTarget() && box->GetTarget()->FolderItem() == folder / "c.png" &&
             CentreOf(box->CurrentImg()) == c.shown;
    }, 20000)) << (box->GetTarget() ? box->GetTarget()->FolderItem() : fs::path());
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return cellShows(c.shown); }, 20000));
    EXPECT_EQ(viewer->Selection()->Count(), 1);
    ViewerTest::CloseAllViewers();
  }
}

class FolderWindowDropTest : public FolderWindowSidebarTest {
 protected:
  FolderWindowDropTest() {
    a_ = MakeFolder("a");
    b_ = MakeFolder("b");
    WritePicture(a_ / "photo.jpg", "JPEG");
    WritePicture(a_ / "other.jpg", "JPEG");
  }
  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path a_, b_;
  CopyMoveTest::ScopedScript script_;
};

TEST_F(FolderWindowDropTest, FilesDroppedOnARowAreMovedOrWithCtrlCopiedIntoItsFolder) {
  auto viewer = Open(a_);
  const QList<QUrl> both{UrlOf(a_ / "photo.jpg"), UrlOf(a_ / "other.jpg")};
  ASSERT_TRUE(DropOnTree(both, TreeRowPoint(RowOf(b_))));
  EXPECT_EQ(Names(a_), std::vector<std::string>{});
  EXPECT_EQ(Names(b_), (std::vector<std::string>{"other.jpg", "photo.jpg"}));

  keys_->modifiers = Qt::ControlModifier;
  ASSERT_TRUE(DropOnTree({UrlOf(b_ / "photo.jpg")}, TreeRowPoint(RowOf(a_))));
  EXPECT_EQ(Names(a_), std::vector<std::string>{"photo.jpg"});
  EXPECT_EQ(Names(b_), (std::vector<std::string>{"other.jpg", "photo.jpg"}));
  // Onto the row of their own folder: copies under free names.
  ASSERT_TRUE(DropOnTree({UrlOf(a_ / "photo.jpg")}, TreeRowPoint(RowOf(a_))));
  EXPECT_EQ(Names(a_), (std::vector<std::string>{"photo.jpg", "photo_2.jpg"}));
  EXPECT_TRUE(script_.dialogs->alerts.empty());
  EXPECT_TRUE(log_.Take("!WinTabFolderView.MDirList.DropObject|").isEmpty());
  // The window neither navigates nor redraws after a drop.
  EXPECT_EQ(viewer->Folder()->FolderItem(), a_);
  EXPECT_EQ(Passes(), 0);
}

// A source that allows a copy alone gets a copy, Ctrl or not, and is told so; one that allows a
// move alone gets a move.
TEST_F(FolderWindowDropTest, ADropOnARowDoesWhatItsSourceAllows) {
  Open(a_);
  const struct {
    Qt::DropActions allowed;
    Qt::KeyboardModifiers keys;
    Qt::DropAction told;
  } cases[] = {{Qt::CopyAction, Qt::NoModifier, Qt::CopyAction},
               {Qt::CopyAction, Qt::ControlModifier, Qt::CopyAction},
               {Qt::MoveAction, Qt::ControlModifier, Qt::MoveAction}};
  for (const auto& c : cases) {
    keys_->modifiers = c.keys;
    Qt::DropAction told = Qt::IgnoreAction;
    ASSERT_TRUE(DropOnTree({UrlOf(a_ / "photo.jpg")}, TreeRowPoint(RowOf(b_)), c.allowed, &told));
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(fs::exists(a_ / "photo.jpg"), c.told == Qt::CopyAction);
    EXPECT_TRUE(fs::exists(b_ / "photo.jpg"));
    fs::remove(a_ / "photo.jpg");
    fs::rename(b_ / "photo.jpg", a_ / "photo.jpg");
  }
  EXPECT_TRUE(script_.dialogs->alerts.empty());
}

TEST_F(FolderWindowDropTest, DropsBelowTheRowsOntoAGoneFolderOrWithoutLocalFilesDoNothing) {
  Open(a_);
  FolderViewerDirTree* tree = window_->MDirList();
  const auto before = CopyMoveTest::Snapshot(home_.Path());
  keys_->modifiers = Qt::ControlModifier;
  // Below the last row.
  const QRect last = tree->visualRect(tree->model()->index(static_cast<int>(tree->RowCount() - 1), 0));
  ASSERT_LT(last.bottom() + 20, tree->viewport()->height());
  ASSERT_TRUE(DropOnTree({UrlOf(a_ / "photo.jpg")}, QPoint(20, last.bottom() + 20)));
  // Only remote items: refused on entering; handed over anyway, nothing to do.
  const QList<QUrl> remote{QUrl(QStringLiteral("https://example.org/photo.jpg"))};
  EXPECT_FALSE(DropOnTree(remote, TreeRowPoint(RowOf(b_))));
  QMimeData remoteData;
  remoteData.setUrls(remote);
  window_->Sidebar().MDirList_DropObject(&remoteData, RowOf(b_), Qt::MoveAction);
  // A row whose folder is gone.
  const int64_t rowB = RowOf(b_);
  fs::remove_all(b_);
  ASSERT_TRUE(DropOnTree({UrlOf(a_ / "photo.jpg")}, TreeRowPoint(rowB)));
  fs::create_directories(b_);
  EXPECT_EQ(CopyMoveTest::Snapshot(home_.Path()), before);
  EXPECT_TRUE(script_.dialogs->alerts.empty());
  EXPECT_TRUE(log_.Take("!WinTabFolderView.MDirList.DropObject|").isEmpty());
}

TEST_F(FolderWindowDropTest, AFailingCopyIsShownByTheCopyEngineAndLoggedWithTheTarget) {
  Open(a_);
  const auto before = CopyMoveTest::Snapshot(home_.Path());
  // A folder copied into itself is refused.
  keys_->modifiers = Qt::ControlModifier;
  ASSERT_TRUE(DropOnTree({UrlOf(b_)}, TreeRowPoint(RowOf(b_))));
  ASSERT_EQ(script_.dialogs->alerts.size(), 1u);
  EXPECT_TRUE(script_.dialogs->alerts[0].message.startsWith(QStringLiteral("コピーに失敗しました")))
      << script_.dialogs->alerts[0].message.toStdString();
  EXPECT_EQ(log_.Take("!WinTabFolderView.MDirList.DropObject|"),
            QStringList{QStringLiteral("!WinTabFolderView.MDirList.DropObject|ファイルの移動に失敗しました(to=") +
                        QFile::decodeName(b_.c_str()) + ")"});
  EXPECT_EQ(CopyMoveTest::Snapshot(home_.Path()), before);
}

class FolderWindowSideListTest : public FolderWindowSidebarTest {
 protected:
  // Single view of five pictures showing item 2, the focused one.
  std::shared_ptr<ViewerInterface> OpenSingle() {
    const fs::path folder = MakeFolder("pics");
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) WritePicture(folder / name, "PNG");
    auto viewer = Open(folder);
    viewer->Status()->GetStatus()->SingleView = true;
    viewer->Status()->GetStatus()->FirstIndex = 1;
    viewer->Redraw(true);
    passes_->clear();
    return viewer;
  }
  QPoint ListRowPoint(int row) const {
    OrvelFolderListbox* list = window_->MPreviewS();
    return list->visualRect(list->model()->index(row, 0)).center();
  }
  static std::vector<int64_t> SelectedNums(ViewerInterface& viewer) { return viewer.Folder()->SelectionIndex(); }
};

TEST_F(FolderWindowSideListTest, AClickOnAListRowShowsThatItemAndTheRowFollowsTheFocus) {
  auto viewer = OpenSingle();
  OrvelFolderListbox* list = window_->MPreviewS();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->ListIndex(), 1);
  Click(list, ListRowPoint(4));
  EXPECT_EQ(Passes(), 1);
  EXPECT_EQ(viewer->Folder()->GetFocusedNum(), 5);
  EXPECT_EQ(SelectedNums(*viewer), std::vector<int64_t>{5});
  EXPECT_EQ(viewer->Status()->GetStatus()->FirstIndex, 4);
  EXPECT_EQ(list->ListIndex(), 4);
  // A pass after the focus moved elsewhere brings the row along.
  viewer->SelectAtNum(3, false, true);
  viewer->Redraw(true);
  EXPECT_EQ(list->ListIndex(), 2);
}

TEST_F(FolderWindowSideListTest, AClickOnASelectedUnfocusedRowChangesNothing) {
  auto viewer = OpenSingle();
  std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  folder->SetSelect(4, true);
  folder->SetSelect(2, true);  // focused
  Click(window_->MPreviewS(), ListRowPoint(3));
  EXPECT_EQ(Passes(), 0);
  EXPECT_EQ(folder->GetFocusedNum(), 2);
  EXPECT_EQ(SelectedNums(*viewer), (std::vector<int64_t>{2, 4}));
}

TEST_F(FolderWindowSideListTest, ClearingTheListsSelectionClearsTheFoldersAndRedraws) {
  auto viewer = OpenSingle();
  window_->MPreviewS()->clearSelection();
  // The one pass found the folder's selection empty (it then shows the picture again).
  EXPECT_EQ(*passes_, std::vector<int64_t>{0});
}

using FolderWindowSeparatorTest = FolderWindowSidebarTest;

TEST_F(FolderWindowSeparatorTest, AMoveOfTwoPixelsOrLessDragsNothing) {
  auto viewer = Open(MakeFolder("pics"));
  FolderViewerSep* sepV = window_->MSidebarSepV();
  FolderViewerSep* side = window_->MSideSep();
  const QRect sepVBefore = sepV->geometry();
  const QRect sideBefore = side->geometry();
  Drag(sepV, QPoint(2, -2));
  Drag(side, QPoint(-2, 2));
  EXPECT_EQ(sepV->geometry(), sepVBefore);
  EXPECT_EQ(side->geometry(), sideBefore);
  EXPECT_EQ(viewer->Status()->PreviewboxSize, 250);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 240);
  EXPECT_EQ(Passes(), 0);
}

TEST_F(FolderWindowSeparatorTest, BeforeTheViewerOpensTheVerticalSeparatorTakesNoDrag) {
  WinTabFolderView window;
  window.show();  // as a viewer's first update shows it
  FolderViewerSep* sep = window.MSideSep();
  ASSERT_TRUE(sep->isVisible());
  const QRect before = sep->geometry();
  Drag(sep, QPoint(-100, 0));
  EXPECT_EQ(sep->geometry(), before);
}

TEST_F(FolderWindowSeparatorTest, TheHorizontalSeparatorStopsAt100AndTheSidebarsHeightLess100) {
  // A sidebar 600 high.
  auto viewer = Open(MakeFolder("pics"), 980, kSidebarTop + 600);
  FolderViewerSep* sep = window_->MSidebarSepV();
  ASSERT_EQ(window_->Sidebar().ContentTop(sep), kSidebarTop + 600 - 250 - 10);
  // Up to a top of 40: it stops at 100, and the box's height below it is stored.
  Drag(sep, QPoint(0, 40 - window_->Sidebar().ContentTop(sep)));
  EXPECT_EQ(viewer->Status()->PreviewboxSize, kSidebarTop + 600 - 110);
  // The pass then limits the box to the sidebar's height less 100.
  EXPECT_EQ(window_->MPreviewM()->height(), 500);
  // Down to 550: it stops at 500 and stays there.
  Drag(sep, QPoint(0, 550 - window_->Sidebar().ContentTop(sep)));
  EXPECT_EQ(window_->Sidebar().ContentTop(sep), 500);
  EXPECT_EQ(viewer->Status()->PreviewboxSize, kSidebarTop + 600 - 510);
  // Sideways it does not move.
  EXPECT_EQ(sep->x(), -1);
}

TEST_F(FolderWindowSeparatorTest, MovingTheHorizontalSeparatorStoresTheHeightBelowIt) {
  auto viewer = Open(MakeFolder("pics"), 980, 720);
  FolderViewerSep* sep = window_->MSidebarSepV();
  Drag(sep, QPoint(0, 400 - window_->Sidebar().ContentTop(sep)));
  EXPECT_EQ(viewer->Status()->PreviewboxSize, 310);
  EXPECT_EQ(window_->Sidebar().ContentTop(sep), 400);
  EXPECT_EQ(window_->MPreviewM()->height(), 310);
  EXPECT_GE(Passes(), 1);
}

TEST_F(FolderWindowSeparatorTest, TheVerticalSeparatorSetsTheSidebarsWidthUpToTheWindowsWidthLess80) {
  auto viewer = Open(MakeFolder("pics"), 980, 720);
  FolderViewerSep* sep = window_->MSideSep();
  Drag(sep, QPoint(960 - sep->x(), 30));
  EXPECT_EQ(sep->x(), 900);
  EXPECT_EQ(sep->y(), kSidebarTop);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 900);
  EXPECT_EQ(window_->MSidebar()->width(), 900);
}

TEST_F(FolderWindowSeparatorTest, ReleasedAt69OrLessTheSidebarHidesAndTheViewMenuBringsItsWidthBack) {
  auto viewer = Open(MakeFolder("pics"), 980, 720);
  FolderViewerSep* sep = window_->MSideSep();
  Drag(sep, QPoint(70 - sep->x(), 0));
  EXPECT_TRUE(viewer->Status()->SidebarVisible);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 70);
  EXPECT_EQ(window_->MSidebar()->width(), 70);

  // From 70 over 60 to 69: hidden, keeping the width the sidebar had before this drag.
  Drag(sep, {QPoint(-10, 0), QPoint(-1, 0)});
  EXPECT_FALSE(viewer->Status()->SidebarVisible);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 70);
  EXPECT_FALSE(window_->MSidebar()->isVisible());
  EXPECT_EQ(sep->x(), 0);

  const MenuHandlerTable::Handler showSidebar = window_->MenuHandlers().Find(QStringLiteral("ViewSideBar"));
  ASSERT_TRUE(showSidebar);
  showSidebar();
  EXPECT_TRUE(window_->MSidebar()->isVisible());
  EXPECT_EQ(window_->MSidebar()->width(), 70);
  EXPECT_EQ(sep->x(), 70);
}

TEST_F(FolderWindowSeparatorTest, AWideSidebarDraggedToTheEdgeComesBackAtItsWidth) {
  auto viewer = Open(MakeFolder("pics"), 980, 720);
  FolderViewerSep* sep = window_->MSideSep();
  Drag(sep, QPoint(-sep->x() + 5, 0));
  EXPECT_FALSE(viewer->Status()->SidebarVisible);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 240);
  window_->MenuHandlers().Find(QStringLiteral("ViewSideBar"))();
  EXPECT_EQ(window_->MSidebar()->geometry(), QRect(0, kSidebarTop, 240, 639));
  EXPECT_EQ(sep->x(), 240);
}

TEST_F(FolderWindowSeparatorTest, TheSeparatorOfAHiddenSidebarDraggedOutShowsItAtThatWidth) {
  auto viewer = Open(MakeFolder("pics"), 980, 720);
  viewer->Status()->SidebarVisible = false;
  viewer->Redraw(true);
  FolderViewerSep* sep = window_->MSideSep();
  ASSERT_EQ(sep->x(), 0);
  Drag(sep, QPoint(200, 0));
  EXPECT_TRUE(viewer->Status()->SidebarVisible);
  EXPECT_EQ(viewer->Status()->SidebarWidth, 200);
  EXPECT_EQ(window_->MSidebar()->geometry(), QRect(0, kSidebarTop, 200, 639));
  EXPECT_EQ(sep->x(), 200);
}

// The separator drawn on its own with the fixture theme's colours.
class FolderViewerSepTest : public ::testing::Test {
 protected:
  FolderViewerSepTest() {
    EXPECT_TRUE(themes_.Apply(QStringLiteral("separators"), {QStringLiteral("app.folderView.sep.*fillColor=") + StyleColor(kFill),
                                                          QStringLiteral("app.folderView.sep.*lineColor=") + StyleColor(kLine),
                                                          QStringLiteral("app.folderView.sep.*lineWidth=[1]")}));
  }
  // The separator of that size shown once (it takes its style) and drawn into a picture.
  QImage Painted(int width, int height) {
    FolderViewerSep sep;
    sep.resize(width, height);
    sep.show();
    EXPECT_EQ(sep.FillColor, kFill);
    EXPECT_EQ(sep.LineColor, kLine);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    sep.render(&picture);
    return picture;
  }
  static QColor At(const QImage& picture, int x, int y) { return picture.pixelColor(x, y); }

  const QColor kFill{0x30, 0x60, 0x90};
  const QColor kLine{0xF0, 0x20, 0x10};
  ThemeTest::Themes themes_;
};

TEST_F(FolderViewerSepTest, ATallBarHasLinesAlongItsSidesAndADotInTheMiddle) {
  const QImage bar = Painted(10, 300);
  for (const int y : {0, 1, 147, 150, 298, 299}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(At(bar, 0, y), kLine);
    EXPECT_EQ(At(bar, 9, y), kLine);
    EXPECT_EQ(At(bar, 1, y), kFill);  // crisp lines: no blend beside them
    EXPECT_EQ(At(bar, 8, y), kFill);
  }
  EXPECT_EQ(At(bar, 5, 10), kFill);
  // The dot: diameter 6 in the square at (2, 147).
  for (const QPoint p : {QPoint(4, 149), QPoint(5, 150), QPoint(3, 150), QPoint(6, 150), QPoint(5, 148), QPoint(5, 151)})
    EXPECT_EQ(At(bar, p.x(), p.y()), kLine) << p.x() << "," << p.y();
  EXPECT_EQ(At(bar, 5, 146), kFill);
  EXPECT_EQ(At(bar, 5, 153), kFill);
  // The corners of its square lie outside the circle: blended, nearer the face.
  EXPECT_NE(At(bar, 2, 147), kLine);
}

TEST_F(FolderViewerSepTest, AWideOrSquareBarHasItsLinesAlongTheTopAndBottom) {
  const QImage wide = Painted(127, 10);
  for (const int x : {0, 1, 60, 126}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(At(wide, x, 0), kLine);
    EXPECT_EQ(At(wide, x, 9), kLine);
    EXPECT_EQ(At(wide, x, 1), kFill);
    EXPECT_EQ(At(wide, x, 8), kFill);
  }
  // The dot's square at (60.5, 2): its centre at (63.5, 5).
  EXPECT_EQ(At(wide, 63, 4), kLine);
  EXPECT_EQ(At(wide, 63, 5), kLine);
  EXPECT_EQ(At(wide, 61, 5), kLine);
  EXPECT_EQ(At(wide, 59, 5), kFill);
  EXPECT_EQ(At(wide, 67, 5), kFill);
  EXPECT_EQ(At(wide, 20, 5), kFill);

  const QImage square = Painted(20, 20);
  EXPECT_EQ(At(square, 10, 0), kLine);
  EXPECT_EQ(At(square, 10, 19), kLine);
  EXPECT_EQ(At(square, 0, 3), kFill);
  EXPECT_EQ(At(square, 19, 3), kFill);
}

TEST_F(FolderViewerSepTest, TheCursorSlotsHoldNoCursorSoTheArrowShows) {
  // A child, as in the window: a window always keeps a cursor of its own.
  QWidget parent;
  parent.resize(50, 120);
  auto* sep = new FolderViewerSep(&parent);
  sep->setGeometry(20, 10, 10, 100);
  sep->MouseDown = [](int64_t, int64_t) { return true; };
  sep->setCursor(Qt::PointingHandCursor);
  parent.show();
  EXPECT_FALSE(sep->testAttribute(Qt::WA_SetCursor));
  sep->setCursor(Qt::PointingHandCursor);
  QTest::mousePress(sep, Qt::LeftButton, {}, QPoint(5, 50));
  EXPECT_FALSE(sep->testAttribute(Qt::WA_SetCursor));
  sep->setCursor(Qt::PointingHandCursor);
  QTest::mouseRelease(sep, Qt::LeftButton, {}, QPoint(5, 50));
  EXPECT_FALSE(sep->testAttribute(Qt::WA_SetCursor));
}

TEST_F(FolderWindowSidebarTest, TheSidebarStacksTheTreeTheSplitterAndThePreviewBox) {
  auto viewer = OpenViewer(MakeFolder("pics"));
  viewer->Status()->ContainerHeight = 720;
  viewer->Redraw(true);
  WinTabFolderView* window = WindowOf(viewer);
  // Sidebar 240 x 639; preview box 250 high at the bottom, the 10-point splitter above it.
  EXPECT_EQ(window->MPreviewM()->geometry(), QRect(0, 389, 240, 250));
  EXPECT_EQ(window->MSidebarSepV()->geometry(), QRect(-1, 379, 242, 10));
  EXPECT_EQ(window->MDirList()->geometry(), QRect(0, 0, 241, 379));
  // A sidebar lower than the box plus 100 points squeezes the box, down to nothing.
  viewer->Status()->ContainerHeight = 300;
  viewer->Redraw(true);
  EXPECT_EQ(window->MPreviewM()->height(), 119);
  EXPECT_EQ(window->MDirList()->height(), 219 - 119 - 10);
}

TEST_F(FolderWindowSidebarTest, TheSidebarFollowsTheFolderShownAndItsFocusedItem) {
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  TestSupport::OnExit restore([] { MivoDirTree::SetVolumeSource(nullptr); });
  const fs::path folder = MakeFolder("pics", {"a.txt", "b.txt"});
  auto viewer = OpenViewer(folder);
  WinTabFolderView* window = WindowOf(viewer);
  EXPECT_EQ(window->MDirList()->GetFolderItem(), folder);
  EXPECT_EQ(window->MPreviewM()->GetFolder(), viewer->Folder());
  EXPECT_FALSE(window->MPreviewM()->GetTarget());
  viewer->SelectAtNum(2, false, false);
  viewer->Redraw();
  ASSERT_TRUE(window->MPreviewM()->GetTarget());
  EXPECT_EQ(window->MPreviewM()->GetTarget()->FolderItem(), folder / "b.txt");

  // A tree row: none is refused, the folder shown is skipped, another one opens in the tab.
  const fs::path other = MakeFolder("other");
  log_.Take();
  window->Sidebar().MDirList_Change(nullptr);
  window->Sidebar().MDirList_Change(std::make_shared<MivoFolderTreeListItem>(folder));
  EXPECT_EQ(log_.Take("!WinTabFolderView.MDirList|"),
            (QStringList{"!WinTabFolderView.MDirList|Invalid Folder : Item = Nil",
                         "!WinTabFolderView.MDirList|Skip Change : F = pics"}));
  EXPECT_EQ(viewer->Folder()->FolderItem(), folder);
  window->Sidebar().MDirList_Change(std::make_shared<MivoFolderTreeListItem>(other));
  EXPECT_EQ(viewer->Folder()->FolderItem(), other);
  EXPECT_EQ(window->MDirList()->GetFolderItem(), other);
}

}  // namespace
}  // namespace BrowserTest

namespace BrowserTest {
namespace {

// Writes sidebar-grid.png and sidebar-single.png (the left part of a folder window: the tree, the
// separators, the preview box or the side list) into $ORVEL_SCREENSHOT_DIR. Run by hand, under
// Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/browser/orvel_tests_browser --gtest_also_run_disabled_tests --gtest_filter=*SidebarScreenshotX11*
using FolderWindowSidebarScreenshotX11 = BrowserFixture;

TEST_F(FolderWindowSidebarScreenshotX11, DISABLED_Sidebar) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  ASSERT_TRUE(OrvelStyleMng::LoadStyle(ORVEL_SHIPPED_STYLE));
  OrvelFile::SetIconSource(nullptr);
  for (const char* name : {"Documents", "Music", "Pictures/Holiday", "Pictures/Garden", "Projects"}) MakeFolder(name);
  const fs::path folder = home_.Path() / "Pictures/Garden";
  const QColor colours[] = {QColor(0x50, 0xB0, 0x60), QColor(0xF0, 0xC0, 0x30), QColor(0xE0, 0x60, 0x40),
                            QColor(0x40, 0x90, 0xD0), QColor(0x90, 0x50, 0xB0)};
  for (int i = 0; i < 8; ++i) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colours[i % 5]);
    QPainter g(&picture);
    g.setBrush(colours[(i + 3) % 5]);
    g.setPen(Qt::NoPen);
    g.drawRect(60 + 10 * i, 50, 120, 140 - 8 * i);
    g.end();
    picture.save(QFile::decodeName((folder / QString::asprintf("garden-%02d.jpg", i + 1).toStdString()).c_str()), "JPEG");
  }
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  TestSupport::OnExit restore([] { MivoDirTree::SetVolumeSource(nullptr); });
  auto viewer = OpenViewer(folder);
  viewer->SelectAtNum(2, false, false);
  viewer->Status()->ContainerLeft = 20;
  viewer->Status()->ContainerTop = 20;
  viewer->Status()->ContainerWidth = 800;
  viewer->Status()->ContainerHeight = 620;
  viewer->Status()->SidebarWidth = 260;
  viewer->Status()->PreviewboxSize = 220;
  viewer->Redraw(true);
  WinTabFolderView* window = WindowOf(viewer);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  const QRect left(0, 0, 420, 620);
  TestSupport::PumpFor(2000);  // the preview loads in the background
  ASSERT_TRUE(window->Content()->grab(left).save(QDir(target).filePath(QStringLiteral("sidebar-grid.png")), "PNG"));
  viewer->Status()->GetStatus()->SingleView = true;
  viewer->Status()->GetStatus()->FirstIndex = 3;
  viewer->Redraw(true);
  TestSupport::PumpFor(2000);
  ASSERT_TRUE(window->Content()->grab(left).save(QDir(target).filePath(QStringLiteral("sidebar-single.png")), "PNG"));
}

}  // namespace
}  // namespace BrowserTest
