// The one availability rule of the menu bar, over the folder window, the picture viewer and the
// application alone: with no optional service every enabled item reaches a handler that can do
// its work, and installing a service enables exactly the items the table gives it.
#include "PicViewerWindowFixture.h"

#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerStatus.h"

#include "app/AppMenuEnabling.h"
#include "app/AppMenuHandlers.h"
#include "app/AppServices.h"
#include "app/Menu.h"
#include "app/OrvelApp.h"
#include "browser/BrowserRegistration.h"
#include "core/InputState.h"
#include "core/MenuItemIF.h"
#include "files/OrvelFolder.h"
#include "support/FakeViewerServices.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerTestSupport.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <map>
#include <set>

namespace PicwindowsTest {
namespace {

using Names = std::set<QString>;

// A service offered: available, its members left at their defaults.
template <class S>
class Offered : public S {
 public:
  bool IsAvailable() const override { return true; }
};

// Every edit maker there (none is called by an enabling pass).
std::shared_ptr<PictureEditService> AllEdits() {
  // Unlike the services installed through Offer, this one is a plain PictureEditService whose
  // makers are filled in. Each lambda only has to be there; its null result is not used.
  auto edits = std::make_shared<PictureEditService>();
  edits->Reflect = [](bool, bool) { return nullptr; };
  edits->Turn = [](bool) { return nullptr; };
  edits->Rotate = [] { return nullptr; };
  edits->Resizer = [] { return nullptr; };
  edits->ChangeColor = [] { return nullptr; };
  edits->Filter = [](const std::shared_ptr<Object>&) { return nullptr; };
  edits->CoreImageFilter = [](MivoImgEditor*, const std::shared_ptr<Object>&) { return nullptr; };
  edits->Clop = [](const Coordinates::sRect&) { return nullptr; };
  edits->CoreImageFilterOnPicture = [](const QImage&, const std::shared_ptr<Object>&, const Coordinates::sRect&,
                                       MivoImgEditor*) { return nullptr; };
  edits->PictureFilterMenuFilter = [](int64_t) { return nullptr; };
  edits->CoreImageFilterFactory = [](const QString&) { return nullptr; };
  return edits;
}

// The caller must keep the returned scope for as long as the service is to stay offered. The test
// relies on its end to bring back the state from before, or one row's items would show up as
// gained by the next.
template <class S>
ServiceScope Offer() {
  return S::Install(std::make_shared<Offered<S>>());
}

// Installing null leaves the service with no provider while the returned scope lives.
template <class S>
ServiceScope Withdraw() {
  return S::Install(nullptr);
}

// Each service with the libraries that declare and install it and the items it enables
// (docs/architecture.md shows the same table). The folder windows stay the browser's for the
// test: they are the window under test.
struct ServiceRow {
  // The first three fields mirror columns of the documented table and are compared with it as
  // text.
  const char* service;
  const char* declaredIn;
  const char* installedBy;
  // Both functions hand back a scope, so a row can be switched on for one loop round or off for a
  // whole test.
  std::function<ServiceScope()> offer;
  std::function<ServiceScope()> withdraw;
  // What the row's offer must enable beyond the bare state, taken over all three fronts together;
  // an empty set means that nothing may change.
  Names items;
};

// For rows the test leaves as they are: the default scope installs nothing. Such rows have no
// items, so their round checks that the enabled set stays the same.
ServiceScope Unchanged() { return {}; }

const std::vector<ServiceRow>& ServiceRows() {
  // A static, because the documentation test keeps pointers to the rows and the callers hold
  // references to the vector.
  static const std::vector<ServiceRow> rows = {
      {"FolderWindowsService", "viewer", "browser", &Unchanged, &Unchanged, {}},
      {"PictureWindowsService", "viewer", "picwindows", &Offer<PictureWindowsService>,
       &Withdraw<PictureWindowsService>, {}},
      {"PictureOutputService", "viewer", "export", &Offer<PictureOutputService>, &Withdraw<PictureOutputService>,
       {"FileExportPic", "FileExportHTML", "FilePrintPic", "FilePrintWin", "OptionCreateIcon", "FilePaper",
        "EditClipBoard"}},
      {"PictureEditService", "viewer", "picedit", [] { return PictureEditService::Install(AllEdits()); },
       &Withdraw<PictureEditService>,
       {"MPicRefH", "MPicRefV", "MPicTurnL", "MPicTurnR", "MPicRotateWithAngle", "MPicResize", "MPicFilterEdit",
        "MPicCustomCIHSVAdjust", "MPicCIColorControls", "MPicCIExposureAdjust", "MPicCIGammaAdjust",
        "MPicCIGaussianBlur", "MPicCIUnsharpMask", "MPicCINoiseReduction", "MPicCIZoomBlur", "MPicCICrystallize",
        "MPicCIBloom", "MPicCIGloom", "MPicCIEdges", "MPicCIPixellate", "MPicCIPointillize",
        "MPicCIKaleidoscope"}},
      {"SearchService", "viewer", "search", &Offer<SearchService>, &Withdraw<SearchService>, {"ViewGoFolder"}},
      {"RenamerService", "viewer", "renamer", &Offer<RenamerService>, &Withdraw<RenamerService>, {"OptionRenamer"}},
      {"SlideshowService", "viewer", "slideshow", &Offer<SlideshowService>, &Withdraw<SlideshowService>,
       {"SlideStart", "SlidePrefe"}},
      {"FileInfoService", "viewer", "fileinfo", &Offer<FileInfoService>, &Withdraw<FileInfoService>,
       {"FileInfo", "FileQuickLook"}},
      {"PrefsService", "app", "prefs", &Offer<PrefsService>, &Withdraw<PrefsService>, {"MAppPref"}},
      {"ReportsService", "app", "reports", &Offer<ReportsService>, &Withdraw<ReportsService>,
       {"HelpSendComment", "AppleVerCheck", "ShowMemWin"}},
      {"SandboxService", "app", "sandbox", &Offer<SandboxService>, &Withdraw<SandboxService>,
       {"OptionOpenSandbox"}},
      {"ReportDefaultService", "app", "reports", &Unchanged, &Unchanged, {}},
      {"WindowsRefreshService", "themes", "app", &Unchanged, &Unchanged, {}},
      {"CommandFallbackService", "fileops", "viewer", &Unchanged, &Unchanged, {}},
      {"FolderFileOpsService", "files", "fileops", &Unchanged, &Unchanged, {}},
      {"OpenFolderItemService", "files", "viewer", &Unchanged, &Unchanged, {}},
      {"FileCellService", "fileops", "panels", &Unchanged, &Unchanged, {}},
  };
  return rows;
}

// The union of all rows' items, none of which may be enabled while the services are withdrawn.
Names AllServiceItems() {
  Names all;
  for (const ServiceRow& row : ServiceRows()) all.insert(row.items.begin(), row.items.end());
  return all;
}

// Every command item of the bar and its submenus.
std::vector<QAction*> CommandItems() {
  std::vector<QMenu*> menus = MenuModel::Shared().Menus();
  std::vector<QAction*> items;
  // Goes by index because submenus are appended to the vector during the walk, which can move its
  // storage; the loop then reaches them in turn, whatever their depth. An action that opens a
  // submenu is not an item itself, and separators and unnamed actions are left out, since the
  // tests know items by object name.
  for (size_t i = 0; i < menus.size(); ++i) {
    for (QAction* action : menus[i]->actions()) {
      if (QMenu* sub = action->menu())
        menus.push_back(sub);
      else if (!action->isSeparator() && !action->objectName().isEmpty())
        items.push_back(action);
    }
  }
  return items;
}

// Builds the whole menu bar with its dispatch and handlers, withdraws the optional services, and
// lets a test ask which items are on for a given front window.
class MenuServicesTableTest : public ViewerWindowFixture {
 protected:
  MenuServicesTableTest() {
    // Alt held: the developer items show (a hidden item is never enabled).
    keys_->modifiers = Qt::AltModifier;
    WindowOrder::Install();
    // The menu model is shared by the process, so it is emptied before the bar is built into it.
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::Install();
    // Starts from an empty table; this has to come before the application items are added below,
    // or they would be lost.
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    AppMenuHandlers::Install();
    AppMenuEnabling::Install();
    // As the start-up adds them: each application item through the application's command table.
    for (const QString& name : OrvelApp::AppMenuItemNames())
      MenuDispatch::ApplicationTable().Add(
          name, [name] { return OrvelApp::RunAppMenuAction(name); },
          [name] { return OrvelApp::IsAppMenuActionAvailable(name); });
    BrowserRegistration::Register();
    // Comes after the registration, so nothing registered there can put a service back. The scopes
    // are kept in a member because a service stays withdrawn only as long as its scope.
    for (const ServiceRow& row : ServiceRows()) withdrawn_.push_back(row.withdraw());
  }
  ~MenuServicesTableTest() override {
    // Viewers are closed first, while the menu tables and the fixture's members still exist. After
    // that the process-wide menu state is reset, so that no enabling pass or handler of this test
    // reaches the next one.
    ViewerTest::CloseAllViewers();
    MenuDispatch::SetApplicationEnablePass(nullptr);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuModel::Shared().Clear();
  }

  // The items enabled after a pass with front the one window shown (null: none).
  Names Enabled(QWidget* front) {
    // Hides every window but the wanted one. Fronts creates the windows on its first call, so this
    // function can be called without any preparation.
    for (QWidget* window : Fronts()) {
      if (!window || window == front) continue;
      window->hide();
    }
    if (front) {
      front->show();
      WindowOrder::BringToFront(front);
    }
    // Delivers events already posted by the hiding and showing, so that the pass sees their
    // effect.
    QCoreApplication::sendPostedEvents();
    // FrontWindow returns the menu interface, so a cross-cast is needed to compare it with the
    // widget. A null stays null, which covers the case without a window.
    EXPECT_EQ(dynamic_cast<QWidget*>(MenuDispatch::FrontWindow()), front);
    MenuDispatch::EnableMenuItems();
    Names names;
    // Reads the state the pass left on the actions. Names go into a set, so an item counts once
    // however often it appears.
    for (QAction* item : CommandItems())
      if (item->isEnabled()) names.insert(item->objectName());
    return names;
  }

  // The windows in front in turn: a folder window, a picture viewer, then none.
  std::vector<QWidget*> Fronts() {
    // Built on the first call only; folderViewer_ serves as the mark. Later calls return the same
    // windows in the same order, which lets the test pair each front with its bare set by index.
    if (!folderViewer_) {
      // A folder window with its one picture selected, as most of its commands need.
      const std::filesystem::path shown = home_.Path() / "shown";
      std::filesystem::create_directories(shown);
      PictureFixtures::Write(shown / "b.jpg", PictureFixtures::Quadrants(40, 30), "jpeg");
      folderViewer_ = ViewerInterface::Create();
      folderViewer_->Open(MakeFile<OrvelFolder>(shown));
      const std::shared_ptr<OrvelFolder> folder = folderViewer_->Folder();
      folder->SetSelect(folder->GetItemNum(QStringLiteral("b.jpg"), 1), true);
      // A picture viewer with its picture there, unlocked: its edits are on.
      pictureViewer_ = PictureViewerInterface::Create(Jpeg("a.jpg"));
      // The picture arrives while events run, so the loop is pumped until it is there and
      // unlocked. If the bare pass ran earlier, items that depend on the picture would come on
      // later and be credited to whichever service was offered then.
      EXPECT_TRUE(TestSupport::PumpUntil([this] {
        const std::shared_ptr<EditablePicture> img = pictureViewer_->Status()->GetStatus()->GetImg();
        return img && !img->Picture(false).isNull() && !img->IsLocked();
      }));
      // Shows each window and brings it to the front once before any pass, then lets the events
      // this causes run out.
      const std::initializer_list<QWidget*> windows = {folderViewer_->ViewerWindow(), pictureViewer_->ViewerWindow()};
      for (QWidget* window : windows) {
        window->show();
        WindowOrder::BringToFront(window);
      }
      QCoreApplication::processEvents();
    }
    return {folderViewer_->ViewerWindow(), pictureViewer_->ViewerWindow(), nullptr};
  }

  ScopedFakeInput keys_;
  // Reinstalls the folder service already in place just to obtain a scope. Member initializers run
  // before the constructor body, so this happens before the browser registration, and the scope's
  // end brings the earlier service back.
  ServiceScope windowsBefore_ = FolderWindowsService::Install(FolderWindowsService::Get());
  std::vector<ServiceScope> withdrawn_;
  // The fixture shares ownership of both viewers, since Fronts hands out plain pointers to their
  // windows.
  std::shared_ptr<ViewerInterface> folderViewer_;
  std::shared_ptr<PictureViewerInterface> pictureViewer_;
};

// First records, per front, what is enabled with the services withdrawn, then offers one service
// at a time and compares. With SearchService alone, for example, the three fronts together must
// gain ViewGoFolder and nothing else.
TEST_F(MenuServicesTableTest, WithNoServiceEveryEnabledItemHasWorkAndEachServiceEnablesExactlyItsItems) {
  const Names serviceItems = AllServiceItems();
  std::vector<Names> bare;
  for (QWidget* front : Fronts()) {
    SCOPED_TRACE(front ? front->metaObject()->className() : "no window");
    Enabled(front);  // the window settles into its state on its first pass
    const Names enabled = Enabled(front);
    bare.push_back(enabled);
    // Read after the pass, so it is the window just brought to the front, or null in the last
    // round.
    MenuWindowIF* own = MenuDispatch::FrontWindow();
    for (QAction* item : CommandItems()) {
      if (!item->isEnabled()) continue;
      const QString name = item->objectName();
      EXPECT_EQ(serviceItems.count(name), 0u) << name.toStdString() << " is on without its service";
      // An enabled item may be served in three ways: by the item object itself, by the front
      // window's table or by the application's table. With none of them, choosing it would do
      // nothing.
      const bool handled = dynamic_cast<MenuItemIF*>(item) || (own && own->MenuHandlers().Has(name)) ||
                           MenuDispatch::ApplicationTable().Has(name);
      EXPECT_TRUE(handled) << name.toStdString() << " is on with no handler";
    }
  }

  for (const ServiceRow& row : ServiceRows()) {
    SCOPED_TRACE(row.service);
    // Lives for one round, so each service is measured alone against the bare state.
    ServiceScope offered = row.offer();
    // Collected over all fronts, because an item may come on for one kind of window and not for
    // another.
    Names gained;
    const std::vector<QWidget*> fronts = Fronts();
    for (size_t i = 0; i < fronts.size(); ++i) {
      const Names enabled = Enabled(fronts[i]);
      // A service may only add: whatever was on in the bare state for this front has to stay on.
      for (const QString& name : bare[i]) EXPECT_EQ(enabled.count(name), 1u) << name.toStdString() << " went off";
      for (const QString& name : enabled)
        if (!bare[i].count(name)) gained.insert(name);
    }
    // Both sides come from sorted sets, so the order in which a row lists its items does not
    // matter.
    EXPECT_EQ(QStringList(gained.begin(), gained.end()), QStringList(row.items.begin(), row.items.end()));
  }
}

// ---- docs/architecture.md ----

// The cells of the markdown table between <!-- tag --> and <!-- /tag -->, header rows left out.
std::vector<QStringList> DocTable(const QString& tag) {
  // The path is a macro that has to be a string literal, supplied from outside this code.
  QFile file(QStringLiteral(ORVEL_ARCHITECTURE_DOC));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ORVEL_ARCHITECTURE_DOC;
  const QString text = QString::fromUtf8(file.readAll());
  const qsizetype from = text.indexOf(QStringLiteral("<!-- %1 -->").arg(tag));
  const qsizetype to = text.indexOf(QStringLiteral("<!-- /%1 -->").arg(tag));
  EXPECT_TRUE(from >= 0 && to > from) << tag.toStdString();
  std::vector<QStringList> rows;
  // EXPECT does not leave the function, so a missing marker returns no rows here; the callers'
  // comparisons then fail as well.
  if (from < 0 || to <= from) return rows;
  const QStringList lines = text.mid(from, to - from).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    // Only lines that begin with a bar are taken, so an indented table row would be passed over.
    if (!line.startsWith(QLatin1Char('|'))) continue;
    QStringList cells = line.split(QLatin1Char('|'));
    // Splitting "| a | b |" gives four parts, the outer two empty; the middle two are kept. A row
    // without its closing bar would lose its last cell.
    cells = cells.mid(1, cells.size() - 2);
    for (QString& cell : cells) cell = cell.trimmed();
    rows.push_back(cells);
  }
  // Drops the heading and the dashes under it. The size check comes first because begin() + 2 on a
  // shorter vector would pass its end.
  return rows.size() < 2 ? std::vector<QStringList>() : std::vector<QStringList>(rows.begin() + 2, rows.end());
}

// Turns a cell such as "FileInfo, FileQuickLook" into two names. An empty cell gives an empty set,
// which matches a row that has no items.
Names Split(const QString& items) {
  Names names;
  for (const QString& item : items.split(QLatin1Char(','), Qt::SkipEmptyParts)) names.insert(item.trimmed());
  return names;
}

// Holds the two documented tables to the code: the services table against ServiceRows, then the
// table of former slots against the fixed list below and the installers read from the first.
TEST(ArchitectureDocTest, TheServicesTableIsTheCodesAndEveryFormerSlotHasItsRow) {
  std::map<QString, const ServiceRow*> declared;
  for (const ServiceRow& row : ServiceRows()) declared[QString::fromLatin1(row.service)] = &row;
  std::map<QString, QString> installers;
  const std::vector<QStringList> services = DocTable(QStringLiteral("services"));
  ASSERT_EQ(services.size(), declared.size());
  for (const QStringList& cells : services) {
    // An ASSERT, since the cells are read by index below: service, declaring library, installing
    // library, items.
    ASSERT_EQ(cells.size(), 4) << cells.join('|').toStdString();
    SCOPED_TRACE(cells[0].toStdString());
    // Checked before the lookup: operator[] on an unknown name would insert a null pointer, which
    // the next line would dereference.
    ASSERT_EQ(declared.count(cells[0]), 1u);
    const ServiceRow& row = *declared[cells[0]];
    EXPECT_EQ(cells[1], QString::fromLatin1(row.declaredIn));
    EXPECT_EQ(cells[2], QString::fromLatin1(row.installedBy));
    EXPECT_EQ(Split(cells[3]), row.items);
    // Kept for the slots table, which names the installer again.
    installers[cells[0]] = cells[2];
  }

  // The slots, setters and step rows of before, each now a service's.
  const QStringList formerSlots = {
      "ViewerHooks::SetWindowFactory", "ViewerHooks::SetExporterFactory", "ViewerHooks::SetSearchFieldMaker",
      "ViewerHooks::SetOpenBackground", "ViewerHooks::SetOpenSelector", "ViewerHooks::SetHistorySearchAdd",
      "ViewerHooks::SetOpenRenamer", "ViewerHooks::SetOpenSlideshow", "ViewerHooks::SetOpenFileSlideshow",
      "ViewerHooks::SetFInfoViewerSetVisible", "ViewerHooks::SetFInfoViewerGetVisible",
      "ViewerHooks::SetQuickLookPanel", "ViewerHooks::SetOpenImageMaker", "ViewerHooks::SetSavePictureMaker",
      "ViewerHooks::SetPostToBackground", "ViewerHooks::SetExportPictures", "ViewerHooks::SetPrintOrvelFolder",
      "ViewerHooks::SetPrintImgFiles", "ViewerHooks::SetHTMLPageMaker", "ViewerHooks::SetAskIconMaker",
      "ViewerHooks::SetMakeIconTaskMaker", "ViewerHooks::SetPictureViewerTables",
      "ViewerHooks::SetActivatePictureViewer", "ViewerHooks::SetHistory", "ViewerHooks::SetEditTaskMakers",
      "ViewerHooks::SetPictureFilterMenuFilter", "ViewerHooks::SetCoreImageFilterFactory",
      "PictureViewerHooks::SetTSavePicture", "PictureViewerHooks::SetSavePictureAs",
      "PictureViewerHooks::SetPrintPicture", "AppMenuHandlers::SetPictureViewerSlots",
      "AppLifeCycle::SetPictureViewers",
      "AppMenuEnabling::SetInfoWindowVisibleQuery", "slot \"SlidePrefe\"", "slot \"ShowMemWin\"",
      "slot \"MAppPref\"", "slot \"FilePaper\"", "slot \"EditClipBoard\"", "slot \"OptionOpenSandbox\"",
      "slot \"AppleVerCheck\"", "slot \"HelpSendComment\"", "step \"InitFileInfoMng\"",
      "step \"InitFInfoViewer\"", "step \"InitPicEditMng\"", "step \"InitRenamerMng\"",
      "step \"InitPictureViewerSettings\"", "step \"InitSystemReport\"", "step \"InitVerCheckMng\"",
      "step \"SaveSystemRepoert\"", "step \"SaveVerCheckMng\"", "step \"SavePictureViewerSettings\"",
      "step \"SaveRenamerMng\"", "step \"SavePicEditMng\"", "step \"SaveHistorySearch\"",
      "WinAboutOrvel::SetReportDefault", "App::SetRefreshAll", "OpenAppMenuItem::SetCommandFallback",
      "OrvelFolder::SetMoveFilesToTrashHandler", "OrvelFolder::SetDeleteFolderHandler",
      "OrvelFolder::SetCopyMoveHandler", "OrvelViewersMng::SetOpenFolderItemHandler", "OrvelFileView::SetCellPainter",
      "OrvelFileViewSettings::SetTextSizeSource",
  };
  QStringList documented;
  for (const QStringList& cells : DocTable(QStringLiteral("slots"))) {
    ASSERT_EQ(cells.size(), 3) << cells.join('|').toStdString();
    SCOPED_TRACE(cells[0].toStdString());
    documented << cells[0];
    // The second cell must name a service from the first table, and the third must repeat that
    // service's installer.
    ASSERT_EQ(installers.count(cells[1]), 1u);
    EXPECT_EQ(cells[2], installers[cells[1]]);
  }
  // Sorting both lists makes the order in the document irrelevant, while a slot that is missing,
  // extra or listed twice still makes them differ.
  documented.sort();
  QStringList expected = formerSlots;
  expected.sort();
  EXPECT_EQ(documented, expected);
}

}  // namespace
}  // namespace PicwindowsTest
