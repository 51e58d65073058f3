/*
 * Runs the colour change edit on small pictures and compares single pixels with values worked out
 * by hand. A task takes a mode, 0 for HSV or 1 for RGB, and three numbers whose meaning depends on
 * it: a hue shift with two factors, or three channel offsets. Watched records the progress steps
 * and can cancel midway, and ScriptedHSV stands in for the dialog through the factory. The last
 * test sends the parameters through an archive and back.
 */
#include "EditTaskTesting.h"

#include "picedit/PicEditRegistration.h"
#include "picedit/TPicEditChangeColor.h"
#include "picedit/WinPicEdit_HSV_IF.h"

#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ColourChangeTests {

namespace {

QImage Filled(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

// Rows of distinct mid colours, so that a channel change never meets 0 or 255.
QImage Mids(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // Up to 5 x 4 red runs from 40 to 108, green from 60 to 129 and blue from 141 to 200, which
  // leaves room for offsets of 10. At 400 x 100 the channels wrap past a byte; there the test
  // looks at the size alone.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(40 + x * 17, 60 + y * 23, 200 - x * 11 - y * 5));
  return picture;
}

using EditTaskTesting::RunOn;
using Watched = EditTaskTesting::Watched<TPicEditChangeColor>;

// The hue as a fraction of the circle, from 0 up to 1. Qt gives -1 for a grey, so this suits
// coloured pixels.
double HueOf(QRgb pixel) { return QColor(pixel).hsvHueF(); }

}  // namespace

TEST(ColourChangeTaskTest, HsvKeepsShiftsWrapsAndScales) {
  const QImage source = Mids(5, 4);
  // No shift and factors of 1 should change nothing, but the way to HSV and back may round, so the
  // three channels together may differ by 3.
  const QImage same = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 0, 0.0, 1.0, 1.0), source);
  ASSERT_EQ(same.size(), source.size());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const QRgb a = source.pixel(x, y), b = same.pixel(x, y);
      EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 3)
          << x << "," << y;
    }

  // (255, 0, 153) has hue 0.9 and (255, 153, 0) hue 0.1: a shift wraps round the circle.
  const QImage forward = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 0, 0.2, 1.0, 1.0), Filled(2, 2, qRgb(255, 0, 153)));
  // 0.9 + 0.2 = 1.1, which wraps to 0.1; the shift back gives 0.1 - 0.2 = -0.1, which wraps to
  // 0.9.
  EXPECT_NEAR(HueOf(forward.pixel(1, 1)), 0.1, 0.01);
  const QImage back = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 0, -0.2, 1.0, 1.0), Filled(2, 2, qRgb(255, 153, 0)));
  EXPECT_NEAR(HueOf(back.pixel(0, 0)), 0.9, 0.01);

  // Saturation 0 must give equal channels whatever the hue shift is, and value 0 must give black.
  const QImage grey = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 0, 0.3, 0.0, 1.0), source);
  const QImage black = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 0, 0.0, 1.0, 0.0), Mids(5, 4));
  // A task made without parameters gives black too: its defaults are zeros, not the neutral 0, 1,
  // 1.
  const QImage unset = RunOn(*MakeTask<TPicEditChangeColor>(), Mids(5, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const QRgb g = grey.pixel(x, y);
      EXPECT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g)) << x << "," << y;
      EXPECT_EQ(black.pixel(x, y), qRgb(0, 0, 0));
      EXPECT_EQ(unset.pixel(x, y), qRgb(0, 0, 0));
    }
}

TEST(ColourChangeTaskTest, RgbOffsetsAreTruncatedTowardZeroAndKeptInRange) {
  const QImage source = Mids(4, 3);
  const QImage shifted = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 1, 10.0, 0.0, -10.0), source);
  // The sum is cut to a whole number, not the offset: 60 + 0.9 = 60.9 stays 60, while 60 - 0.9 =
  // 59.1 becomes 59. A fraction below one therefore does nothing upwards but takes one off
  // downwards.
  const QImage up = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 1, 0.9, 0.9, 0.9), source);
  QImage withZero = Mids(4, 3);
  // Puts the limits into one pixel: with -0.9, 0 must stay 0, 255 becomes 254 and 1 becomes 0.
  withZero.setPixel(0, 0, qRgb(0, 255, 1));
  const QImage down = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 1, -0.9, -0.9, -0.9), withZero);
  // Offsets beyond the range stop at 255 and 0 instead of wrapping, and the 0.0 leaves blue alone.
  const QImage over = RunOn(*MakeTask<TPicEditChangeColor>(QImage(), 1, 300.0, -300.0, 0.0), source);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const QRgb s = source.pixel(x, y);
      EXPECT_EQ(shifted.pixel(x, y), qRgb(qRed(s) + 10, qGreen(s), qBlue(s) - 10));
      EXPECT_EQ(up.pixel(x, y), s);
      const QRgb z = withZero.pixel(x, y);
      auto lower = [](int channel) { return channel > 0 ? channel - 1 : 0; };
      EXPECT_EQ(down.pixel(x, y), qRgb(lower(qRed(z)), lower(qGreen(z)), lower(qBlue(z))));
      EXPECT_EQ(over.pixel(x, y), qRgb(255, 0, qBlue(s)));
    }
}

TEST(ColourChangeTaskTest, ProgressPerRowCancelKeepsDoneRowsAndNoPictureIsCodeFour) {
  auto task = MakeTask<Watched>(QImage(), 1, 10.0, 10.0, 10.0);
  RunOn(*task, Mids(3, 4));
  // Four rows, so each finished row adds 25 percent.
  EXPECT_EQ(task->steps, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_EQ(task->Progress(), 100);
  EXPECT_EQ(task->TaskInfo(), MC::Finished());
  // After a normal finish the task no longer holds the picture; the result is in what RunOn
  // returned.
  EXPECT_TRUE(task->ParamTargetImg.isNull());

  auto canceled = MakeTask<Watched>(QImage(), 1, 10.0, 10.0, 10.0);
  canceled->cancelAt = 2;
  const QImage source = Mids(3, 4);
  // A cancelled run returns no picture, but the partly changed one stays in the task.
  EXPECT_TRUE(RunOn(*canceled, source).isNull());
  EXPECT_EQ(canceled->TaskInfo(), MC::Aborted());
  const QImage& kept = canceled->ParamTargetImg;
  ASSERT_EQ(kept.size(), source.size());
  for (int y = 0; y < 4; ++y) {
    const QRgb s = source.pixel(1, y);
    // Rows 0 and 1 were done before the cancel and carry the +10; rows 2 and 3 still equal the
    // source.
    EXPECT_EQ(kept.pixel(1, y), y < 2 ? qRgb(qRed(s) + 10, qGreen(s) + 10, qBlue(s) + 10) : s) << "row " << y;
  }

  auto none = MakeTask<TPicEditChangeColor>();
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());

  // A mode the task does not know leaves the picture as it is and finishes.
  auto unknown = MakeTask<TPicEditChangeColor>(QImage(), 7, 50.0, 50.0, 50.0);
  EXPECT_EQ(RunOn(*unknown, source), source);
  EXPECT_EQ(unknown->Progress(), 100);
  EXPECT_EQ(unknown->TaskInfo(), MC::Finished());
}

namespace {

// The dialog answering as scripted; notes the picture it was shown.
class ScriptedHSV : public WinPicEdit_HSV_IF {
 public:
  explicit ScriptedHSV(std::shared_ptr<Dictionary> answer, QImage* shown) : answer_(std::move(answer)), shown_(shown) {}
  // Says no even when the scripted dictionary says yes. The confirmed cases pass all the same, so
  // the task must take its answer from UserSelectedOK in the dictionary.
  bool IsUserAnserOk() override { return false; }
  QString SigName() override { return QStringLiteral("ChangeColorHSV"); }
  std::shared_ptr<Dictionary> GetSettingDict() override { return answer_; }
  void ShowWithPreviwPicture(const QImage& picture, QWidget*) override { *shown_ = picture; }
  void CloseSetting() override {}

 private:
  std::shared_ptr<Dictionary> answer_;
  // Owned by the test, which has to keep the image alive for as long as the dialog may be shown.
  QImage* shown_;
};

std::shared_ptr<Dictionary> Answer(bool ok, const char* type, const char* key, int64_t value) {
  auto dict = Dictionary::Create();
  dict->SetValue("UserSelectedOK", ok);
  if (type) dict->SetValue("AnsExchangeType", QByteArray(type));
  // Zeroes the six values first; the tested key is set afterwards, or the loop would overwrite it.
  for (const char* k : {"H", "S", "V", "R", "G", "B"}) dict->SetValue(k, int64_t(0));
  dict->SetValue(key, value);
  return dict;
}

}  // namespace

TEST(ColourChangeTaskTest, DialogAnswersSetTheParameters) {
  struct Case {
    const char* name;
    std::shared_ptr<Dictionary> answer;
    bool confirmed;
    int64_t mode;
    double TPicEditChangeColor::*param;
    double value;
  };
  // RGB values are taken as they are, 40 staying 40, while HSV values are percentages, 150
  // becoming 1.5. An answer without a yes or without an exchange type leaves the task at its
  // defaults.
  const std::vector<Case> cases = {
      {"RGB as given", Answer(true, "RGB", "R", 40), true, 1, &TPicEditChangeColor::ParamR, 40},
      {"HSV in percent", Answer(true, "HSV", "S", 150), true, 0, &TPicEditChangeColor::ParamS, 1.5},
      {"cancelled", Answer(false, "RGB", "R", 40), false, 0, &TPicEditChangeColor::ParamR, 0},
      {"no exchange type", Answer(true, nullptr, "R", 40), false, 0, &TPicEditChangeColor::ParamR, 0},
  };
  const QImage picture = Mids(400, 100);
  for (const Case& c : cases) {
    QImage shown;
    // The scope lasts for one pass of the loop, so each case gets a dialog with its own answer.
    const ServiceScope scope = WinPicEdit_HSV_IF::SetFactory(
        [&](QWidget*) { return std::make_unique<ScriptedHSV>(c.answer, &shown); });
    auto task = MakeTask<TPicEditChangeColor>();
    EXPECT_EQ(task->OpenSettingWindow(picture), c.confirmed) << c.name;
    EXPECT_EQ(task->ParamColorMode, c.mode) << c.name;
    EXPECT_EQ((*task).*c.param, c.value) << c.name;
    // The dialog gets a reduced picture: 400 x 100 is halved to 200 x 50.
    EXPECT_EQ(shown.size(), QSize(200, 50)) << c.name;
    EXPECT_EQ(task->GetPreviewOfResult().isNull(), !c.confirmed) << c.name;
  }
  // Without a dialog, or without a picture, there is nothing to ask.
  {
    const ServiceScope none = WinPicEdit_HSV_IF::SetFactory(nullptr);
    EXPECT_FALSE(MakeTask<TPicEditChangeColor>()->OpenSettingWindow(picture));
  }
  // With no picture the task must return before it asks for a dialog, so a call of this factory
  // fails the test.
  const ServiceScope scope = WinPicEdit_HSV_IF::SetFactory([](QWidget*) -> std::unique_ptr<WinPicEdit_HSV_IF> {
    ADD_FAILURE() << "no dialog without a picture";
    return nullptr;
  });
  EXPECT_FALSE(MakeTask<TPicEditChangeColor>()->OpenSettingWindow(QImage()));
}

TEST(ColourChangeTaskTest, ArchiveCarriesSixParametersModeAndReadableText) {
  // Registered first, because the class identifier is looked up in the registry below.
  PicEditRegistration::Register();
  auto rgb = MakeTask<TPicEditChangeColor>(Mids(2, 2), 1, -20.0, 0.0, 15.0);
  EXPECT_EQ(ClassRegistry::IdentifierOf(*rgb), TPicEditChangeColor::kClassId);
  auto dict = DictionaryServices::Dictionary_InitDictWithArchive(rgb->Archive());
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->Value("Class:TPicEditChangeColor").ToBoolean());
  EXPECT_EQ(dict->Value("ArchiveInfoText").ToString(), QStringLiteral("R：-20 G：0 B：15"));

  auto hsv = MakeTask<TPicEditChangeColor>(QImage(), 0, 0.25, 1.2, 1.0);
  // Set although the mode is HSV: the copy must carry the parameters of the unused mode as well.
  hsv->ParamR = 3.5;
  hsv->ParamB = -7;
  // The text rounds to one decimal and drops a leading or trailing zero, so 0.25 reads .3 and 1.0
  // reads 1. The copy below still has 0.25, so the text is for reading and not the source of the
  // values.
  EXPECT_EQ(DictionaryServices::Dictionary_InitDictWithArchive(hsv->Archive())->Value("ArchiveInfoText").ToString(),
            QStringLiteral("色相：.3 彩度：1.2 明度：1"));
  auto copy = std::dynamic_pointer_cast<TPicEditChangeColor>(hsv->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamColorMode, 0);
  EXPECT_EQ(std::vector<double>({copy->ParamH, copy->ParamS, copy->ParamV, copy->ParamR, copy->ParamG, copy->ParamB}),
            std::vector<double>({0.25, 1.2, 1.0, 3.5, 0.0, -7.0}));
  EXPECT_EQ(copy->TaskName(), MC::Act_AdjustColor());
  auto rgbCopy = std::dynamic_pointer_cast<TPicEditChangeColor>(rgb->Copy());
  ASSERT_TRUE(rgbCopy);
  // The original held a 2 x 2 picture; a copy carries the settings without it.
  EXPECT_TRUE(rgbCopy->ParamTargetImg.isNull());
  EXPECT_EQ(rgbCopy->ParamColorMode, 1);

  // Another's dictionary changes nothing; a missing parameter is the reader's error.
  auto other = Dictionary::Create();
  // Lacks the class entry checked above, so its ParamR must be ignored and 3.5 stays.
  other->SetValue("ParamR", 99.0);
  copy->InitWithArchive(DictionaryServices::Dictionary_Description(other));
  EXPECT_EQ(copy->ParamR, 3.5);
  // This dictionary still has its class entry and is therefore read, which is what makes the
  // missing key an error.
  dict->Remove("ParamV");
  EXPECT_THROW(copy->InitWithArchive(DictionaryServices::Dictionary_Description(dict)), KeyNotFoundException);
}

}  // namespace ColourChangeTests
