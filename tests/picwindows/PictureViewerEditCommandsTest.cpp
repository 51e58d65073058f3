// The picture viewer window's edit commands: turn, mirror and undo, crop, repeating the last
// edit, the Core Image items and the custom filters.
#include "PictureEditFixture.h"

#include "support/StoppableBindfs.h"

#include <functional>
#include <thread>

namespace PicwindowsTest {

// Runs the viewer window's edit commands and compares the pictures they leave with ones worked out
// here pixel by pixel. Edit runs a command and waits until its result has landed; tests that look
// at the moment in between call the command themselves while a WorkerGate holds the worker back
// until its scope ends. CrIndex gives the picture's place in the undo history, which tells an edit
// that ran twice from one that never ran when the pixels are the same. Several tests loop over
// cases on one picture and rely on Undo to hand the next case the original.
class PictureViewerEditCommandsTest : public PictureEditFixture {
 protected:
  // Runs the command and waits for its edit to land.
  void Edit(void (PictureViewerBaseWindow::*command)(), const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    (Win(viewer)->*command)();
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
    // checks still run and report too.
    ASSERT_TRUE(Landed(Img(viewer)));
  }

  // The picture of w x h whose pixel (x, y) is source's pixel at from(x, y): an oracle apart
  // from the transforms that the edits use.
  static QImage Mapped(const QImage& source, int w, int h, const std::function<QPoint(int x, int y)>& from) {
    // Both sides of a comparison must have the same format, because QImage's equality compares
    // formats as well as pixels.
    const QImage src = Argb(source);
    QImage out(w, h, QImage::Format_ARGB32);
    // Walks the new picture and fetches each pixel from the source, so no pixel is left unset. The
    // point that from returns must lie inside the source.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out.setPixel(x, y, src.pixel(from(x, y)));
    return out;
  }

  // The area must lie inside the source. QRect's right and bottom are the last pixels inside it,
  // hence the <= in the loops: QRect(50, 50, 100, 100) paints 50 to 149 both ways.
  static QImage Painted(const QImage& source, const QRect& area) {
    QImage out = Argb(source);
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        out.setPixel(x, y, 0xff000000);
    return out;
  }
};

TEST_F(PictureViewerEditCommandsTest, TurnsAndMirrorsMoveThePixelsAndUndoGivesTheOriginalBack) {
  const int W = 400;
  const int H = 300;
  struct Case {
    const char* name;
    void (PictureViewerBaseWindow::*command)();
    // The size after the edit. A turn swaps the sides, so 400 x 300 becomes 300 wide and 400 high.
    QSize size;
    std::function<QPoint(int, int)> from;
  };
  // For the right turn, the new top left pixel (0, 0) comes from (0, 299), the old bottom left,
  // and the new top right (299, 0) from (0, 0), the old top left.
  const Case cases[] = {
      {"MPicTurnR", &PictureViewerBaseWindow::MPicTurnR_Action, {H, W}, [&](int x, int y) { return QPoint(y, H - 1 - x); }},
      // The new top row is the old right column read from top to bottom.
      {"MPicTurnL", &PictureViewerBaseWindow::MPicTurnL_Action, {H, W}, [&](int x, int y) { return QPoint(W - 1 - y, x); }},
      // The top row becomes the bottom row.
      {"MPicRefH", &PictureViewerBaseWindow::MPicRefH_Action, {W, H}, [&](int x, int y) { return QPoint(x, H - 1 - y); }},
      {"MPicRefV", &PictureViewerBaseWindow::MPicRefV_Action, {W, H}, [&](int x, int y) { return QPoint(W - 1 - x, y); }},
  };
  // The mappings below have W and H built in and would read outside a picture of another size, so
  // the test stops here if the fixture's differs.
  ASSERT_EQ(original_.size(), QSize(W, H));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit(c.command);
    EXPECT_EQ(Picture(), Mapped(original_, c.size.width(), c.size.height(), c.from));
    EXPECT_TRUE(Img()->EnableUndo());
    // Also gives the next case the original to start from.
    Img()->Undo();
    EXPECT_EQ(Picture(), Argb(original_));
  }
}

// Undo and redo from the Edit menu hold the main thread neither to write nor to read a swap file.
// The state left is shown from memory until its swap file, written on a worker, has landed, and a
// redo before then finds it there. A state out of memory is read back on a worker, its own small
// copy shown until it is in.
TEST_F(PictureViewerEditCommandsTest, UndoAndRedoWriteAndReadTheirStatesOnWorkers) {
  const auto landed = [] { return TestSupport::PumpUntil([] { return EditablePicture::UnlandedSwapWrites() == 0; }); };
  // Both conditions are needed: while a state is being read back the view has a preview but a null
  // image.
  const auto shown = [this] {
    return TestSupport::PumpUntil([this] { return !Img()->IsPictureComing() && !Win()->MView()->Image().isNull(); });
  };
  // The top left quadrant's colour as a picture of the view shows it.
  const auto topLeft = [](const QImage& picture) { return picture.pixelColor(picture.width() / 4, picture.height() / 4); };
  // The mirror swaps the upper and lower quadrants, so the top left colour tells the two states
  // apart even in a small copy.
  Edit(&PictureViewerBaseWindow::MPicRefH_Action);
  WaitForWorker();
  const QImage mirrored = Picture();
  // If the two colours were equal, the preview check below would pass with the wrong state's copy.
  ASSERT_NE(topLeft(mirrored), topLeft(original_));
  {
    // Keeps the original's read from finishing, so that the checks in this scope see the undo half
    // done.
    WorkerGate reading(PictureViewerMng::Loader());
    Win()->EditUndo_Action();
    EXPECT_TRUE(Img()->IsPictureComingFromSwap());
    EXPECT_TRUE(Win()->MView()->Image().isNull());
    const QImage preview = Win()->MView()->Preview();
    ASSERT_FALSE(preview.isNull());
    const QColor expected = topLeft(original_);
    // The small copy is scaled, so its colours may be slightly off: an expected 200 passes from
    // 192 to 208.
    EXPECT_NEAR(topLeft(preview).red(), expected.red(), 8);
    EXPECT_NEAR(topLeft(preview).green(), expected.green(), 8);
    EXPECT_NEAR(topLeft(preview).blue(), expected.blue(), 8);
    // The one write outstanding is that of the mirrored state, which the undo has just left.
    EXPECT_EQ(EditablePicture::UnlandedSwapWrites(), 1);

    // The gate is still shut, so this redo can succeed only with the mirrored state that is still
    // in memory.
    Win()->EditRedo_Action();
    EXPECT_TRUE(Img()->IsPictureInMemory());
    EXPECT_EQ(Argb(Win()->MView()->Image()), mirrored);
  }
  ASSERT_TRUE(landed());
  // The landing of the write must not drop from memory a state that the redo has made current
  // again.
  EXPECT_TRUE(Img()->IsPictureInMemory());

  Win()->EditUndo_Action();
  ASSERT_TRUE(shown());
  EXPECT_EQ(Argb(Win()->MView()->Image()), Argb(original_));
  // With its write landed, the mirrored state is out of memory, so the redo below has to read its
  // swap file, unlike the first one.
  ASSERT_TRUE(landed());
  {
    WorkerGate reading(PictureViewerMng::Loader());
    Win()->EditRedo_Action();
    EXPECT_TRUE(Img()->IsPictureComingFromSwap());
  }
  ASSERT_TRUE(shown());
  EXPECT_EQ(Argb(Win()->MView()->Image()), mirrored);
}

// A redo whose state is read back from its swap file paints its small copy and returns while the
// read is held, fitted or zoomed closer than the copy has pixels for; the picture follows when the
// read lands.
TEST_F(PictureViewerEditCommandsTest, ARedoPaintsWithoutWaitingForItsStatesReadBack) {
  const auto landed = [] { return TestSupport::PumpUntil([] { return EditablePicture::UnlandedSwapWrites() == 0; }); };
  const auto shown = [this] {
    return TestSupport::PumpUntil([this] { return !Img()->IsPictureComing() && !Win()->MView()->Image().isNull(); });
  };
  const struct {
    const char* name;
    std::vector<void (PictureViewerBaseWindow::*)()> zoom;
  } cases[] = {
      {"fitted", {&PictureViewerBaseWindow::ViewReSize_Action}},
      // 200 %: more pixels than the small copy has in the view.
      {"zoomed closer", {&PictureViewerBaseWindow::ViewOrgsize_Action, &PictureViewerBaseWindow::ViewLarge_Action,
                         &PictureViewerBaseWindow::ViewLarge_Action}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto zoom : c.zoom) (Win()->*zoom)();
    Edit(&PictureViewerBaseWindow::MPicTurnR_Action);
    // Taken from the picture rather than computed, since no undo ends a pass: the second case
    // turns the picture that the first has already turned.
    const QImage turned = Picture();
    Win()->EditUndo_Action();
    ASSERT_TRUE(shown());
    // Without this wait the redo could find the turned state in memory, and there would be no read
    // to wait for.
    ASSERT_TRUE(landed());
    {
      WorkerGate reading(PictureViewerMng::Loader());
      // A redo that waited for the read would hang for good, as the gate opens at the end of this
      // scope on the same thread. After 20 seconds the watchdog opens it instead, and the test
      // fails with a message.
      TestSupport::Watchdog dog([&reading] { reading.Open(); }, std::chrono::seconds(20));
      Win()->EditRedo_Action();
      dog.End();
      ASSERT_FALSE(dog.Fired()) << "the redo's paint waited for the read";
      EXPECT_TRUE(Img()->IsPictureComingFromSwap());
      EXPECT_TRUE(Win()->MView()->Image().isNull());
      EXPECT_FALSE(Win()->MView()->Preview().isNull());
    }
    ASSERT_TRUE(shown());
    EXPECT_EQ(Argb(Win()->MView()->Image()), turned);
  }
}

TEST_F(PictureViewerEditCommandsTest, MirroringTwiceLeavesThePixelsButAddsTwoUndoStates) {
  Edit(&PictureViewerBaseWindow::MPicRefH_Action);
  Edit(&PictureViewerBaseWindow::MPicRefH_Action);
  EXPECT_EQ(Picture(), Argb(original_));
  EXPECT_EQ(Img()->CrIndex(), 2);
}

TEST_F(PictureViewerEditCommandsTest, WithoutTheirMakersRotateAndTheCoreImageItemsPostNothing) {
  // A copy is changed, so the service object installed before keeps its makers.
  auto makers = std::make_shared<PictureEditService>(*PictureEditService::Get());
  makers->Rotate = nullptr;
  makers->CoreImageFilterOnPicture = nullptr;
  ServiceScope scope = PictureEditService::Install(makers);
  Win()->MPicRotateWithAngle_Action();
  EXPECT_FALSE(Win()->MPicCI_Action(QStringLiteral("MPicCICrystallize")));
  EXPECT_FALSE(Current()->GetEditor()->GetCrTask());
  EXPECT_FALSE(LastAction());
  EXPECT_EQ(EditDialogs::shown, 0);
}

// The cut shows at once; the undo copy of the picture cut from is written on a worker, the
// picture held (no other edit, no undo) until it has landed, and undo then gives it back.
TEST_F(PictureViewerEditCommandsTest, CropCutsTheSelectionOutAtOnce) {
  struct Case {
    const char* name;
    Coordinates::sRect selection;
  };
  // The picture is 400 x 300, so the second selection has 50 x 50 pixels on it. The cut is still
  // 100 x 100, the rest white.
  const Case cases[] = {{"inside", {10, 20, 100, 50}}, {"past the right and bottom edges", {350, 250, 100, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Current()->Selection = c.selection;
    Win()->MPicClop_Action();
    const QRect r(int(c.selection.x), int(c.selection.y), int(c.selection.w), int(c.selection.h));
    QImage expected(r.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    // For the second case this is QRect(350, 250, 50, 50); taking off r's corner puts those pixels
    // at 0 to 49 in the cut.
    const QRect onPicture = r & original_.rect();
    for (int y = onPicture.top(); y <= onPicture.bottom(); ++y)
      for (int x = onPicture.left(); x <= onPicture.right(); ++x)
        expected.setPixel(x - r.x(), y - r.y(), Argb(original_).pixel(x, y));
    // Checked before any wait, which is what shows that the cut does not depend on a worker.
    EXPECT_EQ(Picture(), expected);
    // The selection moves along with the pixels and now covers the whole cut picture.
    EXPECT_EQ(Current()->Selection, (Coordinates::sRect{0, 0, c.selection.w, c.selection.h}));
    EXPECT_EQ(Img()->CrIndex(), 1);
    EXPECT_TRUE(Img()->IsLocked());
    EXPECT_EQ(Argb(Win()->MView()->Image()), expected);
    // A crop is not recorded as the last action, so there is nothing for the repeat command to
    // run.
    EXPECT_FALSE(LastAction());
    ASSERT_TRUE(Landed(Img()));
    // The landing of the undo copy adds no second state.
    EXPECT_EQ(Img()->CrIndex(), 1);
    Img()->Undo();
    EXPECT_EQ(Picture(), Argb(original_));
  }
}

// The crop of a picture whose values a 32-bit premultiplied picture cannot hold: half-transparent
// 8-bit colours and 16 bits a channel. The cut picture, and the file it is saved over, hold the
// source's values at the source's depth, white where the selection reaches past the picture.
TEST_F(PictureViewerEditCommandsTest, CropKeepsTheDepthAndValuesOfThePicture) {
  QImage eight(9, 7, QImage::Format_ARGB32);
  QImage deep(9, 7, QImage::Format_RGBA64);
  const int alphas[] = {1, 33, 64, 127, 128, 200, 254};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      // Low alphas are where premultiplying loses most: pixel (4, 3), inside the selection, has
      // red 116 at alpha 1, which premultiplied in 8 bits rounds to 0.
      eight.setPixel(x, y, y == 0 ? qRgba(30, 60, 220, 128) : qRgba(x * 29, y * 37, (x + y) * 13, alphas[(x + y) % 7]));
      // The steps give values that 8 bits cannot hold: red 7002 at (1, 0) would come back as 6939.
      // The blue product can pass 65535 and wraps, 118899 becoming 53363 at (8, 6), which still
      // serves as a pattern.
      deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 7001 + y * 13 + 1), quint16(y * 9109 + x * 3 + 2),
                                                  quint16((x + 1) * (y + 5) * 1201), quint16(30000 + x * 111 + y)));
    }
  struct Case {
    const char* name;
    QImage source;
    Coordinates::sRect selection;
  };
  // In the last case the selection covers x 6 to 10 and y 4 to 7 of a 9 x 7 picture, so 3 x 3
  // pixels come from the source.
  const Case cases[] = {{"8-bit half-transparent", eight, {2, 0, 5, 4}},
                        {"16-bit", deep, {2, 1, 5, 4}},
                        {"16-bit past the edges", deep, {6, 4, 5, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto viewer = PictureViewerInterface::Create(Png((std::string(c.name) + ".png").c_str(), c.source));
    // If loading had already changed the depth, the checks after the crop would say nothing about
    // the crop.
    ASSERT_EQ(Img(viewer)->Picture(false).depth(), c.source.depth());
    Current(viewer)->Selection = c.selection;
    Win(viewer)->MPicClop_Action();
    const QRect r(int(c.selection.x), int(c.selection.y), int(c.selection.w), int(c.selection.h));
    // 16 bits a channel hold the 8-bit values exactly too, so one format serves to compare both
    // sources without loss.
    QImage expected(r.size(), QImage::Format_RGBA64);
    expected.fill(Qt::white);
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x)
        if (c.source.rect().contains(r.x() + x, r.y() + y))
          expected.setPixelColor(x, y, c.source.pixelColor(r.x() + x, r.y() + y));
    const QImage cut = Img(viewer)->Picture(false);
    EXPECT_EQ(cut.depth(), c.source.depth());
    EXPECT_EQ(cut.convertToFormat(QImage::Format_RGBA64), expected);
    const std::filesystem::path saved = home_.Path() / "cut.png";
    // RunToEnd has the file complete on return, so it can be read back on the next line.
    ASSERT_EQ(Img(viewer)->SaveToFile(saved, ImgFileSaver::Timing::RunToEnd), saved);
    const QImage read(QFile::decodeName(saved.c_str()));
    EXPECT_EQ(read.depth(), c.source.depth());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGBA64), expected);
    viewer->Close(false);
  }
}

TEST_F(PictureViewerEditCommandsTest, CropDoesNothingWithoutSelectionOrWhileAnEditHoldsThePicture) {
  // A width of 0 counts as no selection, whatever the height.
  Current()->Selection = {10, 20, 0, 50};
  Win()->MPicClop_Action();
  EXPECT_EQ(Img()->CrIndex(), 0);

  Current()->Selection = {10, 20, 100, 50};
  {
    // Holds the mirror unfinished, so that the crop comes while the picture is taken.
    WorkerGate gate;
    Win()->MPicRefH_Action();
    Win()->MPicClop_Action();
    EXPECT_EQ(Img()->CrIndex(), 0);
  }
  ASSERT_TRUE(Landed(Img()));
  // The one state is the mirror's. The size and the selection below would both have changed had
  // the crop run late.
  EXPECT_EQ(Img()->CrIndex(), 1);
  EXPECT_EQ(Picture().size(), QSize(400, 300));
  EXPECT_EQ(Current()->Selection, (Coordinates::sRect{10, 20, 100, 50}));
}

TEST_F(PictureViewerEditCommandsTest, RepeatDoesNothingBeforeAnyEdit) {
  Win()->MPicLastAction_Action();
  EXPECT_FALSE(Current()->GetEditor()->GetCrTask());
  EXPECT_EQ(Img()->CrIndex(), 0);
}

TEST_F(PictureViewerEditCommandsTest, RepeatRunsTheConfirmedRotationAgainWithoutItsDialog) {
  Edit(&PictureViewerBaseWindow::MPicRotateWithAngle_Action);
  EXPECT_EQ(EditDialogs::shown, 1);
  // The confirmed angle amounts to a half turn: (0, 0) comes from (399, 299). A second one
  // restores the pixels, so the index of 2 is what proves that the repeat ran.
  EXPECT_EQ(Picture(), Mapped(original_, 400, 300, [](int x, int y) { return QPoint(399 - x, 299 - y); }));
  Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
  EXPECT_EQ(EditDialogs::shown, 1);
  EXPECT_EQ(Picture(), Argb(original_));
  EXPECT_EQ(Img()->CrIndex(), 2);
}

TEST_F(PictureViewerEditCommandsTest, ARepeatedTurnOrMirrorKeepsItsDirection) {
  struct Case {
    const char* name;
    void (PictureViewerBaseWindow::*command)();
    // Chosen to give away a wrong direction: a left turn repeated as a right turn would give the
    // original, and a mirror repeated along the other axis a half turn.
    QImage twice;
  };
  const Case cases[] = {
      {"MPicTurnL", &PictureViewerBaseWindow::MPicTurnL_Action,
       Mapped(original_, 400, 300, [](int x, int y) { return QPoint(399 - x, 299 - y); })},
      {"MPicRefH", &PictureViewerBaseWindow::MPicRefH_Action, Argb(original_)},
      {"MPicRefV", &PictureViewerBaseWindow::MPicRefV_Action, Argb(original_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit(c.command);
    Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
    EXPECT_EQ(Picture(), c.twice);
    EXPECT_EQ(Img()->CrIndex(), 2);
    // Two undos, for the command and its repeat, bring the index back to 0 for the next case.
    Img()->Undo();
    Img()->Undo();
  }
}

TEST_F(PictureViewerEditCommandsTest, ACancelledDialogChangesNothing) {
  // Gives the cancelled commands a last action and an undo state that they could wrongly replace.
  Edit(&PictureViewerBaseWindow::MPicTurnR_Action);
  const std::shared_ptr<Task> last = LastAction();
  const QImage turned = Picture();
  EditDialogs::confirm = false;
  for (auto command : {&PictureViewerBaseWindow::MPicRotateWithAngle_Action, &PictureViewerBaseWindow::MPicResize_Action,
                       &PictureViewerBaseWindow::MPicColorHSV_Action, &PictureViewerBaseWindow::MPicFilterEdit_Action})
    (Win()->*command)();
  EXPECT_FALSE(Win()->MPicCI_Action(QStringLiteral("MPicCIBloom")));
  // Four from the loop and one from the Core Image item: each command did reach its dialog.
  EXPECT_EQ(EditDialogs::shown, 5);
  EXPECT_FALSE(Current()->GetEditor()->GetCrTask());
  EXPECT_EQ(LastAction(), last);
  EXPECT_EQ(Img()->CrIndex(), 1);
  EXPECT_EQ(Picture(), turned);
}

TEST_F(PictureViewerEditCommandsTest, ARepeatOnAnotherTabEditsThatTabsPicture) {
  Edit(&PictureViewerBaseWindow::MPicResize_Action);
  Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
  // The dialog's resize halves the sides: 400 x 300, then 200 x 150, then 100 x 75. On the 80 x 60
  // tab below the repeat gives 40 x 30, so it keeps the proportion and not the size.
  EXPECT_EQ(Picture().size(), QSize(100, 75));

  viewer_->OpenTab(Png("red.png", Solid(80, 60, Qt::red)));
  Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
  EXPECT_EQ(Picture(), Argb(Solid(40, 30, Qt::red)));
}

TEST_F(PictureViewerEditCommandsTest, ARepeatAfterACancelledRepeatRuns) {
  Edit(&PictureViewerBaseWindow::MPicTurnR_Action);
  {
    // Keeps the repeat from running before its cancel is asked for.
    WorkerGate gate;
    Win()->MPicLastAction_Action();
    const std::shared_ptr<Task> repeat = Current()->GetEditor()->GetCrTask();
    ASSERT_TRUE(repeat);
    repeat->ReqCancel();
  }
  ASSERT_TRUE(Landed(Img()));
  WaitForWorker();
  EXPECT_EQ(Img()->CrIndex(), 1);

  Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
  EXPECT_EQ(Img()->CrIndex(), 2);
  // Two right turns in all, the first and the last repeat; the cancelled one left no trace.
  EXPECT_EQ(Picture(), Mapped(original_, 400, 300, [](int x, int y) { return QPoint(399 - x, 299 - y); }));
}

TEST_F(PictureViewerEditCommandsTest, ACoreImageItemFiltersTheSelectionAndItsRepeatAnotherWindowsPicture) {
  const Coordinates::sRect selection{50, 50, 100, 100};
  Current()->Selection = selection;
  viewer_->Redraw();
  ASSERT_TRUE(Win()->MPicCI_Action(QStringLiteral("MPicCICrystallize")));
  ASSERT_TRUE(Landed(Img()));
  ASSERT_EQ(EditDialogs::editors.size(), 1u);
  EXPECT_EQ(EditDialogs::editors[0], static_cast<MivoImgEditor*>(Win()->MView()));
  EXPECT_EQ(Picture(), Painted(original_, QRect(50, 50, 100, 100)));

  // Nothing is selected there: the repeat filters the whole picture.
  const QImage blue = Solid(300, 200, Qt::blue);
  const auto second = PictureViewerInterface::Create(Png("blue.png", blue));
  Edit(&PictureViewerBaseWindow::MPicLastAction_Action, second);
  EXPECT_EQ(Picture(second), Painted(blue, blue.rect()));
  // The first window's picture still has its single edit: the repeat went to the second window
  // alone.
  EXPECT_EQ(Img()->CrIndex(), 1);
  EXPECT_EQ(EditDialogs::shown, 1);
}

TEST_F(PictureViewerEditCommandsTest, ARepeatedFilterWorksOnTheSelectionOfTheMoment) {
  Current()->Selection = {50, 50, 100, 100};
  viewer_->Redraw();
  ASSERT_TRUE(Win()->MPicCI_Action(QStringLiteral("MPicCICrystallize")));
  ASSERT_TRUE(Landed(Img()));
  struct Case {
    const char* name;
    Coordinates::sRect selection;
    QRect painted;
  };
  const Case cases[] = {
      {"another selection", {250, 180, 60, 40}, QRect(250, 180, 60, 40)},
      {"a selection reaching past the picture", {380, 280, 100, 100}, QRect(380, 280, 20, 20)},
      {"no selection", {0, 0, 0, 0}, QRect(0, 0, 400, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes back the filter run before the loop, or the previous case's repeat. The last action
    // outlives the undo, so it can be repeated again.
    Img()->Undo();
    ASSERT_EQ(Picture(), Argb(original_));
    Current()->Selection = c.selection;
    viewer_->Redraw();
    Edit(&PictureViewerBaseWindow::MPicLastAction_Action);
    EXPECT_EQ(Picture(), Painted(original_, c.painted));
  }
}

TEST_F(PictureViewerEditCommandsTest, AFilterItemWithoutFilterDoesNothingAndTheEditorsFilterIsUsed) {
  auto makers = std::make_shared<PictureEditService>(*PictureEditService::Get());
  // Index 1 has a filter and any other index gives null, which stands for a menu item without one.
  makers->PictureFilterMenuFilter = [](int64_t index) -> std::shared_ptr<Object> {
    return index == 1 ? std::make_shared<NamedFilter>(QStringLiteral("red"), 0xffff0000) : nullptr;
  };
  ServiceScope scope = PictureEditService::Install(makers);
  Win()->MPicFilterItem_Action(0);
  EXPECT_FALSE(Current()->GetEditor()->GetCrTask());
  EXPECT_FALSE(LastAction());

  Win()->MPicFilterItem_Action(1);
  ASSERT_TRUE(Landed(Img()));
  EXPECT_EQ(Picture(), Argb(Solid(400, 300, Qt::red)));
  EXPECT_EQ(EditDialogs::shown, 0);

  Edit(&PictureViewerBaseWindow::MPicFilterEdit_Action);
  EXPECT_EQ(EditDialogs::shown, 1);
  EXPECT_EQ(Picture(), Argb(Solid(400, 300, QColor::fromRgb(FillFilterEdit::kDialogColour))));
}

// An edit asked for while a large JPEG's stand-in is shown works on the whole picture.
TEST_F(PictureViewerEditCommandsTest, AnEditStartedOverTheStandInWorksOnThePicture) {
  struct Case {
    const char* name;
    std::function<bool(WinPictureViewer*)> run;
    std::function<QImage(const QImage& full)> expected;
  };
  const Case cases[] = {
      {"turn",
       [](WinPictureViewer* w) {
         w->MPicTurnR_Action();
         return true;
       },
       [](const QImage& full) { return Mapped(full, 1800, 2400, [](int x, int y) { return QPoint(y, 1800 - 1 - x); }); }},
      {"Core Image item", [](WinPictureViewer* w) { return w->MPicCI_Action(QStringLiteral("MPicCICrystallize")); },
       [](const QImage& full) { return Painted(full, QRect(100, 100, 200, 200)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerGate loads(PictureViewerMng::Loader());
    const auto file = Jpeg(c.name[0] == 't' ? "turned.jpg" : "filtered.jpg", false, 2400, 1800);
    // Decoded directly on this thread while the loader is held, to have the full picture to
    // compare with.
    const QImage full = Argb(PictureViewerMng::OpenPicture(file->FolderItem()));
    const auto big = PictureViewerInterface::Create(file);
    Current(big)->Selection = {100, 100, 200, 200};
    big->Redraw();
    ASSERT_TRUE(Img(big)->IsPictureComing());
    ASSERT_FALSE(Win(big)->MView()->Preview().isNull());
    // The edit waits for the decode, which another thread lets go.
    std::thread opener([&loads] { loads.Open(); });
    const bool started = c.run(Win(big));
    // Joined before the ASSERT, which may return from the test: destroying a thread that is still
    // joinable ends the whole process.
    opener.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(Landed(Img(big)));
    EXPECT_EQ(Img(big)->CrIndex(), 1);
    EXPECT_EQ(Picture(big), c.expected(full));
  }
}

}  // namespace PicwindowsTest
