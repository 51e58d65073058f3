/*
 * Drives the real rotate dialog inside its modal loop and checks the answer it gives, the settings
 * it stores and the preview it draws. Most tests go through Use, which queues the test's actions,
 * runs the dialog until one of its buttons ends it, and returns its dictionary. Settings persist
 * between openings in PicEditPrefCenter under kName, which lets a test reopen the dialog or plant
 * a damaged entry first. The last test opens the dialog through TPicEditRotate instead and checks
 * which values reach the task.
 */
#include "picedit/PicEditPrefCenter.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/WinPicEdit_Turn.h"

#include "core/DictionaryServices.h"
#include "core/PictureObject.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "widgets/ColorWell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// The key the dialog keeps its settings under; the tests use it to look into the store and to
// plant entries.
const QString kName = QStringLiteral("TurnPictureWithRadian");

// Each test starts from an empty settings store in a settings folder of its own.
class RotateDialogTest : public testing::Test {
 protected:
  // The members are built before this body runs and destroyed after the destructor's body, so both
  // discards happen while the temporary settings folder is in place.
  RotateDialogTest() { PicEditPrefCenter::DiscardPicEditPrefCenter(); }
  ~RotateDialogTest() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }

  // Shows a dialog on picture (modal, as the task shows it), lets act work in it, then answers.
  static std::shared_ptr<Dictionary> Use(const QImage& picture, const std::function<void(WinPicEdit_Turn&)>& act) {
    WinPicEdit_Turn dialog;
    dialog.ParmPreviewPic = picture;
    // Queued before exec() because exec() blocks; the timer fires once the modal loop runs. The
    // action has to end with Execute or Cancel, or exec() keeps waiting. Capturing by reference
    // works since this scope stays alive until exec() returns.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    dialog.exec();
    return dialog.GetSettingDict();
  }
  static void Execute(WinPicEdit_Turn& dialog) { dialog.ExecuteButton()->click(); }
  static void Cancel(WinPicEdit_Turn& dialog) { dialog.CancelButton()->click(); }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedDialogs dialogs_;
};

TEST_F(RotateDialogTest, AngleTextIsReadAsWholeDegreesWithinATurn) {
  const struct {
    const char* text;
    // The fraction is cut toward zero, text after the leading number is ignored, and whole turns
    // are taken off with the sign kept: -30.7 gives -30, -370 gives -10, and 725 - 720 gives 5.
    int64_t degrees;
  } cases[] = {{"370", 10}, {"-30.7", -30}, {"abc", 0}, {"12ab", 12}, {"-370", -10}, {"725", 5}};
  for (const auto& c : cases) {
    const auto answer = Use(QImage(), [&](WinPicEdit_Turn& dialog) {
      dialog.EFAngle()->setText(QString::fromLatin1(c.text));
      EXPECT_EQ(dialog.Angle(), c.degrees) << c.text;
      Execute(dialog);
    });
    ASSERT_TRUE(answer);
    // A confirmed angle is stored as an integer, while the default written at first use is a
    // double.
    EXPECT_EQ(answer->Value("R").Kind(), VarKind::Int64) << c.text;
    EXPECT_EQ(answer->Value("R").ToInt64(), c.degrees) << c.text;
  }
  // 370 previews as 10: the same picture as typing 10.
  QImage at370, at10;
  Use(QImage(), [&](WinPicEdit_Turn& dialog) {
    dialog.EFAngle()->setText(QStringLiteral("370"));
    at370 = dialog.GetPreviewOfResult();
    dialog.EFAngle()->setText(QStringLiteral("10"));
    at10 = dialog.GetPreviewOfResult();
    Cancel(dialog);
  });
  // Two null images compare equal, so the comparison below means something only if a preview
  // exists.
  EXPECT_FALSE(at10.isNull());
  EXPECT_EQ(at370, at10);
}

TEST_F(RotateDialogTest, ExecuteStoresTheSettingsAndTheNextOpeningShowsThem) {
  // The answer has to be queued before OpenSelector asks for a colour inside the dialog.
  dialogs_->colorAnswers.push_back(QColor(255, 0, 0));
  const auto answer = Use(QImage(), [](WinPicEdit_Turn& dialog) {
    dialog.EFAngle()->setText(QStringLiteral("30"));
    dialog.CBReSize()->click();
    dialog.CanBGColor()->OpenSelector();
    Execute(dialog);
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Value("R").ToInt64(), 30);
  EXPECT_TRUE(answer->Value("Resize").ToBoolean());
  EXPECT_EQ(answer->Value("BackC").ToQColor(), QColor(255, 0, 0));
  EXPECT_TRUE(answer->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(dialogs_->colorAsks.front().prompt, QString());

  // Reopened: the stored values are shown; Cancel after changes stores nothing.
  const auto canceled = Use(QImage(), [](WinPicEdit_Turn& dialog) {
    EXPECT_EQ(dialog.EFAngle()->text(), QStringLiteral("30"));
    EXPECT_TRUE(dialog.CBReSize()->isChecked());
    EXPECT_EQ(dialog.CanBGColor()->SelColor, QColor(255, 0, 0));
    dialog.EFAngle()->setText(QStringLiteral("99"));
    // The box was restored as checked, so this click clears it; the stored true below shows that
    // the change was dropped.
    dialog.CBReSize()->click();
    Cancel(dialog);
  });
  ASSERT_TRUE(canceled);
  EXPECT_FALSE(canceled->Value("UserSelectedOK").ToBoolean());
  const auto stored = PicEditPrefCenter::GetDict(kName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value("R").ToInt64(), 30);
  EXPECT_TRUE(stored->Value("Resize").ToBoolean());
}

TEST_F(RotateDialogTest, TheFirstUseStoresTheDefaultsEvenWhenCancelled) {
  const auto answer = Use(QImage(), Cancel);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());
  const auto stored = PicEditPrefCenter::GetDict(kName);
  ASSERT_TRUE(stored);
  // The default angle is a double, unlike the integer Execute stores, so the dialog has to read
  // both kinds; 0.0 shows as "0".
  EXPECT_EQ(stored->Value("R").Kind(), VarKind::Double);
  EXPECT_EQ(stored->Value("R").ToDouble(), 0.0);
  EXPECT_FALSE(stored->Value("Resize").ToBoolean());
  EXPECT_EQ(stored->Value("BackC").ToQColor(), QColor(0, 0, 0));
  Use(QImage(), [](WinPicEdit_Turn& dialog) {
    EXPECT_EQ(dialog.EFAngle()->text(), QStringLiteral("0"));
    Cancel(dialog);
  });
}

TEST_F(RotateDialogTest, AStoredEntryLackingKeysTakesTheirDefaults) {
  auto damaged = PicEditPrefCenter::CreateDict(kName);
  // R holds bytes that are no number and Resize is left out, so two of the three settings fall
  // back to defaults, matching the two log rows expected below. The valid BackC must survive its
  // damaged neighbours.
  damaged->SetValue("R", QByteArray("twelve"));
  damaged->SetValue("BackC", QColor(0, 0, 255));
  PicEditPrefCenter::SetDict(kName, damaged);
  TestSupport::LogCapture log;
  Use(QImage(), [](WinPicEdit_Turn& dialog) {
    EXPECT_EQ(dialog.EFAngle()->text(), QStringLiteral("0"));
    EXPECT_FALSE(dialog.CBReSize()->isChecked());
    EXPECT_EQ(dialog.CanBGColor()->SelColor, QColor(0, 0, 255));
    Cancel(dialog);
  });
  EXPECT_EQ(log.Take(QStringLiteral("WinPicEdit_Turn|")).size(), 2);
}

TEST_F(RotateDialogTest, PreviewBaseFitsTheCanvasAtSinglePrecision) {
  const struct {
    // The picture is scaled to fit with its proportions kept, and small ones are enlarged: 640 x
    // 480 is scaled by 200 / 640 = 0.3125 to 200 x 150, and 50 x 50 grows to 189 x 189. Widths
    // reach 200, so it is the height that limits the squares.
    QSize picture, base;
  } cases[] = {{{400, 100}, {200, 50}}, {{640, 480}, {200, 150}}, {{50, 50}, {189, 189}}, {{1000, 1000}, {189, 189}}};
  for (const auto& c : cases) {
    QImage picture(c.picture, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    Use(picture, [&](WinPicEdit_Turn& dialog) {
      // The first preview is there as soon as the dialog shows; at angle 0 it is the base.
      const QImage preview = dialog.GetPreviewOfResult();
      EXPECT_EQ(preview.size(), c.base) << c.picture.width();
      // The picture is plain green, so the red corner belongs to a marking the preview adds; the
      // centre pixel shows the picture itself.
      EXPECT_EQ(preview.pixel(0, 0), qRgb(255, 0, 0));
      EXPECT_EQ(preview.pixel(preview.width() / 2, preview.height() / 2), qRgb(0, 255, 0));
      Cancel(dialog);
    });
  }
}

// A see-through picture is previewed see-through, over the backdrop the picture views show
// through a see-through picture (never laid on white).
TEST_F(RotateDialogTest, ASeeThroughPictureIsPreviewedOverTheViewsBackdrop) {
  QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  // Only the right half is made opaque green. At 200 x 100 the picture is previewed at its own
  // size, so preview coordinates are picture coordinates.
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) picture.setPixel(x, y, qRgb(0, 255, 0));
  Use(picture, [&](WinPicEdit_Turn& dialog) {
    const QImage preview = dialog.GetPreviewOfResult();
    ASSERT_EQ(preview.size(), QSize(200, 100));
    // The preview keeps its alpha; the grey checked below appears only once the canvas draws it.
    EXPECT_EQ(qAlpha(preview.pixel(50, 50)), 0);
    // The canvas, at the dialog's top left, holds the preview centred.
    QWidget* canvas = dialog.childAt(QPoint(120, 100));
    ASSERT_TRUE(canvas);
    const QImage shown = canvas->grab().toImage();
    const int row = shown.height() / 2;
    // With the preview centred, 50 pixels left and right of the middle are its columns 50 and 150,
    // one in each half.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2 - 50, row), QColor(128, 128, 128));
    EXPECT_EQ(shown.pixelColor(shown.width() / 2 + 50, row), QColor(0, 255, 0));
    Cancel(dialog);
  });
}

TEST_F(RotateDialogTest, TheTaskTakesTheConfirmedSettings) {
  auto task = MakeTask<TPicEditRotate>();
  QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  // The task makes the dialog itself, so the callback has to find it as the active modal widget.
  // It is queued first because OpenSettingWindow does not return until the dialog is answered.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<WinPicEdit_Turn*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->EFAngle()->setText(QStringLiteral("370"));
    dialog->ExecuteButton()->click();
  });
  EXPECT_TRUE(task->OpenSettingWindow(picture));
  // The task receives the reduced angle, 370 - 360 = 10, not the typed text.
  EXPECT_EQ(task->ParamAngle, 10.0);
  EXPECT_FALSE(task->ParamShouldResizeCanvas);
  EXPECT_EQ(task->ParamBGColor, QColor(0, 0, 0));
  EXPECT_FALSE(task->GetPreviewOfResult().isNull());
  const auto archived = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->Value("ParamAngle").ToDouble(), 10.0);

  // Cancel leaves the task as it is.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<WinPicEdit_Turn*>(QApplication::activeModalWidget())) {
      dialog->EFAngle()->setText(QStringLiteral("45"));
      dialog->CancelButton()->click();
    }
  });
  // The 45 typed before Cancel must not get through, so the angle stays at the 10 confirmed
  // earlier.
  EXPECT_FALSE(task->OpenSettingWindow(picture));
  EXPECT_EQ(task->ParamAngle, 10.0);
}

}  // namespace
