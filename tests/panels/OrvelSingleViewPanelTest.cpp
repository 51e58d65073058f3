/*
 * Checks the single view panel through the states an item takes it through: empty, a placeholder
 * while a loader runs, then the picture fitted to the view. Loader tests step with ShowItem and
 * end the load with Finish, so the panel can be examined on either side of it. Button and key
 * tests act on the panel but read much of the outcome from the viewer: its folder, the item
 * reached, the view type, the files opened. Tests repaint before they take a button's centre,
 * because its area belongs to the last painting. The last test writes a screenshot and is disabled
 * in normal runs.
 */
#include "panels/OrvelSingleViewPanel.h"

#include "SingleViewFixture.h"
#include "core/DialogService.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"
#include "panels/PanelKeys.h"
#include "support/ScriptedDialogs.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTranslator>
#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace PanelTest {

using Shown = OrvelSingleViewPanel::ShownState;
using Button = OrvelSingleViewPanel::Button;

class SingleViewPanelTest : public SingleViewFixture {
 protected:
  // Visibility is worked out again first, so a test can change the item or the selection and ask
  // straight away, without a repaint. The loop turns 0 to kButtonCount - 1 into buttons, which
  // needs the enum's values to run on without gaps.
  std::set<Button> VisibleButtons() {
    panel_.SetButtonVisible();
    std::set<Button> visible;
    for (int b = 0; b < OrvelSingleViewPanel::kButtonCount; ++b)
      if (panel_.ButtonOf(Button(b))->Visible) visible.insert(Button(b));
    return visible;
  }
  bool Press(char16_t code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return Press(PanelKeys::Key(code), modifiers);
  }
  // Holds the modifiers in input_ while the key is posted and clears them afterwards, so they
  // don't leak into the next step. The result is the panel's answer, which is false for command
  // keys even though they act; check the effect as well.
  bool Press(const QString& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    input_->modifiers = modifiers;
    const bool taken = panel_.PostKeyEvent(key);
    input_->modifiers = Qt::NoModifier;
    return taken;
  }
  // The picture shown is the placeholder: a cell picture at half the view, at its own size and
  // centred.
  void ExpectPlaceholder() {
    EXPECT_EQ(panel_.State(), Shown::Loading);
    EXPECT_EQ(panel_.Image().size(), QSize(kPlaceholder, kPlaceholder));
    // Scale 1 tells the placeholder from a fitted picture: it already has its final size, so the
    // view must not shrink or stretch it.
    EXPECT_DOUBLE_EQ(panel_.ResizeScale(), 1.0);
    // Maps the whole placeholder from picture to view coordinates; half of the room left over must
    // lie on the left and half at the top.
    const Coordinates::sRect r = panel_.ToViewRect({0, 0, kPlaceholder, kPlaceholder});
    EXPECT_EQ(r.x, (kWidth - kPlaceholder) / 2);
    EXPECT_EQ(r.y, (kHeight - kPlaceholder) / 2);
  }
};

TEST_F(SingleViewPanelTest, PlaceholderAtOnceThenTheFittedPicture) {
  ShowItem(2);
  ExpectPlaceholder();
  // One step makes one loader, and it has not ended yet, so the placeholder seen above can't have
  // been overtaken by a quick load.
  ASSERT_EQ(loaders_.size(), 1u);
  EXPECT_EQ(loaders_[0]->File(), ItemPath(2));
  // A selection drawn over the placeholder goes with it.
  panel_.SelectRect({10, 10, 20, 20});
  // The selection made above is in the placeholder's coordinates and would mark an unrelated part
  // of the 800 x 600 picture; a width of 0 means that nothing is selected.
  Finish(loaders_[0]);
  EXPECT_EQ(panel_.State(), Shown::Shown);
  EXPECT_EQ(panel_.Image().size(), QSize(800, 600));
  EXPECT_EQ(panel_.Image().pixelColor(400, 300), QColor(0, 200, 0));
  // At 0.5 the 800 x 600 picture takes up 400 x 300 in the view.
  EXPECT_DOUBLE_EQ(panel_.ResizeScale(), 0.5);
  EXPECT_EQ(panel_.Selection().w, 0);

  // A picture smaller than the view is never enlarged.
  ShowLoaded(3);
  EXPECT_EQ(panel_.Image().size(), QSize(30, 80));
  EXPECT_DOUBLE_EQ(panel_.ResizeScale(), 1.0);
}

TEST_F(SingleViewPanelTest, ThePlaceholderHidesThePreviousPicture) {
  ShowLoaded(2);
  ShowItem(3);
  ExpectPlaceholder();
  // The view paints over what it showed: a transparent pixel would let item 2 show through.
  const QImage placeholder = panel_.Image().convertToFormat(QImage::Format_ARGB32);
  // All pixels are counted instead of stopping at the first, so a failure tells a stray pixel from
  // a background that was not filled.
  int seeThrough = 0;
  for (int y = 0; y < placeholder.height(); ++y)
    for (int x = 0; x < placeholder.width(); ++x)
      if (qAlpha(placeholder.pixel(x, y)) != 255) ++seeThrough;
  EXPECT_EQ(seeThrough, 0);
  // Near the corner the placeholder shows the panel's own background colour, so it blends with the
  // view around it.
  EXPECT_EQ(placeholder.pixelColor(2, 2), panel_.BackgroundColor);
}

TEST_F(SingleViewPanelTest, OnlyTheLastStepsPictureShows) {
  ShowItem(1);
  const std::shared_ptr<GatedOpen> first = LastLoader();
  // The first loader must be running before the next step, so that its end really comes after the
  // cancel. One that had not started would not test the late result.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return first->Started(); }));
  ShowItem(2);
  ASSERT_EQ(loaders_.size(), 2u);
  EXPECT_TRUE(first->IsCanceled());
  // The first loader ends while the second is current: the second's placeholder stays.
  Finish(first);
  ExpectPlaceholder();
  // The second loader has been waiting all along; its result must still be accepted after the
  // cancelled one has come in.
  Finish(loaders_[1]);
  EXPECT_EQ(panel_.State(), Shown::Shown);
  EXPECT_EQ(panel_.Image().size(), QSize(800, 600));
}

TEST_F(SingleViewPanelTest, CancelledLoaderResultNeverShows) {
  // Cancelled by leaving the item: the view stays empty.
  ShowItem(1);
  const std::shared_ptr<GatedOpen> first = LastLoader();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return first->Started(); }));
  // The folder has no item 99, so the panel cancels the load and takes no new loader in its place.
  ShowItem(99);
  EXPECT_EQ(panel_.State(), Shown::Empty);
  EXPECT_EQ(panel_.TLoader(), nullptr);
  Finish(first);
  EXPECT_TRUE(panel_.Image().isNull());

  // Cancelled while still current (the viewer stopping its tasks): the placeholder stays.
  ShowItem(2);
  const std::shared_ptr<GatedOpen> second = LastLoader();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return second->Started(); }));
  // Here the loader is cancelled directly and stays the panel's current one. Comparing it with the
  // current loader would let its result through, so the cancel itself has to count too.
  second->ReqCancel();
  Finish(second);
  ExpectPlaceholder();
}

TEST_F(SingleViewPanelTest, ChangedFileLoadsAgainUnchangedOnlyFits) {
  ShowLoaded(2);
  // The cache key stays the same as long as the image is the same one. An equal picture read again
  // from the file would have another key.
  const qint64 shown = panel_.Image().cacheKey();

  // Unchanged: no loader, the same picture, fitted again.
  panel_.SetResizeScale(2.0);
  panel_.Redraw();
  EXPECT_EQ(loaders_.size(), 1u);
  EXPECT_EQ(panel_.Image().cacheKey(), shown);
  EXPECT_DOUBLE_EQ(panel_.ResizeScale(), 0.5);

  // A new modification time: placeholder, then the new picture.
  letAll_ = false;
  WritePicture(ItemPath(2), 100, 50, QColor(250, 0, 0));
  // Set 10 seconds ahead explicitly: a file rewritten this soon could end up with the same time
  // where the file system's clock is coarse.
  fs::last_write_time(ItemPath(2), fs::last_write_time(ItemPath(2)) + std::chrono::seconds(10));
  panel_.Redraw();
  ExpectPlaceholder();
  ASSERT_EQ(loaders_.size(), 2u);
  Finish(loaders_[1]);
  EXPECT_EQ(panel_.Image().size(), QSize(100, 50));
  EXPECT_EQ(panel_.Image().pixelColor(50, 25), QColor(250, 0, 0));

  // SetFolder with the same folder forgets the item: the next Redraw loads it again.
  panel_.SetFolder(folder_);
  panel_.Redraw();
  EXPECT_EQ(loaders_.size(), 3u);
}

TEST_F(SingleViewPanelTest, FilesGoneFromTheDisk) {
  // The item shown: its last picture stays and the buttons that need the item hide.
  const struct {
    // Item 1 is a picture and item 5 a folder, so each has its own button that needs the item on
    // disk.
    int64_t item;
    Button needsItem;
  } cases[] = {{1, Button::OpenInEditWindow}, {5, Button::Open}};
  for (const auto& c : cases) {
    ShowSettled(c.item);
    const qint64 shown = panel_.Image().cacheKey();
    const size_t loaders = loaders_.size();
    EXPECT_TRUE(VisibleButtons().count(c.needsItem)) << c.item;
    // remove_all, because item 5 is a folder and remove would fail on one that is not empty.
    fs::remove_all(ItemPath(c.item));
    panel_.Redraw();
    // Same key and same loader count: Redraw neither cleared the picture nor tried to read the
    // missing file.
    EXPECT_EQ(panel_.Image().cacheKey(), shown) << c.item;
    EXPECT_EQ(loaders_.size(), loaders) << c.item;
    EXPECT_FALSE(VisibleButtons().count(c.needsItem)) << c.item;
  }

  // Stepping to an item whose file is gone: an empty view and no loader.
  fs::remove(ItemPath(3));
  const size_t loaders = loaders_.size();
  // Unlike the cases above, the picture on view belongs to another item, so keeping it would show
  // the wrong file.
  ShowItem(3);
  EXPECT_EQ(panel_.State(), Shown::Empty);
  EXPECT_TRUE(panel_.Image().isNull());
  EXPECT_EQ(loaders_.size(), loaders);
}

TEST_F(SingleViewPanelTest, ButtonsShownByTheItem) {
  const std::set<Button> always{Button::BackToList};
  // The first item lacks Previous and the last lacks Next; item 4 can be neither edited nor
  // opened. Copy is in none of the sets, as nothing is selected.
  const struct {
    int64_t item;
    std::set<Button> extra;
  } cases[] = {{1, {Button::OpenInEditWindow, Button::Next}},
               {3, {Button::OpenInEditWindow, Button::Previous, Button::Next}},
               {4, {Button::Previous, Button::Next}},
               {5, {Button::Open, Button::Previous}}};
  for (const auto& c : cases) {
    ShowItem(c.item);
    std::set<Button> expected = c.extra;
    expected.insert(always.begin(), always.end());
    EXPECT_EQ(VisibleButtons(), expected) << c.item;
  }

  // Copy needs a selection of at least 1 x 1.
  ShowLoaded(2);
  // Both sides must be at least 1: a selection of 0 x 4 or 4 x 0 has a length but no pixels to
  // copy.
  const struct {
    Coordinates::sRect selection;
    bool copy;
  } selections[] = {{{5, 5, 1, 1}, true}, {{5, 5, 0, 4}, false}, {{5, 5, 4, 0}, false}, {{0, 0, 800, 600}, true}};
  for (const auto& s : selections) {
    panel_.SelectRect(s.selection);
    EXPECT_EQ(VisibleButtons().count(Button::Copy) == 1, s.copy) << s.selection.w << "x" << s.selection.h;
  }

  // A folder of one item: neither previous nor next.
  viewer_->Open(MakeFolder(temp_.Path() / "one", 1));
  ShowItem(1);
  EXPECT_FALSE(VisibleButtons().count(Button::Previous));
  EXPECT_FALSE(VisibleButtons().count(Button::Next));
}

TEST_F(SingleViewPanelTest, ButtonRowStandsAtTheTopRight) {
  ShowItem(3);
  panel_.repaint();
  const Button row[] = {Button::OpenInEditWindow, Button::BackToList, Button::Previous, Button::Next};
  // Walks the row from right to left. Each button must end 8 before the left edge of the one after
  // it: with one at x 300, its left neighbour ends at 292. The last ends 8 before the view's edge.
  int64_t right = kWidth - 8;
  for (auto it = std::rbegin(row); it != std::rend(row); ++it) {
    const Coordinates::sRect r = panel_.ButtonOf(*it)->GetArea();
    EXPECT_EQ(r.x + r.w, right) << int(*it);
    EXPECT_EQ(r.y, 16) << int(*it);
    right = r.x - 8;
  }
}

TEST_F(SingleViewPanelTest, ButtonClicksGoThroughTheViewer) {
  ShowItem(3);
  panel_.repaint();
  Click(Centre(Button::Next));
  EXPECT_EQ(panel_.FirstNum(), 4);
  panel_.repaint();
  // The centre is taken again after each step and repaint, since the row is laid out for the item
  // now shown.
  Click(Centre(Button::Previous));
  EXPECT_EQ(panel_.FirstNum(), 3);
  // The step is recorded in the folder as its focused item too, not just in the panel.
  EXPECT_EQ(folder_->GetFocusedNum(), 3);

  panel_.repaint();
  Click(Centre(Button::OpenInEditWindow));
  EXPECT_EQ(opened_, (std::vector<std::string>{"3-blue.png"}));

  panel_.repaint();
  Click(Centre(Button::BackToList));
  EXPECT_FALSE(SingleView());
  EXPECT_EQ(viewer_->Folder(), folder_);
}

TEST_F(SingleViewPanelTest, OpenButtonEntersTheFolderInSingleView) {
  // The loader for the folder's first item is made during the click, so the test can't release it
  // by hand; this lets loaders run through without Finish.
  letAll_ = true;
  ShowItem(5);
  panel_.repaint();
  Click(Centre(Button::Open));
  EXPECT_EQ(viewer_->Folder()->FolderItem(), dir_ / "5-sub");
  EXPECT_TRUE(SingleView());
  // The view starts at the first item of the folder entered, not at number 5, which was its own
  // place in the parent.
  EXPECT_EQ(panel_.FirstNum(), 1);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return panel_.State() == Shown::Shown; }));
  EXPECT_EQ(panel_.Image().size(), QSize(20, 20));
}

TEST_F(SingleViewPanelTest, CopyPutsExactlyTheSelectedPart) {
  ShowLoaded(1);
  ASSERT_FALSE(VisibleButtons().count(Button::Copy));
  // Four different numbers, so a mix-up of x with y, or of width with height, gives another part
  // and fails.
  const Coordinates::sRect part{7, 5, 13, 9};
  panel_.SelectRect(part);
  panel_.repaint();
  Click(Centre(Button::Copy));
  // Both images are brought to one format before comparing: QImage counts images of different
  // formats as unequal, and the clipboard may hand back another format than it was given.
  const QImage expected = panel_.Image().copy(7, 5, 13, 9).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);
}

TEST_F(SingleViewPanelTest, PressWhereAHiddenButtonStoodIsTheViews) {
  // Copy, the leftmost button, hides with the selection; nothing takes its place.
  ShowLoaded(1);
  panel_.SelectRect({0, 0, 50, 50});
  panel_.repaint();
  // The centre is read while Copy is still visible, as the place to press once it has gone.
  const QPoint copy = Centre(Button::Copy);
  panel_.SelectNone();
  panel_.repaint();
  ASSERT_FALSE(VisibleButtons().count(Button::Copy));
  // Emptied first, so that an image found at the end could only come from the hidden button having
  // acted.
  QGuiApplication::clipboard()->clear();
  // The press starts a selection there, as anywhere off the buttons.
  QTest::mousePress(&panel_, Qt::LeftButton, {}, copy);
  // The move is built by hand to carry the held left button, which is what makes it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(copy + QPoint(20, 20)), panel_.mapToGlobal(QPointF(copy)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(&panel_, &move);
  QTest::mouseRelease(&panel_, Qt::LeftButton, {}, copy + QPoint(20, 20));
  EXPECT_EQ(panel_.Selection().w, 20);
  EXPECT_EQ(panel_.Selection().h, 20);
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
  EXPECT_TRUE(SingleView());
}

// Captions translated to equal texts: each button still does its own step.
class TwinCaptions : public QTranslator {
 public:
  // A translator without a loaded file counts as empty by default, and Qt announces no language
  // change for an empty one.
  bool isEmpty() const override { return false; }
  // A null string sends Qt on to the other translators and finally to the source text, so just
  // these two captions change.
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QByteArray(context) != "MC") return {};
    const QByteArray key(source);
    return key == "MC.Icon_Previous" || key == "MC.Icon_Next" ? QStringLiteral("◆") : QString();
  }
};

TEST_F(SingleViewPanelTest, EqualCaptionsStillStepTheirOwnWay) {
  TwinCaptions twins;
  QCoreApplication::installTranslator(&twins);
  // Declared after the translator, so it runs before the translator is destroyed, also when an
  // ASSERT leaves the test early.
  TestSupport::OnExit restore([&] { QCoreApplication::removeTranslator(&twins); });
  // A second panel, created while the translator is installed; the fixture's own panel existed
  // before it.
  OrvelSingleViewPanel panel;
  panel.SetViewerSelfInterface(viewer_);
  panel.resize(kWidth, kHeight);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  panel.SetFolder(folder_);
  ShowItem(3);
  // ShowItem moves the viewer and the fixture's panel. This panel has to be given the same number
  // by hand.
  panel.SetFirstNum(3);
  panel.Redraw();
  panel.repaint();
  ASSERT_EQ(panel.ButtonOf(Button::Previous)->Caption(), panel.ButtonOf(Button::Next)->Caption());
  const auto centre = [&](Button b) {
    const Coordinates::sRect r = panel.ButtonOf(b)->GetArea();
    return QPoint(int(r.x + r.w / 2), int(r.y + r.h / 2));
  };
  QTest::mouseClick(&panel, Qt::LeftButton, {}, centre(Button::Next));
  // The index counts from 0 and the panel's number from 1: Next goes from item 3 to item 4, which
  // is index 3. Previous then returns to item 3, index 2.
  EXPECT_EQ(FirstIndex(), 3);
  // As the window would, for this panel too.
  panel.SetFirstNum(FirstIndex() + 1);
  panel.Redraw();
  panel.repaint();
  QTest::mouseClick(&panel, Qt::LeftButton, {}, centre(Button::Previous));
  EXPECT_EQ(FirstIndex(), 2);
  // The viewer is the fixture's and the panel is local, so the link is cut before the panel goes
  // out of scope.
  panel.SetViewerSelfInterface(nullptr);
}

TEST_F(SingleViewPanelTest, PointingHandOverVisibleButtons) {
  ShowItem(3);
  panel_.repaint();
  const auto moveTo = [&](QPoint p) {
    // Sent with no button held, as plain hovering; with a button down it would be a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), panel_.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&panel_, &move);
  };
  moveTo(Centre(Button::Next));
  EXPECT_EQ(panel_.CurrentCursor(), MivoImgView::CursorShape::FingerPointer);
  moveTo(QPoint(5, kHeight - 5));
  EXPECT_NE(panel_.CurrentCursor(), MivoImgView::CursorShape::FingerPointer);
}

TEST_F(SingleViewPanelTest, ZoomSurvivesTheViewsRepaintUntilRedraw) {
  ShowLoaded(2);
  ASSERT_DOUBLE_EQ(panel_.ResizeScale(), 0.5);
  // Ctrl + Space + click zooms in; the view repaints itself.
  input_->space = true;
  // A mouse event can carry Ctrl but not the space bar, so the keys held are also set in input_,
  // where the view looks them up.
  input_->modifiers = Qt::ControlModifier;
  QTest::mouseClick(&panel_, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 150));
  input_->space = false;
  input_->modifiers = Qt::NoModifier;
  const double zoomed = panel_.ResizeScale();
  EXPECT_GT(zoomed, 0.5);
  // Painting must not fit the picture again, or a zoom would be lost at the first repaint. Fitting
  // belongs to Redraw, checked next.
  panel_.repaint();
  EXPECT_DOUBLE_EQ(panel_.ResizeScale(), zoomed);
  panel_.Redraw();
  EXPECT_DOUBLE_EQ(panel_.ResizeScale(), 0.5);
}

TEST_F(SingleViewPanelTest, KeysStepWithoutWrapping) {
  using namespace PanelKeys;
  // Ctrl and Shift together leave the arrows as plain steps, while Ctrl alone turns them into
  // commands.
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // At either end a step is refused and the number stays: from 1 with left, from 5 with right.
  // Number 0 stands before the first item, so right leads to 1 and left is refused.
  const struct {
    int64_t first;
    char16_t key;
    Qt::KeyboardModifiers modifiers;
    bool taken;
    int64_t after;
  } cases[] = {
      {3, kLeft, {}, true, 2},       {3, kUp, {}, true, 2},         {3, kRight, {}, true, 4},
      {3, kDown, {}, true, 4},       {3, kLeft, ctrlShift, true, 2}, {3, kDown, ctrlShift, true, 4},
      {1, kLeft, {}, false, 1},      {1, kUp, {}, false, 1},        {5, kRight, {}, false, 5},
      {5, kDown, {}, false, 5},      {0, kRight, {}, true, 1},      {0, kLeft, {}, false, 0},
  };
  for (const auto& c : cases) {
    ShowItem(c.first);
    EXPECT_EQ(Press(c.key, c.modifiers), c.taken) << c.first << " key " << int(c.key);
    EXPECT_EQ(panel_.FirstNum(), c.after) << c.first << " key " << int(c.key);
  }

  // Without a viewer a step is taken but goes nowhere.
  OrvelSingleViewPanel lone;
  lone.SetFolder(folder_);
  lone.SetFirstNum(2);
  input_->modifiers = Qt::NoModifier;
  // Item 2 has a neighbour, so the key is taken. The number stays at 2 because the panel leaves
  // the actual step to the viewer.
  EXPECT_TRUE(lone.PostKeyEvent(PanelKeys::Key(kRight)));
  EXPECT_EQ(lone.FirstNum(), 2);
  input_->modifiers = Qt::ControlModifier;
  EXPECT_FALSE(lone.PostKeyEvent(PanelKeys::Key(kLeft)));
  input_->modifiers = Qt::NoModifier;
}

TEST_F(SingleViewPanelTest, CommandKeysActAndAnswerFalse) {
  using namespace PanelKeys;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const std::shared_ptr<OrvelFolder> other = MakeFolder(temp_.Path() / "other", 2);
  enum class Effect { Leaves, Forward, Opens, QuickLook, Nothing };
  // Each case names its one effect, and the checks below compare all of them, so a key that also
  // does something else fails too.
  const struct {
    QString key;
    Qt::KeyboardModifiers modifiers;
    Effect effect;
  } cases[] = {
      {Key(kReturn), {}, Effect::Opens},          {Key(kDown), ctrl, Effect::Opens},
      {Key(kLeft), ctrl, Effect::Leaves},         {Key(kBackspace), {}, Effect::Leaves},
      {Key(kUp), ctrl, Effect::Leaves},           {Key(kRight), ctrl, Effect::Forward},
      {QStringLiteral(" "), {}, Effect::QuickLook}, {Key(kIdeographicSpace), {}, Effect::QuickLook},
      {QString(), {}, Effect::Nothing},           {QStringLiteral("a"), {}, Effect::Nothing},
  };
  for (const auto& c : cases) {
    // Back in the folder, one newer entry to go forward to, item 2 shown and selected.
    if (viewer_->Folder() != folder_) viewer_->History_Back();
    // Opening the other folder and going back leaves it as the entry ahead. This is redone for
    // each case, since the Forward case uses that entry up and ends in the other folder.
    viewer_->Open(other);
    viewer_->History_Back();
    ASSERT_EQ(viewer_->Folder(), folder_);
    ShowItem(2);
    opened_.clear();
    quickLook_ = false;
    // Labels failures with the character's code, as several keys don't print. An empty key has no
    // first character and gets a word instead.
    const std::string name = c.key.isEmpty() ? "empty" : std::to_string(int(c.key.at(0).unicode()));
    EXPECT_FALSE(Press(c.key, c.modifiers)) << name;
    EXPECT_EQ(!opened_.empty(), c.effect == Effect::Opens) << name;
    // Going forward shows another entry, which has its own view type.
    if (c.effect != Effect::Forward) {
      EXPECT_EQ(!SingleView(), c.effect == Effect::Leaves) << name;
    }
    EXPECT_EQ(viewer_->Folder() == other, c.effect == Effect::Forward) << name;
    EXPECT_EQ(quickLook_, c.effect == Effect::QuickLook) << name;
  }

  // Ctrl-Up stays in a pickup and at the root.
  auto pickup = MakeFile<OrvelPickUpFolder>(temp_.Path() / "set.pickup");
  // Moves a file in, so the pickup has an item 1 to show; 0 means that nothing failed.
  ASSERT_EQ(pickup->MoveFInto({ItemPath(1)}), 0);
  // The first element is converted because a braced list needs one element type, and the two
  // pointers differ.
  for (const std::shared_ptr<OrvelFolder>& folder : {std::shared_ptr<OrvelFolder>(pickup), MakeFile<OrvelFolder>(fs::path("/"))}) {
    viewer_->Open(folder);
    ShowItem(1);
    EXPECT_FALSE(Press(kUp, ctrl));
    EXPECT_TRUE(SingleView()) << folder->FolderItem();
  }
}

TEST_F(SingleViewPanelTest, KeyPressesStayWithThePanel) {
  ShowItem(2);
  // Return acts and answers false, yet the press is the panel's: passed on to the window it
  // would be posted back and open the selection twice.
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  // Goes through the widget's own event handling, unlike Press, which calls PostKeyEvent directly.
  QCoreApplication::sendEvent(&panel_, &ret);
  EXPECT_TRUE(ret.isAccepted());
  EXPECT_EQ(opened_, (std::vector<std::string>{"2-green.png"}));
  // A key without a key string goes on.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::sendEvent(&panel_, &shift);
  // Qt creates key events as accepted, so a false here means that the panel turned this one down.
  EXPECT_FALSE(shift.isAccepted());
  // The full-width space an input method commits toggles the quick preview.
  QInputMethodEvent commit;
  commit.setCommitString(PanelKeys::Key(PanelKeys::kIdeographicSpace));
  QCoreApplication::sendEvent(&panel_, &commit);
  EXPECT_TRUE(quickLook_);
}

TEST_F(SingleViewPanelTest, DeleteKeysTrashTheSelection) {
  using namespace PanelKeys;
  fs::create_directories(data_.Path() / "Trash" / "files");
  const struct {
    char16_t key;
    Qt::KeyboardModifiers modifiers;
    int64_t item;
  } cases[] = {{kBackspace, Qt::ControlModifier, 1}, {kDelete, {}, 3}};
  for (const auto& c : cases) {
    ShowItem(c.item);
    const fs::path file = ItemPath(c.item);
    // The answer is false here too, so the files on disk are what shows that the key worked.
    EXPECT_FALSE(Press(c.key, c.modifiers));
    EXPECT_FALSE(fs::exists(file)) << int(c.key);
    // Found under its own name in the trash: the file was moved there, not erased.
    EXPECT_TRUE(fs::exists(data_.Path() / "Trash" / "files" / file.filename())) << int(c.key);
    EXPECT_TRUE(SingleView());
  }
}

TEST_F(SingleViewPanelTest, SizePromptReadsAWholeNumber) {
  TestSupport::ScopedDialogs prompts;
  // Fractions are cut off, leading spaces skipped, and an answer without a number gives 0. 1e400
  // is beyond the range of a double, so it reads as infinity and has to be held at the int64_t
  // limit: converting it directly is undefined in C++.
  const struct {
    const char* member;
    QString answer;
    int64_t value;
  } cases[] = {{"w", "12.7", 12},
               {"h", "  40", 40},
               {"w", "", 0},
               {"h", "abc", 0},
               {"w", "1e400", std::numeric_limits<int64_t>::max()},
               {"w", "-1e400", std::numeric_limits<int64_t>::min()}};
  for (const auto& c : cases) {
    prompts->textAnswers = {c.answer};
    EXPECT_EQ(panel_.InputValue(QString::fromLatin1(c.member), 7), c.value) << c.answer.toStdString();
  }
  ASSERT_EQ(prompts->textAsks.size(), std::size(cases));
  // Joins the three texts of a prompt, so one comparison covers the default value, the question
  // and the unit.
  const auto asked = [&prompts](size_t i) {
    const TestSupport::ScriptedDialogs::TextAsk& ask = prompts->textAsks[i];
    return ask.defaultText + "|" + ask.prompt + "|" + ask.unitLabel;
  };
  EXPECT_EQ(asked(0), QStringLiteral("7|") + MC::SelectionWidth() + "|px");
  EXPECT_EQ(asked(1), QStringLiteral("7|") + MC::SelectionHeight() + "|px");
  prompts->textAsks.clear();
  // A name other than w or h gives 0, not the current value 7, and no prompt appears.
  EXPECT_EQ(panel_.InputValue(QStringLiteral("x"), 7), 0);
  EXPECT_TRUE(prompts->textAsks.empty());
}

}  // namespace PanelTest

namespace PanelTest {

// Writes docs/screens/single-view.png into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb with
// QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/panels/orvel_tests_panels --gtest_also_run_disabled_tests --gtest_filter=*ScreenshotsX11*
class SingleViewScreenshotsX11 : public SingleViewFixture {};

TEST_F(SingleViewScreenshotsX11, DISABLED_SingleView) {
  // A sky over a field, so the buttons stand over a picture.
  QImage picture(800, 600, QImage::Format_RGB32);
  QPainter g(&picture);
  // The gradient ends at y 400, where the field begins, so the sky is palest at the horizon.
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(40, 90, 170));
  sky.setColorAt(1, QColor(200, 225, 245));
  g.fillRect(0, 0, 800, 400, sky);
  g.fillRect(0, 400, 800, 200, QColor(70, 130, 60));
  g.setBrush(QColor(250, 210, 80));
  g.setPen(Qt::NoPen);
  g.drawEllipse(QPoint(600, 140), 60, 60);
  // The painter has to let go of the image before it is saved.
  g.end();
  // Written over item 2's file before the item is first shown, so the usual load picks it up.
  ASSERT_TRUE(picture.save(QString::fromStdString(ItemPath(2).string()), "PNG"));
  ShowLoaded(2);
  // Brings the Copy button into the screenshot as well; at half size the selection covers 150 x
  // 110 of the view.
  panel_.SelectRect({260, 160, 300, 220});
  panel_.repaint();
  QTest::qWait(200);
  const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  // Without this check an empty name would make QDir use the current directory, and the picture
  // would land there unnoticed.
  ASSERT_FALSE(folder.isEmpty());
  ASSERT_TRUE(panel_.grab().save(QDir(folder).filePath(QStringLiteral("single-view.png")), "PNG"));
}

}  // namespace PanelTest
