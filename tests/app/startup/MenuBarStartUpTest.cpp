// The menu bar of the program as it starts: which of its items can be chosen with each kind of
// window in front, and its View > Theme submenu, a theme chosen there repainting every window
// and coming back at the next start, a theme that cannot be applied told. Each run goes through
// the real start-up sequence with every library registered, in settings folders kept from one
// run to the next.
#include "StartUpApplications.h"

#include "app/AppLifeCycle.h"
#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerMngSettings.h"
#include "core/AppPref.h"
#include "export/WinClipboard.h"
#include "fileinfo/WinInfoViewer.h"
#include "files/OrvelFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/SystemAppearance.h"
#include "osbridge/TrashPlaces.h"
#include "prefs/WinAppPref.h"
#include "search/HistorySearch.h"
#include "slideshow/WinMivoSlideShow.h"
#include "support/OwnMountTable.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleMng.h"
#include "themes/OrvelThemeMng.h"
#include "viewer/FileMenuItem.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

const std::vector<StartUp::Registration>& OrvelRegistrations();

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& rows, std::ostream* out) { *out << rows.join(QStringLiteral(" / ")).toStdString(); }

namespace {

namespace fs = std::filesystem;

// Counts the paint events a window receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { window->installEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  QPointer<QWidget> window_;
  int count_ = 0;
};

class MenuBarStartUpTest : public testing::Test {
 protected:
  void SetUp() override {
    SpFolders::DiscardCaches();
    qputenv("ORVEL_DATA_DIR", ORVEL_SHIPPED_DATA);
    FolderViewerMng::SetHomeFolder(home.Path());
    options.pluginPath = ORVEL_GCD_PLUGIN_PATH;
    options.registrations = OrvelRegistrations();
    fs::create_directories(shots);
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(photo.native()), "JPEG"));
  }
  void TearDown() override {
    ForgetRun();
    SystemAppearance::SetSource(nullptr);
    OrvelApp::SetOpenHook(nullptr);
    SpFolders::DiscardCaches();
    qunsetenv("ORVEL_DATA_DIR");
  }

  // What a run keeps in memory, which a new process would not have.
  static void ForgetRun() {
    AppLifeCycle::ResetForTesting();
    AppPref::DiscardAppPref();
    OrvelThemeMng::ResetForTesting();
    HistorySearch::ResetForTest();
  }

  // One start of the program: its own start-up with windows of the last quit, then during(),
  // then the user's quit, which saves the settings.
  void RunOnce(const std::function<void()>& during) {
    OrvelApp::SetOpenHook([&during] {
      // A new process as far as the program can tell: what the last run kept in memory is gone,
      // also the viewers of a run before this test's.
      ForgetRun();
      FolderViewerMng::TerminateFolderViewerMng();
      AppLifeCycle::Install({});
      AppLifeCycle::InitOrvel();
      during();
      App::RequestQuit();
      // The folder windows' viewers go with the run, as they go with a process.
      FolderViewerMng::TerminateFolderViewerMng();
      QCoreApplication::exit(0);
    });
    int argc = 1;
    static char name[] = "orvel";
    char* argv[] = {name, nullptr};
    StartUp::Run(argc, argv, options);
  }

  static QMenu* ThemeSubmenu() {
    QAction* item = MenuModel::Shared().Item(QStringLiteral("ViewTheme"));
    return item ? item->menu() : nullptr;
  }

  // Opens View and then its Theme submenu as a click in the bar does; each row as
  // "text[ enabled][ checked]", the separator as "-".
  static QStringList OpenThemeSubmenu() {
    QMenu* view = MenuModel::Shared().Submenu(QStringLiteral("View"));
    QAction* theme = MenuModel::Shared().Item(QStringLiteral("ViewTheme"));
    if (!view || !theme || !theme->menu()) return {QStringLiteral("no theme item")};
    view->popup(QPoint(10, 10));  // runs the enabling pass
    if (!TestSupport::PumpUntil([view] { return view->isVisible(); })) return {QStringLiteral("View did not open")};
    if (!theme->isEnabled()) return {QStringLiteral("Theme greyed")};
    view->setActiveAction(theme);  // opens the submenu, as pointing at the item does
    QMenu* rows = theme->menu();
    if (!TestSupport::PumpUntil([rows] { return rows->isVisible(); })) return {QStringLiteral("submenu closed")};
    QStringList shown;
    for (QAction* row : rows->actions()) {
      if (row->isSeparator()) {
        shown << QStringLiteral("-");
        continue;
      }
      shown << row->text() + (row->isEnabled() ? QStringLiteral(" enabled") : QString()) +
                   (row->isChecked() ? QStringLiteral(" checked") : QString());
    }
    return shown;
  }

  // Clicks the row of the open Theme submenu: a greyed row takes no click.
  static void ClickRow(const QString& text) {
    QMenu* rows = ThemeSubmenu();
    ASSERT_NE(rows, nullptr);
    for (QAction* row : rows->actions()) {
      if (row->text() != text) continue;
      QTest::mouseClick(rows, Qt::LeftButton, {}, rows->actionGeometry(row).center());
      return;
    }
    ADD_FAILURE() << "no row " << text.toStdString();
  }

  // The folder windows and picture viewer windows shown now.
  static std::vector<QWidget*> ShownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible()) continue;
      if (dynamic_cast<ViewerBaseWindow*>(window) || PictureWindowsService::Get()->IsPictureViewerWindow(window))
        shown.push_back(window);
    }
    return shown;
  }

  // Every item of the bar that the user can choose now, after the pass that opening a menu runs:
  // named items by name (an array's members as "Name#index"), the rows that submenus are filled
  // with as "Submenu/row text". The open-with rows enable themselves as their submenu opens,
  // which pointing at its item does.
  static std::set<QString> ChoosableItems() {
    emit MenuModel::Shared().Menus().front()->aboutToShow();
    if (QMenu* openWith = MenuModel::Shared().Submenu(QStringLiteral("MOptionOpenWith"))) emit openWith->aboutToShow();
    std::set<QString> choosable;
    std::vector<QMenu*> menus = MenuModel::Shared().Menus();
    for (size_t i = 0; i < menus.size(); ++i) {
      for (QAction* item : menus[i]->actions()) {
        if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
        if (item->menu()) menus.push_back(item->menu());  // the rows of a greyed or hidden submenu are out of reach
        if (item->objectName().isEmpty()) {
          choosable.insert(menus[i]->menuAction()->objectName() + QLatin1Char('/') + item->text().trimmed());
        } else {
          const int64_t index = MenuModel::Index(item);
          choosable.insert(item->objectName() + (index >= 0 ? QStringLiteral("#%1").arg(index) : QString()));
        }
      }
    }
    return choosable;
  }

  // The rows of the path submenu that break its rule: a row naming an existing folder can be
  // chosen, a heading cannot.
  static QStringList PlaceRowsAmiss() {
    QStringList amiss;
    QMenu* place = MenuModel::Shared().Submenu(QStringLiteral("ViewPlace"));
    if (!place) return {QStringLiteral("no path submenu")};
    for (QAction* row : place->actions()) {
      if (row->isSeparator()) continue;
      auto* entry = dynamic_cast<FileMenuItem*>(row);
      const bool opens = entry && fs::is_directory(entry->Item());
      if (row->isEnabled() != opens) amiss << row->text().trimmed();
    }
    return amiss;
  }

  // The shown window of that class; null when there is none.
  template <class Window>
  static Window* Shown() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* found = dynamic_cast<Window*>(window); found && window->isVisible()) return found;
    return nullptr;
  }

  // The desktop's appearance as the program reads it from now on.
  class FixedAppearance : public AppearanceSource {
   public:
    explicit FixedAppearance(bool dark) : dark_(dark) {}
    bool IsDark() override { return dark_; }

   private:
    bool dark_;
  };
  static void SetDesktopDark(bool dark) { SystemAppearance::SetSource(std::make_unique<FixedAppearance>(dark)); }

  // A preference as the next start reads it from the settings file.
  static QString StoredPref(const QString& key) {
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    const QString value = AppPref::AppPref_GetPref(key);
    AppPref::DiscardAppPref();
    return value;
  }

  static QString CurrentTheme() { return OrvelThemeMng::GetThemeNameAtIndex(OrvelThemeMng::GetCrThemeIndex()); }

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir home;
  TestSupport::ScopedTempDir pictures;
  // A folder name of its own, so that its window's title is not the home's.
  const fs::path shots = pictures.Path() / "Shots";
  const fs::path photo = shots / "photo.jpg";
  TestSupport::ScopedDialogs dialogs;  // answers the greeting's and the quit's questions, records alerts
  // "/" and nothing else mounted: the trashes of the machine's other disks stay out of the Trash.
  TestSupport::OwnMountTable mounts;
  StartUp::Options options;
};

// The theme change repaints every folder window and picture viewer, a folder window by making
// its window anew: each window shown before is shown again in the new theme, by the same window
// or a new one of the same title.
TEST_F(MenuBarStartUpTest, DarkModeChosenInTheMenuRepaintsEveryWindowAndComesBackAtTheNextStart) {
  QStringList rowsAtFirstStart, rowsAtNextStart, titlesBefore, titlesAfter;
  QString styleAfterChoice, themeAtNextStart, styleAtNextStart;
  QStringList unpainted, unchanged;
  RunOnce([&] {
    ASSERT_EQ(CurrentTheme(), QStringLiteral("default"));
    ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(shots));
    OrvelViewersMng::OpenFolderItemByKind(photo);
    ASSERT_TRUE(TestSupport::PumpUntil([] {
      const std::vector<QWidget*> shown = ShownWindows();
      return std::any_of(shown.begin(), shown.end(),
                         [](QWidget* w) { return PictureWindowsService::Get()->IsPictureViewerWindow(w); });
    }));
    QCoreApplication::processEvents();
    struct Watched {
      QPointer<QWidget> window;
      QString title;
      QImage before;
      std::unique_ptr<PaintCounter> paints;
    };
    std::vector<Watched> watched;
    for (QWidget* window : ShownWindows()) {
      watched.push_back({window, window->windowTitle(), window->grab().toImage(), std::make_unique<PaintCounter>(window)});
      titlesBefore << window->windowTitle();
    }
    // The window shown now in place of a watched one: itself, or the new one of its title.
    const auto now = [](const Watched& w) -> QWidget* {
      if (w.window) return w.window->isVisible() ? w.window.data() : nullptr;
      for (QWidget* window : ShownWindows())
        if (window->windowTitle() == w.title) return window;
      return nullptr;
    };
    const auto repainted = [&now](const Watched& w) { return now(w) && (!w.window || w.paints->Count() > 0); };

    rowsAtFirstStart = OpenThemeSubmenu();
    ClickRow(QStringLiteral("DarkMode"));
    styleAfterChoice = OrvelStyleMng::GetStyleName();
    TestSupport::PumpUntil([&] { return std::all_of(watched.begin(), watched.end(), repainted); });
    for (const Watched& w : watched) {
      if (!repainted(w)) unpainted << w.title;
      else if (now(w)->grab().toImage() == w.before) unchanged << w.title;
    }
    for (QWidget* window : ShownWindows()) titlesAfter << window->windowTitle();
  });
  EXPECT_EQ(rowsAtFirstStart, (QStringList{MC::Default() + " enabled checked", "-", "DarkMode enabled"}));
  EXPECT_EQ(styleAfterChoice, QStringLiteral("DarkMode"));
  // The home's folder window of the first start, the picture's folder window and its viewer.
  EXPECT_EQ(titlesBefore.size(), 3);
  titlesBefore.sort();
  titlesAfter.sort();
  EXPECT_EQ(titlesAfter, titlesBefore);
  EXPECT_EQ(unpainted, QStringList()) << "windows not repainted";
  EXPECT_EQ(unchanged, QStringList()) << "windows that look as before";
  EXPECT_EQ(StoredPref(QStringLiteral("OrvelThemeMng:ThemeName")), QStringLiteral("DarkMode"));

  // The next start on a dark desktop: a desktop that is light would turn the dark theme back to
  // "default" there, as the theme follows the desktop's appearance.
  SetDesktopDark(true);
  RunOnce([&] {
    themeAtNextStart = CurrentTheme();
    styleAtNextStart = OrvelStyleMng::GetStyleName();
    rowsAtNextStart = OpenThemeSubmenu();
  });
  EXPECT_EQ(themeAtNextStart, QStringLiteral("DarkMode"));
  EXPECT_EQ(styleAtNextStart, QStringLiteral("DarkMode"));
  EXPECT_EQ(rowsAtNextStart, (QStringList{MC::Default() + " enabled", "-", "DarkMode enabled checked"}));
}

// The colour that covers most of a widget as it is drawn: its background.
QColor Background(QWidget* widget) {
  if (!widget) return {};
  const QImage image = widget->grab().toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? QColor() : QColor(most->first);
}

// What a theme colours is the folder and picture windows' own drawing, from its style packages;
// the rest (menu bars, dialogs, the preferences, the information window, the clipboard window) is
// drawn by the system, whatever the theme. With every kind open, DarkMode chosen in the menu: the
// background a user sees of each kind is the theme's colour where the theme colours it, and as it
// was under the default theme where it does not.
TEST_F(MenuBarStartUpTest, DarkModeColoursWhatTheThemesPaintAndLeavesTheRestAsTheSystemDrawsIt) {
  struct Kind {
    QString name;
    std::function<QWidget*()> widget;
    QString package;  // the style package whose "fillColor" it shows; empty: the system's colour
  };
  const auto folderWindow = [] {
    for (QWidget* window : ShownWindows())
      if (auto* folder = dynamic_cast<ViewerBaseWindow*>(window)) return static_cast<QMainWindow*>(folder);
    return static_cast<QMainWindow*>(nullptr);
  };
  const std::vector<Kind> kinds = {
      {"folder window's thumbnails", [&] { return folderWindow() ? folderWindow()->centralWidget() : nullptr; },
       "app.folderView.panel"},
      {"folder window's directory tree",
       [&] {
         auto* tree = folderWindow() ? folderWindow()->findChild<FolderViewerDirTree*>() : nullptr;
         return tree ? tree->viewport() : nullptr;
       },
       "app.folderView.dirList"},
      {"folder window's menu bar", [&] { return folderWindow() ? folderWindow()->menuBar() : nullptr; }, ""},
      {"preferences", [] { return Shown<WinAppPref>(); }, ""},
      {"information window", [] { return Shown<WinInfoViewer>(); }, ""},
      {"clipboard window", [] { return Shown<WinClipboard>(); }, ""},
  };
  std::vector<QColor> light, dark, themed;
  RunOnce([&] {
    ASSERT_EQ(CurrentTheme(), QStringLiteral("default"));
    ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(shots));
    for (const char* name : {"MAppPref", "EditClipBoard"}) {
      MenuDispatch::EnableMenuItems();
      MenuDispatch::Dispatch(MenuModel::Shared().Item(QString::fromLatin1(name)));
    }
    FileInfoService::Get()->FInfoViewer_SetVisible(true);
    const auto allShown = [&] {
      return std::all_of(kinds.begin(), kinds.end(), [](const Kind& kind) {
        QWidget* widget = kind.widget();
        return widget && widget->isVisible();
      });
    };
    ASSERT_TRUE(TestSupport::PumpUntil(allShown));
    for (const Kind& kind : kinds) light.push_back(Background(kind.widget()));

    OpenThemeSubmenu();
    ClickRow(QStringLiteral("DarkMode"));
    ASSERT_EQ(CurrentTheme(), QStringLiteral("DarkMode"));
    ASSERT_TRUE(TestSupport::PumpUntil(allShown));
    QCoreApplication::processEvents();
    for (const Kind& kind : kinds) {
      dark.push_back(Background(kind.widget()));
      themed.push_back(kind.package.isEmpty() ? QColor()
                                              : OrvelStyle::StyleForPackage(kind.package)->PropColor(QStringLiteral("fillColor")));
    }
  });
  ASSERT_EQ(dark.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].name.toStdString());
    if (kinds[i].package.isEmpty()) {
      EXPECT_EQ(dark[i].name(), light[i].name()) << "coloured by the theme";
    } else {
      EXPECT_EQ(dark[i].name(), themed[i].name()) << "not in the theme's colour";
      EXPECT_NE(dark[i].name(), light[i].name());
    }
  }
}

// A theme folder removed while the program runs: choosing its row tells why, naming the row, and
// the theme in use stays.
TEST_F(MenuBarStartUpTest, AThemeThatIsGoneIsToldAndTheCurrentOneStays) {
  QString themeAfter;
  RunOnce([&] {
    ASSERT_EQ(CurrentTheme(), QStringLiteral("default"));
    std::error_code error;
    fs::remove_all(SpFolders::Theme() / "DarkMode", error);
    ASSERT_FALSE(error);
    OpenThemeSubmenu();
    ClickRow(QStringLiteral("DarkMode"));
    TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); });
    themeAfter = CurrentTheme();
  });
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, MC::Msg_Theme_FailToApply());
  EXPECT_EQ(dialogs->alerts[0].explanation, MC::FillMsg(MC::Msg_Theme_NotFound(), QStringLiteral("DarkMode")));
  EXPECT_EQ(themeAfter, QStringLiteral("default"));
}

// Item names, an array's members as "Name#index", a filled submenu's rows as "Submenu/row".
using Items = std::set<QString>;

Items Join(std::initializer_list<Items> parts) {
  Items all;
  for (const Items& part : parts) all.insert(part.begin(), part.end());
  return all;
}

Items Without(Items items, const Items& taken) {
  for (const QString& name : taken) items.erase(name);
  return items;
}

// The items one per line, for a failure's message.
std::string Listed(const Items& items) { return QStringList(items.begin(), items.end()).join(QLatin1Char('\n')).toStdString(); }

// What the application's own pass and its commands make choosable whatever window is in front
// (with one window or more open, the Option key up, the catalogue's own language).
const Items kApplication = {
    "AppleAbout", "AppleVerCheck", "HelpSendComment", "HelpShowWeb", "MAppPref", "FileNew", "FileNewPick",
    "FileQuit", "FilePaper", "EditClipBoard", "ViewGoHome", "ViewGoFolder", "ViewPickupFolder",
    "ViewFavorite", "ViewFavoriteFolder", "ViewDesktop", "ViewComputer", "ViewGoTrash", "SlidePrefe",
    "WindowShowAll", "OptionOpenOrvelLib", "ViewRecentFolder"};

// The picture commands the folder window enables for a selected picture and the picture viewer
// for its picture; the colour item and the motion blur stay hidden, cropping has its own rule.
const Items kPictureCommands = {
    "MPicRefH", "MPicRefV", "MPicResize", "MPicRotateWithAngle", "MPicTurnL", "MPicTurnR",
    "MPicCICrystallize", "MPicCIBloom", "MPicCIColorControls", "MPicCIEdges", "MPicCIExposureAdjust",
    "MPicCIGammaAdjust", "MPicCIGaussianBlur", "MPicCIGloom", "MPicCIKaleidoscope", "MPicCINoiseReduction",
    "MPicCIPixellate", "MPicCIPointillize", "MPicCIUnsharpMask", "MPicCIZoomBlur", "MPicCustomCIHSVAdjust"};

// A folder window with a picture of its folder selected (the folder not locked, no pickup, no
// history, the grid shown, the clipboard as given).
Items FolderWindowItems(bool clipboardHasPicture) {
  Items items = {"FileOpen", "FileClose", "FileAddTab", "FileNewFolder", "FileInfo", "FileDuplicate",
                 "FileAddtoFavorite", "FileInFinder", "FileQuickLook", "FileTrash", "FileLabel", "FileExport",
                 "FileExportPic", "FileExportHTML", "FilePrintWin", "FilePrintPic", "FileFind", "EditCopy",
                 "EditSelectAll", "EditSelectNone", "ViewSidebar", "ViewToolbar", "ViewSort", "ViewSortCDate",
                 "ViewSortExt", "ViewSortLabel", "ViewSortModfDate", "ViewSortName", "ViewSortSize", "ViewSortRnd",
                 "ViewSortSmall", "ViewSortBig", "ViewPlace", "SlideStart", "OptionRenamer", "OptionCreateIcon",
                 "MOptionOpenWith", "WindowSetDef"};
  for (int i = 0; i <= 2; ++i) items.insert(QStringLiteral("FileExchangeTo#%1").arg(i));
  for (int i = 0; i <= 7; ++i) items.insert(QStringLiteral("FileLabelItem#%1").arg(i));
  if (clipboardHasPicture) items.insert({"EditPaste", "EditPasteSpecial"});
  return Join({items, kPictureCommands});
}

// A picture viewer with an unedited picture at its own size, nothing selected.
const Items kPictureViewer = Join(
    {{"FileClose", "FileInfo", "FileAddtoFavorite", "FileSaveSeveAs", "FileExport", "FilePrintPic", "EditCopy",
      "EditSelectAll", "EditSelectInput", "ViewToolbar", "ViewGuide", "ViewZoom", "ViewSmall", "ViewLarge",
      "ViewReSize", "ViewInputSize", "ViewPlace", "SlideStart", "MOptionOpenWith", "WindowFullScreen"},
     kPictureCommands});

// The menu bar the program builds, with each kind of window in front: every item, and every row
// of the submenus filled at run time, can be chosen exactly when its window's and the
// application's rules enable it, in the state given. The rows of the path submenu follow their
// own rule: each folder of the path can be chosen, the headings cannot.
TEST_F(MenuBarStartUpTest, EveryItemOfTheBarIsEnabledExactlyWhenItsRuleSaysInEveryKindOfWindow) {
  struct Seen {
    QString kind;
    Items expected;
    Items choosable;
    QStringList placeRowsAmiss;
  };
  std::vector<Seen> seen;
  const auto look = [&seen](const QString& kind, const Items& expected) {
    Items choosable = ChoosableItems();
    QStringList amiss = PlaceRowsAmiss();
    for (auto it = choosable.begin(); it != choosable.end();)
      it = it->startsWith(QStringLiteral("ViewPlace/")) ? choosable.erase(it) : std::next(it);
    seen.push_back({kind, expected, choosable, amiss});
  };
  const auto front = [] { return WindowOrder::FrontToBack().empty() ? nullptr : WindowOrder::FrontToBack().front(); };
  const QString homeName = QString::fromStdString(home.Path().filename().native());
  const Items themes = {"ViewTheme", "ViewTheme/" + MC::Default(), "ViewTheme/DarkMode"};
  const Items recent = {"ViewRecentFolder/Shots", "ViewRecentFolder/" + homeName};
  const Items folderWindows = {"WindowMenu/Shots", "WindowMenu/" + homeName};
  const Items common = Join({kApplication, themes, recent, folderWindows});
  // The applications of the process's own desktop that open the picture, its default first:
  // the rows open the selected files or the viewer's picture with them.
  Items openWith;
  for (const TestSupport::OwnApplication& app : StartUpApplications())
    openWith.insert("MOptionOpenWith/" + QString::fromStdString(app.name) +
                    (openWith.empty() ? " (" + MC::Default() + ")" : QString()));
  ASSERT_EQ(openWith.size(), 2u);
  RunOnce([&] {
    // A folder window on a folder of one picture, the picture selected.
    const auto folder = FolderViewerMng::OpenNewFolderViewer(shots);
    ASSERT_TRUE(folder);
    const int64_t n = folder->Folder()->GetItemNum(QStringLiteral("photo.jpg"), 1);
    ASSERT_GT(n, 0);
    folder->SelectAtNum(n, false, true);
    WindowOrder::BringToFront(folder->ViewerWindow());
    look(QStringLiteral("folder window"), Join({common, FolderWindowItems(false), openWith}));

    // The picture viewer on that picture, opened as a double click opens it.
    OrvelViewersMng::OpenFolderItemByKind(photo);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return PictureWindowsService::Get()->IsPictureViewerWindow(front()); }));
    const Items pictureWindow = {"WindowMenu/photo.jpg"};
    look(QStringLiteral("picture viewer"), Join({common, pictureWindow, kPictureViewer, openWith}));

    // The clipboard window, from the Edit menu, while the clipboard holds a picture: its picture
    // commands, with those of the filter engine.
    QImage copied(20, 10, QImage::Format_RGB32);
    copied.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(copied);
    MenuDispatch::Dispatch(MenuModel::Shared().Item(QStringLiteral("EditClipBoard")));
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      auto* clipboard = Shown<WinClipboard>();
      return clipboard && !clipboard->ClipImg().isNull();
    }));
    Items clipboardCommands = {"FileSaveSeve", "FileExport", "FileClose", "MPicRefH", "MPicRefV", "MPicTurnL",
                               "MPicTurnR", "MPicRotateWithAngle", "MPicResize"};
    for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands())
      if (QAction* item = MenuModel::Shared().Item(QString::fromLatin1(command.item)); item && item->isVisible())
        clipboardCommands.insert(QString::fromLatin1(command.item));
    // The clipboard's picture is no file, so no application is listed to open it, nor are the
    // rows the windows before listed for their files: the submenu is enabled as an automatic
    // one, and nothing in it can be chosen.
    look(QStringLiteral("clipboard window"), Join({common, pictureWindow, clipboardCommands, {"MOptionOpenWith", "ViewPlace"}}));
    Shown<WinClipboard>()->close();

    // The slideshow of the folder, from the Option menu of its window, full screen with the bar.
    WindowOrder::BringToFront(folder->ViewerWindow());
    MenuDispatch::Dispatch(MenuModel::Shared().Item(QStringLiteral("SlideStart")));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Shown<WinMivoSlideShow>() != nullptr; }));
    // No row either for the slide shown: the slideshow lists no application, and the folder
    // window's rows for its selection are gone.
    look(QStringLiteral("slideshow"), Join({common, pictureWindow, {"MOptionOpenWith", "ViewPlace"}}));
    Shown<WinMivoSlideShow>()->close();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Shown<WinMivoSlideShow>() == nullptr; }));

    // The Trash, from the Go menu of the folder window, with a trashed picture selected.
    const fs::path trash = TrashPlaces::HomeTrash();
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    ASSERT_TRUE(fs::copy_file(photo, trash / "files" / "trashed.jpg"));
    std::ofstream(trash / "info" / "trashed.jpg.trashinfo")
        << "[Trash Info]\nPath=" << (shots / "trashed.jpg").native() << "\nDeletionDate=2026-12-17T10:00:00\n";
    WindowOrder::BringToFront(folder->ViewerWindow());
    MenuDispatch::Dispatch(MenuModel::Shared().Item(QStringLiteral("ViewGoTrash")));
    std::shared_ptr<ViewerInterface> trashWindow;
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      trashWindow = FolderViewerMng::GetFrontViewer();
      return trashWindow && trashWindow->Folder() && trashWindow->Folder()->FolderItem() == trash / "files" &&
             trashWindow->Folder()->Count() == 1;
    }));
    trashWindow->SelectAtNum(1, false, true);
    QApplication::processEvents();
    const QString trashName = trashWindow->ViewerWindow()->windowTitle();
    // Nothing that would write into a trash can be chosen there: a file in it without its record
    // could never go back.
    const Items writesIntoTrash = {"FileDuplicate",     "EditPaste",         "EditPasteSpecial",  "FileNewFolder",
                                   "OptionRenamer",     "FileExchangeTo#0", "FileExchangeTo#1", "FileExchangeTo#2"};
    // The folder window's tab went there from its folder: it can go back, and the Window menu
    // lists it by its new folder.
    look(QStringLiteral("Trash window"),
         Without(Join({kApplication, themes, recent, pictureWindow, FolderWindowItems(true), openWith,
                       {"ViewBack", "ViewRecentFolder/" + trashName, "WindowMenu/" + homeName, "WindowMenu/" + trashName}}),
                 writesIntoTrash));

  });
  ASSERT_EQ(seen.size(), 5u);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.kind.toStdString());
    EXPECT_EQ(Listed(Without(s.expected, s.choosable)), "") << "greyed where their rule enables them";
    EXPECT_EQ(Listed(Without(s.choosable, s.expected)), "") << "enabled where their rule does not";
    EXPECT_EQ(s.placeRowsAmiss, QStringList());
  }
}

}  // namespace
