/*
 * Checks the picture page, the optional page and controls reached through off-page rows, each
 * against the settings it reads and writes. Most tests follow one path: store values directly,
 * Reopen so that the page takes them up, work the controls, then read the settings back. Controls
 * are fetched anew after a Reopen and not kept across it. The tests also watch what must not
 * happen, such as a write caused by mere opening or a redraw without a change. The update check is
 * replaced by a fake that records written intervals, consents and requested checks; it has to be
 * installed before the Reopen that should see it.
 */
#include "PrefsTestSupport.h"

#include "picview/WinMPicViewer.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>

namespace PrefsTest {
namespace {

namespace PVS = PictureViewerSettings;

// Closes the viewers a test has opened, so that the next test starts with none. A derived
// destructor runs before that of its base, so this happens while PrefsFixture is still whole.
class PicturePageTest : public PrefsFixture {
 protected:
  ~PicturePageTest() override {
    PictureViewerMng::CloseAllViewers(false);
    // Runs the deletions that closing may have put off, since no event loop is there to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // An open viewer whose window counts its redraws into count.
  static std::shared_ptr<PictureViewerInterface> CountingViewer(int& count) {
    auto viewer = PictureViewerInterface::Create(nullptr);
    auto& changed = viewer->ViewerWindow()->events.ViewerStatusChanged;
    // The handler already in place is copied into own before the assignment replaces it, and is
    // still called after counting. The window thus behaves as usual while its redraws are counted.
    // An empty handler is skipped, because calling an empty std::function throws.
    changed = [&count, own = changed](const std::shared_ptr<PictureWindowStatus>& st) {
      ++count;
      if (own) own(st);
    };
    return viewer;
  }
};
using OptionalPageTest = PrefsFixture;
using OffPageRowTest = PrefsFixture;

TEST_F(PicturePageTest, TheNumberFieldsStoreTheBoundedLeadingNumberAndKeepWhatWasTyped) {
  struct Case {
    const char* field;
    const char* text;
    int64_t stored;
  };
  // The tab count is held to 1 to 30 and the undo depth to 1 to 10. So 45 stores 30 and 12 stores
  // 10, while -3, an empty text and x store 1; 2.9 stores 2 and 7x stores 7.
  const Case cases[] = {
      {"PagePict_Tab_EFMaxTabCount", "45", 30}, {"PagePict_Tab_EFMaxTabCount", "0", 1},
      {"PagePict_Tab_EFMaxTabCount", "-3", 1},  {"PagePict_Tab_EFMaxTabCount", "", 1},
      {"PagePict_Tab_EFMaxTabCount", "x", 1},   {"PagePict_Tab_EFMaxTabCount", "2.9", 2},
      {"PagePict_Tab_EFMaxTabCount", "7x", 7},  {"PagePict_Edit_MaxUndo", "12", 10},
      {"PagePict_Edit_MaxUndo", "1", 1},        {"PagePict_Edit_MaxUndo", "", 1},
  };
  for (const Case& c : cases) {
    PVS::MaxTabCountPerWindow = 15;
    PVS::MaxUndoCount = 5;
    QLineEdit* field = Get<QLineEdit>(c.field);
    // A line edit reports only real changes, so the field first gets a text that no case uses. The
    // 9 is in range for both fields and is no expected result, so a case that failed to store
    // would show.
    field->setText(QStringLiteral("9"));
    field->setText(QString::fromLatin1(c.text));
    const int64_t stored = qstrcmp(c.field, "PagePict_Edit_MaxUndo") == 0 ? PVS::MaxUndoCount.load()
                                                                          : PVS::MaxTabCountPerWindow.load();
    EXPECT_EQ(stored, c.stored) << c.field << " " << c.text;
    EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
  }
}

TEST_F(PicturePageTest, AnUndoDepthOutOfRangeIsBoundedByOpeningAndShownTheNextTime) {
  PVS::MaxUndoCount = 50;
  Reopen();
  EXPECT_EQ(PVS::MaxUndoCount, 10);
  // The field was filled with the stored 50 although the setting is bounded to 10 by now. The
  // bounded value is seen at the next opening.
  EXPECT_EQ(Get<QLineEdit>("PagePict_Edit_MaxUndo")->text(), QStringLiteral("50"));
  Reopen();
  EXPECT_EQ(Get<QLineEdit>("PagePict_Edit_MaxUndo")->text(), QStringLiteral("10"));
}

TEST_F(PicturePageTest, ANewTabSizeRedrawsEachOpenViewerOnce) {
  PVS::TabSize = 0;
  int first = 0, second = 0;
  const auto a = CountingViewer(first);
  const auto b = CountingViewer(second);
  // The viewers are made before the menu is used, for the redraw reaches those open at the moment
  // of the change.
  QComboBox* menu = Get<QComboBox>("PagePict_Tab_PopSize");
  ASSERT_EQ(menu->currentIndex(), 0);
  menu->setCurrentIndex(1);
  EXPECT_EQ(PVS::TabSize, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // A row that stands for the size in use changes nothing and redraws nothing.
  PVS::TabSize = 0;
  // The menu still stands on row 1 while the setting already says 0. The row change is therefore
  // real, and it is the equal setting that stops the redraw.
  menu->setCurrentIndex(0);
  EXPECT_EQ(PVS::TabSize, 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  // A size no row stands for becomes the small one on opening, with its redraw.
  PVS::TabSize = 7;
  // Counted from zero again, so that the 1 expected below is the redraw made by opening alone.
  first = second = 0;
  Reopen();
  EXPECT_EQ(PVS::TabSize, 1);
  EXPECT_EQ(Get<QComboBox>("PagePict_Tab_PopSize")->currentIndex(), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(PicturePageTest, WithNoViewerOpenTheTabSizeIsOnlyStored) {
  PVS::TabSize = 1;
  // A viewer left over from another test would defeat this one, which is about a change with
  // nobody to redraw.
  ASSERT_EQ(PictureViewerMng::CountViewer(), 0);
  Get<QComboBox>("PagePict_Tab_PopSize")->setCurrentIndex(0);
  EXPECT_EQ(PVS::TabSize, 0);
}

TEST_F(PicturePageTest, TabsOffDisablesTheTabControlsAndKeepsTheirSettings) {
  PVS::ShouldUseTab = true;
  PVS::MaxTabCountPerWindow = 12;
  PVS::TabSize = 1;
  PVS::ShouldHidePanelWhenTabCountIs1 = true;
  Reopen();
  const std::vector<QWidget*> tabControls = {Get<QLineEdit>("PagePict_Tab_EFMaxTabCount"),
                                             Get<QComboBox>("PagePict_Tab_PopSize"),
                                             Get<QCheckBox>("PagePict_Tab_Hide")};
  QCheckBox* useTab = Get<QCheckBox>("CheckBox5");
  // Tabs were stored as on, so the first click turns them off and the second turns them on again;
  // the order of the two values follows from that.
  for (const bool on : {false, true}) {
    useTab->click();
    EXPECT_EQ(PVS::ShouldUseTab, on);
    for (QWidget* control : tabControls) EXPECT_EQ(control->isEnabled(), on) << control->objectName().toStdString();
    // Disabling a control must not clear what it stands for: 12 tabs, size 1 and the hidden panel
    // outlast both clicks.
    EXPECT_EQ(PVS::MaxTabCountPerWindow, 12);
    EXPECT_EQ(PVS::TabSize, 1);
    EXPECT_TRUE(PVS::ShouldHidePanelWhenTabCountIs1);
  }
  // Opened with tabs off, the three controls are off from the start.
  PVS::ShouldUseTab = false;
  Reopen();
  for (const char* name : {"PagePict_Tab_EFMaxTabCount", "PagePict_Tab_PopSize", "PagePict_Tab_Hide"})
    EXPECT_FALSE(Get<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(Get<QLineEdit>("PagePict_Tab_EFMaxTabCount")->text(), QStringLiteral("12"));
}

TEST_F(OptionalPageTest, TheMinimumSizeIsTypedInKilobytesAndItsBoxSwitchesItOff) {
  OrvelFolderMng::SetLoadPreviewWithGCD(true);
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(32768);
  Reopen();
  QCheckBox* box = Get<QCheckBox>("CBUseCGDMinSize");
  QLineEdit* field = Get<QLineEdit>("EFUseGCDMinSize");
  // Stored in bytes and shown in kilobytes: 32768 / 1024 = 32.
  EXPECT_EQ(field->text(), QStringLiteral("32"));
  box->click();
  EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMinSize(), 0);
  EXPECT_FALSE(field->isEnabled());
  EXPECT_EQ(field->text(), QStringLiteral("0"));
  // Switching the box on again starts at one kilobyte, 1024 bytes. The 32 from before it was
  // switched off does not come back.
  box->click();
  EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMinSize(), 1024);
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(field->text(), QStringLiteral("1"));
  struct Case {
    const char* text;
    int64_t bytes;
  };
  // Fractions count here, unlike in the tab field: 1.5 * 1024 = 1536 and 0.5 * 1024 = 512. A text
  // without a number gives 0 and is not raised to 1.
  for (const Case& c : {Case{"32", 32768}, Case{"1.5", 1536}, Case{"0.5", 512}, Case{"abc", 0}}) {
    field->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMinSize(), c.bytes) << c.text;
  }

  // The plug-in box greys the size box, its field and its unit.
  field->setText(QStringLiteral("8"));
  Get<QCheckBox>("CBUseCGDForPreviewLoad")->click();
  EXPECT_FALSE(OrvelFolderMng::LoadPreviewWithGCD());
  for (const char* name : {"CBUseCGDMinSize", "EFUseGCDMinSize", "STUseGCDSize"})
    EXPECT_FALSE(Get<QWidget>(name)->isEnabled()) << name;
  // Greying the size controls leaves the typed 8 kilobytes stored.
  EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMinSize(), 8192);
}

TEST_F(OptionalPageTest, TheThreadLabelShowsTheSliderFromTheStart) {
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(6);
  Reopen();
  EXPECT_EQ(Get<QLabel>("STMaxThread")->text(), QStringLiteral("6"));
  Get<QSlider>("SlMaxThread")->setValue(16);
  EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMaxThread(), 16);
  EXPECT_EQ(Get<QLabel>("STMaxThread")->text(), QStringLiteral("16"));
  // A stored count beyond the slider is shown at its end and kept.
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(40);
  Reopen();
  EXPECT_EQ(Get<QLabel>("STMaxThread")->text(), QStringLiteral("16"));
  // The label follows the slider, which stops at 16; showing that must not cut the stored 40.
  EXPECT_EQ(OrvelFolderMng::LoadPreviewWithGCDMaxThread(), 40);
}

TEST_F(OptionalPageTest, TheUpdateCheckControlsWriteTheIntervalAndItsConsent) {
  FakeVersionCheck check;
  check.interval = 0;
  // The page looks for the update check when it opens, so the fake goes in before Reopen and stays
  // in until the scope ends.
  const ServiceScope hooks = check.Install();
  Reopen();
  QCheckBox* box = Get<QCheckBox>("CBCheckUpdate");
  QLineEdit* field = Get<QLineEdit>("EFVerCheckInterval");
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(field->text(), QStringLiteral("0"));
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(check.written.empty());

  // Clearing the 0 already counts as an edit and stores 0; the digits then store 1 and 14. That
  // makes three writes but two consents, as the 0 brings none.
  field->clear();
  field->insert(QStringLiteral("1"));
  field->insert(QStringLiteral("4"));
  EXPECT_EQ(check.written, (std::vector<int64_t>{0, 1, 14}));
  EXPECT_EQ(check.consents, QStringList({QStringLiteral("True"), QStringLiteral("True")}));
  // Typing an interval has not ticked the box, so this click turns it on and keeps 14. The next
  // one stores 0 and disables the field, and the third takes 14 up again.
  box->click();
  EXPECT_EQ(check.interval, 14);
  box->click();
  EXPECT_EQ(check.interval, 0);
  EXPECT_FALSE(field->isEnabled());
  box->click();
  EXPECT_EQ(check.interval, 14);
  EXPECT_TRUE(field->isEnabled());
  // Two consents came from typing; the three clicks add two more, matching the two that store 14.
  EXPECT_EQ(check.consents.size(), 4);

  Get<QPushButton>("PushButton4")->click();
  EXPECT_EQ(check.checks, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

// With no report address no automatic check runs, whatever interval is stored: the box says so.
// Checking by hand stays, to be told that this build sends nothing.
TEST_F(OptionalPageTest, WithNothingToSendToTheAutomaticCheckShowsOffAndDisabled) {
  FakeVersionCheck check;
  check.interval = 7;
  check.canSend = false;
  const ServiceScope hooks = check.Install();
  Reopen();
  QCheckBox* box = Get<QCheckBox>("CBCheckUpdate");
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(Get<QLineEdit>("EFVerCheckInterval")->isEnabled());
  EXPECT_TRUE(check.written.empty()) << "showing it off stores nothing";
  EXPECT_TRUE(check.consents.isEmpty());
  ASSERT_TRUE(Get<QPushButton>("PushButton4")->isEnabled());
  Get<QPushButton>("PushButton4")->click();
  EXPECT_EQ(check.checks, (std::vector<std::pair<bool, bool>>{{true, true}}));

  // The stored 7 was never touched, so once sending is possible a Reopen shows the box on again.
  check.canSend = true;
  Reopen();
  EXPECT_TRUE(Get<QCheckBox>("CBCheckUpdate")->isChecked());
  EXPECT_TRUE(Get<QCheckBox>("CBCheckUpdate")->isEnabled());
}

TEST_F(OptionalPageTest, TheLastCheckLabelNamesTheDateOnlyAfterACheck) {
  FakeVersionCheck check;
  const ServiceScope hooks = check.Install();
  Reopen();
  EXPECT_EQ(Get<QLabel>("STLastVerCheck")->text(), QStringLiteral("最終確認日時"));
  // 2020-03-04 05:06 local, counted from the start of 1904.
  const QDateTime when(QDate(2020, 3, 4), QTime(5, 6));
  check.lastCheck = static_cast<double>(QDateTime(QDate(1904, 1, 1), QTime(0, 0)).secsTo(when));
  // The label is made up when the page opens, so the new time needs another Reopen to appear.
  Reopen();
  // In the window's language, whatever the desktop's.
  EXPECT_EQ(Get<QLabel>("STLastVerCheck")->text(), QStringLiteral("最終確認日時 : 2020/03/04 5:06"));
}

TEST_F(OptionalPageTest, WithoutTheUpdateCheckItsControlsAreOff) {
  // The first half holds only while no check is installed; one left over from elsewhere would turn
  // the controls on.
  ASSERT_FALSE(PrefsHooks::HasVersionCheck());
  for (const char* name : {"CBCheckUpdate", "EFVerCheckInterval", "PushButton4", "STLastVerCheck"})
    EXPECT_FALSE(Get<QWidget>(name)->isEnabled()) << name;
  // A half-filled hand-over counts as none.
  FakeVersionCheck check;
  ServiceScope hooks = check.Install();
  PrefsHooks::VersionCheck partial = PrefsHooks::GetVersionCheck();
  // One empty function is enough for the whole set to count as absent, although the others are
  // still filled in.
  partial.CheckNow = nullptr;
  // Scopes end in reverse order, so the partial set is taken back before the full one beneath it.
  const ServiceScope partialScope = PrefsHooks::SetVersionCheck(partial);
  EXPECT_FALSE(PrefsHooks::HasVersionCheck());
  EXPECT_FALSE(Reopen()->Control<QWidget>("CBCheckUpdate")->isEnabled());
}

TEST_F(OffPageRowTest, EditPermissionGovernsTheUndoField) {
  for (const bool on : {false, true}) {
    PVS::ShouldEnableEdit = on;
    // The switch is set directly, so the field takes it up through Reopen. Opening reads the
    // switch and must leave it as it is.
    Reopen();
    EXPECT_EQ(Get<QLineEdit>("PagePict_Edit_MaxUndo")->isEnabled(), on);
    EXPECT_EQ(PVS::ShouldEnableEdit, on);
  }
}

TEST_F(OffPageRowTest, TheMissingResourceMenuOpensOnItsRowAndWritesOnlyWhenChosen) {
  struct Case {
    bool create, dataFork;
    int row;
  };
  // Row 0 needs both settings on and row 1 the data fork alone. Row 2 covers both cases with the
  // data fork off, so it cannot tell whether create is on; opening must therefore not write the
  // row back.
  for (const Case& c : {Case{true, true, 0}, Case{false, true, 1}, Case{false, false, 2}, Case{true, false, 2}}) {
    FolderViewerMng::ShouldCreatePreviewResource = c.create;
    FolderViewerMng::ShouldLoadPreviewFromDataFork = c.dataFork;
    Reopen();
    EXPECT_EQ(Get<QComboBox>("PopupMenu1")->currentIndex(), c.row) << c.create << c.dataFork;
    EXPECT_EQ(FolderViewerMng::ShouldCreatePreviewResource, c.create);
    EXPECT_EQ(FolderViewerMng::ShouldLoadPreviewFromDataFork, c.dataFork);
  }
  // The loop ended on row 2, so choosing row 0 is a real change. A chosen row writes both
  // settings: row 0 turns them on, row 2 turns them off.
  Get<QComboBox>("PopupMenu1")->setCurrentIndex(0);
  EXPECT_TRUE(FolderViewerMng::ShouldCreatePreviewResource);
  EXPECT_TRUE(FolderViewerMng::ShouldLoadPreviewFromDataFork);
  Get<QComboBox>("PopupMenu1")->setCurrentIndex(2);
  EXPECT_FALSE(FolderViewerMng::ShouldCreatePreviewResource);
  EXPECT_FALSE(FolderViewerMng::ShouldLoadPreviewFromDataFork);
}

TEST_F(OffPageRowTest, TheThumbnailSliderStoresItsSizeAndNamesItsBytes) {
  OrvelFolderMng::SetPICTResourcePreviewSize(128);
  Reopen();
  QLabel* label = Get<QLabel>("PageHigh_STThumbSize");
  // The bytes are four per pixel: 128 * 128 * 4 = 65536, which is 64 KB. Right after opening the
  // number has no decimal, while moving the slider writes one, as in 256.0KB and 16.0KB.
  EXPECT_EQ(label->text(), QStringLiteral("128*128\n=64KB"));
  struct Case {
    int size;
    const char* text;
  };
  for (const Case& c : {Case{256, "256*256\n=256.0KB"}, Case{64, "64*64\n=16.0KB"}}) {
    Get<QSlider>("Slider2")->setValue(c.size);
    EXPECT_EQ(OrvelFolderMng::PICTResourcePreviewSize(), c.size);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
  }
}

TEST_F(OffPageRowTest, TheBoxesWriteTheirSettingsTheCameraBoxInverted) {
  PVS::ShouldEnableEdit = true;  // else the editing boxes take no clicks
  PVS::ShouldEnableOverWriteExifPhoto = false;
  Reopen();
  QCheckBox* savePhoto = Get<QCheckBox>("PagePict_Edit_SavePhoto");
  // The box is the opposite of its setting: stored false shows as ticked, and unticking it stores
  // true.
  EXPECT_TRUE(savePhoto->isChecked());
  savePhoto->click();
  EXPECT_TRUE(PVS::ShouldEnableOverWriteExifPhoto);

  // An animation type no box state stands for stays until the box changes.
  FolderViewerMng::OpeningAnimationType = 2;
  Reopen();
  QCheckBox* animation = Get<QCheckBox>("CheckBox7");
  EXPECT_TRUE(animation->isChecked());
  EXPECT_TRUE(animation->isEnabled());
  EXPECT_EQ(FolderViewerMng::OpeningAnimationType, 2);
  // The box itself writes 0 or 1 only. The 2 shows as ticked, becomes 0 on the first click and 1
  // on the second, so it does not come back.
  animation->click();
  EXPECT_EQ(FolderViewerMng::OpeningAnimationType, 0);
  animation->click();
  EXPECT_EQ(FolderViewerMng::OpeningAnimationType, 1);

  struct Box {
    const char* name;
    std::function<bool()> setting;
  };
  const std::vector<Box> boxes = {
      {"CheckBox1", [] { return FolderViewerMng::ShouldLoadPDF; }},
      {"PagePict_Edit_MultiTask", [] { return PVS::ShouldUseMultiThread.load(); }},
      {"CBUseDefaultOpenAsPicture", [] { return PVS::ShouldUseDefaultOpenAsPicture.load(); }},
  };
  // Unlike the camera box, these show their settings as stored, and a click stores the opposite.
  for (const Box& box : boxes) {
    QCheckBox* control = Get<QCheckBox>(box.name);
    const bool was = box.setting();
    EXPECT_EQ(control->isChecked(), was) << box.name;
    control->click();
    EXPECT_EQ(box.setting(), !was) << box.name;
  }
}

TEST_F(OffPageRowTest, TheMemoryButtonShowsTheManagedPictureWindow) {
  Get<QPushButton>("PushButton2")->click();
  WinMPicViewer* shown = nullptr;
  // The button hands nothing back, so the window is looked for among the application's top-level
  // ones.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* viewer = qobject_cast<WinMPicViewer*>(window)) shown = viewer;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->isVisible());
  shown->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stored values in range, none of them the laid-out ones: opening writes nothing.
TEST_F(OffPageRowTest, OpeningWithStoredValuesInRangeChangesNoSetting) {
  FakeVersionCheck check;
  check.interval = 3;
  check.lastCheck = 1e9;
  const ServiceScope hooks = check.Install();
  PVS::ShouldUseTab = false;
  PVS::MaxTabCountPerWindow = 29;
  PVS::TabSize = 1;
  PVS::ShouldHidePanelWhenTabCountIs1 = true;
  PVS::MaxUndoCount = 2;
  PVS::ShouldEnableEdit = false;
  PVS::ShouldEnableOverWriteExifPhoto = true;
  PVS::ShouldModifyExif = true;
  PVS::ShouldUseMultiThread = true;
  PVS::ShouldUseDefaultOpenAsPicture = true;
  OrvelFolderMng::SetLoadPreviewWithGCD(false);
  // 1500 bytes are no whole number of kilobytes (about 1.46), so a rounded field written back on
  // opening would change the setting.
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(1500);
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(3);
  OrvelFolderMng::SetPICTResourcePreviewSize(200);
  FolderViewerMng::ShouldLoadPDF = false;
  // This pair shows as row 2, and choosing that row would store false for both. A menu that wrote
  // its row on opening would thus turn this one off.
  FolderViewerMng::ShouldCreatePreviewResource = true;
  FolderViewerMng::ShouldLoadPreviewFromDataFork = false;
  FolderViewerMng::OpeningAnimationType = 1;
  // Taken after the last direct write and before Reopen, so a difference can come from the opening
  // alone.
  const Settings stored = Settings::Take();
  Reopen();
  EXPECT_TRUE(Settings::Take() == stored);
  // The update check keeps its values outside the snapshot, so its recorded calls are looked at
  // separately.
  EXPECT_TRUE(check.written.empty());
  EXPECT_TRUE(check.consents.empty());
  EXPECT_TRUE(check.checks.empty());
}

}  // namespace
}  // namespace PrefsTest
