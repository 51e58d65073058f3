// The folder window's tabs: the bar is a view of the viewer's tab table. User actions on the
// bar (the "+", a close box, a reorder, files dropped on a tab, a tab dragged out) change the
// table or the viewer, and the tab step of the status pass brings the bar back in line.
// Real viewers and windows on temporary folders; pointer and keys scripted.
#include "BrowserTestSupport.h"

#include "browser/FolderViewerTabBar.h"
#include "browser/FolderViewerTabItem.h"

#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderLoader.h"
#include "files/OrvelPickUpFolder.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoTabDragging.h"
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <fstream>
#include <tuple>

namespace BrowserTest {
namespace {

using Stacks = std::vector<std::shared_ptr<ItemStatusStack>>;

// A folder whose moving of items always fails.
class RefusingFolder : public OrvelFolder {
 public:
  using OrvelFolder::OrvelFolder;
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>&, Qt::DropAction) override {
    throw RuntimeException(QStringLiteral("no moving here"));
  }
};

// What the copy and move engine was asked to do.
struct MoveRequest {
  std::vector<fs::path> items;
  fs::path target;
  bool copy = false;
};

class FolderWindowTabsTest : public BrowserFixture {
 protected:
  FolderWindowTabsTest() {
    copyMove_ = TestSupport::InstallCopyMove(
        [this](const std::vector<fs::path>& items, const fs::path& target, bool copy, bool, bool) {
          moves_.push_back({items, target, copy});
          return 0;
        });
  }

  // A viewer on folder a with further tabs on the other folders; the first tab current.
  std::shared_ptr<ViewerInterface> OpenTabs(std::initializer_list<const char*> names) {
    auto it = names.begin();
    auto viewer = OpenViewer(MakeFolder(*it));
    for (++it; it != names.end(); ++it) viewer->OpenTab(FolderOf(MakeFolder(*it)));
    Table(viewer)->ChangeStack(0);
    viewer->Redraw();
    return viewer;
  }
  static std::shared_ptr<ItemStatusTable> Table(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Status()->StatusTable();
  }
  static FolderViewerTabBar* Bar(const std::shared_ptr<ViewerInterface>& viewer) { return WindowOf(viewer)->MTabbar(); }
  static std::shared_ptr<OrvelFolder> FolderOfStack(const std::shared_ptr<ItemStatusStack>& stack) {
    return std::dynamic_pointer_cast<ViewerStatus>(stack->CrStatus())->Folder;
  }
  static std::shared_ptr<OrvelFile> TargetOf(MivoTabBar* bar, int64_t index) {
    auto* item = dynamic_cast<FolderViewerTabItem*>(bar->GetAt(index).get());
    return item ? item->TargetOF() : nullptr;
  }
  // The bar matches the table: count, each item's target (the very folder object), selection.
  static void ExpectInLine(const std::shared_ptr<ViewerInterface>& viewer) {
    const auto table = Table(viewer);
    MivoTabBar* bar = Bar(viewer);
    ASSERT_EQ(bar->TabCount(), table->StackCount());
    for (int64_t i = 0; i < table->StackCount(); ++i)
      EXPECT_EQ(TargetOf(bar, i), FolderOfStack(table->GetAt(i))) << "item " << i;
    EXPECT_EQ(bar->CrIndex(), table->CrIndex());
  }
  static QString NameOfStack(const std::shared_ptr<ViewerInterface>& viewer, int64_t index) {
    return FolderOfStack(Table(viewer)->GetAt(index))->DisplayName();
  }

  // Real mouse events at a bar point.
  static void Mouse(QWidget* bar, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
  }
  static void Click(QWidget* bar, QPoint at) {
    Mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
  // The middle of the "+" item: the first point right of the last tab that hits an item that is no tab.
  static QPoint PlusPoint(MivoTabBar* bar) {
    const MivoTabItem& last = *bar->GetAt(bar->TabCount() - 1);
    for (int64_t x = last.Left + last.Width + 1; x < bar->width(); ++x)
      if (const auto item = bar->TabAtPoint(x); item && bar->IndexOf(item.get()) < 0)
        return QPoint(static_cast<int>(x + item->Width / 2), bar->height() / 2);
    ADD_FAILURE() << "no + item";
    return {};
  }
  static QPoint CloseBoxPoint(MivoTabBar* bar, int64_t index) {
    const MivoTabItem& item = *bar->GetAt(index);
    const Coordinates::sRect box = item.AreaCloseBox();
    return QPoint(static_cast<int>(item.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2));
  }
  static QPoint TitlePoint(MivoTabBar* bar, int64_t index) {
    const MivoTabItem& item = *bar->GetAt(index);
    return QPoint(static_cast<int>(item.Left + item.Width / 2), static_cast<int>(item.Height / 2));
  }

  // Files dropped at a bar point, their source allowing the actions; answers whether the bar
  // took the drop. told: the action the source was told.
  static bool DropFiles(QWidget* bar, const std::vector<fs::path>& files, QPoint at,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, Qt::DropAction* told = nullptr) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& file : files) urls << QUrl::fromLocalFile(QFile::decodeName(file.c_str()));
    data.setUrls(urls);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    if (told) *told = drop.dropAction();
    return drop.isAccepted();
  }

  // The window's content area placed at (left, top) of the screen.
  static void PlaceAt(const std::shared_ptr<ViewerInterface>& viewer, int left, int top) {
    viewer->Status()->ContainerLeft = left;
    viewer->Status()->ContainerTop = top;
    viewer->Status()->ContainerWidth = 600;
    viewer->Status()->ContainerHeight = 360;
    viewer->Redraw();
  }
  // Drags tab index of the bar with the scripted pointer and releases it at a screen point: a
  // press, a move that lifts the tab into its dragging window, the window's ticks, the release.
  void DragTabTo(MivoTabBar* bar, int64_t index, QPoint release) {
    const QPoint press = TitlePoint(bar, index);
    keys_->pointer = bar->mapToGlobal(press);
    keys_->Press();
    Mouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
    const QPoint moved = press + QPoint(8, 0);
    keys_->pointer = bar->mapToGlobal(moved);
    Mouse(bar, QEvent::MouseMove, moved, Qt::LeftButton);
    QPointer<MivoTabDragging> dragging;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<MivoTabDragging*>(w); d && d->isVisible()) dragging = d;
    ASSERT_TRUE(dragging) << "the tab was not lifted";
    keys_->pointer = release;
    dragging->TimerCheckCursorAction();
    keys_->Release();
    dragging->TimerCheckCursorAction();
    const QPointer<MivoTabBar> source(bar);
    if (source) Mouse(source, QEvent::MouseButtonRelease, source->mapFromGlobal(release), Qt::NoButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A point of the screen outside every folder window.
  static QPoint EmptyPoint() {
    for (const QPoint p : {QPoint(1439, 874), QPoint(0, 874), QPoint(1439, 0), QPoint(720, 874)}) {
      bool free = true;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<WinTabFolderView*>(w) && w->isVisible() && w->frameGeometry().contains(p)) free = false;
      if (free) return p;
    }
    ADD_FAILURE() << "no free place on the screen";
    return {};
  }
  static std::vector<std::shared_ptr<ViewerInterface>> Viewers() {
    std::vector<std::shared_ptr<ViewerInterface>> viewers;
    for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
      viewers.push_back(FolderViewerMng::ViewerMng_GetViewerAtIndex(i));
    return viewers;
  }
  // The registered viewer whose table holds the stack.
  static std::shared_ptr<ViewerInterface> ViewerHolding(const std::shared_ptr<ItemStatusStack>& stack) {
    for (const auto& viewer : Viewers()) {
      const Stacks stacks = Table(viewer)->GetStackArr();
      if (std::find(stacks.begin(), stacks.end(), stack) != stacks.end()) return viewer;
    }
    return nullptr;
  }

  std::vector<MoveRequest> moves_;
  ServiceScope copyMove_;
};

TEST_F(FolderWindowTabsTest, ThePlusItemAppendsASelectedTabOnTheHomeFolder) {
  auto viewer = OpenTabs({"a", "b", "c"});
  ExpectInLine(viewer);
  MivoTabBar* bar = Bar(viewer);
  Click(bar, PlusPoint(bar));
  const auto table = Table(viewer);
  ASSERT_EQ(table->StackCount(), 4);
  EXPECT_EQ(table->CrIndex(), 3);
  EXPECT_EQ(FolderOfStack(table->GetAt(3))->FolderItem(), home_.Path());
  ExpectInLine(viewer);
  EXPECT_EQ(bar->CrIndex(), 3);
}

TEST_F(FolderWindowTabsTest, ACloseBoxClosesItsTabAndTheBarTrimsFromTheEnd) {
  auto viewer = OpenTabs({"a", "b", "c"});
  MivoTabBar* bar = Bar(viewer);
  const Stacks before = Table(viewer)->GetStackArr();
  const MivoTabBar::ItemPtr lastItem = bar->GetAt(2);
  Click(bar, CloseBoxPoint(bar, 1));
  EXPECT_EQ(Table(viewer)->GetStackArr(), (Stacks{before[0], before[2]}));
  ExpectInLine(viewer);
  EXPECT_EQ(TargetOf(bar, 1), FolderOfStack(before[2]));
  EXPECT_EQ(bar->IndexOf(lastItem.get()), -1);  // the last item went, item 1 was re-targeted

  // The only tab left: its close box removes nothing.
  Click(bar, CloseBoxPoint(bar, 1));
  ASSERT_EQ(Table(viewer)->StackCount(), 1);
  Click(bar, CloseBoxPoint(bar, 0));
  EXPECT_EQ(Table(viewer)->GetStackArr(), (Stacks{before[0]}));
  ExpectInLine(viewer);
}

TEST_F(FolderWindowTabsTest, SelectingAndReorderingMoveTheTableAndTheTableLeadsTheBar) {
  auto viewer = OpenTabs({"a", "b", "c"});
  MivoTabBar* bar = Bar(viewer);
  const Stacks before = Table(viewer)->GetStackArr();

  Click(bar, TitlePoint(bar, 2));
  EXPECT_EQ(Table(viewer)->CrIndex(), 2);
  EXPECT_EQ(WindowOf(viewer)->windowTitle(), QStringLiteral("c"));

  Table(viewer)->ChangeStack(0);  // as Back or a menu command would
  viewer->Redraw();
  EXPECT_EQ(bar->CrIndex(), 0);

  bar->TabReorder(0, 2);  // the drag over its own bar reorders through the kit
  EXPECT_EQ(Table(viewer)->GetStackArr(), (Stacks{before[1], before[2], before[0]}));
  EXPECT_EQ(Table(viewer)->CrIndex(), 2);  // the current tab followed the moved one
  ExpectInLine(viewer);
}

TEST_F(FolderWindowTabsTest, TwoStacksGoneBetweenPassesTrimTheBarWithoutClosingATab) {
  auto viewer = OpenTabs({"a", "b", "c", "d"});
  const auto table = Table(viewer);
  const Stacks before = table->GetStackArr();
  table->RemoveStack(1);
  table->RemoveStack(1);
  viewer->Redraw();
  EXPECT_EQ(table->GetStackArr(), (Stacks{before[0], before[3]}));
  ExpectInLine(viewer);

  table->InsertStack(before[1], false, 1);
  table->InsertStack(before[2], false, 2);
  viewer->Redraw();
  EXPECT_EQ(table->StackCount(), 4);
  ExpectInLine(viewer);
}

TEST_F(FolderWindowTabsTest, FilesDroppedOnATabGoIntoItsFolderAfterItBecameCurrent) {
  auto viewer = OpenTabs({"a", "b", "c"});
  MivoTabBar* bar = Bar(viewer);
  const fs::path file = MakeFolder("from", {"x.jpg"}) / "x.jpg";
  ASSERT_TRUE(DropFiles(bar, {file}, TitlePoint(bar, 1)));
  EXPECT_EQ(Table(viewer)->CrIndex(), 1);
  EXPECT_EQ(bar->CrIndex(), 1);
  ASSERT_EQ(moves_.size(), 1u);
  EXPECT_EQ(moves_[0].items, std::vector<fs::path>{file});
  EXPECT_EQ(moves_[0].target, home_.Path() / "b");
  EXPECT_FALSE(moves_[0].copy);

  keys_->modifiers = Qt::ControlModifier;
  ASSERT_TRUE(DropFiles(bar, {file}, TitlePoint(bar, 2)));
  ASSERT_EQ(moves_.size(), 2u);
  EXPECT_EQ(moves_[1].target, home_.Path() / "c");
  EXPECT_TRUE(moves_[1].copy);

  // A source that allows a copy alone gets a copy without Ctrl, and is told so.
  keys_->modifiers = Qt::NoModifier;
  Qt::DropAction told = Qt::IgnoreAction;
  ASSERT_TRUE(DropFiles(bar, {file}, TitlePoint(bar, 2), Qt::CopyAction, &told));
  ASSERT_EQ(moves_.size(), 3u);
  EXPECT_TRUE(moves_[2].copy);
  EXPECT_EQ(told, Qt::CopyAction);
  // One that allows only a link is refused.
  EXPECT_FALSE(DropFiles(bar, {file}, TitlePoint(bar, 1), Qt::LinkAction));
  EXPECT_EQ(moves_.size(), 3u);

  // Nothing on the "+" item nor on the empty bar.
  moves_.clear();
  EXPECT_FALSE(DropFiles(bar, {file}, PlusPoint(bar)));
  EXPECT_FALSE(DropFiles(bar, {file}, QPoint(bar->width() - 2, bar->height() / 2)));
  EXPECT_TRUE(moves_.empty());
  EXPECT_EQ(Table(viewer)->CrIndex(), 2);
}

// A file dropped onto a tab was not selected in its folder: what came in is selected there once
// the folder lists it, in place of what was selected before.
TEST_F(FolderWindowTabsTest, FilesDroppedOnATabAreSelectedOnceTheFolderListsThem) {
  auto viewer = OpenTabs({"a", "b"});
  const fs::path b = home_.Path() / "b";
  std::ofstream(b / "old.jpg").put('o');
  const fs::path from = MakeFolder("from", {"x.jpg", "y.jpg"});
  ASSERT_TRUE(DropFiles(Bar(viewer), {from / "x.jpg", from / "y.jpg"}, TitlePoint(Bar(viewer), 1)));
  ASSERT_EQ(moves_.size(), 1u);
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  ASSERT_EQ(folder->FolderItem(), b);
  // The engine here only records: the move lands as the folder is listed again.
  for (const char* name : {"x.jpg", "y.jpg"}) fs::copy_file(from / name, b / name);
  folder->SetSelect(folder->GetItemNum(QStringLiteral("old.jpg"), 1), true);
  folder->SetContents(std::make_shared<OrvelFolder::FileList>(OrvelFolderLoader::CreateDefault()->LoadAsOrvelFile(b)), true);
  std::vector<std::string> selected;
  for (const fs::path& item : folder->Selection()->GetFileList().GetFiles()) selected.push_back(item.filename().string());
  EXPECT_EQ(selected, (std::vector<std::string>{"x.jpg", "y.jpg"}));
}

TEST_F(FolderWindowTabsTest, FilesDroppedOnAPickupTabAreRegisteredNotMoved) {
  const fs::path pickup = home_.Path() / "mine.pickup";
  { OrvelPickUpFolder made(pickup); }
  auto viewer = OpenTabs({"a"});
  viewer->OpenTab(FolderOf(pickup));
  Table(viewer)->ChangeStack(0);
  viewer->Redraw();
  const fs::path file = MakeFolder("from", {"x.jpg"}) / "x.jpg";
  ASSERT_TRUE(DropFiles(Bar(viewer), {file}, TitlePoint(Bar(viewer), 1)));
  EXPECT_TRUE(moves_.empty());
  const std::shared_ptr<OrvelFolder> shown = viewer->Folder();
  ASSERT_EQ(shown->Count(), 1);
  EXPECT_EQ(shown->GetContentsAtNum(1)->FolderItem(), file);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(FolderWindowTabsTest, AFailingMoveIsLoggedWithTheFolderName) {
  auto viewer = OpenTabs({"a", "b"});
  const fs::path refusing = MakeFolder("Refusing Place");
  std::dynamic_pointer_cast<ViewerStatus>(Table(viewer)->GetAt(1)->CrStatus())->Folder =
      MakeFile<RefusingFolder>(refusing);
  viewer->Redraw();
  log_.Take();
  const fs::path file = MakeFolder("from", {"x.jpg"}) / "x.jpg";
  EXPECT_TRUE(DropFiles(Bar(viewer), {file}, TitlePoint(Bar(viewer), 1)));
  EXPECT_EQ(log_.Take("!WinTabFolder.MDirList.DropObject"),
            QStringList{QStringLiteral("!WinTabFolder.MDirList.DropObject|ファイルの移動に失敗しました(to=Refusing Place): "
                                        "Exception:RuntimeException;no moving here")});
}

TEST_F(FolderWindowTabsTest, TheOnlyTabDraggedOntoAnotherWindowsBarMovesThereWithItsHistory) {
  auto a = OpenTabs({"a"});
  a->Open(FolderOf(MakeFolder("a2")));  // the tab's history: a, then a2
  const std::shared_ptr<ItemStatusStack> torn = Table(a)->GetAt(0);
  auto b = OpenTabs({"b"});
  PlaceAt(a, 20, 20);
  PlaceAt(b, 700, 420);
  QPointer<WinTabFolderView> windowA = WindowOf(a);
  MivoTabBar* barB = Bar(b);

  DragTabTo(Bar(a), 0, barB->mapToGlobal(QPoint(10, barB->height() / 2)));
  EXPECT_TRUE(a->IsClosed());
  EXPECT_EQ(Viewers(), std::vector<std::shared_ptr<ViewerInterface>>{b});
  EXPECT_FALSE(windowA);  // closed and deleted
  ASSERT_EQ(Table(b)->StackCount(), 2);
  EXPECT_EQ(Table(b)->GetAt(0), torn);
  EXPECT_EQ(Table(b)->CrIndex(), 0);
  ExpectInLine(b);
  EXPECT_EQ(WindowOf(b)->windowTitle(), QStringLiteral("a2"));
  EXPECT_EQ(WindowOrder::FrontToBack().front(), WindowOf(b));
  b->History_Back();
  EXPECT_EQ(WindowOf(b)->windowTitle(), QStringLiteral("a"));
}

TEST_F(FolderWindowTabsTest, ATabDraggedToEmptySpaceOpensInANewWindow) {
  auto a = OpenTabs({"a", "b"});
  a->Open(FolderOf(MakeFolder("b2")));  // tab 0: a, then b2
  PlaceAt(a, 20, 20);
  const Stacks before = Table(a)->GetStackArr();

  DragTabTo(Bar(a), 0, EmptyPoint());
  EXPECT_EQ(Table(a)->GetStackArr(), (Stacks{before[1]}));
  ExpectInLine(a);
  const auto made = ViewerHolding(before[0]);
  ASSERT_TRUE(made && made != a);
  EXPECT_EQ(Viewers().size(), 2u);
  EXPECT_EQ(Table(made)->GetStackArr(), (Stacks{before[0]}));
  ExpectInLine(made);
  EXPECT_TRUE(WindowOf(made)->isVisible());
  EXPECT_EQ(WindowOf(made)->windowTitle(), QStringLiteral("b2"));
  made->History_Back();
  EXPECT_EQ(WindowOf(made)->windowTitle(), QStringLiteral("a"));

  // The only tab left: its window closes and a new one shows the tab.
  DragTabTo(Bar(a), 0, EmptyPoint());
  EXPECT_TRUE(a->IsClosed());
  const auto second = ViewerHolding(before[1]);
  ASSERT_TRUE(second && second != a && second != made);
  EXPECT_EQ(Viewers().size(), 2u);
  EXPECT_EQ(WindowOf(second)->windowTitle(), QStringLiteral("b"));
}

TEST_F(FolderWindowTabsTest, ATearOffOfAnIndexWithoutAStackMakesNoViewer) {
  auto a = OpenTabs({"a", "b"});
  Table(a)->RemoveStack(1);  // the bar still has its second item until the next pass
  MivoTabBar* bar = Bar(a);
  ASSERT_EQ(bar->TabCount(), 2);
  bar->TabTearoff(1, nullptr, 0);
  EXPECT_EQ(Viewers(), std::vector<std::shared_ptr<ViewerInterface>>{a});
  EXPECT_EQ(Table(a)->StackCount(), 1);
  EXPECT_FALSE(a->IsClosed());
}

// A file item that counts its icon drawings and remembers the last size asked for.
class CountingFile : public OrvelFile {
 public:
  using OrvelFile::OrvelFile;
  void PlotIcon(Graphics& g, int x, int y, int size, int rotation) override {
    ++plots;
    lastSize = size;
    OrvelFile::PlotIcon(g, x, y, size, rotation);
  }
  int plots = 0;
  int lastSize = 0;
};

// The bar and its items drawn from a fixture theme with a distinct colour for every package.
class FolderTabDrawingTest : public BrowserFixture {
 protected:
  static inline const QColor kBarFill{0x10, 0x20, 0x30};
  static inline const QColor kActFill{0xA0, 0xF0, 0xA0}, kActLine{0x00, 0x80, 0x00}, kActText{0x00, 0x00, 0xFF};
  static inline const QColor kInactFill{0xF0, 0xA0, 0xA0}, kInactLine{0x80, 0x00, 0x00}, kInactText{0x60, 0x00, 0x60};
  static inline const QColor kSepFill{0xA0, 0xA0, 0xF0}, kSepLine{0x00, 0x00, 0x80};
  static inline const QColor kKitBorder{0xAA, 0xAA, 0xAA};

  // Applies the fixture theme with further lines (pictures: "close.png", "add.png").
  void ApplyTheme(const QStringList& more) {
    // A theme of its own each time: styles keep their values while the theme's name stays.
    static int made = 0;
    const QString theme = QStringLiteral("tabs%1").arg(++made);
    // 8 x 8 white with a red 4 x 4 centre; 16 x 16 white with a blue 8 x 8 centre.
    QImage close = ThemeTest::Flat(8, 8, Qt::white);
    QImage add = ThemeTest::Flat(16, 16, Qt::white);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        if (x >= 2 && x < 6 && y >= 2 && y < 6) close.setPixel(x, y, qRgb(255, 0, 0));
        if (x >= 4 && x < 12 && y >= 4 && y < 12) add.setPixel(x, y, qRgb(0, 0, 255));
      }
    ThemeTest::WritePng(themes_.Folder(theme) / "close.png", close);
    ThemeTest::WritePng(themes_.Folder(theme) / "add.png", add);
    QStringList lines = {
        "app.folderView.tab.*fillColor=" + StyleColor(kBarFill),
        "app.folderView.tab.active.*fillColor=" + StyleColor(kActFill),
        "app.folderView.tab.active.*lineColor=" + StyleColor(kActLine),
        "app.folderView.tab.active.*textColor=" + StyleColor(kActText),
        "app.folderView.tab.active.*textSize=[11]",
        "app.folderView.tab.inactive.*fillColor=" + StyleColor(kInactFill),
        "app.folderView.tab.inactive.*lineColor=" + StyleColor(kInactLine),
        "app.folderView.tab.inactive.*textColor=" + StyleColor(kInactText),
        "app.folderView.tab.inactive.*textSize=[11]",
        "app.folderView.tab.bar.*fillColor=" + StyleColor(kSepFill),
        "app.folderView.tab.bar.*lineColor=" + StyleColor(kSepLine),
        "app.folderView.tab.bar.*lineWidth=[1]",
    };
    if (!more.join("").contains("lineWidth"))
      lines << "app.folderView.tab.active.*lineWidth=[1]" << "app.folderView.tab.inactive.*lineWidth=[1]";
    ASSERT_TRUE(themes_.Apply(theme, lines + more));
  }

  // A 400 x 23 bar with tabs tabs, the second selected, every item painted where it is laid out.
  std::unique_ptr<FolderViewerTabBar> MakeBar(int tabs = 3) {
    auto bar = std::make_unique<FolderViewerTabBar>();
    bar->resize(400, 23);
    bar->Open();
    for (int i = 1; i < tabs; ++i) bar->InsertNewTab(false, -1);
    bar->ChangeTab(1);
    bar->Arrange();
    return bar;
  }
  static QImage Render(FolderViewerTabBar& bar) {
    bar.Arrange();
    for (const auto& item : bar.GetTabArr()) item->PhysicalLeft = item->Left;
    if (const auto plus = PlusItem(bar)) plus->PhysicalLeft = plus->Left;
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    bar.render(&image);
    return image;
  }
  static MivoTabBar::ItemPtr PlusItem(const MivoTabBar& bar) {
    const MivoTabItem& last = *bar.GetAt(bar.TabCount() - 1);
    for (int64_t x = last.Left + last.Width + 1; x < bar.width(); ++x)
      if (auto item = bar.TabAtPoint(x); item && bar.IndexOf(item.get()) < 0) return item;
    return nullptr;
  }
  static QColor At(const QImage& image, int64_t x, int64_t y) {
    return QColor(image.pixel(static_cast<int>(x), static_cast<int>(y)));
  }
  // A title as the theme should show it: the application font at 11 pixels in colour, at the
  // ascent + 1, elided to width, over the fill.
  static QImage ExpectedTitle(const QString& text, const QColor& color, const QColor& fill, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter g(&image);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    g.setFont(font);
    g.setPen(color);
    const QFontMetrics metrics(font);
    g.drawText(QPointF(0, metrics.ascent() + 1), metrics.elidedText(text, Qt::ElideRight, size.width()));
    return image;
  }
  static QImage TitleArea(const QImage& image, const MivoTabItem& item) {
    const Coordinates::sRect r = item.AreaTitle();
    return image.copy(static_cast<int>(item.Left + r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
  }
};

TEST_F(FolderTabDrawingTest, TabsBarAndSeparatorTakeTheirPackagesColours) {
  ApplyTheme({});
  auto bar = MakeBar();
  const QImage image = Render(*bar);
  const MivoTabItem& sel = *bar->GetAt(1);
  const MivoTabItem& other = *bar->GetAt(2);
  const int64_t h = sel.Height;
  for (const auto& [item, fill, line] : {std::tuple{&sel, kActFill, kActLine}, std::tuple{&other, kInactFill, kInactLine}}) {
    const int64_t l = item->Left, w = item->Width;
    SCOPED_TRACE(item == &sel ? "selected" : "other");
    EXPECT_EQ(At(image, l + w - 5, h - 2), fill);
    EXPECT_EQ(At(image, l + w / 2, 0), line);      // top
    EXPECT_EQ(At(image, l, h / 2), line);          // left
    EXPECT_EQ(At(image, l + w - 1, h / 2), line);  // right
    EXPECT_EQ(At(image, l + w - 5, h - 1), fill);  // no bottom edge
  }
  EXPECT_EQ(At(image, 398, 5), kBarFill);
  // The separator: its top line with a gap under the selected tab, no bottom line.
  EXPECT_EQ(At(image, other.Left + other.Width / 2, bar->height() - 3), kSepLine);
  EXPECT_EQ(At(image, sel.Left + sel.Width / 2, bar->height() - 3), kSepFill);
  EXPECT_EQ(At(image, other.Left + other.Width / 2, bar->height() - 1), kSepFill);

  // Selecting another tab swaps the packages.
  bar->ChangeTab(2);
  const QImage swapped = Render(*bar);
  EXPECT_EQ(At(swapped, bar->GetAt(2)->Left + bar->GetAt(2)->Width - 5, h - 2), kActFill);
  EXPECT_EQ(At(swapped, bar->GetAt(1)->Left + bar->GetAt(1)->Width - 5, h - 2), kInactFill);
}

TEST_F(FolderTabDrawingTest, ALineWidthOfZeroDrawsNoEdges) {
  ApplyTheme({"app.folderView.tab.active.*lineWidth=[0]", "app.folderView.tab.inactive.*lineWidth=[0]"});
  auto bar = MakeBar();
  const QImage image = Render(*bar);
  const MivoTabItem& sel = *bar->GetAt(1);
  EXPECT_EQ(At(image, sel.Left + sel.Width / 2, 0), kActFill);
  EXPECT_EQ(At(image, sel.Left, sel.Height / 2), kActFill);
  EXPECT_EQ(At(image, sel.Left + sel.Width - 1, sel.Height / 2), kActFill);
}

TEST_F(FolderTabDrawingTest, ThemePicturesReplaceTheCloseCrossAndThePlusWithTheirWhiteLeftOut) {
  // Without pictures: the kit's cross and plus, in its border colour.
  ApplyTheme({});
  {
    auto bar = MakeBar();
    const QImage image = Render(*bar);
    for (int64_t i : {0, 1}) {
      const MivoTabItem& item = *bar->GetAt(i);
      const Coordinates::sRect box = item.AreaCloseBox();
      EXPECT_EQ(At(image, item.Left + box.x + 3, box.y + 3), kKitBorder) << i;
    }
    const auto plus = PlusItem(*bar);
    ASSERT_TRUE(plus);
    const Coordinates::sRect icon = plus->AreaIcon();
    EXPECT_EQ(At(image, plus->Left + icon.x + 8, icon.y + 8), kKitBorder);
    EXPECT_TRUE(plus->Title.isEmpty());
  }
  ApplyTheme({"app.folderView.tab.*closeboxImg=[close.png]", "app.folderView.tab.*addImg=[add.png]"});
  auto bar = MakeBar();
  const QImage image = Render(*bar);
  for (const auto& [i, fill] : {std::pair{int64_t{0}, kInactFill}, std::pair{int64_t{1}, kActFill}}) {
    const MivoTabItem& item = *bar->GetAt(i);
    const Coordinates::sRect box = item.AreaCloseBox();
    SCOPED_TRACE(i);
    EXPECT_EQ(At(image, item.Left + box.x + 3, box.y + 3), QColor(Qt::red));  // at (0, 0) of the area, its own size
    EXPECT_EQ(At(image, item.Left + box.x + 5, box.y + 5), QColor(Qt::red));
    EXPECT_EQ(At(image, item.Left + box.x + 6, box.y + 6), fill);  // white: the tab shows through
    EXPECT_EQ(At(image, item.Left + box.x, box.y), fill);
  }
  const auto plus = PlusItem(*bar);
  ASSERT_TRUE(plus);
  const Coordinates::sRect icon = plus->AreaIcon();
  EXPECT_EQ(At(image, plus->Left + icon.x + 8, icon.y + 8), QColor(Qt::blue));
  EXPECT_EQ(At(image, plus->Left + icon.x + 1, icon.y + 1), kInactFill);
}

TEST_F(FolderTabDrawingTest, ATabShowsItsTargetsIconAndNameElidedAndAfterANilTargetItsOwnTitle) {
  ApplyTheme({});
  auto bar = MakeBar(2);
  auto* item = dynamic_cast<FolderViewerTabItem*>(bar->GetAt(1).get());
  ASSERT_TRUE(item);
  const fs::path folder = MakeFolder("A folder whose name is far too long for any tab");
  auto target = MakeFile<CountingFile>(folder);
  item->SetTargetOF(target);
  item->SetTargetOF(target);
  EXPECT_EQ(target->plots, 1);  // the 128-pixel icon, once
  EXPECT_EQ(item->Icon().size(), QSize(128, 128));

  QImage image = Render(*bar);
  EXPECT_EQ(target->plots, 2);  // the bar draws it directly, at the item's icon size
  EXPECT_EQ(target->lastSize, item->IconSize);
  const QImage title = TitleArea(image, *item);
  EXPECT_EQ(title, ExpectedTitle(target->DisplayName(), kActText, kActFill, title.size()));
  QFont font = QApplication::font();
  font.setPixelSize(11);
  ASSERT_GT(QFontMetrics(font).horizontalAdvance(target->DisplayName()), title.width());  // it must be shortened

  const qint64 icon = item->Icon().cacheKey();
  item->SetTargetOF(nullptr);
  EXPECT_EQ(item->Icon().cacheKey(), icon);
  image = Render(*bar);
  EXPECT_EQ(target->plots, 2);
  EXPECT_EQ(TitleArea(image, *item), ExpectedTitle(QStringLiteral("NewTab"), kActText, kActFill, title.size()));
}

}  // namespace
}  // namespace BrowserTest
