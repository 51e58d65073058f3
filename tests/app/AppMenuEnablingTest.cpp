// The application's step of the menu enabling pass and the label submenu.
#include "app/AppMenuEnabling.h"
#include "app/LabelMenu.h"
#include "app/Menu.h"

#include "viewer/ViewerCommandsSupport.h"

#include "core/MPicMng.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "osbridge/MacSysInfoMng.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QTranslator>

#include <stdexcept>

namespace AppMenuEnablingTesting {

// Gives the catalogue's language key another value, as an installed translation would.
class LanguageTranslator : public QTranslator {
 public:
  explicit LanguageTranslator(QString language) : language_(std::move(language)) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    // Only the language key is answered. For the rest the null string lets Qt fall back to the
    // usual texts.
    return QByteArrayView(context) == "MC" && QByteArrayView(source) == "MC.LANG" ? language_ : QString();
  }

 private:
  QString language_;
};

// The menu model is shared by the whole process, so each test clears it and builds the bar anew.
// Changes one test makes to visibility or checks do not reach the next.
class AppMenuEnablingTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  AppMenuEnablingTest() {
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
  }
  ~AppMenuEnablingTest() override {
    // A test may have installed the application's pass. It is withdrawn first, so it is no longer
    // registered while the viewers close and the items are removed.
    MenuDispatch::SetApplicationEnablePass(nullptr);
    ViewerTest::CloseAllViewers();
    MenuModel::Shared().Clear();
  }

  static QAction* Item(const char* name) { return MenuModel::Shared().Item(QString::fromLatin1(name)); }

  // Every item of the bar disabled, so that the pass alone decides what is enabled.
  static void DisableAll() {
    for (QMenu* menu : MenuModel::Shared().Menus())
      for (QAction* action : menu->findChildren<QAction*>()) action->setEnabled(false);
  }

  // Returns the names whose item is missing or does not satisfy the condition. Comparing the list
  // with an empty one makes a failure name each offending item at once.
  static QStringList Failing(std::initializer_list<const char*> names, const std::function<bool(QAction*)>& holds) {
    QStringList failing;
    for (const char* name : names) {
      QAction* item = Item(name);
      if (!item || !holds(item)) failing << QString::fromLatin1(name);
    }
    return failing;
  }
};

TEST_F(AppMenuEnablingTest, WithNoWindowTheCommandsAreEnabledShowAllIsNotAndNeverShownItemsHide) {
  // Without this an item enabled since the bar was built would pass even if the enabling pass
  // never touched it.
  DisableAll();
  AppMenuEnabling::EnableMenuItems();
  const auto enabled = [](QAction* item) { return item->isEnabled(); };
  EXPECT_EQ(Failing({"MAppPref", "FileNew", "FileNewPick", "FileQuit", "FilePaper", "EditClipBoard", "ViewGoHome",
                     "ViewGoFolder", "ViewPickupFolder", "ViewFavoriteFolder", "ViewDesktop", "ViewComputer",
                     "ViewGoTrash", "SlidePrefe", "OptionOpenOrvelLib"},
                    enabled),
            QStringList());
  EXPECT_FALSE(Item("WindowShowAll")->isEnabled());
  EXPECT_FALSE(Item("FileInfo")->isEnabled());
  EXPECT_FALSE(Item("FileInfo")->isChecked());
  const auto hidden = [](QAction* item) { return !item->isVisible(); };
  EXPECT_EQ(Failing({"ViewCustomiseToolBar", "MPicColorHSV", "MPicCIMotionBlur"}, hidden), QStringList());
  // A submenu is hidden through its menu action, the entry in the parent menu. The visibility of
  // the QMenu itself only tells whether it is popped up.
  EXPECT_FALSE(MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"))->menuAction()->isVisible());
  // The catalogue's own language keeps the renamer.
  EXPECT_TRUE(Item("OptionRenamer")->isVisible());
  EXPECT_TRUE(Item("OptionSep2")->isVisible());
}

// Goes through MenuDispatch, with the application's step installed, instead of calling the step
// directly. This shows that the results still hold after the whole pass.
TEST_F(AppMenuEnablingTest, InTheDispatchPassTheInformationCheckFollowsItsWindowAndHiddenItemsStayHidden) {
  AppMenuEnabling::Install();
  const auto viewer = ViewerOn(MakeFolder("shown"));
  viewer->ViewerWindow()->show();
  WindowOrder::BringToFront(viewer->ViewerWindow());
  bool infoOpen = true;
  auto info = std::make_shared<TestSupport::FakeFileInfo>();
  // Reads the local by reference, so the loop can open and close the information window between
  // passes without installing the service again.
  info->getVisible = [&] { return infoOpen; };
  ServiceScope infoScope = FileInfoService::Install(info);

  // Going from true to false and back shows that the check is both set and cleared, and that
  // repeated passes do not bring the hidden items back.
  for (bool open : {true, false, true}) {
    infoOpen = open;
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(Item("FileInfo")->isChecked(), open);
    EXPECT_TRUE(Item("WindowShowAll")->isEnabled());
    for (const char* name : {"ViewCustomiseToolBar", "MPicColorHSV", "MPicCIMotionBlur"})
      EXPECT_FALSE(Item(name)->isVisible()) << name;
    EXPECT_FALSE(MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"))->menuAction()->isVisible());
  }
}

TEST_F(AppMenuEnablingTest, EnglishHidesTheRenamerAndItsSeparatorInAnyCase) {
  struct Case {
    const char* language;
    bool shown;
  };
  for (const Case& c : {Case{"en", false}, Case{"EN", false}, Case{"ja", true}}) {
    SCOPED_TRACE(c.language);
    // The bar is rebuilt for each language, so an item hidden in the previous round cannot make
    // the next one pass.
    MenuModel::Shared().Clear();
    Menu::Menu();
    // Installed only after the bar is built and removed before the checks, so just the enabling
    // pass sees the changed language.
    LanguageTranslator translation{QString::fromLatin1(c.language)};
    QCoreApplication::installTranslator(&translation);
    AppMenuEnabling::EnableMenuItems();
    QCoreApplication::removeTranslator(&translation);
    EXPECT_EQ(Item("OptionRenamer")->isVisible(), c.shown);
    EXPECT_EQ(Item("OptionSep2")->isVisible(), c.shown);
  }
}

TEST_F(AppMenuEnablingTest, TheDeveloperItemsShowWhileAltIsHeldOrInDebugMode) {
  const char* const developer[] = {"OptionDebugMenutitle", "OptionOpenSandbox", "ShowMemWin", "ShowLog", "ShowCashView"};
  // The debug mode is static and would stay on for later tests, so it is reset on leaving, also
  // when an assertion fails.
  TestSupport::OnExit normal([] { MPicMng::SetIsDebug(false); });
  struct Case {
    bool alt;
    bool debug;
    bool shown;
  };
  // Each row with neither Alt nor debug mode follows rows that showed the items, so it checks that
  // they are hidden again and not merely left hidden from the start.
  for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true},
                        Case{true, true, true}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "alt " << c.alt << " debug " << c.debug);
    keys_->modifiers = c.alt ? Qt::AltModifier : Qt::NoModifier;
    MPicMng::SetIsDebug(c.debug);
    DisableAll();
    AppMenuEnabling::EnableMenuItems();
    for (const char* name : developer) {
      EXPECT_EQ(Item(name)->isVisible(), c.shown) << name;
      // Shown, the heading is a disabled line above the four enabled commands (Qt counts a
      // hidden item as disabled).
      if (c.shown) {
        // The comparison is false for the heading and true for the four commands, which is just
        // the enabled state expected of each. DisableAll ran before, so the pass itself must have
        // enabled the commands.
        EXPECT_EQ(Item(name)->isEnabled(), QByteArrayView(name) != "OptionDebugMenutitle") << name;
      }
    }
  }
}

TEST_F(AppMenuEnablingTest, TheWindowMenuListsEveryTabOfEveryFolderWindow) {
  const auto first = ViewerOn(MakeFolder("alpha"));
  // The first window now has two tabs and the second has one, so two windows must give three
  // entries.
  first->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(MakeFolder("beta")));
  const auto second = ViewerOn(MakeFolder("gamma"));
  AppMenuEnabling::EnableMenuItems();
  QStringList entries;
  for (QAction* action : MenuModel::Shared().Submenu(QStringLiteral("WindowMenu"))->actions()) entries << action->text();
  // Exactly one match for each folder name rules out both a missing tab and one listed twice.
  for (const char* name : {"alpha", "beta", "gamma"})
    EXPECT_EQ(entries.filter(QString::fromLatin1(name)).size(), 1) << name << ": " << entries.join(",").toStdString();
}

// Adds nothing to the fixture. It gives the label tests their own suite name on the same freshly
// built bar.
class LabelMenuTest : public AppMenuEnablingTest {};

TEST_F(LabelMenuTest, LabelItemsGetTheSystemsNamesAndColourDiscsInMenuOrder) {
  LabelMenu::InitLabelMenu();
  // The label submenu may hold other actions, so only those with the label item's object name are
  // taken, in menu order.
  const std::vector<QAction*> items = [] {
    std::vector<QAction*> found;
    for (QAction* action : MenuModel::Shared().Submenu(QStringLiteral("FileLabel"))->actions())
      if (action->objectName() == QLatin1String("FileLabelItem")) found.push_back(action);
    return found;
  }();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0]->text(), MC::None());
  EXPECT_TRUE(items[0]->icon().isNull());
  QStringList names;
  for (size_t k = 1; k < items.size(); ++k) {
    // After the first item, which stands for no label, the numbers run downwards: item 1 is label
    // 7 and item 7 is label 1.
    const int64_t label = 8 - static_cast<int64_t>(k);
    SCOPED_TRACE(label);
    EXPECT_EQ(items[k]->text(), MacSysInfoMng::MacSys_GetLabelStrAtIndex(label));
    names << items[k]->text();
    // The fixed 32-bit format keeps the alpha channel, so the centre can be compared with the
    // label's colour and the corners with full transparency. Together they tell a disc from a
    // filled square.
    const QImage icon = items[k]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(icon.pixelColor(8, 8).rgb(), MacSysInfoMng::MacSys_GetLabelColorAtIndex(label).rgb());
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
      EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
  }
  // Seven names must remain after removing duplicates, so no two labels share a name.
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 7);
}

// Labels are filled from 1 upwards and the exception passes to the caller. With a failure at 4,
// labels 1 to 3 have text L1 to L3 and an icon, while 4 to 7 keep texts such as (Label 4) and no
// icon.
TEST_F(LabelMenuTest, AFailureStopsAtItsLabelAndTheRestKeepTheirPlaceholders) {
  LabelMenu::LabelSource failing{[](int64_t i) {
                                   if (i == 4) throw std::runtime_error("label table gone");
                                   return QStringLiteral("L%1").arg(i);
                                 },
                                 [](int64_t) { return QColor(Qt::red); }};
  EXPECT_THROW(LabelMenu::InitLabelMenu(failing), std::runtime_error);
  for (int64_t i = 1; i <= 7; ++i) {
    // The label items share one object name, so the number is needed to pick out a single one.
    QAction* item = MenuModel::Shared().Item(QStringLiteral("FileLabelItem"), i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), i < 4 ? QStringLiteral("L%1").arg(i) : QStringLiteral("(Label %1)").arg(i)) << i;
    EXPECT_EQ(item->icon().isNull(), i >= 4) << i;
  }
}

}  // namespace AppMenuEnablingTesting
