// The developer sandbox's launcher: the menu command that shows it, its controls, the test
// window buttons, and each one-press probe (stopwatch, object count, key code, picture viewer,
// slideshow, icon maker, open dialog).
#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox.h"
#include "sandbox/WinDebugSandBox_OFView.h"
#include "sandbox/WinDebugSandBox_Report.h"

#include "viewer/ViewerCommandsSupport.h"

#include "app/AppMenuHandlers.h"
#include "app/AppServices.h"
#include "app/Menu.h"
#include "core/Clock.h"
#include "core/DebugStopwatch.h"
#include "core/RbExWinMng.h"
#include "export/WinCreateIcon.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/WinMivoSlideShow.h"
#include "slideshow/WinMivoSlideshowController.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace launcher_test {

using Path = std::filesystem::path;

// The open windows of class W.
template <class W>
std::vector<W*> OpenWindows() {
  std::vector<W*> found;
  // Qt lists hidden top-level widgets too, so the visibility test is what limits the result to
  // windows on the screen. Qt promises no particular order, so the tests take element [0] only
  // after asserting that there is exactly one.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<W*>(widget); window && window->isVisible()) found.push_back(window);
  return found;
}

// Drives the launcher as a user does: Press() raises the launcher and clicks a button by its
// object name, and the test then reads the outcome from the recorded alerts, the open windows or
// the viewer manager. Windows and viewers belong to the whole process and not to one test, so the
// destructor closes what a test opened before the next one counts them.
class LauncherTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  // The order of windows is tracked from here on, before a test shows its own windows, because the
  // helpers below raise windows and several tests read FrontToBack().
  LauncherTest() { WindowOrder::Install(); }
  ~LauncherTest() override {
    // The slideshows' windows close at once, without their fade.
    RbExWinMng::SetAppQuitting(true);
    // The vector is a snapshot, so closing a show does not disturb the loop. IsClosed() is asked
    // first so that no show gets a second close().
    for (WinMivoSlideShow* show : OpenWindows<WinMivoSlideShow>())
      if (!show->IsClosed()) show->close();
    // The flag is shared by the whole process. Left on, it would make the following tests run as
    // if the application were quitting.
    RbExWinMng::SetAppQuitting(false);
    PictureViewerMng::CloseAllViewers(false);
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (dynamic_cast<SandboxWindow*>(widget) || dynamic_cast<WinCreateIcon*>(widget) ||
          dynamic_cast<WinMivoSlideshowController*>(widget))
        widget->close();
    // A window that deletes itself on close only posts a deferred delete, and no event loop runs
    // here to carry it out. Sending those events now destroys the windows before the next test
    // lists the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The launcher in front, as when the user presses one of its buttons.
  static WinDebugSandBox* Launcher() {
    // Instance() makes the launcher when none is open, so a test may begin with Press() straight
    // away.
    WindowOrder::ShowInFront(WinDebugSandBox::Instance());
    return WinDebugSandBox::Instance();
  }
  // The ASSERT leaves only this helper, not the calling test: a wrong name is recorded as a
  // failure and the test goes on without the click. Qt ignores click() on a disabled button, so a
  // button that is off shows itself only by the missing effect.
  static void Press(const char* button) {
    auto* control = Launcher()->Control<QPushButton>(QString::fromLatin1(button));
    ASSERT_NE(control, nullptr) << button;
    control->click();
  }
  // An empty result means either no alert at all or an alert with an empty message. A test that
  // expects an empty message has to count the alerts as well.
  QString LastMessage() const { return dialogs_->alerts.empty() ? QString() : dialogs_->alerts.back().message; }

  // A viewer in a shown folder window, brought to the front.
  std::shared_ptr<ViewerInterface> FolderWindow(const char* name, std::initializer_list<const char*> files) {
    const auto viewer = ViewerOn(MakeFolder(name, files));
    viewer->ViewerWindow()->show();
    // The slideshow test needs to know which of two folder windows is in front, so the order is
    // set explicitly and not left to show().
    WindowOrder::BringToFront(viewer->ViewerWindow());
    return viewer;
  }

  // Members are destroyed after the destructor's body has run, so the sandbox is still registered
  // while that body closes its windows.
  ServiceScope sandbox_ = SandboxRegistration::Install();
};

// Follows the command along its whole path, from the menu item through the dispatch table and
// AppMenuHandlers::Run to the window. It is dispatched three times: with no launcher, with one
// open, and after that one was closed.
TEST_F(LauncherTest, TheDeveloperCommandShowsOneLauncherUntilItIsClosed) {
  Menu::Menu();
  // The application's command, as start-up hands it to the menus.
  MenuDispatch::ApplicationTable().Add(QStringLiteral("OptionOpenSandbox"),
                                       [] { return AppMenuHandlers::Run(QStringLiteral("OptionOpenSandbox")); });
  // The table is shared by the process. OnExit puts an empty one back even when an ASSERT leaves
  // the test early, so the added command cannot reach later tests.
  TestSupport::OnExit reset([] { MenuDispatch::ApplicationTable() = MenuHandlerTable(); });
  QAction* item = MenuModel::Shared().Item(QStringLiteral("OptionOpenSandbox"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(SandboxService::Get()->IsAvailable());

  EXPECT_TRUE(MenuDispatch::Dispatch(item));
  ASSERT_EQ(OpenWindows<WinDebugSandBox>().size(), 1u);
  // A QPointer turns null when its widget is destroyed, which is how the end of the test tells a
  // deleted launcher from a merely hidden one.
  QPointer<WinDebugSandBox> first = OpenWindows<WinDebugSandBox>()[0];
  EXPECT_EQ(first->windowTitle(), QStringLiteral("デバッグメニュー"));
  EXPECT_EQ(first->Content()->size(), QSize(408, 533));
  // Equal minimum and maximum sizes mean that the user cannot resize the window.
  EXPECT_EQ(first->minimumSize(), first->maximumSize());
  EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_NE(first->menuWidget(), nullptr);
  EXPECT_EQ(first->menuWidget()->y(), 0);
  // The content has to begin below the menu bar; with an overlap the top row of controls would be
  // covered.
  EXPECT_GE(first->Content()->y(), first->menuWidget()->height());
  EXPECT_EQ(WindowOrder::FrontToBack().front(), first.data());

  EXPECT_TRUE(MenuDispatch::Dispatch(item));
  // Comparing the pointers, and not just the number of windows, rules out that the launcher was
  // replaced by a new one.
  EXPECT_EQ(OpenWindows<WinDebugSandBox>(), std::vector<WinDebugSandBox*>{first.data()});

  first->close();
  // The delete that close() asks for is deferred. Without this line the pointer would still be set
  // at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(MenuDispatch::Dispatch(item));
  EXPECT_EQ(OpenWindows<WinDebugSandBox>().size(), 1u);
}

// Checks the creation order first, then each control's kind, geometry, focus and caption, and last
// the path that Tab takes. A change to the launcher's controls needs the same change in the table.
TEST_F(LauncherTest, TheThirtyControlsStandAsTheTableSaysInTabOrder) {
  // Bevel and Push are both QPushButtons at run time. They are told apart below by being flat and
  // by refusing the focus, which only Bevel does.
  enum Kind { Bevel, Push, Label, Field };
  struct Row {
    const char* name;
    Kind kind;
    QRect geometry;
    const char* caption;
  };
  // The rows stand in the order in which the controls are created, which is compared as well. That
  // is why the button numbers do not run in sequence, and sorting the table by name would make the
  // test fail. Captions are compared letter for letter.
  const std::vector<Row> rows = {
      {"BevelButton1", Bevel, {42, 20, 156, 22}, "Rect"},
      {"BevelButton2", Bevel, {42, 55, 156, 22}, "Picture"},
      {"BevelButton3", Bevel, {42, 92, 156, 22}, "Style"},
      {"BevelButton4", Bevel, {42, 128, 156, 22}, "Report"},
      {"BevelButton5", Bevel, {42, 165, 156, 22}, "VersionCheck"},
      {"BevelButton6", Bevel, {42, 201, 156, 22}, "PictureResizer"},
      {"BevelButton7", Bevel, {42, 239, 80, 22}, "Tween"},
      {"BevelButton8", Bevel, {125, 239, 73, 22}, "Tween2"},
      {"BevelButton9", Bevel, {42, 273, 156, 22}, "OFView"},
      {"BevelButton10", Bevel, {42, 472, 80, 22}, "Start"},
      {"BevelButton11", Bevel, {125, 472, 73, 22}, "Stop"},
      {"Label1", Label, {42, 449, 125, 20}, "DebugStopwatch : "},
      {"BevelButton12", Bevel, {42, 307, 156, 22}, "CoreImage"},
      {"BevelButton13", Bevel, {42, 383, 156, 22}, "Work"},
      {"PushButton1", Push, {42, 417, 185, 20}, "Rumtime.ObjectCount"},
      {"BevelButton14", Bevel, {42, 341, 156, 22}, "Attr"},
      {"BevelButton15", Bevel, {210, 20, 156, 22}, "PictureViewer"},
      {"BevelButton16", Bevel, {210, 55, 156, 22}, "OpenPicture"},
      {"BevelButton17", Bevel, {210, 92, 156, 22}, "SlideShow"},
      {"BevelButton18", Bevel, {210, 128, 156, 22}, "SavePanel"},
      {"BevelButton19", Bevel, {210, 165, 156, 22}, "Alias"},
      {"BevelButton20", Bevel, {210, 201, 156, 22}, "UIRespChecker"},
      {"BevelButton21", Bevel, {210, 239, 156, 22}, "HisSearch"},
      {"BevelButton22", Bevel, {210, 273, 156, 22}, "NSWindow"},
      {"Label2", Label, {210, 449, 125, 20}, "KeyCode:"},
      {"TextField1", Field, {210, 472, 53, 22}, ""},
      {"LbKey", Label, {275, 472, 91, 20}, "-"},
      {"BevelButton23", Bevel, {210, 307, 156, 22}, "BallonWindow"},
      {"BevelButton24", Bevel, {210, 341, 156, 22}, "CreateIcon"},
      {"BevelButton25", Bevel, {210, 383, 156, 22}, "Label"},
  };
  WinDebugSandBox* launcher = Launcher();
  QStringList created;
  // children() gives the children in the order they were added and may include objects that are
  // not widgets, which the filter drops.
  for (QObject* child : launcher->Content()->children())
    if (child->isWidgetType()) created << child->objectName();
  QStringList listed;
  for (const Row& row : rows) listed << QString::fromLatin1(row.name);
  EXPECT_EQ(created, listed);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* control = launcher->Control<QWidget>(QString::fromLatin1(row.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), row.geometry);
    // A bevel button may be disabled, since a test window button is off while its class is not
    // registered. The other kinds must be on.
    EXPECT_TRUE(control->isEnabled() || row.kind == Bevel);
    QString caption;
    // The casts find the real widget class, and the ASSERT in each branch then holds it against
    // the kind in the table.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      ASSERT_TRUE(row.kind == Bevel || row.kind == Push);
      caption = button->text();
      EXPECT_EQ(button->isFlat(), row.kind == Bevel);
      // Two booleans are compared, so one line checks both directions: a bevel button must refuse
      // the focus, and the push button must accept it in some way.
      EXPECT_EQ(button->focusPolicy() == Qt::NoFocus, row.kind == Bevel);
      EXPECT_FALSE(button->autoDefault());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      ASSERT_EQ(row.kind, Label);
      caption = label->text();
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
      ASSERT_EQ(row.kind, Field);
      caption = field->text();
    } else {
      ADD_FAILURE() << "unexpected kind";
    }
    EXPECT_EQ(caption, QString::fromUtf8(row.caption));
  }
  // Tab goes from the push button to the field and back: nothing else takes the focus.
  QStringList tabbing;
  QWidget* control = launcher->Control<QPushButton>("PushButton1");
  // There are two stops and three steps, so the third name has to be the first one again, which
  // shows that the path closes.
  for (int step = 0; step < 3; ++step) {
    tabbing << control->objectName();
    // The focus chain also runs through widgets that do not take Tab and widgets outside the
    // content, so both are skipped. The chain is a ring: the loop ends as long as one control in
    // the content takes Tab.
    do control = control->nextInFocusChain();
    while (!(control->focusPolicy() & Qt::TabFocus) || !launcher->Content()->isAncestorOf(control));
  }
  EXPECT_EQ(tabbing, QStringList({"PushButton1", "TextField1", "PushButton1"}));
}

TEST_F(LauncherTest, ATestWindowButtonIsOnOnlyForARegisteredClassAndShowsOneWindow) {
  WinDebugSandBox* launcher = Launcher();
  for (const WinDebugSandBox::TestWindowButton& entry : WinDebugSandBox::TestWindowButtons()) {
    SCOPED_TRACE(entry.className);
    // An equality fails both ways: for a button that is on without a registered class, and for one
    // that is off although its class is registered.
    EXPECT_EQ(launcher->Control<QPushButton>(QString::fromLatin1(entry.button))->isEnabled(),
              SandboxRegistration::HasWindow(QString::fromLatin1(entry.className)));
  }

  Press("BevelButton4");
  ASSERT_EQ(OpenWindows<WinDebugSandBox_Report>().size(), 1u);
  WinDebugSandBox_Report* report = OpenWindows<WinDebugSandBox_Report>()[0];
  // Press() has just put the launcher in front, so finding the report first shows that the button
  // raised it.
  EXPECT_EQ(WindowOrder::FrontToBack().front(), report);
  Press("BevelButton9");
  ASSERT_EQ(OpenWindows<WinDebugSandBox_OFView>().size(), 1u);
  EXPECT_EQ(WindowOrder::FrontToBack().front(), OpenWindows<WinDebugSandBox_OFView>()[0]);
  // Again: the same window comes to the front.
  Press("BevelButton4");
  EXPECT_EQ(OpenWindows<WinDebugSandBox_Report>(), std::vector<WinDebugSandBox_Report*>{report});
  // By now the file view and then the launcher had been raised above the report, so it is first
  // only because the second press raised it again.
  EXPECT_EQ(WindowOrder::FrontToBack().front(), report);
  // Closing the launcher leaves what it opened.
  Launcher()->close();
  // Destroys the launcher for real. A window that was its child would be destroyed with it and
  // fail the counts below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenWindows<WinDebugSandBox_Report>().size(), 1u);
  EXPECT_EQ(OpenWindows<WinDebugSandBox_OFView>().size(), 1u);
}

TEST_F(LauncherTest, TheStopwatchAnnouncesItsStartAndReportsMeanTimesPerName) {
  // The fake clock moves only through Advance(), so each pass has an exact length and the means
  // can be compared as text.
  auto clock = std::make_shared<Clock::FakeClock>();
  // The report taken on the next line also empties the stopwatch, so passes measured by earlier
  // tests cannot appear in the text below.
  Clock::ScopedClock scopedClock(clock);
  (void)DebugStopwatch::TakeReport();
  Press("BevelButton10");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("DebugStopwatch : Start Profiling"));
  // With neither a cancel nor an alternate caption the box has a single button.
  EXPECT_TRUE(dialogs_->alerts[0].cancelCaption.isEmpty());
  EXPECT_TRUE(dialogs_->alerts[0].alternateCaption.isEmpty());

  for (int64_t micros : {500, 1000, 700, 800}) {  // 3,000 µs in four passes
    DebugStopwatch::CheckEnter(QStringLiteral("DispName"));
    clock->Advance(micros);
    DebugStopwatch::CheckExit(QStringLiteral("DispName"));
  }
  DebugStopwatch::CheckEnter(QStringLiteral("Load"));
  clock->Advance(1234567);
  DebugStopwatch::CheckExit(QStringLiteral("Load"));
  Press("BevelButton11");
  // The mean is the total divided by the passes: 3,000 / 4 = 750.00. The second name has one pass,
  // so its mean is its total, written with thousands separators and two decimals. A carriage
  // return, not a line feed, parts the lines.
  EXPECT_EQ(LastMessage(), QStringLiteral("DispName : 750.00microsec (4times)\rLoad : 1,234,567.00microsec (1times)"));
  // Nothing measured since: an empty box.
  Press("BevelButton11");
  // The three alerts are the start, the report and this empty one. The count is needed because
  // LastMessage() is also empty when no box came up.
  ASSERT_EQ(dialogs_->alerts.size(), 3u);
  EXPECT_EQ(LastMessage(), QString());
}

TEST_F(LauncherTest, TheObjectCountIsABareNumberThatCountsNewFileItems) {
  Press("PushButton1");
  const QString before = LastMessage();
  // The pattern allows digits only, so a sign, a separator or any words around the number would
  // fail.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(before).hasMatch()) << before.toStdString();
  EXPECT_TRUE(dialogs_->alerts.back().explanation.isEmpty());
  EXPECT_TRUE(dialogs_->alerts.back().cancelCaption.isEmpty());  // one button
  // The vector keeps the three items alive until the second press; as temporaries they would be
  // gone before they could be counted.
  std::vector<std::shared_ptr<OrvelFile>> files = {std::make_shared<OrvelFile>(), std::make_shared<OrvelFile>(),
                                                   std::make_shared<OrvelFile>()};
  Press("PushButton1");
  // Only the difference is checked, because items held elsewhere in the process make the first
  // number unpredictable.
  EXPECT_EQ(LastMessage().toLongLong(), before.toLongLong() + 3);
}

TEST_F(LauncherTest, TheKeyProbeShowsTheCodeOfEachKeyAndTheFieldStillTakesIt) {
  WinDebugSandBox* launcher = Launcher();
  auto* field = launcher->Control<QLineEdit>("TextField1");
  auto* code = launcher->Control<QLabel>("LbKey");
  EXPECT_EQ(code->text(), QStringLiteral("-"));
  struct Case {
    Qt::Key key;
    const char* shown;
  };
  // The cases share one label, so their order matters. A without a modifier gives 97, the code of
  // the small letter; Shift alone shows no code of its own and leaves that 97 standing. The
  // numbers are character codes and not Qt's key values, as 30 for the up arrow shows.
  for (const Case& c : {Case{Qt::Key_A, "97"}, Case{Qt::Key_Shift, "97"}, Case{Qt::Key_Up, "30"},
                        Case{Qt::Key_Return, "13"}}) {
    SCOPED_TRACE(c.shown);
    QTest::keyClick(field, c.key);
    EXPECT_EQ(code->text(), QString::fromLatin1(c.shown));
  }
  // The letter arrived although the probe saw it first. Shift, Up and Return add no text to the
  // field.
  EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(LauncherTest, PictureViewerOpensAViewerOnTheChosenFileOrOnNone) {
  const Path picture = home_.Path() / "shot.png";
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
  // One answer is queued for two presses, so the second press finds none and counts as cancelled.
  dialogs_->openAnswers = {picture};
  const int64_t before = PictureViewerMng::CountViewer();

  Press("BevelButton15");
  ASSERT_EQ(PictureViewerMng::CountViewer(), before + 1);
  // Viewers are added at the end, so the count from before the press is the index of the new one.
  const auto chosen = PictureViewerMng::GetViewerAtIndex(before);
  EXPECT_EQ(chosen->File()->FolderItem(), picture);
  EXPECT_TRUE(chosen->ViewerWindow()->isVisible());

  // Cancelled: a second viewer all the same, on a file item without a target.
  Press("BevelButton15");
  ASSERT_EQ(PictureViewerMng::CountViewer(), before + 2);
  EXPECT_TRUE(PictureViewerMng::GetViewerAtIndex(before + 1)->File()->FolderItem().empty());
  // Both presses asked for a file, including the one that was cancelled.
  EXPECT_EQ(dialogs_->openAsks, (std::vector<Path>{Path(), Path()}));
}

// Goes through the three outcomes in turn: no folder window, a front window without a selection,
// and a front window with one. The shows of the failed presses stay open, so the counts grow from
// step to step.
TEST_F(LauncherTest, SlideShowNeedsTheFrontFolderWindowsSelectionAndKeepsItsWindowsOnFailure) {
  // No folder window.
  Press("BevelButton17");
  EXPECT_EQ(LastMessage(), QStringLiteral("No FolderViewer"));
  // The show window is there in spite of the message, only with an empty list of files.
  ASSERT_EQ(OpenWindows<WinMivoSlideShow>().size(), 1u);
  EXPECT_EQ(OpenWindows<WinMivoSlideShow>()[0]->Slideshow()->Settings()->Files()->Count(), 0);

  // The window further back has a selection, the front one has none.
  const auto back = FolderWindow("back", {"b1.jpg", "b2.jpg"});
  Select(back, {"b2.jpg"});
  const auto front = FolderWindow("front", {"f1.jpg", "f2.jpg", "f3.jpg"});
  Press("BevelButton17");
  // Had the probe looked beyond the front window, it would have found b2.jpg in the one behind and
  // given no message.
  EXPECT_EQ(LastMessage(), QStringLiteral("No Img Selected"));
  ASSERT_EQ(OpenWindows<WinMivoSlideShow>().size(), 2u);
  for (WinMivoSlideShow* show : OpenWindows<WinMivoSlideShow>()) {
    EXPECT_EQ(show->Slideshow()->Settings()->Files()->Count(), 0);
    // A show without files still gets its controller.
    EXPECT_NE(show->Slideshow()->Controller(), nullptr);
  }

  // Two selected, chosen out of order: shown in folder order.
  Select(front, {"f3.jpg", "f1.jpg"});
  // The earlier shows are remembered so that the new one can be found by pointer, since the order
  // of the open windows is not fixed.
  const std::vector<WinMivoSlideShow*> earlier = OpenWindows<WinMivoSlideShow>();
  const size_t messages = dialogs_->alerts.size();
  Press("BevelButton17");
  // No further alert means that this press went through.
  EXPECT_EQ(dialogs_->alerts.size(), messages);
  std::vector<Path> shown;
  for (WinMivoSlideShow* show : OpenWindows<WinMivoSlideShow>())
    if (std::find(earlier.begin(), earlier.end(), show) == earlier.end())
      for (const auto& file : show->Slideshow()->Settings()->Files()->GetFiles()) shown.push_back(file->FolderItem());
  const Path folder = front->Folder()->FolderItem();
  // The selection was made as f3, then f1, yet f1 comes first.
  EXPECT_EQ(shown, (std::vector<Path>{folder / "f1.jpg", folder / "f3.jpg"}));
}

TEST_F(LauncherTest, CreateIconShowsTheOneIconWindowWithoutFilesAndItsButtonsHideIt) {
  Press("BevelButton24");
  ASSERT_EQ(OpenWindows<WinCreateIcon>().size(), 1u);
  QPointer<WinCreateIcon> icon = OpenWindows<WinCreateIcon>()[0];
  EXPECT_TRUE(icon->TargetFiles.empty());
  EXPECT_FALSE(icon->Maker);
  // Without a parent the icon window does not depend on the launcher's lifetime.
  EXPECT_EQ(icon->parentWidget(), nullptr);

  // The first round presses PushButton3 and expects IsAnsOk to be true; the second presses
  // PushButton4 and has to turn it back to false.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    (ok ? icon->PushButton3() : icon->PushButton4())->click();
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->IsAnsOk, ok);
    Press("BevelButton24");
    // The buttons hide the window without destroying it, so pressing the launcher's button again
    // shows the same object.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(OpenWindows<WinCreateIcon>(), std::vector<WinCreateIcon*>{icon.data()});
  }
}

TEST_F(LauncherTest, LabelOnlyAsksForAFile) {
  dialogs_->openAnswers = {home_.Path()};
  const int64_t viewers = PictureViewerMng::CountViewer();
  // The launcher is made before the widgets are counted. Otherwise Press() would create it
  // afterwards and the comparison at the end would be off by one.
  Launcher();
  const QWidgetList before = QApplication::topLevelWidgets();
  Press("BevelButton25");
  EXPECT_EQ(dialogs_->openAsks.size(), 1u);
  // A file was chosen, and still no message, viewer or window follows.
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_EQ(PictureViewerMng::CountViewer(), viewers);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
}

}  // namespace launcher_test
