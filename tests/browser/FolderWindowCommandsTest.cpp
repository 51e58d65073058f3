// The folder window's menu commands: its handler table, its own Select All, Select None and
// Copy, and commands chosen from the application's menu bar while the window is in front.
#include "BrowserTestSupport.h"
#include "viewer/MenuTestSupport.h"

#include "app/AppMenuEnabling.h"
#include "browser/FolderViewerItemContext.h"
#include "app/OrvelApp.h"
#include "core/WinOrvelLog.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelTrashFolder.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/PictureFixtures.h"
#include "osbridge/TrashPlaces.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelSingleViewPanel.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "support/BrokenPictureReasons.h"
#include "support/OwnMountTable.h"

#include <algorithm>
#include <cerrno>

namespace BrowserTest {
namespace {

// Counts the paints of one widget.
class CommandsPaintCounter : public QObject {
 public:
  explicit CommandsPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

class FolderWindowCommandsTest : public BrowserFixtureOn<ViewerTest::MenuFixture> {
 protected:
  FolderWindowCommandsTest() {
    // The log window opens, in front, on the first row logged; made now and hidden, it stays
    // hidden and leaves the front and the keys to the folder windows.
    WinOrvelLog::Instance()->hide();
    AppMenuEnabling::Install();
    // Every command of the application records that it ran and takes the command.
    for (const QString& name : OrvelApp::AppMenuItemNames())
      MenuDispatch::ApplicationTable().Add(name, [this, name](int64_t) {
        appRan_ << name;
        return true;
      });
  }
  ~FolderWindowCommandsTest() override {
    MenuDispatch::SetApplicationEnablePass(nullptr);
    // The window may outlive the fixture: its hooks must not reach the counters of a test that
    // is gone.
    if (hooked_) {
      Watched(hooked_).onPass = nullptr;
      Watched(hooked_).onFullRedraw = nullptr;
    }
  }

  // A viewer on the folder whose window is shown, active and in front; its status passes and
  // full redraws are counted.
  WinTabFolderView* OpenFront(const fs::path& folder) {
    viewer_ = OpenViewer(folder);
    WinTabFolderView* window = WindowOf(viewer_);
    EXPECT_TRUE(window);
    if (!window) return nullptr;
    Front(viewer_);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    hooked_ = window;
    Watched(window).onPass = [this] { ++passes_; };
    Watched(window).onFullRedraw = [this] { ++fullRedraws_; };
    return window;
  }
  // Switches the viewer to single view and waits until the picture (or nothing) is shown and
  // the window has settled (the switch's own late pass comes first).
  OrvelSingleViewPanel* ShowSingle(WinTabFolderView* window) {
    viewer_->Status()->GetStatus()->SingleView = true;
    viewer_->Redraw(true);
    OrvelSingleViewPanel* panel = window->MPanelS();
    EXPECT_TRUE(TestSupport::PumpUntil([panel] { return !panel->TLoader(); }));
    EXPECT_TRUE(ViewerTest::AwaitSettled(*window));
    passes_ = fullRedraws_ = 0;
    return panel;
  }
  // The item's command as the menu bar's dispatch runs it; whether something took it.
  static bool Choose(const char* name, int64_t index = -1) {
    QAction* item = Item(name, index);
    EXPECT_TRUE(item) << name;
    return item && MenuDispatch::Dispatch(item);
  }
  int64_t Selected() const { return viewer_->Selection()->Count(); }

  std::shared_ptr<ViewerInterface> viewer_;
  QStringList appRan_;
  int passes_ = 0;
  int fullRedraws_ = 0;
  QPointer<WinTabFolderView> hooked_;
};

TEST_F(FolderWindowCommandsTest, TheTableHoldsItsOwnThreeThenTheBasesNamesInOrderAlsoAfterARebuild) {
  const QStringList expected =
      QStringLiteral(
          "EditSelectAll EditSelectNone EditCopy EditPaste FileAddtoFavorite FileClose FileDelPick FileExchangeTo "
          "FileExportHTML FileExportPic FileInFinder FileInfo FileLabelItem FileNewFolder FileOpen FilePrintPic "
          "FilePrintWin FileQuickLook FileRoot FileTrash MPicColorHSV MPicFilterEdit MPicFilterItem MPicLastAction "
          "MPicRefH MPicRefV MPicResize MPicRotateWithAngle MPicTurnL MPicTurnR OptionRenamer SlideStart ViewBack "
          "ViewComputer ViewCustomiseToolBar ViewDesktop ViewFavoriteFolder ViewGoFolder ViewGoHome "
          "ViewPickupFolder ViewPrev ViewSidebar ViewSortBig ViewSortCDate ViewSortDir ViewSortExt ViewSortLabel "
          "ViewSortModfDate ViewSortName ViewSortRnd ViewSortSize ViewSortSmall WindowSetDef ViewToolbar "
          "ViewGoTrash FileAddTab MPicCICrystallize MPicCIBloom MPicCIColorControls MPicCIEdges MPicCIEdgeWork "
          "MPicCIExposureAdjust MPicCIGammaAdjust MPicCIGaussianBlur MPicCIGloom MPicCIKaleidoscope "
          "MPicCIMotionBlur MPicCINoiseReduction MPicCIPixellate MPicCIPointillize MPicCITriangleTitle "
          "MPicCIUnsharpMask MPicCIZoomBlur MPicCustomCIHSVAdjust MPicClop FileDuplicate FileFind "
          "EditPasteSpecial OptionCreateIcon")
          .split(QLatin1Char(' '));
  ASSERT_EQ(expected.size(), 79);
  WinTabFolderView* window = OpenFront(MakeFolder("pics", {"a.txt"}));
  EXPECT_EQ(window->MenuHandlers().Names(), expected);
  // Each name is an item of the bar (the first of an indexed array), but the two filters that
  // no item leads to; a misspelt name would never be reached.
  for (const QString& name : expected) {
    const bool hasItem = MenuModel::Shared().Item(name) || MenuModel::Shared().Item(name, 0);
    EXPECT_EQ(hasItem, name != "MPicCIEdgeWork" && name != "MPicCITriangleTitle") << name.toStdString();
  }
  // A handler keeps the base's availability: no edit maker, no picture edit.
  ServiceScope noEdits = PictureEditService::Install(nullptr);
  EXPECT_TRUE(window->MenuHandlers().IsUnavailable(QStringLiteral("MPicRefH")));

  const QPointer<ViewerBaseWindow> old = window;
  viewer_->Reflesh();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  ASSERT_TRUE(WindowOf(viewer_));
  EXPECT_EQ(WindowOf(viewer_)->MenuHandlers().Names(), expected);
}

TEST_F(FolderWindowCommandsTest, SelectAllAndSelectNoneInTheGridActOnTheItemsWithOneFullRedrawEach) {
  WinTabFolderView* window = OpenFront(MakeFolder("pics", {"a.txt", "b.txt", "c.txt"}));
  passes_ = fullRedraws_ = 0;
  EXPECT_TRUE(Choose("EditSelectAll"));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(fullRedraws_, 1);
  EXPECT_TRUE(Choose("EditSelectNone"));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(fullRedraws_, 2);

  // Ctrl+A with the grid focused: the grid declines, the window selects.
  window->MPanelM()->setFocus();
  ASSERT_TRUE(window->MPanelM()->hasFocus());
  QTest::keyClick(window->MPanelM(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(fullRedraws_, 3);
  EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
}

TEST_F(FolderWindowCommandsTest, SelectAllAndSelectNoneInSingleViewActOnThePictureOnly) {
  const fs::path folder = MakeFolder("pics");
  PictureFile(folder / "a.png", qRgb(10, 20, 30), QSize(40, 30));
  PictureFile(folder / "b.png");
  WinTabFolderView* window = OpenFront(folder);
  Select(viewer_, {"a.png"});
  OrvelSingleViewPanel* panel = ShowSingle(window);
  ASSERT_EQ(panel->State(), OrvelSingleViewPanel::ShownState::Shown);
  const QStringList before = QStringList() << QString::fromStdString(SelectedNames(viewer_).at(0));
  CommandsPaintCounter counter(panel);

  EXPECT_TRUE(Choose("EditSelectAll"));
  EXPECT_EQ(panel->Selection(), (Coordinates::sRect{0, 0, 40, 30}));
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return counter.paints > 0; }));
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(QString::fromStdString(SelectedNames(viewer_).at(0)), before.at(0));
  EXPECT_EQ(passes_, 0);
  EXPECT_EQ(fullRedraws_, 0);

  EXPECT_TRUE(Choose("EditSelectNone"));
  EXPECT_EQ(panel->Selection().w, 0);
  EXPECT_EQ(panel->Selection().h, 0);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(passes_, 0);
}

TEST_F(FolderWindowCommandsTest, CopyInSingleViewTakesTheSelectionElseTheWholePictureAndInTheGridTheSelectedPicture) {
  const fs::path folder = MakeFolder("pics", {"b.txt"});
  {
    // Every pixel tells its place: red x * 5, green y * 5.
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) picture.setPixel(x, y, qRgb(x * 5, y * 5, 0));
    ASSERT_TRUE(picture.save(QFile::decodeName((folder / "a.png").c_str())));
  }
  WinTabFolderView* window = OpenFront(folder);
  QClipboard* clipboard = QGuiApplication::clipboard();

  // The grid copies the first selected picture, as the item menu's copy of a picture does; with
  // no picture selected it copies nothing and says why. Each item is added to the selection.
  for (const auto& [selected, copies] : {std::pair{"b.txt", false}, std::pair{"a.png", true}}) {
    SCOPED_TRACE(selected);
    Select(viewer_, {selected});
    clipboard->setText(QStringLiteral("before"));
    dialogs_->alerts.clear();
    EXPECT_TRUE(Choose("EditCopy"));
    if (copies) {
      const QImage copied = clipboard->image();
      ASSERT_EQ(copied.size(), QSize(40, 30));
      EXPECT_EQ(copied.pixel(39, 29), qRgb(195, 145, 0));
      EXPECT_TRUE(dialogs_->alerts.empty());
    } else {
      EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_TRUE(dialogs_->alerts[0].explanation.startsWith(TextFileIO::PathText(folder / selected)));
    }
  }
  EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();

  OrvelSingleViewPanel* panel = ShowSingle(window);
  ASSERT_EQ(panel->State(), OrvelSingleViewPanel::ShownState::Shown);
  panel->SelectRect({10, 5, 12, 8});
  EXPECT_TRUE(Choose("EditCopy"));
  QImage copied = clipboard->image();
  ASSERT_EQ(copied.size(), QSize(12, 8));
  EXPECT_EQ(copied.pixel(0, 0), qRgb(50, 25, 0));
  EXPECT_EQ(copied.pixel(11, 7), qRgb(105, 60, 0));

  panel->SelectNone();
  EXPECT_TRUE(Choose("EditCopy"));
  copied = clipboard->image();
  ASSERT_EQ(copied.size(), QSize(40, 30));
  EXPECT_EQ(copied.pixel(39, 29), qRgb(195, 145, 0));

  // No picture shown: the clipboard keeps what it had, the command is still taken.
  viewer_->Close();
  WinTabFolderView* empty = OpenFront(MakeFolder("empty"));
  ShowSingle(empty);
  clipboard->setText(QStringLiteral("kept"));
  EXPECT_TRUE(Choose("EditCopy"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
  EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
}

// Copy is offered only where the selection gives a picture: for an item that gives none it is
// disabled in the grid, in the single view and in the item menu, and chosen all the same it
// leaves the clipboard as it was and tells which item and why. A file whose header reads but
// whose data does not is found out only by the copy itself, which tells the decoder's reason.
TEST_F(FolderWindowCommandsTest, CopyIsOfferedOnlyForAPictureAndTellsWhyNothingWasCopied) {
  const fs::path folder = MakeFolder("odd");
  fs::create_directory(folder / "folder.jpg");
  fs::create_symlink(folder / "gone.jpg", folder / "link.jpg");
  WriteFile(folder / "empty.jpg");
  WriteFile(folder / "bomb.png", PictureFixtures::PngDeclaring(100000, 100000).toStdString());
  WriteFile(folder / "random.jpg", std::string("\x13\x8a\xf0\x55\x02\xc7\x99\x41\x7e\x00\xd3\x6b", 12));
  WriteFile(folder / "text.png", "just some text, no picture");
  const QByteArray png = BrokenPictures::WholePng();
  WriteFile(folder / "cut.png", png.left(png.size() / 2).toStdString());
  PictureFile(folder / "whole.png", qRgb(10, 20, 30), QSize(4, 3));
  WinTabFolderView* window = OpenFront(folder);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  const QString unknown = cannot + MC::Msg_Picture_UnknownFormat();
  const struct {
    const char* name;
    bool offered;
    QString told;  // what the alert begins with after the item, when nothing is copied
  } cases[] = {
      {"folder.jpg", false, cannot + TextFileIO::ErrnoText(EISDIR)},
      {"link.jpg", false, cannot + TextFileIO::ErrnoText(ENOENT)},
      {"empty.jpg", false, cannot + MC::Msg_Picture_EmptyFile()},
      {"bomb.png", false, MC::FillMsg(MC::Msg_Picture_TooLarge(), QStringLiteral("100000×100000（38147.0MB）"),
                                      QStringLiteral("1024.0MB"))},
      {"random.jpg", false, unknown},
      {"text.png", false, unknown},
      {"cut.png", true, cannot + BrokenPictures::EndsEarly("The file ends before its picture does")},
      {"whole.png", true, QString()},
  };
  const QString copyRow = MC::FillMsg(MC::CopyX(), MC::Img());
  for (const bool single : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (single ? " in single view" : " in the grid"));
      if (ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer_, QStringLiteral("grid"))) {
        viewer_->Redraw(true);
        ASSERT_TRUE(ViewerTest::AwaitSettled(*window));
      }
      viewer_->SelectAtNum(0, false, true);
      Select(viewer_, {c.name});
      ASSERT_EQ(Selected(), 1);
      if (single) {
        // As the window's mode switch does it: the single view shows the focused item.
        ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer_, QStringLiteral("single")));
        const OrvelSingleViewPanel* panel = ShowSingle(window);
        ASSERT_TRUE(panel->LastF());
        ASSERT_EQ(panel->LastF()->StoredTarget(), folder / c.name);
      }
      MenuDispatch::EnableMenuItems();
      EXPECT_EQ(Item("EditCopy")->isEnabled(), c.offered);
      if (!single) {
        QMenu menu;
        FolderViewerItemContext::CreateMenu(&menu, viewer_);
        const QList<QAction*> rows = menu.actions();
        EXPECT_EQ(std::any_of(rows.begin(), rows.end(), [&](QAction* row) { return row->text() == copyRow; }), c.offered);
      }
      clipboard->setText(QStringLiteral("before"));
      dialogs_->alerts.clear();
      EXPECT_TRUE(Choose("EditCopy"));
      if (c.told.isEmpty()) {
        EXPECT_EQ(clipboard->image().size(), QSize(4, 3));
        EXPECT_TRUE(dialogs_->alerts.empty());
        continue;
      }
      EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CopyImg()));
      const QString line = dialogs_->alerts[0].explanation;
      EXPECT_TRUE(line.startsWith(TextFileIO::PathText(folder / c.name) + QStringLiteral(": ") + c.told))
          << line.toStdString();
    }
  }
  EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
}

// The grid's copy of a see-through picture puts it on the clipboard with its transparency, as
// the picture viewer's copy does: not laid on white.
TEST_F(FolderWindowCommandsTest, CopyInTheGridKeepsThePicturesTransparency) {
  const fs::path folder = MakeFolder("clear");
  QImage picture(6, 4, QImage::Format_ARGB32);
  picture.fill(qRgba(30, 60, 220, 128));
  picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
  picture.setPixel(5, 3, qRgba(200, 10, 90, 33));
  ASSERT_TRUE(picture.save(QFile::decodeName((folder / "a.png").c_str())));
  OpenFront(folder);
  Select(viewer_, {"a.png"});
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ASSERT_TRUE(Choose("EditCopy"));
  const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(copied.size(), picture.size());
  for (const QPoint at : {QPoint(0, 0), QPoint(3, 2), QPoint(5, 3)})
    EXPECT_EQ(copied.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
}

TEST_F(FolderWindowCommandsTest, CloseEndsTheWindowWithOneTabAndOnlyTheCurrentTabOfThree) {
  const fs::path folder = MakeFolder("pics");
  OpenFront(folder);
  viewer_->OpenTab(FolderOf(folder));
  viewer_->OpenTab(FolderOf(folder));
  ASSERT_EQ(viewer_->Status()->StatusTable()->StackCount(), 3);
  Choose("FileClose");
  EXPECT_EQ(viewer_->Status()->StatusTable()->StackCount(), 2);
  EXPECT_FALSE(viewer_->IsClosed());

  viewer_->Close();
  const QPointer<WinTabFolderView> window = OpenFront(folder);
  ASSERT_EQ(viewer_->Status()->StatusTable()->StackCount(), 1);
  Choose("FileClose");
  EXPECT_TRUE(viewer_->IsClosed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(FolderWindowCommandsTest, SortChoicesWriteAndRedrawOnlyWhatChanges) {
  OpenFront(MakeFolder("pics", {"a.txt", "b.txt"}));
  const std::shared_ptr<ViewerStatus> entry = viewer_->Status()->GetStatus();
  entry->SortKey = 5;
  entry->SortOrder = 1;
  passes_ = 0;
  Choose("ViewSortSize");
  Choose("ViewSortSmall");
  EXPECT_EQ(entry->SortKey, 5);
  EXPECT_EQ(entry->SortOrder, 1);
  EXPECT_EQ(passes_, 0);
  Choose("ViewSortBig");
  EXPECT_EQ(entry->SortKey, 5);
  EXPECT_EQ(entry->SortOrder, 2);
  EXPECT_EQ(passes_, 1);
}

TEST_F(FolderWindowCommandsTest, ConversionCropAndPictureEdits) {
  const fs::path folder = MakeFolder("pics");
  PictureFile(folder / "a.png");
  WinTabFolderView* window = OpenFront(folder);

  // Nothing selected: a filter item posts nothing.
  EXPECT_FALSE(Choose("MPicCIBloom"));
  EXPECT_TRUE(posted_.empty());
  made_.clear();
  // The last edit before any edit, and crop in the grid (no editor): nothing at all.
  Select(viewer_, {"a.png"});
  Choose("MPicLastAction");
  Choose("MPicClop");
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(made_.isEmpty()) << made_.join(',').toStdString();

  Choose("FileExchangeTo", 1);
  ASSERT_EQ(exporterDialogs_.size(), 1u);
  EXPECT_EQ(exporterDialogs_[0].format, QStringLiteral("TIFF"));
  posted_.clear();

  // Crop in single view with an empty selection: the message, nothing posted.
  OrvelSingleViewPanel* panel = ShowSingle(window);
  panel->SelectNone();
  Choose("MPicClop");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_NoClipAreaErr());
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(made_.isEmpty()) << made_.join(',').toStdString();
  EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
}

TEST_F(FolderWindowCommandsTest, CtrlFGivesTheSearchFieldTheFocus) {
  WinTabFolderView* window = OpenFront(MakeFolder("pics", {"a.txt"}));
  window->MPanelM()->setFocus();
  QTest::keyClick(window->MPanelM(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window->TFSearch()->hasFocus());
}

// A trash takes items only by a move, with their records. In the Trash window Paste is greyed:
// its shortcut, with files on the clipboard, tells why instead of doing nothing; so does a drop
// on the grid with Ctrl held (a copy). Nothing is written into the trash. The same shortcut in
// a plain folder tells nothing of a trash.
TEST_F(FolderWindowCommandsTest, PasteAndACopyingDropInTheTrashWindowTellWhyNothingIsMade) {
  const TestSupport::OwnMountTable mounts;
  const fs::path trash = TrashPlaces::HomeTrash() / "files";
  fs::create_directories(trash);
  fs::create_directories(TrashPlaces::HomeTrash() / "info");
  const fs::path outside = MakeFolder("outside", {"o.txt"});
  const QList<QUrl> files{QUrl::fromLocalFile(QString::fromStdString((outside / "o.txt").native()))};
  auto* clip = new QMimeData;
  clip->setUrls(files);
  QGuiApplication::clipboard()->setMimeData(clip);
  const auto toldNoNewItem = [this] {
    bool told = false;
    for (const AlertRequest& alert : dialogs_->alerts)
      told = told || QStringList{alert.message, alert.explanation, alert.items.join(QLatin1Char('\n'))}
                         .join(QLatin1Char('\n'))
                         .contains(MC::Msg_Trash_NoNewItem());
    dialogs_->alerts.clear();
    return told;
  };

  for (const bool inTrash : {false, true}) {
    SCOPED_TRACE(inTrash ? "the Trash" : "a plain folder");
    WinTabFolderView* window = OpenFront(inTrash ? trash : MakeFolder("plain"));
    ASSERT_TRUE(window);
    ASSERT_EQ(std::dynamic_pointer_cast<OrvelTrashFolder>(viewer_->Folder()) != nullptr, inTrash);
    window->MPanelM()->setFocus();
    QTest::keyClick(window->MPanelM(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(Item("EditPaste")->isEnabled());
    EXPECT_EQ(toldNoNewItem(), inTrash) << "Ctrl+V";
  }

  QMimeData dropped;
  dropped.setUrls(files);
  keys_->modifiers = Qt::ControlModifier;
  OrvelFileViewPanel* grid = WindowOf(viewer_)->MPanelM();
  // As Qt delivers a drag: the drop goes to the widget that took its entering.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(grid, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(grid, &drop);
  keys_->modifiers = Qt::NoModifier;
  EXPECT_TRUE(toldNoNewItem()) << "a drop with Ctrl";
  EXPECT_TRUE(fs::exists(outside / "o.txt"));
  EXPECT_TRUE(fs::is_empty(trash));
}

TEST_F(FolderWindowCommandsTest, EachPlaceCommandStaysWithTheWindowAlsoWhenTheFolderSelectorIsCancelled) {
  using FolderPtr = std::shared_ptr<OrvelFolder>;
  const fs::path start = MakeFolder("start");
  int selectorRuns = 0;
  auto search = std::make_shared<TestSupport::FakeSearch>();
  search->openSelector = [&selectorRuns](QWidget*, const fs::path&) {
    ++selectorRuns;
    return fs::path();  // cancelled
  };
  ServiceScope searchScope = SearchService::Install(search);
  const struct {
    const char* item;
    std::function<bool(const FolderPtr&)> opened;
  } cases[] = {
      {"ViewGoHome", [this](const FolderPtr& f) { return f->FolderItem() == home_.Path(); }},
      {"ViewGoFolder", [&](const FolderPtr& f) { return selectorRuns == 1 && f->FolderItem() == start; }},
      {"ViewPickupFolder", [](const FolderPtr& f) { return f->FolderItem() == SpFolders::Pickups(); }},
      {"ViewDesktop", [](const FolderPtr& f) { return bool(std::dynamic_pointer_cast<OrvelDesktopFolder>(f)); }},
      {"ViewComputer", [](const FolderPtr& f) { return bool(std::dynamic_pointer_cast<OrvelComputerFolder>(f)); }},
      {"ViewGoTrash", [](const FolderPtr& f) { return bool(std::dynamic_pointer_cast<OrvelTrashFolder>(f)); }},
      {"ViewFavoriteFolder", [](const FolderPtr& f) { return f->FolderItem() == SpFolders::Favorite()->FolderItem(); }},
      {"ViewCustomiseToolBar", [](const FolderPtr& f) { return f->FolderItem() == SpFolders::ToolBarScripts(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    appRan_.clear();
    OpenFront(start);
    MenuDispatch::EnableMenuItems();
    QAction* item = Item(c.item);
    ASSERT_TRUE(item);
    if (item->isVisible()) {
      ASSERT_TRUE(item->isEnabled());
      item->trigger();
    } else {
      MenuDispatch::Dispatch(item);  // hidden in this build; its command still goes by name
    }
    EXPECT_TRUE(c.opened(viewer_->Folder()));
    EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
    viewer_->Close();
  }
  EXPECT_EQ(selectorRuns, 1);
}

TEST_F(FolderWindowCommandsTest, InfoOpensTheClosedWindowAndClosesTheOpenOneAndItsMarkShowsTheWindow) {
  bool infoShown = false;
  auto info = std::make_shared<TestSupport::FakeFileInfo>();
  info->setVisible = [&infoShown](bool show) { infoShown = show; };
  info->getVisible = [&infoShown] { return infoShown; };
  ServiceScope infoScope = FileInfoService::Install(info);
  OpenFront(MakeFolder("pics", {"a.txt"}));
  QAction* item = Item("FileInfo");
  ASSERT_TRUE(item);
  // The window's state when the item is chosen, and whether the mark was set by a pass first or
  // left from before (the window opened or closed elsewhere since).
  const struct {
    bool shown;
    bool passFirst;
  } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shown << " pass " << c.passFirst);
    infoShown = c.shown;
    if (c.passFirst) {
      MenuDispatch::EnableMenuItems();
      ASSERT_TRUE(item->isEnabled());
      ASSERT_EQ(item->isChecked(), c.shown);
    } else {
      item->setChecked(!c.shown);
    }
    item->trigger();  // as the menu bar and the shortcut run it: Qt flips the mark first
    EXPECT_EQ(infoShown, !c.shown);
    EXPECT_EQ(item->isChecked(), !c.shown);
    EXPECT_TRUE(appRan_.isEmpty()) << appRan_.join(',').toStdString();
  }
}

}  // namespace BrowserTest
