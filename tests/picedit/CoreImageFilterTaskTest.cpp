/*
 * Checks the picture edit task that applies a Core Image style filter, from making and running it
 * to titles, archives, copies, its settings dialog and the service that creates it. Pixel checks
 * build the wanted picture by putting the same filter object through RbCIFilterApplier directly,
 * so a run is judged against the applier and not against stored images. FakeEditor plays the view:
 * it supplies a picture and a selection, and records preview traffic. The fixture registers the
 * filters and the edits before a test body starts, which the service lookups and archive reading
 * come after.
 */
#include "EditTaskTesting.h"

#include "picedit/NOTAttachParam.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/TPicEditCoreImageFilter.h"

#include "core/Dictionary.h"
#include "core/MPicMng.h"
#include "core/DictionaryServices.h"
#include "core/PictureObject.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCICustom.h"
#include "coreimage/RbCIFilterApplier.h"
#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "messages/MC.h"
#include "support/LogCapture.h"
#include "viewer/ViewerServices.h"
#include "widgets/MivoImgEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>
#include <vector>

using RbCoreImage::RbCIFilter;

namespace CoreImageFilterTests {

namespace {

// Mid colours that differ everywhere, which an exposure change moves.
QImage Gradient(int width, int height, int shift = 0) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // Red runs from 10 to 129, green from 5 to 114 and blue from 20 to 119. The shift moves red
  // alone: at x = 0 it is 10 with shift 0, 17 with shift 7 and 50 with shift 40, so pictures of
  // one size can be told apart.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb((x + shift) % 120 + 10, y % 110 + 5, (x + y) % 100 + 20));
  return picture;
}

// Callers pass the one returned object both to the task and to Expected, so both sides use
// identical settings.
std::shared_ptr<RbCIExposureAdjust> Brighter() {
  auto filter = std::make_shared<RbCIExposureAdjust>();
  filter->inputEV(1);
  return filter;
}

using EditTaskTesting::RunOn;

// The picture's filtered pixels inside rect and its own outside.
QImage Expected(const QImage& source, const std::shared_ptr<RbCIFilter>& filter, const QRect& rect) {
  // Filters the whole picture first and then copies out the rectangle, so pixels near its edge are
  // computed with their real neighbours. The rectangle must lie inside the picture.
  RbCoreImage::RbCIFilterApplier applier(source, filter);
  const QImage whole = applier.ExecuteFilter(nullptr, true);
  // QImage equality also compares the format, so the untouched part has to be in the premultiplied
  // format too. Writing to this image detaches it and leaves the caller's source alone.
  QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // QRect's bottom and right are the last row and column inside it, hence <=. For QRect(10, 10,
  // 20, 30) the loops cover x 10 to 29 and y 10 to 39.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) expected.setPixel(x, y, whole.pixel(x, y));
  return expected;
}

// A view that shows a picture with a selection; notes the preview calls.
class FakeEditor : public MivoImgEditor {
 public:
  FakeEditor(QImage picture, Coordinates::sRect selection) : picture_(std::move(picture)), selection_(selection) {}

  std::shared_ptr<QImage> GetPreviewOut() override {
    // A new, fully transparent image replaces the old one at each call. The pointer is kept so
    // that a test can later look at what was drawn into it.
    out = std::make_shared<QImage>(60, 40, QImage::Format_ARGB32_Premultiplied);
    out->fill(Qt::transparent);
    return out;
  }
  // Same 60 by 40 size as the preview output, cut from the top left without scaling.
  QImage GetPreviewSource() override { return picture_.copy(0, 0, 60, 40); }
  void OnPreviewUpdate(bool) override { ++updates; }
  void OnImageUpdate(const QImage&) override {}
  QImage GetImage() override { return picture_; }
  Coordinates::sRect GetSelectionRect() override { return selection_; }
  void OnPreviewEnd() override { ++ends; }

  std::shared_ptr<QImage> out;
  int updates = 0;
  int ends = 0;

 private:
  QImage picture_;
  Coordinates::sRect selection_;
};

}  // namespace

class CoreImageFilterTaskTest : public ::testing::Test {
 protected:
  CoreImageFilterTaskTest() {
    // A fixture object is built anew for each test, so both registrations run repeatedly in one
    // process and must tolerate that.
    CoreImageRegistration::Register();
    PicEditRegistration::Register();
  }
};

TEST_F(CoreImageFilterTaskTest, WholePictureGivesANewPictureOfItsSize) {
  const QImage source = Gradient(800, 600);
  const auto filter = Brighter();
  auto task = MakeTask<TPicEditCoreImageFilter>(source, filter);
  // Made without a rectangle, the task takes the full bounds of its picture.
  EXPECT_EQ(task->ParamR, (Coordinates::sRect{0, 0, 800, 600}));
  EXPECT_TRUE(dynamic_cast<NOTAttachParam*>(task.get()));
  // The empty image means nothing is handed in, so the run falls back on the picture given at
  // construction.
  const QImage result = RunOn(*task, QImage());
  ASSERT_EQ(result.size(), QSize(800, 600));
  // Without this check, a filter that changed nothing would still pass the comparison below.
  EXPECT_NE(result, source);
  EXPECT_EQ(result, Expected(source, filter, source.rect()));
  // Compared with a freshly built gradient, since this is what reveals a run that wrote into the
  // caller's picture.
  EXPECT_EQ(source, Gradient(800, 600));
}

// A blur's border is translucent: over an opaque picture it shows the picture under it; a
// translucent picture keeps the transparency the blur gives it, never laid on white.
TEST_F(CoreImageFilterTaskTest, AWholeBlurIsDrawnOverAnOpaquePictureAndKeepsATranslucentOnesAlpha) {
  struct Case {
    const char* name;
    QRgb corner;
    bool opaque;
  };
  // setPixel stores the raw value in this format, so the translucent colour is premultiplied
  // first: 200, 30, 30 at alpha 90 becomes 71, 11, 11. A patch of 30 by 20 such pixels is enough
  // to make the whole picture count as translucent.
  const Case cases[] = {{"opaque", qRgb(200, 30, 30), true},
                        {"translucent corner", qPremultiply(qRgba(200, 30, 30, 90)), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage source = Gradient(300, 200);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) source.setPixel(x, y, c.corner);
    auto blur = std::make_shared<RbCIGaussianBlur>();
    blur->inputRadius(8);
    const QImage result = RunOn(*MakeTask<TPicEditCoreImageFilter>(source, blur), QImage());

    QImage expected(source.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of the statement, so painting has finished
    // before the applier draws onto the same image.
    if (c.opaque) QPainter(&expected).drawImage(0, 0, source);
    RbCoreImage::RbCIFilterApplier applier(source, blur);
    applier.ExecuteFilter(&expected, true);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)) < 255, !c.opaque);
    // At the resolution of every new picture, whichever way it was made.
    EXPECT_EQ(result.dotsPerMeterX(), MPicMng::NewMPicture(1, 1, 32, 1, 1).dotsPerMeterX());
  }
}

TEST_F(CoreImageFilterTaskTest, RectangleIsCutToThePictureAndOutsideAnswersTheInput) {
  struct Case {
    Coordinates::sRect rect;
    QRect filtered;
  };
  // Rectangles are x, y, width, height. From 700, 500 a 200 by 200 rectangle would reach 900, 700,
  // so an 800 by 600 picture leaves 100 by 100 of it. A zero width means the whole picture, even
  // though the height is 70.
  const std::vector<Case> cases = {
      {{100, 50, 200, 100}, QRect(100, 50, 200, 100)},
      {{700, 500, 200, 200}, QRect(700, 500, 100, 100)},
      {{50, 60, 0, 70}, QRect(0, 0, 800, 600)},
  };
  const QImage source = Gradient(800, 600);
  const auto filter = Brighter();
  for (const Case& c : cases) {
    auto task = MakeTask<TPicEditCoreImageFilter>(QImage(), filter, c.rect, nullptr);
    EXPECT_EQ(RunOn(*task, source), Expected(source, filter, c.filtered)) << c.filtered.x() << "," << c.filtered.y();
  }
  auto outside = MakeTask<TPicEditCoreImageFilter>(QImage(), filter, Coordinates::sRect{900, 0, 50, 50}, nullptr);
  // Equal cache keys show that the very same image data comes back, not merely an equal copy. The
  // rectangle starts at x = 900, beyond the 800 wide picture.
  EXPECT_EQ(RunOn(*outside, source).cacheKey(), source.cacheKey());

  auto none = MakeTask<TPicEditCoreImageFilter>(filter);
  // With no picture from construction, view or caller, the result is null and the outcome says
  // that input was missing.
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
  // A filter that gives no output fails the run.
  auto broken = MakeTask<TPicEditCoreImageFilter>(std::make_shared<RbCIFilter>());
  EXPECT_TRUE(RunOn(*broken, source).isNull());
  EXPECT_EQ(broken->ErrorCode(), Task::kFailed);
  auto canceled = MakeTask<TPicEditCoreImageFilter>(filter);
  // The request is made before the run starts, and the run must still honour it and give a null
  // picture.
  canceled->ReqCancel();
  EXPECT_TRUE(RunOn(*canceled, source).isNull());
}

TEST_F(CoreImageFilterTaskTest, TitleNamesTheFilter) {
  // The titles are spelled out here, so a changed message text or filter name shows up, while the
  // menu test below builds them from their parts.
  EXPECT_EQ(MakeTask<TPicEditCoreImageFilter>(std::make_shared<RbCIBloom>())->TaskName(),
            QStringLiteral("フィルタの適用:光彩"));
  EXPECT_EQ(MakeTask<TPicEditCoreImageFilter>(std::make_shared<RbCustomCIHSVAdjust>())->TaskName(),
            QStringLiteral("フィルタの適用:色調の調整"));
}

TEST_F(CoreImageFilterTaskTest, ArchiveHoldsTheFilterAndRectangleAndRejectsAnothers) {
  auto bloom = std::make_shared<RbCIBloom>();
  // 3.5 is exact in both float and double, so the stored value can be compared with plain
  // equality.
  bloom->inputRadius(3.5f);
  auto task = MakeTask<TPicEditCoreImageFilter>(QImage(), bloom, Coordinates::sRect{1, 2, 30, 40}, nullptr);
  const QByteArray archive = task->Archive();
  EXPECT_TRUE(archive.contains("RbCIBloom:"));
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->Value("class:TPicEditCoreImageFilter").ToBoolean());
  EXPECT_EQ(dict->Value("ParamR.h").ToInt64(), 40);
  const auto stored = std::dynamic_pointer_cast<RbCIBloom>(dict->Value("ParamFilter").ToObject());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetSettings()->Value("inputRadius").ToDouble(), 3.5);

  auto copy = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamR, (Coordinates::sRect{1, 2, 30, 40}));
  ASSERT_TRUE(copy->ParamFilter);
  // The copy owns a separate filter object with equal settings, so changing one task's filter does
  // not reach the other's.
  EXPECT_NE(copy->ParamFilter, task->ParamFilter);
  EXPECT_EQ(copy->ParamFilter->Archive(), bloom->Archive());
  EXPECT_EQ(copy->TaskName(), task->TaskName());

  // Capturing has to begin before the rejected archive is read, or the log line would be missed.
  TestSupport::LogCapture log;
  auto other = Dictionary::Create();
  other->SetValue("Class:TPicEditFilter", true);
  other->SetValue("ParamR.x", int64_t(99));
  copy->InitWithArchive(DictionaryServices::Dictionary_Description(other));
  EXPECT_EQ(log.Take(QStringLiteral("!")),
            QStringList{QStringLiteral("!TPicEditCoreImageFilter|InitTaskWithArchive: Invalid archive dict. fail to init.")});
  // The foreign archive carried 99 for x. Still finding 1 shows that it was refused before any of
  // its values were taken over.
  EXPECT_EQ(copy->ParamR.x, 1);
  EXPECT_EQ(copy->ParamFilter->Archive(), bloom->Archive());
}

TEST_F(CoreImageFilterTaskTest, EditorGivesPictureAndSelectionAndEachBatchCopyFiltersItsOwnFile) {
  const QImage shown = Gradient(80, 60);
  // Declared before the tasks that hold its address, so it is destroyed after them.
  FakeEditor editor(shown, {10, 10, 20, 30});
  const auto filter = Brighter();
  const auto made = PictureEditService::Get()->CoreImageFilter(&editor, filter);
  auto task = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(made);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->TargetView(), &editor);
  // Nothing handed in: the view's picture, inside its selection.
  EXPECT_EQ(RunOn(*task, QImage()), Expected(shown, filter, QRect(10, 10, 20, 30)));

  // A folder batch: one copy per file, each handed its own picture.
  const QImage first = Gradient(80, 60, 7), second = Gradient(80, 60, 40);
  auto one = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(task->Copy());
  auto two = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(task->Copy());
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->TargetView(), &editor);
  // A copy keeps the view and the selection but carries no picture, and the one handed to its run
  // takes precedence over the view's. The different shifts would expose a copy that filtered the
  // wrong picture.
  EXPECT_TRUE(one->ParamP.isNull());
  EXPECT_EQ(RunOn(*one, first), Expected(first, filter, QRect(10, 10, 20, 30)));
  EXPECT_EQ(RunOn(*two, second), Expected(second, filter, QRect(10, 10, 20, 30)));

  // Dropping the editor keeps its selection and lets go of the picture made with.
  auto viewer = MakeTask<TPicEditCoreImageFilter>(shown, filter, Coordinates::sRect{}, &editor);
  // The task was made with an empty rectangle, so the selection checked below must have been read
  // from the editor by the time this call returns.
  viewer->DropEditor();
  EXPECT_EQ(viewer->TargetView(), nullptr);
  EXPECT_TRUE(viewer->ParamP.isNull());
  EXPECT_EQ(viewer->ParamR, (Coordinates::sRect{10, 10, 20, 30}));
  EXPECT_EQ(RunOn(*viewer, first), Expected(first, filter, QRect(10, 10, 20, 30)));
}

TEST_F(CoreImageFilterTaskTest, SettingStepPreviewsInTheViewAndKeepsTheDialogsValues) {
  // A task without a filter and one with this filter class must both answer false without waiting
  // on a modal window, as nothing is queued yet to close one.
  EXPECT_FALSE(MakeTask<TPicEditCoreImageFilter>()->OpenSettingWindow(Gradient(80, 60)));
  EXPECT_FALSE(MakeTask<TPicEditCoreImageFilter>(std::make_shared<RbCIAffineTransform>())->OpenSettingWindow(Gradient(80, 60)));

  FakeEditor editor(Gradient(80, 60), {});
  auto bloom = std::make_shared<RbCIBloom>();
  auto task = MakeTask<TPicEditCoreImageFilter>(&editor, bloom);
  // Queued before the call that opens the dialog, because that call blocks in the dialog's own
  // event loop, and the timer fires there. Queued afterwards, it would never get to run.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<RbCoreImageSettingDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    // The sliders count in hundredths: 250 gives a radius of 2.5 and 40 an intensity of 0.4. The
    // latter has no exact binary form, hence the tolerance when it is checked.
    dialog->Control<QSlider>(QStringLiteral("SlRad"))->setValue(250);
    dialog->Control<QSlider>(QStringLiteral("SlInt"))->setValue(40);
    dialog->Control<QPushButton>(QStringLiteral("PushButton1"))->click();
  });
  EXPECT_TRUE(task->OpenSettingWindow(QImage()));
  EXPECT_EQ(bloom->GetSettings()->Value("inputRadius").ToDouble(), 2.5);
  EXPECT_NEAR(bloom->GetSettings()->Value("inputIntensity").ToDouble(), 0.4, 1e-6);
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  // The task works on the caller's filter object, so the dialog's values appear in bloom and in
  // the task's archive alike.
  EXPECT_EQ(std::dynamic_pointer_cast<RbCIBloom>(dict->Value("ParamFilter").ToObject())->GetSettings()->Value("inputRadius").ToDouble(), 2.5);
  ASSERT_TRUE(editor.out);
  // The preview image starts as all zeros, so a different pixel at its centre proves that the
  // filter was drawn there.
  EXPECT_NE(editor.out->pixel(30, 20), qRgba(0, 0, 0, 0));
  EXPECT_GT(editor.updates, 0);
  EXPECT_EQ(editor.ends, 1);

  // Cancel answers false; the filter keeps what the dialog last wrote.
  auto cancelled = MakeTask<TPicEditCoreImageFilter>(bloom);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<RbCoreImageSettingDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    // The slider writes to the filter at once: the shared bloom goes from 2.5 to 5.0 and is not
    // put back when the second button cancels.
    dialog->Control<QSlider>(QStringLiteral("SlRad"))->setValue(500);
    dialog->Control<QPushButton>(QStringLiteral("PushButton2"))->click();
  });
  EXPECT_FALSE(cancelled->OpenSettingWindow(Gradient(80, 60)));
  EXPECT_EQ(bloom->GetSettings()->Value("inputRadius").ToDouble(), 5.0);
}

TEST_F(CoreImageFilterTaskTest, EveryFilterItemOfThePictureMenuMakesItsEdit) {
  const auto service = PictureEditService::Get();
  // Both entries are callables that may be empty, so they are tested before the loop calls them.
  ASSERT_TRUE(service->CoreImageFilter && service->CoreImageFilterOnPicture);
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands()) {
    const auto filter = std::dynamic_pointer_cast<RbCIFilter>(service->MakeCoreImageFilter(QString::fromLatin1(command.filterClass)));
    ASSERT_TRUE(filter) << command.item;
    const auto onPicture = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(
        service->CoreImageFilterOnPicture(Gradient(8, 6), filter, Coordinates::sRect{1, 1, 2, 2}, nullptr));
    ASSERT_TRUE(onPicture) << command.item;
    // Making a task keeps the given filter object itself, unlike Copy, which duplicates it.
    EXPECT_EQ(onPicture->ParamFilter, filter);
    EXPECT_EQ(onPicture->ParamR, (Coordinates::sRect{1, 1, 2, 2}));
    EXPECT_EQ(onPicture->TaskName(), MC::Act_ApplyFilter() + QLatin1Char(':') + filter->DisplayName);
    // A null editor is accepted when the task is made. Nothing is run in this loop.
    EXPECT_TRUE(std::dynamic_pointer_cast<TPicEditCoreImageFilter>(service->CoreImageFilter(nullptr, filter)));
  }
}

}  // namespace CoreImageFilterTests
