/*
 * Checks the resize task from the caller's side: what a run returns and reports, what a copy and
 * an archive carry, how bad archives are turned away, and how a settings dialog changes the rule.
 * Pictures pass through ResizeRun, which does the variant conversion both ways. For the dialog,
 * ScriptedResizer overrides the factory method and hands out a ScriptedDialog, so
 * OpenSettingWindow runs without a real window. Both share one DialogScript: the test sets the
 * answers before the call and reads what was recorded after it.
 */
#include "picedit/NOTAttachParam.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PicEditSettingExecutable.h"
#include "picedit/TPicEditResizer.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "support/LogCapture.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

namespace {

using Method = PictureResizer::eResizeMethod;
using Unit = PictureResizer::eUnit;
using Clip = PictureResizer::eClipMethod;

QImage Filled(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(qRgb(10, 200, 30));
  return picture;
}

// A null image coming back is how the tests see that a run made no picture.
QImage ResizeRun(Task& task, const QImage& picture) {
  return PictureObject::FromVariant(task.Run(PictureObject::ToVariant(picture)));
}

// What a scripted dialog was asked and answers.
struct DialogScript {
  bool ok = true;
  std::shared_ptr<Dictionary> answer;
  QSize shownWith;
  bool closed = false;
};

// Refers to the script instead of copying it, so what is recorded here can still be read once the
// dialog is gone. The script must outlive the dialog.
class ScriptedDialog : public PicEditSettingExecutable {
 public:
  explicit ScriptedDialog(DialogScript& script) : script_(script) {}
  bool IsUserAnserOk() override { return script_.ok; }
  QString SigName() override { return QStringLiteral("PictureResizer"); }
  std::shared_ptr<Dictionary> GetSettingDict() override { return script_.answer; }
  void ShowWithPreviwPicture(const QImage& picture, QWidget*) override { script_.shownWith = picture.size(); }
  void CloseSetting() override { script_.closed = true; }

 private:
  DialogScript& script_;
};

class ScriptedResizer : public TPicEditResizer {
 public:
  DialogScript script;

 protected:
  std::unique_ptr<PicEditSettingExecutable> NewSettingDialog() override {
    return std::make_unique<ScriptedDialog>(script);
  }
};

TEST(ResizeTaskTest, MadeWithoutArgumentsItKeepsTheSizeAndLeavesTheInputAlone) {
  auto task = MakeTask<TPicEditResizer>();
  EXPECT_TRUE(dynamic_cast<NOTAttachParam*>(task.get()));
  EXPECT_EQ(task->TaskName(), MC::Act_AdjustSize());
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
  const QImage input = Filled(30, 20);
  const QImage result = ResizeRun(*task, input);
  EXPECT_EQ(result, input);
  // QImage shares pixels between copies, so equal contents alone would not show that the result
  // has a buffer of its own. The addresses are compared with constBits() because bits() would
  // itself detach a shared image.
  EXPECT_NE(result.constBits(), input.constBits());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->Progress(), 100);
  EXPECT_EQ(task->TaskInfo(), MC::Finished());
  // The picture it worked on stays.
  EXPECT_EQ(task->ParamImg, input);
  // A picture given at construction wins over the input.
  auto given = MakeTask<TPicEditResizer>(Filled(8, 6), PictureResizer(50, 50));
  // 8 x 6 at 50 percent gives 4 x 3; the 100 x 100 input would have given 50 x 50.
  EXPECT_EQ(ResizeRun(*given, Filled(100, 100)).size(), QSize(4, 3));
}

TEST(ResizeTaskTest, ACopyKeepsTheRuleButNotThePicture) {
  PicEditRegistration::Register();
  auto task = MakeTask<TPicEditResizer>(Filled(5, 5));
  task->ParamResizer = PictureResizer(60, 20, Method::MaxBox, Unit::Pixel, Clip::Trim);
  const auto archive = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->Value("class:TPicEditResizer").ToBoolean());
  EXPECT_EQ(archive->Value("ArchiveInfoText").ToString(), QStringLiteral("サイズの調整 "));
  EXPECT_EQ(DictionaryServices::GetClassIDByObject(task.get()), 2008);

  const auto copy = std::dynamic_pointer_cast<TPicEditResizer>(task->Copy());
  ASSERT_TRUE(copy);
  // A picture held by the task goes before the input, so a copy that took the 5 x 5 one along
  // would resize that instead of the picture it is run on.
  EXPECT_TRUE(copy->ParamImg.isNull());
  EXPECT_EQ(copy->ParamResizer.ResizeMethod, Method::MaxBox);
  EXPECT_EQ(copy->ParamResizer.ClipMethod, Clip::Trim);
  // The scale is the smaller of 60 / 300 = 0.2 and 20 / 200 = 0.1, so 300 x 200 becomes 30 x 20
  // and is not filled up to the 60 x 20 box.
  EXPECT_EQ(ResizeRun(*copy, Filled(300, 200)).size(), QSize(30, 20));

  // The registration makes the task for the resize menu item.
  const auto made = PictureEditService::Get()->Resizer;
  ASSERT_TRUE(made);
  EXPECT_TRUE(std::dynamic_pointer_cast<TPicEditResizer>(made()));
}

TEST(ResizeTaskTest, NoPictureIsCodeFourAndARuleThatMakesNothingIsCodeFive) {
  TestSupport::LogCapture log;
  auto none = MakeTask<TPicEditResizer>();
  // Without a picture the run still ends at progress 100 with the finished text and logs no "!"
  // row; the null result and the outcome tell it from a success.
  EXPECT_TRUE(ResizeRun(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
  EXPECT_EQ(none->Progress(), 100);
  EXPECT_EQ(none->TaskInfo(), QStringLiteral("終了しました"));
  EXPECT_TRUE(log.Take("!").isEmpty());

  // The null picture lets the input through, so it is the width of 0 that stops this run.
  auto invalid = MakeTask<TPicEditResizer>(QImage(), PictureResizer(0, 100));
  EXPECT_TRUE(ResizeRun(*invalid, Filled(10, 10)).isNull());
  EXPECT_EQ(invalid->Outcome(), TaskOutcome::Failed(MC::FillMsg(MC::Msg_Cannot(), MC::Act_AdjustSize())));
  EXPECT_TRUE(invalid->HasError());
  EXPECT_EQ(log.Take("!PictureResizer|Invalid Size").size(), 1);
}

TEST(ResizeTaskTest, ArchivesOfOthersOrWithoutARuleChangeNothing) {
  TestSupport::LogCapture log;
  const auto rule = [](const TPicEditResizer& task) { return task.ParamResizer.Width; };
  auto task = MakeTask<TPicEditResizer>(QImage(), PictureResizer(42, 42));

  auto foreign = Dictionary::Create();
  // The entry is a valid rule, but the dictionary was made without the signature CreateSignedDict
  // gives, so the 7 must not reach the task.
  foreign->SetValue("Resizer", PictureResizer(7, 7).Archive());
  task->InitWithArchive(DictionaryServices::Dictionary_Description(foreign));
  EXPECT_EQ(rule(*task), 42);
  EXPECT_EQ(log.Take("!"), QStringList{QStringLiteral("!TPicEditResizer|Invalid SignedDict")});

  // Signed but without a Resizer entry, so it passes the signature check and fails at reading the
  // rule. The exception has to end inside InitWithArchive, as nothing here catches it.
  const auto withoutRule = DictionaryServices::CreateSignedDict(*task);
  task->InitWithArchive(DictionaryServices::Dictionary_Description(withoutRule));
  EXPECT_EQ(rule(*task), 42);
  // The row carries the exception's text.
  const QStringList failed = log.Take("!");
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].startsWith(QStringLiteral("!TPicEditResizer|fail to Resizer.InitWithArchive: Exception:")))
      << failed[0].toStdString();

  // A rule the rule itself cannot read is its own report, not the task's.
  auto unreadable = DictionaryServices::CreateSignedDict(*task);
  // The entry is present this time, so the rule's own reader reports it; a row from the task as
  // well would make two.
  unreadable->SetValue("Resizer", QByteArray("not a rule"));
  task->InitWithArchive(DictionaryServices::Dictionary_Description(unreadable));
  EXPECT_EQ(rule(*task), 42);
  const QStringList rows = log.Take("!");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!PictureResizer|Invalid archived string : "))) << rows[0].toStdString();
}

TEST(ResizeTaskTest, TheDialogsAnswerSetsTheRule) {
  auto task = MakeTask<ScriptedResizer>();
  task->ParamResizer = PictureResizer(42, 42);

  // Refused with the answer left null: the call returns false and the dialog is closed all the
  // same.
  task->script.ok = false;
  EXPECT_FALSE(task->OpenSettingWindow(Filled(12, 7)));
  EXPECT_EQ(task->script.shownWith, QSize(12, 7));
  EXPECT_TRUE(task->script.closed);

  // Confirmed without a rule in the answer: confirmed, the rule stays.
  task->script = DialogScript{};
  // The fresh script also cleared closed, so the check below speaks for this second opening.
  task->script.answer = Dictionary::Create();
  EXPECT_TRUE(task->OpenSettingWindow(Filled(12, 7)));
  EXPECT_EQ(task->ParamResizer.Width, 42);
  EXPECT_TRUE(task->script.closed);

  // The script still holds this dictionary, so the entry added here is part of the next dialog's
  // answer.
  task->script.answer->SetValue("Resizer", PictureResizer(640, 640, Method::MaxBox, Unit::Pixel, Clip::Trim).Archive());
  EXPECT_TRUE(task->OpenSettingWindow(Filled(12, 7)));
  EXPECT_EQ(task->ParamResizer.Width, 640);
  EXPECT_EQ(task->ParamResizer.ResizeMethod, Method::MaxBox);
}

}  // namespace
