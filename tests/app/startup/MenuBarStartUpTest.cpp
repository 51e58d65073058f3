// The View > Theme submenu of the program as it starts: its rows in the menu bar every window
// shows, a theme chosen there repainting every window and coming back at the next start, and a
// theme that cannot be applied told. Each run goes through the real start-up sequence with
// every library registered, in settings folders kept from one run to the next.
#include "app/AppLifeCycle.h"
#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "core/AppPref.h"
#include "export/WinClipboard.h"
#include "files/OrvelFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/SystemAppearance.h"
#include "slideshow/WinMivoSlideShow.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "themes/OrvelStyleMng.h"
#include "themes/OrvelThemeMng.h"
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
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <iostream>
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

  static void ForgetRun() {
    AppLifeCycle::ResetForTesting();
    AppPref::DiscardAppPref();
    OrvelThemeMng::ResetForTesting();
  }

  // One start of the program: its own start-up with windows of the last quit, then during(),
  // then the user's quit, which saves the settings.
  void RunOnce(const std::function<void()>& during) {
    OrvelApp::SetOpenHook([&during] {
      // A new process as far as the program can tell: what the last run kept in memory is gone.
      ForgetRun();
      AppLifeCycle::Install({});
      AppLifeCycle::InitOrvel();
      during();
      App::RequestQuit();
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
  // with as "Submenu/row text".
  static std::set<QString> ChoosableItems() {
    emit MenuModel::Shared().Menus().front()->aboutToShow();
    std::set<QString> choosable;
    std::vector<QMenu*> menus = MenuModel::Shared().Menus();
    for (size_t i = 0; i < menus.size(); ++i) {
      for (QAction* item : menus[i]->actions()) {
        if (item->menu()) menus.push_back(item->menu());
        if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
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

}  // namespace
