// The picture edit base: the picture hook between task values, a throwing edit's outcome, the
// settings step, and the preview with its icon.
#include "TasksTestSupport.h"

#include "core/Dictionary.h"
#include "core/PictureObject.h"
#include "tasks/PicEditTask.h"

#include "messages/MC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <stdexcept>

namespace {

using namespace TasksTest;

// An edit whose hooks are scripted; unset hooks keep the base answers.
class ProbeEdit : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("TasksTest.ProbeEdit"); }

  // When unset, RunTask falls through to PicEditTask, which is how the cases below test the base
  // answer.
  std::function<QImage(const QImage&)> edit;
  std::function<bool(const QImage&)> dialog;
  int runs = 0;
  // The picture of the latest run. Copying a QImage shares its pixels and keeps its cacheKey, so a
  // test can tell whether the very same image arrived.
  QImage input;

 protected:
  QImage RunTask(const QImage& picture) override {
    // Counted and recorded before the edit is called, so both hold even when the edit throws.
    ++runs;
    input = picture;
    return edit ? edit(picture) : PicEditTask::RunTask(picture);
  }
  bool SettingRequested(const QImage& picture) override {
    return dialog ? dialog(picture) : PicEditTask::SettingRequested(picture);
  }
};

// The colour goes in as a raw pixel value. In a premultiplied format that equals the plain colour
// only when it is opaque, so callers pass an alpha of 0xff.
QImage Filled(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

TEST(PicEditTask, OnlyAPictureReachesTheEditAndItsAnswerIsHandedOn) {
  // None of these values holds a picture: nil, a number, a text that looks like a file name, and a
  // dictionary. The edit still runs once for each, with a null image.
  const Variant values[] = {Variant(), Variant(int64_t{7}), Variant("picture.png"), Variant(Dictionary::Create())};
  for (const Variant& value : values) {
    SCOPED_TRACE(value.KindNumber());
    auto task = MakeTask<ProbeEdit>();
    // Gives a 2 x 2 picture only for a null input, so the size of the result also proves what the
    // edit received.
    task->edit = [](const QImage& picture) { return picture.isNull() ? Filled(2, 2, 0xff00ff00) : QImage(); };
    const QImage result = PictureObject::FromVariant(task->Run(value));
    EXPECT_EQ(task->runs, 1);
    EXPECT_TRUE(task->input.isNull());
    EXPECT_EQ(result.size(), QSize(2, 2));
  }

  const QImage picture = Filled(5, 3, 0xff0000ff);
  auto task = MakeTask<ProbeEdit>();
  task->edit = [](const QImage& in) { return in.mirrored(true, false); };
  const QImage result = PictureObject::FromVariant(task->Run(PictureObject::ToVariant(picture)));
  // Equal keys show that the picture went through the Variant and into the edit without a copy of
  // its pixels.
  EXPECT_EQ(task->input.cacheKey(), picture.cacheKey());
  EXPECT_EQ(result.size(), QSize(5, 3));
  EXPECT_EQ(task->ErrorCode(), 0);

  // An edit that gives nothing hands on nil. Given a picture, that is a failure with a reason,
  // never an edit lost in silence; given none, there was nothing to work on.
  auto silent = MakeTask<ProbeEdit>();
  EXPECT_TRUE(silent->Run(PictureObject::ToVariant(picture)).IsNil());
  EXPECT_EQ(silent->Outcome(), TaskOutcome::Failed(MC::Msg_Edit_NoPicture()));
  auto empty = MakeTask<ProbeEdit>();
  EXPECT_TRUE(empty->Run(Variant()).IsNil());
  EXPECT_EQ(empty->Outcome(), TaskOutcome::NoInput());
}

TEST(PicEditTask, AThrowingEditFinishesOnceFailedWithTheExceptionsTextAndNoResult) {
  struct Case {
    const char* name;
    std::function<QImage(const QImage&)> edit;
    QString reason;
  };
  // One row for each kind of throw: the program's own exception, a std::exception, and a thrown
  // int. The int carries no text, so its reason is the fixed word "RuntimeException".
  const Case cases[] = {
      {"ours", [](const QImage&) -> QImage { throw KeyNotFoundException(QStringLiteral("ParamH")); }, "ParamH"},
      {"the standard library's", [](const QImage&) -> QImage { throw std::runtime_error("kaputt"); }, "kaputt"},
      {"no std::exception", [](const QImage&) -> QImage { throw 42; }, "RuntimeException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = Recorder::Make();
    auto task = MakeTask<ProbeEdit>();
    task->edit = c.edit;
    // Set before Run, because the finish callback has to be reported for a failed run too.
    task->SetOnFinish(recorder->Callback("Hit"));
    EXPECT_TRUE(task->Run(PictureObject::ToVariant(Filled(4, 4, 0xffffffff))).IsNil());
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(c.reason));
    EXPECT_EQ(task->ErrorCode(), Task::kFailed);
    EXPECT_TRUE(task->HasError());
    EXPECT_TRUE(task->IsFinished());
    EXPECT_TRUE(task->ResultOfTask().IsNil());
    ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
    // Leaves time for a second finish call to arrive before the count is compared with 1.
    PumpFor(20);
    EXPECT_EQ(recorder->hits.load(), 1);
  }
}

TEST(PicEditTask, TheSettingsStepIsTheEditsAnswer) {
  // With no dialog set, the base class answers false.
  EXPECT_FALSE(MakeTask<ProbeEdit>()->OpenSettingWindow(Filled(3, 3, 0xff000000)));

  // Both answers are tried, so a fixed return value in OpenSettingWindow could not pass.
  for (const bool confirm : {true, false}) {
    auto task = MakeTask<ProbeEdit>();
    QImage shown;
    task->dialog = [&](const QImage& picture) {
      shown = picture;
      return confirm;
    };
    const QImage picture = Filled(6, 2, 0xff112233);
    EXPECT_EQ(task->OpenSettingWindow(picture), confirm);
    EXPECT_EQ(shown.cacheKey(), picture.cacheKey());
  }
}

TEST(PicEditTask, ThePreviewGivesACentredIconThatIsNeverEnlarged) {
  // inIcon is where the preview lands in the 32 x 32 icon. 100 x 50 shrinks to 32 x 16, with (32 -
  // 16) / 2 = 8 empty rows above it. 10 x 10 keeps its size and starts at (32 - 10) / 2 = 11 both
  // ways.
  const struct {
    QSize preview;
    QRect inIcon;
  } cases[] = {
      {QSize(100, 50), QRect(0, 8, 32, 16)},
      {QSize(10, 10), QRect(11, 11, 10, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preview.width());
    auto task = MakeTask<ProbeEdit>();
    const QImage preview = Filled(c.preview.width(), c.preview.height(), 0xff0000ff);
    task->SetPreviewOfResult(preview);
    EXPECT_EQ(task->GetPreviewOfResult().cacheKey(), preview.cacheKey());
    const QImage icon = task->GetIcon().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixel(c.inIcon.topLeft()), 0xff0000ffu);
    EXPECT_EQ(icon.pixel(c.inIcon.bottomRight()), 0xff0000ffu);
    // Outside the picture the icon is empty.
    EXPECT_EQ(qAlpha(icon.pixel(c.inIcon.left(), c.inIcon.top() - 1)), 0);
    // Only the rows above and below are sampled, because the wide preview fills the icon from side
    // to side. For it these are rows 7 and 24.
    EXPECT_EQ(qAlpha(icon.pixel(c.inIcon.right(), c.inIcon.bottom() + 1)), 0);
  }

  auto task = MakeTask<ProbeEdit>();
  task->SetPreviewOfResult(Filled(100, 50, 0xff0000ff));
  // A null image takes the earlier preview away, and the icon is again the one a plain Task has.
  task->SetPreviewOfResult(QImage());
  EXPECT_TRUE(task->GetPreviewOfResult().isNull());
  EXPECT_EQ(task->GetIcon(), MakeTask<Task>()->GetIcon());
}

}  // namespace
