/*
 * Checks the four geometric edit tasks (quarter turn, mirror, cut and free rotation) by running
 * them on small numbered pictures and comparing sizes and pixels with where the geometry says they
 * come from. Pictures reach a task either as the input of a run or through its ParamImg. The
 * progress tests wrap a task in Watched, which records the step percentages and can cancel
 * partway, and then look at the outcome and at what ParamImg holds afterwards. The archive tests
 * send parameters through an archive or a copy and read them back, after registering the tasks
 * first.
 */
#include "EditTaskTesting.h"

#include "picedit/NOTAttachParam.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/TPicEditClop.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "support/LogCapture.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An opaque picture whose every pixel differs, so a misplaced pixel shows.
QImage OpaqueNumbered(int width, int height) {
  // Alpha is 255 throughout, so premultiplying changes no value. The format still matters, because
  // QImage equality compares formats too, and the tests compare whole results with this picture.
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // Red holds x and green holds y, so pixels are distinct as long as neither side exceeds 256.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
  return picture;
}

using EditTaskTesting::RunOn;
using EditTaskTesting::Watched;

// Unpacks the task's own archive into a dictionary, so a test can look at the stored keys directly
// instead of only through a copy.
std::shared_ptr<Dictionary> ArchiveOf(Task& task) {
  return DictionaryServices::Dictionary_InitDictWithArchive(task.Archive());
}

}  // namespace

// Corners are enough to tell the directions apart. In a 5 x 3 source turned left, result (x, y)
// comes from (4 - y, x), so (2, 4) comes from (0, 2). Turned right it comes from (y, 2 - x), so
// (2, 0) comes from (0, 0).
TEST(TurnTaskTest, QuarterTurnsMoveTheCornersAndFourGiveTheStartBack) {
  const QImage source = OpaqueNumbered(5, 3);
  auto left = MakeTask<TPicEditTurn>(QImage(), false);
  const QImage ccw = RunOn(*left, source);
  ASSERT_EQ(ccw.size(), QSize(3, 5));
  EXPECT_EQ(ccw.pixel(0, 0), source.pixel(4, 0));
  EXPECT_EQ(ccw.pixel(2, 4), source.pixel(0, 2));
  // A finished run leaves no picture in the task; a canceled one does, as the next test shows.
  EXPECT_TRUE(left->ParamImg.isNull());
  EXPECT_EQ(left->Progress(), 100);
  EXPECT_EQ(left->TaskInfo(), MC::Finished());

  auto right = MakeTask<TPicEditTurn>(QImage(), true);
  const QImage cw = RunOn(*right, source);
  ASSERT_EQ(cw.size(), QSize(3, 5));
  EXPECT_EQ(cw.pixel(2, 0), source.pixel(0, 0));
  EXPECT_EQ(cw.pixel(0, 4), source.pixel(4, 2));

  // Four quarter turns make a full circle in either direction, so a lost or shifted row or column
  // would show as a difference from the source.
  for (const bool clockwise : {false, true}) {
    QImage picture = source;
    for (int i = 0; i < 4; ++i) picture = RunOn(*MakeTask<TPicEditTurn>(QImage(), clockwise), picture);
    EXPECT_EQ(picture, source) << "clockwise " << clockwise;
  }
  // The input is never changed, and a task made without arguments turns counter-clockwise.
  EXPECT_EQ(source, OpaqueNumbered(5, 3));
  EXPECT_EQ(RunOn(*MakeTask<TPicEditTurn>(), source), ccw);
  EXPECT_TRUE(dynamic_cast<NOTAttachParam*>(MakeTask<TPicEditTurn>().get()));
}

TEST(TurnTaskTest, ProgressPerColumnCancelKeepsThePictureAndNoPictureIsCodeFour) {
  auto task = MakeTask<Watched<TPicEditTurn>>();
  RunOn(*task, OpaqueNumbered(4, 2));
  // One step per source column, reported before the column counts as done: column i of 4 gives i *
  // 100 / 4, so 100 is not among the steps.
  EXPECT_EQ(task->steps, (std::vector<int>{0, 25, 50, 75}));

  auto canceled = MakeTask<Watched<TPicEditTurn>>();
  // Canceling at the second step stops the turn halfway, so the result is null, and the input is
  // put in ParamImg for a later run.
  canceled->cancelAt = 2;
  const QImage first = OpaqueNumbered(4, 2);
  EXPECT_TRUE(RunOn(*canceled, first).isNull());
  EXPECT_EQ(canceled->ParamImg, first);
  // Run again, it works on the kept picture, not on the new input.
  auto again = MakeTask<TPicEditTurn>(first, false);
  // The size tells which picture was used: 4 x 2 turns into 2 x 4, while the 9 x 9 input would
  // have stayed 9 x 9.
  EXPECT_EQ(RunOn(*again, OpaqueNumbered(9, 9)).size(), QSize(2, 4));

  auto none = MakeTask<TPicEditTurn>();
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
}

// The first flag swaps rows top to bottom and the second swaps columns left to right.
// QImage::mirrored takes its arguments the other way round, horizontal first, hence the crossed
// flags in the expectations.
TEST(ReflectTaskTest, FlagsMirrorRowsColumnsOrBoth) {
  const QImage source = OpaqueNumbered(4, 3);
  const QImage rows = RunOn(*MakeTask<TPicEditReflect>(QImage(), true, false), source);
  EXPECT_EQ(rows, source.mirrored(false, true));
  const QImage columns = RunOn(*MakeTask<TPicEditReflect>(QImage(), false, true), source);
  EXPECT_EQ(columns, source.mirrored(true, false));
  const QImage both = RunOn(*MakeTask<TPicEditReflect>(QImage(), true, true), source);
  EXPECT_EQ(both.pixel(0, 0), source.pixel(3, 2));
  EXPECT_EQ(both, source.mirrored(true, true));
  EXPECT_EQ(source, OpaqueNumbered(4, 3));

  // With neither flag set the picture passes through unchanged and the task's info text stays as
  // it was before the run.
  auto neither = MakeTask<TPicEditReflect>();
  const QString waiting = neither->TaskInfo();
  EXPECT_EQ(RunOn(*neither, source), source);
  EXPECT_EQ(neither->TaskInfo(), waiting);
}

// Unlike the turn, mirroring reports a strip as already counted, so its steps end at 100.
TEST(ReflectTaskTest, ProgressPerStripAndItsEnds) {
  auto one = MakeTask<Watched<TPicEditReflect>>(QImage(), true, false);
  RunOn(*one, OpaqueNumbered(3, 4));
  EXPECT_EQ(one->steps, (std::vector<int>{25, 50, 75, 100}));

  auto both = MakeTask<Watched<TPicEditReflect>>(QImage(), true, true);
  RunOn(*both, OpaqueNumbered(2, 4));
  // With both flags the two passes share the scale. The 4 rows fill the first half (12.5 and 37.5
  // are cut to 12 and 37), then the 2 columns add 75 and 100.
  EXPECT_EQ(both->steps, (std::vector<int>{12, 25, 37, 50, 75, 100}));

  // A single row has nothing to swap with, yet it still reports its one step at 100.
  auto flat = MakeTask<Watched<TPicEditReflect>>(QImage(), true, false);
  const QImage line = OpaqueNumbered(6, 1);
  EXPECT_EQ(RunOn(*flat, line), line);
  EXPECT_EQ(flat->steps, (std::vector<int>{100}));

  auto canceled = MakeTask<Watched<TPicEditReflect>>(QImage(), false, true);
  canceled->cancelAt = 1;
  const QImage picture = OpaqueNumbered(3, 3);
  EXPECT_TRUE(RunOn(*canceled, picture).isNull());
  EXPECT_EQ(canceled->ParamImg, picture);

  auto none = MakeTask<TPicEditReflect>(QImage(), true, false);
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
}

TEST(ReflectTaskTest, ArchiveNamesTheMirrorAndNeedsEveryKey) {
  PicEditRegistration::Register();
  const auto made = PictureEditService::Get()->Reflect(true, false);
  const auto dict = ArchiveOf(*made);
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->Value("Class:TPicEditreflect").ToBoolean());
  EXPECT_EQ(QString::fromUtf8(dict->Value("ArchiveInfoText").ToText()), MC::Act_ReflectY());
  auto copy = std::dynamic_pointer_cast<TPicEditReflect>(made->Copy());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->ParamH);
  EXPECT_FALSE(copy->ParamV);
  EXPECT_EQ(copy->TaskName(), MC::Act_ReflectImg());

  // Leaves out one of the three keys in turn. The load must throw whichever is absent, the class
  // marker included.
  auto target = MakeTask<TPicEditReflect>();
  for (const char* missing : {"Class:TPicEditReflect", "ParamH", "ParamV"}) {
    auto partial = Dictionary::Create();
    for (const char* key : {"Class:TPicEditReflect", "ParamH", "ParamV"})
      if (QByteArray(key) != missing) partial->SetValue(key, true);
    EXPECT_THROW(target->InitWithArchive(DictionaryServices::Dictionary_Description(partial)), KeyNotFoundException)
        << missing;
  }
}

TEST(TurnTaskTest, ArchiveCarriesTheDirection) {
  PicEditRegistration::Register();
  auto copy = std::dynamic_pointer_cast<TPicEditTurn>(PictureEditService::Get()->Turn(true)->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamDirection, TPicEditTurn::kClockwise);

  // The class marker is not required here: a dictionary holding just the direction loads, and 0
  // means counter-clockwise. The marker without a direction throws.
  auto task = MakeTask<TPicEditTurn>();
  auto other = Dictionary::Create();
  other->SetValue("ParamDirection", int64_t{0});
  task->InitWithArchive(DictionaryServices::Dictionary_Description(other));
  EXPECT_EQ(task->ParamDirection, TPicEditTurn::kCounterClockwise);
  auto marked = Dictionary::Create();
  marked->SetValue("Class:TPicEditTurn", true);
  EXPECT_THROW(task->InitWithArchive(DictionaryServices::Dictionary_Description(marked)), KeyNotFoundException);
}

TEST(ClopTaskTest, CutsTheRectangleWhiteOutsideThePicture) {
  const QImage source = OpaqueNumbered(8, 6);
  EXPECT_EQ(RunOn(*MakeTask<TPicEditClop>(Coordinates::sRect{2, 1, 3, 4}), source), source.copy(2, 1, 3, 4));
  const QImage dot = RunOn(*MakeTask<TPicEditClop>(Coordinates::sRect{7, 5, 1, 1}), source);
  ASSERT_EQ(dot.size(), QSize(1, 1));
  EXPECT_EQ(dot.pixel(0, 0), source.pixel(7, 5));

  // Both rectangles overlap the 8 x 6 picture in only 2 x 2 pixels: the first covers x 6 to 10 and
  // y 4 to 6, the second starts left of and above the origin. The result keeps the rectangle's
  // full size. QImage::copy would fill the outside with transparent pixels, not white, so the
  // expectation is built pixel by pixel.
  for (const Coordinates::sRect sel : {Coordinates::sRect{6, 4, 5, 3}, Coordinates::sRect{-2, -1, 4, 3}}) {
    const QImage cut = RunOn(*MakeTask<TPicEditClop>(sel), source);
    ASSERT_EQ(cut.size(), QSize(int(sel.w), int(sel.h)));
    for (int y = 0; y < cut.height(); ++y)
      for (int x = 0; x < cut.width(); ++x) {
        const QPoint from(int(sel.x) + x, int(sel.y) + y);
        EXPECT_EQ(cut.pixel(x, y), source.rect().contains(from) ? source.pixel(from) : qRgb(255, 255, 255))
            << x << "," << y;
      }
  }

  // A rectangle without width is a failure with its own message, distinct from the missing picture
  // below.
  auto empty = MakeTask<TPicEditClop>(Coordinates::sRect{1, 1, 0, 5});
  EXPECT_TRUE(RunOn(*empty, source).isNull());
  EXPECT_EQ(empty->Outcome(), TaskOutcome::Failed(MC::FillMsg(MC::Msg_NotFound(), MC::SelectionArea())));
  auto none = MakeTask<TPicEditClop>(Coordinates::sRect{1, 1, 2, 2});
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
}

TEST(ClopTaskTest, ArchivesTheRectanglesBytesAndCopiesKeepTheTitle) {
  PicEditRegistration::Register();
  const auto made = PictureEditService::Get()->Clop(Coordinates::sRect{10, 20, 300, 200});
  const auto dict = ArchiveOf(*made);
  ASSERT_TRUE(dict);
  // The rectangle is stored as x, y, w, h, each 8 bytes with the lowest byte first: 300 is 0x012c
  // and appears as 2c 01. Changing this layout would make archives already written unreadable.
  EXPECT_EQ(dict->Value("ParamSel").ToText().toHex(' '),
            QByteArray("0a 00 00 00 00 00 00 00 14 00 00 00 00 00 00 00 2c 01 00 00 00 00 00 00 c8 00 00 00 00 00 00 00"));
  auto copy = std::dynamic_pointer_cast<TPicEditClop>(made->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamSel, (Coordinates::sRect{10, 20, 300, 200}));
  EXPECT_EQ(copy->TaskName(), MC::Act_Clip());

  // A rectangle of another length is not read, and says so once.
  dict->SetValue("ParamSel", QByteArray(31, 'x'));
  TestSupport::LogCapture log;
  auto kept = MakeTask<TPicEditClop>(Coordinates::sRect{1, 2, 3, 4});
  kept->InitWithArchive(DictionaryServices::Dictionary_Description(dict));
  // 31 bytes is one short of the four 8-byte numbers, so the rectangle given at construction must
  // survive untouched.
  EXPECT_EQ(kept->ParamSel, (Coordinates::sRect{1, 2, 3, 4}));
  EXPECT_EQ(log.Take(QStringLiteral("TPicEditClop|")).size(), 1);
}

TEST(RotateTaskTest, AngleZeroCopiesAndTheCanvasRuleSetsTheSize) {
  const QImage source = OpaqueNumbered(7, 5);
  for (const bool grow : {false, true})
    EXPECT_EQ(RunOn(*MakeTask<TPicEditRotate>(QImage(), 0.0, grow, QColor(Qt::red)), source), source) << grow;
  for (const double angle : {17.0, 45.0, 90.0, -135.0, 300.0})
    EXPECT_EQ(RunOn(*MakeTask<TPicEditRotate>(QImage(), angle, false, QColor(Qt::red)), source).size(), source.size())
        << angle;

  // The grown sides fit twice the whole part of half the turned extent plus one. At 45 degrees the
  // extent is (100 + 50) * 0.7071 = 106.07, half is 53.03, and 2 * (53 + 1) = 108. At 90 degrees
  // 50 and 100 become 52 and 102. Angle zero adds no such margin, as checked above.
  const QImage wide = OpaqueNumbered(100, 50);
  const std::vector<std::pair<double, QSize>> grown = {
      {90, {52, 102}}, {-90, {52, 102}}, {270, {52, 102}}, {45, {108, 108}}, {30, {112, 94}}};
  for (const auto& [angle, size] : grown)
    EXPECT_EQ(RunOn(*MakeTask<TPicEditRotate>(QImage(), angle, true, QColor(Qt::red)), wide).size(), size) << angle;
}

TEST(RotateTaskTest, NearestTruncatedSamplesDefaultTurnAndProgress) {
  const QImage nine = OpaqueNumbered(3, 3);
  const QImage turned = RunOn(*MakeTask<TPicEditRotate>(QImage(), 90.0, false, QColor(Qt::red)), nine);
  // Sources of the result's pixels, row by row. An exact quarter turn would take (x, y) from (2 -
  // y, x). Four entries lie one pixel lower in one coordinate, such as (1, 0) instead of (2, 0)
  // for the first, as happens when a coordinate just under a whole number is truncated. Rounding
  // instead would change these pixels.
  const std::vector<QPoint> from = {{1, 0}, {2, 0}, {2, 1}, {0, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}};
  ASSERT_EQ(turned.size(), QSize(3, 3));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(turned.pixel(i % 3, i / 3), nine.pixel(from[i])) << i;

  // Made without arguments: 30 degrees counter-clockwise, same size, opaque black corners.
  auto plain = MakeTask<Watched<TPicEditRotate>>();
  const QImage source = OpaqueNumbered(40, 4);
  const QImage result = RunOn(*plain, source);
  ASSERT_EQ(result.size(), source.size());
  EXPECT_EQ(result.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(result.pixel(39, 3), qRgb(0, 0, 0));
  // Content right of the centre moves up.
  EXPECT_EQ(result.pixel(25, 1), source.pixel(24, 3));
  // Progress follows the 4 rows of the result, not its 40 columns.
  EXPECT_EQ(plain->steps, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(plain->Progress(), 100);
  EXPECT_TRUE(plain->ParamImg.isNull());

  // The picture comes from the constructor here, and a canceled rotation does not keep it, unlike
  // a canceled turn or mirror.
  auto canceled = MakeTask<Watched<TPicEditRotate>>(source);
  canceled->cancelAt = 2;
  EXPECT_TRUE(RunOn(*canceled, QImage()).isNull());
  EXPECT_TRUE(canceled->ParamImg.isNull());

  auto none = MakeTask<TPicEditRotate>();
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
  EXPECT_EQ(none->TaskInfo(), MC::Waiting_r());
}

TEST(RotateTaskTest, ArchiveCarriesTheSettingsAndNeedsThem) {
  PicEditRegistration::Register();
  auto task = MakeTask<TPicEditRotate>(OpaqueNumbered(3, 3), -45.5, true, QColor(1, 2, 3));
  auto copy = std::dynamic_pointer_cast<TPicEditRotate>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamAngle, -45.5);
  EXPECT_TRUE(copy->ParamShouldResizeCanvas);
  EXPECT_EQ(copy->ParamBGColor, QColor(1, 2, 3));
  // A copy carries the settings but not the picture, although the task was made with one.
  EXPECT_TRUE(copy->ParamImg.isNull());
  EXPECT_EQ(QString::fromUtf8(ArchiveOf(*task)->Value("ArchiveInfoText").ToText()), MC::Act_RotateImg());

  auto partial = Dictionary::Create();
  partial->SetValue("Class:TPicEditRotate", true);
  partial->SetValue("ParamAngle", 12.0);
  auto target = MakeTask<TPicEditRotate>();
  EXPECT_THROW(target->InitWithArchive(DictionaryServices::Dictionary_Description(partial)), KeyNotFoundException);
  // The angle is read before the missing key throws, so a failed load can leave the task partly
  // changed.
  EXPECT_EQ(target->ParamAngle, 12.0);
}
