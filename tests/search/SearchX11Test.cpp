// Under a real X server (Xvfb, no window manager): a folder window with the search library
// registered. Go > go-to-folder through the application's menu dispatch, and the toolbar's
// search field with its result popup, where activation and focus come from the window system.
// With ORVEL_SCREENSHOT_DIR set, disabled tests run by hand write search-popup.png and
// go-to-folder-sheet.png there:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ORVEL_SCREENSHOT_DIR=docs/screens
//     build/tests/search/orvel_tests_search --gtest_also_run_disabled_tests --gtest_filter=*SearchX11*Screenshot*
#include "BrowserTestSupport.h"

#include "search/HistorySearch.h"
#include "search/IncrementalFileSearch.h"
#include "search/SearchRegistration.h"
#include "search/WinHisSearchSheet.h"
#include "search/WinSearchResultList.h"

#include "app/Menu.h"
#include "core/AppPref.h"
#include "support/XPointer.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace BrowserTest {
namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

class SearchX11 : public BrowserFixture {
 protected:
  SearchX11() {
    InputState::Install(nullptr);  // the real pointer
    HistorySearch::ResetForTest();
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::Install();
  }
  ~SearchX11() override {
    ViewerTest::CloseAllViewers();
    MenuModel::Shared().Clear();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
  }

  // A folder window on the folder, shown, exposed and active.
  std::shared_ptr<ViewerInterface> ShownViewer(const fs::path& folder) {
    auto viewer = OpenViewer(folder);
    viewer->Status()->ContainerLeft = 80;
    viewer->Status()->ContainerTop = 60;
    viewer->Status()->ContainerWidth = 720;
    viewer->Status()->ContainerHeight = 420;
    viewer->Redraw(true);
    WinTabFolderView* window = WindowOf(viewer);
    EXPECT_TRUE(PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    WindowOrder::BringToFront(window);
    window->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window; }));
    return viewer;
  }
  static IncrementalFileSearch* Field(const std::shared_ptr<ViewerInterface>& viewer) {
    return dynamic_cast<IncrementalFileSearch*>(WindowOf(viewer)->TFSearch());
  }
  // The field focused and the text typed into it with the real keyboard.
  static void Type(IncrementalFileSearch& field, const QString& text) {
    field.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return field.hasFocus(); }));
    ASSERT_TRUE(XPointer::Xdo({QStringLiteral("type"), text}));
    ASSERT_TRUE(PumpUntil([&] { return field.text().endsWith(text); }));
  }
  // The pointer to the screen's far corner, outside every window of the program (which then
  // sees no event of it: the server's word is enough).
  static bool PointerAway() {
    return XPointer::Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("1270"), QStringLiteral("1010")});
  }
  // The go-to-folder item after an enabling pass, the window in front.
  static QAction* GoFolderItem() {
    QCoreApplication::sendPostedEvents();
    MenuDispatch::EnableMenuItems();
    return MenuModel::Shared().Item(QStringLiteral("ViewGoFolder"));
  }
  // Runs act on the go-to-folder sheet once it is the modal window; true when it ran.
  static std::shared_ptr<bool> OnSheet(std::function<void(WinHisSearchSheet&)> act) {
    auto ran = std::make_shared<bool>(false);
    // Owned by the application, so that a poll whose sheet never came goes with it.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [ran, poll, act] {
      auto* sheet = dynamic_cast<WinHisSearchSheet*>(QApplication::activeModalWidget());
      if (!sheet || !sheet->windowHandle() || !sheet->windowHandle()->isExposed()) return;
      poll->stop();
      poll->deleteLater();
      *ran = true;
      act(*sheet);
    });
    poll->start();
    return ran;
  }

  ServiceScope search_ = SearchService::Install(SearchRegistration::NewSearchService());
  ServiceScope runner_ = HistorySearch::SetSelectorRunner(SearchRegistration::RunSelector);
};

TEST_F(SearchX11, GoToFolderFromTheMenuShowsTheSheetAndOkOpensTheTypedFolderThere) {
  const fs::path trip = MakeFolder("trip-2024");
  HistorySearch::Add(trip);
  auto viewer = ShownViewer(MakeFolder("start"));
  QAction* item = GoFolderItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+G")));
  ASSERT_TRUE(item->isEnabled());

  QWidget* sheetParent = nullptr;
  const auto ran = OnSheet([&](WinHisSearchSheet& sheet) {
    sheetParent = sheet.parentWidget();
    sheet.EditField1->setText(QStringLiteral("trip"));
    ASSERT_TRUE(sheet.PBOK->isEnabled());
    sheet.PBOK->click();
  });
  item->trigger();
  ASSERT_TRUE(*ran);
  EXPECT_EQ(sheetParent, WindowOf(viewer));
  ASSERT_NE(viewer->Folder(), nullptr);
  EXPECT_EQ(viewer->Folder()->FolderItem(), trip);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
}

TEST_F(SearchX11, TypingShowsThePopupWhichStaysThroughTheActivationThatFollowsItsShow) {
  auto viewer = ShownViewer(MakeFolder("photos", {"beach.jpg", "harbour.jpg", "mountain.jpg"}));
  IncrementalFileSearch* field = Field(viewer);
  ASSERT_NE(field, nullptr);
  // The pointer well away from where the popup opens.
  ASSERT_TRUE(PointerAway());
  Type(*field, QStringLiteral("harb"));
  QPointer<WinSearchResultList> popup = field->SearchWin();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(PumpUntil([&] { return popup && popup->windowHandle() && popup->windowHandle()->isExposed(); }));
  EXPECT_EQ(popup->pos(), field->mapToGlobal(QPoint(0, field->height())));
  EXPECT_TRUE(field->hasFocus());
  // The highlighted result is the only item selected in the window's grid.
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  const int64_t harbour = folder->GetItemNum(QStringLiteral("harbour.jpg"), 1);
  EXPECT_EQ(folder->SelectionIndex(), std::vector<int64_t>{harbour});

  // A window system that activates every new window: the popup hands the activation back to
  // the folder window, and the field's focus loss on the way must not cancel the search.
  popup->activateWindow();
  PumpUntil([&] { return !popup || popup->IsInited(); });
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->IsInited());
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == WindowOf(viewer) && field->hasFocus(); }));
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(field->SearchWin(), popup.data());

  // Typing goes on into the same popup; Return chooses and closes it.
  ASSERT_TRUE(XPointer::Xdo({QStringLiteral("type"), QStringLiteral("o")}));
  ASSERT_TRUE(PumpUntil([&] { return field->text() == QStringLiteral("harbo"); }));
  EXPECT_EQ(field->SearchWin(), popup.data());
  ASSERT_TRUE(XPointer::Xdo({QStringLiteral("key"), QStringLiteral("Return")}));
  EXPECT_TRUE(PumpUntil([&] { return !popup; }));
}

// By hand: the screenshots of the documentation.
void Save(QWidget& window, const char* name) {
  ASSERT_TRUE(PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  PumpFor(500);
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_TRUE(window.grab().save(QDir(target).filePath(QString::fromLatin1(name)), "PNG"));
}

TEST_F(SearchX11, DISABLED_ScreenshotSearchPopup) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  for (const char* name : {"Sakura 2023", "Sakura 2024"}) HistorySearch::Add(MakeFolder(name));
  auto viewer = ShownViewer(MakeFolder("photos", {"sakura-01.jpg", "sakura-02.jpg", "harbour.jpg"}));
  IncrementalFileSearch* field = Field(viewer);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(PointerAway());
  Type(*field, QStringLiteral("sakura"));
  ASSERT_TRUE(field->SearchWin());
  Save(*field->SearchWin(), "search-popup.png");
  field->SearchWin()->CancelAndClose();
}

TEST_F(SearchX11, DISABLED_ScreenshotGoToFolderSheet) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  for (const char* name : {"Sakura 2023", "Sakura 2024", "Sakura walk"}) HistorySearch::Add(MakeFolder(name));
  auto viewer = ShownViewer(MakeFolder("photos"));
  const auto ran = OnSheet([&](WinHisSearchSheet& sheet) {
    sheet.EditField1->setText(QStringLiteral("sakura"));
    Save(sheet, "go-to-folder-sheet.png");
    sheet.PBcan->click();
  });
  GoFolderItem()->trigger();
  EXPECT_TRUE(*ran);
}

}  // namespace
}  // namespace BrowserTest
