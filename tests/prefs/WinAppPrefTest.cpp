/*
 * Opens the single preferences window and checks its frame, its controls against the layout table,
 * the values it shows and writes, its page list and its closing by Escape. Settings and the fake
 * update check are put in place before the window is first asked for, because opening is what
 * fills and enables the controls. Later calls in the same test reach that same window until Reopen
 * replaces it.
 */
#include "PrefsTestSupport.h"
#include "support/WholeTexts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QKeyEvent>

namespace PrefsTest {
namespace {

using WinAppPrefTest = PrefsFixture;
using K = WinAppPref::Kind;

// The casts give null for a wrong class, which turns into false. There is no default branch, so a
// compiler that warns about switches can point out a Kind added later.
bool IsOfKind(QWidget* control, K kind) {
  switch (kind) {
    case K::Label: return qobject_cast<QLabel*>(control);
    case K::CheckBox: return qobject_cast<QCheckBox*>(control);
    case K::PopupMenu: return qobject_cast<QComboBox*>(control);
    case K::TextField: return qobject_cast<QLineEdit*>(control);
    case K::Slider: return qobject_cast<QSlider*>(control);
    case K::PushButton: return qobject_cast<QPushButton*>(control);
    // QLabel derives from QFrame, so a label would pass as a separator without the second test.
    case K::Separator: return qobject_cast<QFrame*>(control) && !qobject_cast<QLabel*>(control);
    // A canvas is told by its accepting drops, not by its class.
    case K::Canvas: return control->acceptDrops();
    case K::PageList: return qobject_cast<GradeList*>(control);
    case K::PagePanel: return qobject_cast<QStackedWidget*>(control);
  }
  return false;
}

TEST_F(WinAppPrefTest, OneFixedWindowThatCanBeMinimisedButNotResized) {
  WinAppPref* window = WinAppPref::Instance();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("オルベル環境設定"));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), QSize(587, 476));
  EXPECT_EQ(window->maximumSize(), QSize(587, 476));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
  // A second call hands back the open window instead of making another.
  EXPECT_EQ(WinAppPref::Instance(), window);
}

TEST_F(WinAppPrefTest, EveryControlOfTheTableIsMadeWhereAndAsItIsLaidOut) {
  // Settings under which no open handler turns a control off.
  PictureViewerSettings::ShouldUseTab = true;
  PictureViewerSettings::ShouldEnableEdit = true;
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(1024);
  // Installed before the window opens: with no update check handed over, its group on the optional
  // page is off and the enabled check below would fail for those rows.
  FakeVersionCheck check;
  const ServiceScope hooks = check.Install();
  WinAppPref* window = WinAppPref::Instance();
  const std::vector<WinAppPref::ControlRow>& table = WinAppPref::ControlTable();
  // Together with the count of distinct names after the loop, this shows that no name occurs
  // twice.
  ASSERT_EQ(table.size(), 77u);
  QSet<QString> names;
  // Laid out disabled, enabled by their open handlers once they hold their setting.
  const QSet<QString> enabledOnOpen = {QStringLiteral("CheckBox12"), QStringLiteral("CheckBox13"),
                                       QStringLiteral("CheckBox7")};
  for (const WinAppPref::ControlRow& row : table) {
    const QString name = QString::fromLatin1(row.name);
    names.insert(name);
    QWidget* control = window->Control<QWidget>(row.name);
    ASSERT_TRUE(control) << row.name;
    EXPECT_TRUE(IsOfKind(control, row.kind)) << row.name;
    // The table gives window coordinates even for controls on a page, while a widget's own
    // position is relative to its parent, hence the mapping.
    EXPECT_EQ(QRect(control->mapTo(window, QPoint(0, 0)), control->size()), row.geometry) << row.name;
    // The window isn't shown yet, so isVisible would be false throughout. isHidden is true just
    // for a control that was hidden explicitly.
    EXPECT_EQ(control->isHidden(), row.hidden) << row.name;
    // CheckBox12, for example, may be disabled in its row, but being in enabledOnOpen it is
    // expected to be enabled here.
    EXPECT_EQ(!control->isEnabled(), row.disabled && !enabledOnOpen.contains(name)) << row.name;
    // Page -1 means a direct child of the window; from 0 up it is the index of the page holding
    // the control.
    QWidget* expectedParent = row.page >= 0 ? window->PPConts()->widget(row.page) : window;
    EXPECT_EQ(control->parentWidget(), expectedParent) << row.name;
    // The window is 476 high, so a row starting there or lower lies outside it, such as
    // StaticText13 at 685. The Tab key must not lead to a control the user can't see.
    if (row.geometry.top() >= 476) {
      EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << row.name;
    }
  }
  EXPECT_EQ(names.size(), 77);
  // A few rows restated from the layout, so that a slip in the table itself shows.
  struct Spot {
    const char* name;
    QRect geometry;
    int page;
  };
  for (const Spot& spot : {Spot{"Canvas1", {0, 0, 158, 476}, -1}, Spot{"PageFoldview_CanHome", {179, 113, 96, 72}, 0},
                           Spot{"PagePickup_SaveTerms", {320, 112, 61, 21}, 2}, Spot{"SlMaxThread", {343, 219, 151, 23}, 3},
                           Spot{"StaticText13", {-27, 685, 228, 20}, -1}, Spot{"CheckBox11", {320, 704, 269, 20}, -1}}) {
    // Compares the text of the names, as equal literals need not share an address.
    const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return qstrcmp(r.name, spot.name) == 0; });
    ASSERT_NE(row, table.end()) << spot.name;
    EXPECT_EQ(row->geometry, spot.geometry) << spot.name;
    EXPECT_EQ(row->page, spot.page) << spot.name;
  }
  EXPECT_TRUE(window->Control<QWidget>("CheckBox11")->isHidden());
  EXPECT_FALSE(window->Control<QWidget>("CheckBox11")->isEnabled());
  // Plain text keeps the label from reading its content as markup.
  EXPECT_EQ(Get<QLabel>("StaticText7")->textFormat(), Qt::PlainText);
  EXPECT_EQ(Get<QComboBox>("PopupMenu2")->count(), 6);
}

TEST_F(WinAppPrefTest, OpeningWritesNoSetting) {
  // Both the start-up values and their opposites, so that a box filled in the wrong order
  // or without its guard shows.
  // In range: the picture page bounds a stored count outside it on opening.
  PictureViewerSettings::MaxTabCountPerWindow = 20;
  PictureViewerSettings::MaxUndoCount = 3;
  // Taken after the two counts are set, so both rounds of the loop start with 20 and 3.
  Settings flipped = Settings::Take();
  flipped.loaderType = QStringLiteral("IMG");
  flipped.singleViewOnOpen = !flipped.singleViewOnOpen;
  flipped.loadPreviewFolder = !flipped.loadPreviewFolder;
  flipped.skipNonImgThumb = !flipped.skipNonImgThumb;
  flipped.springFolder = !flipped.springFolder;
  flipped.saveViewerStates = !flipped.saveViewerStates;
  flipped.savingTerms = 12;
  flipped.removingMethod = 3;
  flipped.pickupDragging = !flipped.pickupDragging;
  for (const Settings& start : {Settings::Take(), flipped}) {
    start.Apply();
    // Read back instead of comparing with start, because Apply leaves out the home folder and a
    // setter may adjust what it is given.
    const Settings before = Settings::Take();
    // The controls are filled on opening, so each round needs a fresh window.
    Reopen();
    EXPECT_EQ(Settings::Take(), before);
  }
  // The opposites are shown.
  EXPECT_EQ(Get<QComboBox>("PopupMenu2")->currentIndex(), 2);
  // Entry 0 stands for the single view and entry 1 for its opposite. The window still open is the
  // one from the second round, so it shows the flipped values.
  EXPECT_EQ(Get<QComboBox>("PopupMenu3")->currentIndex(), flipped.singleViewOnOpen ? 0 : 1);
  EXPECT_EQ(Get<QCheckBox>("CheckBox14")->isChecked(), flipped.loadPreviewFolder);
  EXPECT_EQ(Get<QCheckBox>("CheckBox13")->isChecked(), flipped.skipNonImgThumb);
  EXPECT_EQ(Get<QCheckBox>("CheckBox12")->isChecked(), flipped.springFolder);
  EXPECT_EQ(Get<QCheckBox>("CheckBox2")->isChecked(), flipped.saveViewerStates);
  EXPECT_EQ(Get<QLineEdit>("PagePickup_SaveTerms")->text(), QStringLiteral("12"));
  EXPECT_EQ(Get<QComboBox>("PagePickup_RemovingMthod")->currentIndex(), 3);
  EXPECT_EQ(Get<QCheckBox>("PagePickup_EnableDrag")->isChecked(), flipped.pickupDragging);
  // Filling the controls must not raise an alert either.
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(WinAppPrefTest, ThePageListShowsThePageOfItsRowAndTheFirstBelowTheRows) {
  WinAppPref* window = WinAppPref::Instance();
  GradeList* list = window->Canvas1();
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Model().Text(2), QStringLiteral("ピックアップ"));
  EXPECT_EQ(list->ListIndex(), 0);
  EXPECT_EQ(window->PPConts()->currentIndex(), 0);
  // Of the four rows, 80 falls in row 2 and 120 in row 3. 144 is already below the last one, and a
  // press there goes back to row 0 instead of leaving the list without a selection.
  Press(list, 80);
  EXPECT_EQ(window->PPConts()->currentIndex(), 2);
  Press(list, 120);
  EXPECT_EQ(window->PPConts()->currentIndex(), 3);
  Press(list, 144);
  EXPECT_EQ(list->ListIndex(), 0);
  EXPECT_EQ(window->PPConts()->currentIndex(), 0);
}

TEST_F(WinAppPrefTest, ReopeningAfterAChangeOnTheLastPageShowsTheFirstPageAndTheChange) {
  FolderViewerMng::ShouldUseSingleViewOnOpen = true;
  WinAppPref* window = WinAppPref::Instance();
  ASSERT_EQ(Get<QComboBox>("PopupMenu3")->currentIndex(), 0);
  // Setting the index from code runs the same change handling as a choice by the user, so the
  // setting is written at once, with no confirming step.
  Get<QComboBox>("PopupMenu3")->setCurrentIndex(1);
  EXPECT_FALSE(FolderViewerMng::ShouldUseSingleViewOnOpen);
  Press(window->Canvas1(), 110);
  ASSERT_EQ(window->PPConts()->currentIndex(), 3);
  // The old window is deleted by this call, so the pointer has to be replaced.
  window = Reopen();
  EXPECT_EQ(window->PPConts()->currentIndex(), 0);
  EXPECT_EQ(window->Canvas1()->ListIndex(), 0);
  EXPECT_EQ(Get<QComboBox>("PopupMenu3")->currentIndex(), 1);
  // Changing it back shows that the second window writes settings too, and doesn't just display
  // them.
  Get<QComboBox>("PopupMenu3")->setCurrentIndex(0);
  EXPECT_TRUE(FolderViewerMng::ShouldUseSingleViewOnOpen);
}

TEST_F(WinAppPrefTest, EveryPageShowsItsTextsWholeAtTheDefaultFont) {
  FakeVersionCheck check;
  const ServiceScope hooks = check.Install();
  WinAppPref* window = WinAppPref::Instance();
  window->show();
  // Compared with an empty list, not just counted, so that a failure prints the texts that were
  // cut.
  EXPECT_EQ(TestSupport::CutTexts(*window), QStringList());
}

// A key as the focused widget gets it; what it leaves goes on to its parents.
void PressKey(QWidget* receiver, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(receiver, &press);
}

TEST_F(WinAppPrefTest, EscapeClosesTheWindowFromTheWindowOrAFocusedControl) {
  // Where the key lands: the window itself, a text field, a check box.
  const char* const targets[] = {nullptr, "PagePickup_SaveTerms", "CheckBox14"};
  for (const char* target : targets) {
    SCOPED_TRACE(target ? target : "window");
    WinAppPref* window = Reopen();
    window->show();
    // The key is sent straight to the control, so it needs neither real focus nor a visible page:
    // PagePickup_SaveTerms is on page 2 while the window opens on page 0.
    QWidget* receiver = target ? window->Control<QWidget>(target) : window;
    ASSERT_TRUE(receiver);
    PressKey(receiver, Qt::Key_Escape);
    // Delivers the posted deletion, so that the check sees the window after it is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WinAppPref::IsOpen());
  }
  // Another key leaves it open.
  WinAppPref* window = Reopen();
  window->show();
  PressKey(window, Qt::Key_A);
  // Delivered here as well, so that a close wrongly started by the key would show.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(WinAppPref::IsOpen());
}

}  // namespace
}  // namespace PrefsTest
