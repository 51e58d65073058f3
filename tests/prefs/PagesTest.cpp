/*
 * Drives the preferences window's controls through their object names and checks both directions:
 * a change in a control reaches the setting behind it, and a stored setting shows in its control.
 * The tests store values directly and then open or reopen the window, because a page reads its
 * settings as it opens. Alerts land in a recorded list instead of on the screen, so a test can
 * count them and look at the stored state while one is up. The command test enters through the
 * menu handlers instead and follows one window from its opening to its deletion.
 */
#include "PrefsTestSupport.h"

#include "prefs/HomeFolderWell.h"
#include "prefs/PrefsRegistration.h"

#include "app/AppMenuHandlers.h"
#include "app/Menu.h"
#include "fileops/OrvelFileView.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <climits>
#include <fstream>

namespace PrefsTest {
namespace {

using FolderPageTest = PrefsFixture;
using PickupPageTest = PrefsFixture;
using PrefsCommandTest = PrefsFixture;

QUrl UrlOf(const std::filesystem::path& item) { return QUrl::fromLocalFile(QString::fromStdString(item.string())); }

// Drags the addresses onto the widget: whether the drag was accepted, and, when it was, drops.
bool DragAndDrop(QWidget* target, const QList<QUrl>& urls) {
  // Qt's drag events keep a pointer to the mime data and do not copy it, so data has to outlive
  // both events.
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A target that refuses the enter event gets no drop, as in a real drag.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

TEST_F(FolderPageTest, TheLoaderFilterShowsItsRowAndNamesTheLimitOnceRecursiveIsStored) {
  OrvelFolderMng::SetLoaderType(QString());
  EXPECT_EQ(Get<QComboBox>("PopupMenu2")->currentIndex(), 0);
  // Stored in capitals and still found as row 4; choosing that row further down stores it in lower
  // case.
  OrvelFolderMng::SetLoaderType(QStringLiteral("RECURSIVE"));
  Reopen();
  EXPECT_EQ(Get<QComboBox>("PopupMenu2")->currentIndex(), 4);
  EXPECT_TRUE(dialogs_->alerts.empty());

  // Leaves row 4 first: a combo box reports no change when it is set to the row it already shows,
  // so choosing 4 again would store nothing and raise no alert.
  Get<QComboBox>("PopupMenu2")->setCurrentIndex(0);
  EXPECT_EQ(OrvelFolderMng::LoaderType(), QStringLiteral("default"));
  QString storedWhenShown;
  // Reads the setting while the alert is being raised, which proves that the type is stored before
  // the message appears.
  dialogs_->onAlert = [&](const AlertRequest&) { storedWhenShown = OrvelFolderMng::LoaderType(); };
  Get<QComboBox>("PopupMenu2")->setCurrentIndex(4);
  EXPECT_EQ(OrvelFolderMng::LoaderType(), QStringLiteral("recursive"));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].message.contains(QStringLiteral("5000")));
  EXPECT_FALSE(dialogs_->alerts[0].message.contains(QStringLiteral("<1:")));
  EXPECT_EQ(storedWhenShown, QStringLiteral("recursive"));
  Get<QComboBox>("PopupMenu2")->setCurrentIndex(1);
  EXPECT_EQ(OrvelFolderMng::LoaderType(), QStringLiteral("imgAndFolder"));
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
}

TEST_F(FolderPageTest, TheOptionBoxesAreUsableAndWriteTheirSettings) {
  struct Box {
    const char* name;
    std::function<bool()> setting;
  };
  // Each entry reads its setting anew on every call, so one entry serves for the value before a
  // click and after it.
  const std::vector<Box> boxes = {
      {"CheckBox14", [] { return FolderViewerMng::ShouldLoadPreviewFolder.load(); }},
      {"CheckBox13", [] { return FolderViewerMng::ShouldSkipViewNonImgThumb.load(); }},
      {"CheckBox12", [] { return FolderViewerMng::ShouldUseSpringFolder; }},
      {"CheckBox2", [] { return FolderViewerMng::ShouldSaveViewerStates; }},
  };
  for (const Box& box : boxes) {
    QCheckBox* control = Get<QCheckBox>(box.name);
    EXPECT_TRUE(control->isEnabled()) << box.name;
    const bool was = box.setting();
    // Two clicks take the setting to its opposite and back. No default is assumed, and the setting
    // ends as it began.
    control->click();
    EXPECT_EQ(box.setting(), !was) << box.name;
    control->click();
    EXPECT_EQ(box.setting(), was) << box.name;
  }
}

TEST_F(FolderPageTest, TheWellTakesTheFirstDroppedFolderAndRefusesAFile) {
  const std::filesystem::path first = MakeFolder("First");
  const std::filesystem::path second = MakeFolder("Second");
  const std::filesystem::path file = MakeFolder("Files", {"note.txt"}) / "note.txt";
  FolderViewerMng::SetHomeFolder(second);
  // A cell that shows which folder it is drawn for, and in which look.
  struct NamingCell : FileCellService {
    std::vector<QString> drawn;
    bool IsAvailable() const override { return true; }
    void PaintCell(QImage& picture, const OrvelFileViewSettings&, OrvelFile& item, bool) override {
      // The star records that the item was handed over as selected.
      drawn.push_back(item.DisplayName() + (item.IsSelected() ? QStringLiteral("*") : QString()));
      picture.fill(item.DisplayName() == QLatin1String("First") ? Qt::red : Qt::blue);
    }
  };
  const auto cell = std::make_shared<NamingCell>();
  // Installed before the well is fetched and grabbed, so that its painting goes through this cell.
  // The scope has to last until the final grab.
  const ServiceScope cellScope = FileCellService::Install(cell);
  const std::vector<QString>& drawn = cell->drawn;
  auto* well = Get<HomeFolderWell>("PageFoldview_CanHome");
  const QImage before = well->grab().toImage();
  EXPECT_EQ(before.pixelColor(48, 36), QColor(Qt::blue));
  // One grab draws the cell exactly once, with the home folder in its selected look.
  EXPECT_EQ(drawn, std::vector<QString>{QStringLiteral("Second*")});

  // The file is refused at the enter event already, so no drop is sent and the home folder stays
  // Second.
  EXPECT_FALSE(DragAndDrop(well, {UrlOf(file)}));
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), second);
  EXPECT_TRUE(DragAndDrop(well, {UrlOf(first), UrlOf(second)}));
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), first);
  // The cell fills red for the name First alone, so the colour shows that the well now draws the
  // dropped folder.
  EXPECT_EQ(well->grab().toImage().pixelColor(48, 36), QColor(Qt::red));
}

TEST_F(FolderPageTest, AFolderLinkIsTakenAsTheFolderItNames) {
  const std::filesystem::path target = MakeFolder("Target");
  const std::filesystem::path link = home_.Path() / "Link";
  std::filesystem::create_directory_symlink(target, link);
  QMimeData data;
  data.setUrls({UrlOf(home_.Path() / "missing"), UrlOf(link)});
  // The missing address ahead of the link is passed over. The result is the link's own path, not
  // that of its target.
  EXPECT_EQ(HomeFolderWell::FirstFolder(&data), link);
}

TEST_F(PickupPageTest, TheTermIsTheLeadingNumberAtLeastOneDayAndTheTextStaysAsTyped) {
  QLineEdit* field = Get<QLineEdit>("PagePickup_SaveTerms");
  EXPECT_EQ(field->text(), QString::number(OrvelPickupMng::AutoSavingTerms()));
  struct Case {
    const char* text;
    int64_t days;
  };
  // Empty, non-numeric, zero and negative texts all give 1; 2.9 loses its fraction; 1e30 is beyond
  // int64_t and stops at its maximum. Each text differs from the one before it, since a line edit
  // reports no change for the same text.
  for (const Case& c : {Case{"", 1}, Case{"0", 1}, Case{"-5", 1}, Case{"2.9", 2}, Case{"14 days", 14},
                        Case{"1e30", INT64_MAX}, Case{"abc", 1}}) {
    // 99 is none of the expected results, so a text that stored nothing would be noticed.
    OrvelPickupMng::SetAutoSavingTerms(99);
    field->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(OrvelPickupMng::AutoSavingTerms(), c.days) << c.text;
    EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
  }
  field->clear();
  // Typed key by key, the field stores at each step: 3 after the first digit, 30 after the second.
  field->insert(QStringLiteral("3"));
  EXPECT_EQ(OrvelPickupMng::AutoSavingTerms(), 3);
  field->insert(QStringLiteral("0"));
  EXPECT_EQ(OrvelPickupMng::AutoSavingTerms(), 30);
  // A term of 0 typed is shown as the day it stored.
  field->setText(QStringLiteral("0"));
  EXPECT_EQ(Reopen()->Control<QLineEdit>("PagePickup_SaveTerms")->text(), QStringLiteral("1"));
}

TEST_F(PickupPageTest, TheMethodAndTheDragSwitchShowAndWriteTheirSettings) {
  OrvelPickupMng::SetOldPickupRemovingMethod(2);
  // The row number is the stored value itself: 2 shows row 2, and choosing row 3 stores 3.
  EXPECT_EQ(Get<QComboBox>("PagePickup_RemovingMthod")->currentIndex(), 2);
  Get<QComboBox>("PagePickup_RemovingMthod")->setCurrentIndex(3);
  EXPECT_EQ(OrvelPickupMng::OldPickupRemovingMethod(), 3);
  EXPECT_TRUE(dialogs_->alerts.empty());

  EXPECT_FALSE(Get<QCheckBox>("PagePickup_EnableDrag")->isChecked());
  Get<QCheckBox>("PagePickup_EnableDrag")->click();
  EXPECT_TRUE(OrvelPickupMng::IsEnablePickupItemDragging());

  // A method that no row stands for shows the first row and is kept.
  OrvelPickupMng::SetOldPickupRemovingMethod(7);
  Reopen();
  EXPECT_EQ(Get<QComboBox>("PagePickup_RemovingMthod")->currentIndex(), 0);
  // Falling back to row 0 for display must not write 0 over the stored 7.
  EXPECT_EQ(OrvelPickupMng::OldPickupRemovingMethod(), 7);
}

TEST_F(PrefsCommandTest, ThePreferencesCommandShowsOneWindowAndCloseClosesIt) {
  WindowOrder::Install();
  MenuDispatch::Install();
  PrefsRegistration::Register();
  AppMenuHandlers::Run(QStringLiteral("MAppPref"));
  ASSERT_TRUE(WinAppPref::IsOpen());
  WinAppPref* window = WinAppPref::Instance();
  EXPECT_TRUE(window->isVisible());
  // With page rows 36 high, y 80 lies in the third one (72 to 107), which is index 2. The second
  // command must keep that page and the same window.
  Press(window->Canvas1(), 80);
  AppMenuHandlers::Run(QStringLiteral("MAppPref"));
  EXPECT_EQ(WinAppPref::Instance(), window);
  EXPECT_EQ(window->PPConts()->currentIndex(), 2);

  // Its shortcuts work while it is in front, for it carries the shared items.
  QAction* close = Menu::Menu().Item(QStringLiteral("FileClose"));
  ASSERT_TRUE(close);
  EXPECT_TRUE(window->actions().contains(close));
  WindowOrder::ShowInFront(window);
  // Dispatch goes to the front window, so the close below proves something only if that is the
  // preferences window.
  ASSERT_EQ(dynamic_cast<WinAppPref*>(MenuDispatch::FrontWindow()), window);
  MenuDispatch::Dispatch(close);
  // A deferred delete waits for the event loop, which does not run here. Sending it by hand
  // removes the window before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(WinAppPref::IsOpen());
}

}  // namespace
}  // namespace PrefsTest
