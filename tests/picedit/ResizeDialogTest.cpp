/*
 * Drives the resize dialog through its real widgets and checks the labels, the rule it builds, the
 * preview and what it leaves in the settings store. The dialog is modal, so each test that shows
 * it queues its actions on a zero timer first; they run inside the dialog's own event loop, and
 * the show call returns once the dialog is closed. Use wraps that sequence and hands back the
 * settings after OK. Tests that reopen the dialog depend on the store filled by an earlier OK or
 * by SetDict, and the fixture clears that store around each test.
 */
#include "picedit/PicEditPrefCenter.h"
#include "picedit/TPicEditResizer.h"
#include "picedit/WinPicEdit_Resizer.h"

#include "core/Coordinates.h"
#include "messages/MC.h"
#include "picview/MivoImgView.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

using Method = PictureResizer::eResizeMethod;
using Unit = PictureResizer::eUnit;
using Clip = PictureResizer::eClipMethod;

// Serves both as the store's key for the dialog's dictionary and as the EditFunctionName expected
// inside it.
const QString kResizerName = QStringLiteral("PictureResizer");
const QColor kInvalidRed(255, 0, 0);
const QColor kValidBlack(0, 0, 0);

QImage Source(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(qRgb(40, 90, 160));
  return picture;
}

// Each test starts from an empty settings store in a settings folder of its own.
class ResizeDialogTest : public testing::Test {
 protected:
  // config_ is a member, so it exists before this body runs and is destroyed after the
  // destructor's body. Both discards therefore happen while the test's own settings folder is in
  // place, and no entry held in memory reaches the next test.
  ResizeDialogTest() { PicEditPrefCenter::DiscardPicEditPrefCenter(); }
  ~ResizeDialogTest() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }

  // Shows a dialog on picture as the resize task does, lets act work in it (a dialog act leaves
  // open is cancelled), and answers the settings after OK, null after Cancel.
  static std::shared_ptr<Dictionary> Use(const QImage& picture, const std::function<void(WinPicEdit_Resizer&)>& act) {
    WinPicEdit_Resizer dialog;
    // Must be queued before the show call, which does not return until the dialog is closed. The
    // captured references stay valid because dialog and act outlive that call.
    QTimer::singleShot(0, &dialog, [&] {
      act(dialog);
      // Without this click a dialog that act left open would keep the show call waiting forever.
      // After OK or close the dialog is hidden and the click is skipped, so it can't overrule the
      // answer.
      if (dialog.isVisible()) dialog.PushButton2()->click();
    });
    dialog.ShowWithPreviwPicture(picture, nullptr);
    // Asked for before CloseSetting, while the dialog still has its final state; GetSettingDict
    // also adds the window's place to the dictionary.
    const auto answer = dialog.IsUserAnserOk() ? dialog.GetSettingDict() : nullptr;
    dialog.CloseSetting();
    return answer;
  }
  // Types text over the field's whole text, one keystroke at a time: each edit the user makes.
  static void Type(QLineEdit* field, const QString& text) {
    for (qsizetype n = 1; n <= text.size(); ++n) {
      // setText does not emit textEdited, so the signal is sent by hand to reach the handlers a
      // key press would reach. Each round sets the prefix afresh: if the dialog has rewritten the
      // field, the next step does not build on the rewritten text.
      field->setText(text.left(n));
      emit field->textEdited(field->text());
    }
  }
  static QColor TextColour(QWidget* widget, QPalette::ColorRole role) { return widget->palette().color(role); }
  static QString Labels(WinPicEdit_Resizer& d) {
    return d.STResizedWidth()->text() + QLatin1Char('/') + d.STResizedHeight()->text();
  }
  static QString Fields(WinPicEdit_Resizer& d) { return d.TFWidth()->text() + QLatin1Char('/') + d.TFHeight()->text(); }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
};

TEST_F(ResizeDialogTest, OpensWithTheSourceSizesOnTheWidthAndHeightPage) {
  Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    EXPECT_EQ(d.windowTitle(), MC::Act_AdjustSize());
    EXPECT_EQ(d.minimumSize(), QSize(640, 380));
    EXPECT_EQ(Fields(d), QStringLiteral("1920/1080"));
    EXPECT_EQ(d.CmSizeMaxSel()->currentText(), QStringLiteral("1920"));
    EXPECT_EQ(d.STSourceWidth()->text(), QStringLiteral("1920px"));
    EXPECT_EQ(d.STSourceHeight()->text(), QStringLiteral("1080px"));
    EXPECT_EQ(Labels(d), QStringLiteral("1920px (100%)/1080px (100%)"));
    // Page 1 holds the width and height fields, page 0 the maximum size.
    EXPECT_EQ(d.TPSetting()->currentIndex(), 1);
    EXPECT_TRUE(d.BBLock()->isChecked());
    EXPECT_TRUE(d.PBOK()->isEnabled());
    EXPECT_FALSE(d.PPOption()->isVisible());
    EXPECT_EQ(d.PopUnit()->currentText(), QStringLiteral("px"));
  });
}

TEST_F(ResizeDialogTest, TheLockKeepsTheProportionsInPixelsAndCopiesPercent) {
  Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    Type(d.TFWidth(), QStringLiteral("960"));
    // 960 x 1080 / 1920 = 540. The lock works in both directions: below, a height of 270 gives 270
    // x 1920 / 1080 = 480.
    EXPECT_EQ(d.TFHeight()->text(), QStringLiteral("540"));
    EXPECT_EQ(Labels(d), QStringLiteral("960px (50%)/540px (50%)"));
    Type(d.TFHeight(), QStringLiteral("270"));
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("480"));

    d.PopUnit()->setCurrentIndex(1);
    // Switching the unit converts the values instead of keeping the digits: 480 of 1920 and 270 of
    // 1080 are both 25 percent.
    EXPECT_EQ(Fields(d), QStringLiteral("25/25"));
    Type(d.TFWidth(), QStringLiteral("50"));
    EXPECT_EQ(d.TFHeight()->text(), QStringLiteral("50"));
    EXPECT_EQ(Labels(d), QStringLiteral("960px (50%)/540px (50%)"));

    // Unlocked, only the field typed in changes; locking again copies the width.
    d.BBLock()->click();
    EXPECT_FALSE(d.CanLock()->isVisibleTo(&d));
    Type(d.TFWidth(), QStringLiteral("75"));
    EXPECT_EQ(Fields(d), QStringLiteral("75/50"));
    d.BBLock()->click();
    EXPECT_EQ(Fields(d), QStringLiteral("75/75"));
    EXPECT_TRUE(d.CanLock()->isVisibleTo(&d));

    // In pixels, locking again derives the height from the width and the source's proportions.
    d.PopUnit()->setCurrentIndex(0);
    // 75 percent of 1920 is 1440 and of 1080 is 810.
    EXPECT_EQ(Fields(d), QStringLiteral("1440/810"));
    d.BBLock()->click();
    Type(d.TFWidth(), QStringLiteral("960"));
    EXPECT_EQ(Fields(d), QStringLiteral("960/810"));
    d.BBLock()->click();
    EXPECT_EQ(Fields(d), QStringLiteral("960/540"));
    // The rule itself has to follow as well, since relocking changes the height without any typing
    // in that field.
    EXPECT_EQ(d.Rs().Unit, Unit::Pixel);
    EXPECT_EQ(d.Rs().Height, 540);
  });
}

TEST_F(ResizeDialogTest, TypedNumbersAreLimitedAndImpossibleSizesShowRedWithOkOff) {
  Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    // Valid and invalid states are read from several widgets at once, so one that missed the
    // update shows up. Labels draw with the WindowText role and line edits with Text, hence the
    // two roles.
    const auto expectValid = [&d](bool valid) {
      const QColor colour = valid ? kValidBlack : kInvalidRed;
      EXPECT_EQ(TextColour(d.STResizedWidth(), QPalette::WindowText), colour);
      EXPECT_EQ(TextColour(d.TFWidth(), QPalette::Text), colour);
      EXPECT_EQ(d.CmSizeMaxSel()->font().bold(), !valid);
      EXPECT_EQ(d.PBOK()->isEnabled(), valid);
    };
    Type(d.TFWidth(), QStringLiteral("12000"));
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("10000"));
    Type(d.TFWidth(), QStringLiteral("-3"));
    // The negative number is raised to 0, which is still no usable width, so the field is limited
    // and marked invalid at the same time.
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("0"));
    expectValid(false);
    Type(d.TFWidth(), QStringLiteral("abc"));
    // Text that is not a number stays as typed, so the user can correct it; the preview is emptied
    // meanwhile.
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("abc"));
    expectValid(false);
    EXPECT_TRUE(d.IVPreview()->Image().isNull());
    // A valid number has to undo all of it: colour, bold font, OK button and preview.
    Type(d.TFWidth(), QStringLiteral("960"));
    expectValid(true);
    EXPECT_FALSE(d.IVPreview()->Image().isNull());

    d.PopUnit()->setCurrentIndex(1);
    Type(d.TFWidth(), QStringLiteral("500"));
    // In percent the upper limit is 400, against 10000 in pixels.
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("400"));
    // Only the height's side is out of range here.
    d.BBLock()->click();
    // 0.01 percent of 1080 is 0.108, which rounds to 0 pixels. The width stays at 400 percent,
    // 7680 pixels, and is valid; with the lock on it would have followed the height.
    Type(d.TFHeight(), QStringLiteral("0.01"));
    EXPECT_EQ(TextColour(d.STResizedHeight(), QPalette::WindowText), kInvalidRed);
    EXPECT_EQ(TextColour(d.STResizedWidth(), QPalette::WindowText), kValidBlack);
    EXPECT_FALSE(d.PBOK()->isEnabled());
  });
}

TEST_F(ResizeDialogTest, SwitchingTheUnitRoundsEachWay) {
  Use(Source(1000, 500), [](WinPicEdit_Resizer& d) {
    Type(d.TFWidth(), QStringLiteral("333"));
    d.PopUnit()->setCurrentIndex(1);
    // 333 of 1000 is 33.3 percent, shown as 33, and 33 percent of 1000 is 330. The round trip does
    // not restore the number first typed.
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("33"));
    EXPECT_EQ(d.Rs().Unit, Unit::Percent);
    d.PopUnit()->setCurrentIndex(0);
    EXPECT_EQ(d.TFWidth()->text(), QStringLiteral("330"));
  });
}

TEST_F(ResizeDialogTest, TheMaximumSizePageFitsIntoASquare) {
  Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    d.TPSetting()->setCurrentIndex(0);
    Type(d.CmSizeMaxSel()->lineEdit(), QStringLiteral("640"));
    // One number fills both sides of the box, and MaxBox with Trim leaves no margin: 640/1920 is a
    // third, so 1080 becomes 360.
    EXPECT_EQ(d.Rs().ResizeMethod, Method::MaxBox);
    EXPECT_EQ(d.Rs().ClipMethod, Clip::Trim);
    EXPECT_EQ(d.Rs().Unit, Unit::Pixel);
    EXPECT_EQ(d.Rs().Width, 640);
    EXPECT_EQ(d.Rs().Height, 640);
    EXPECT_EQ(Labels(d), QStringLiteral("640px (33.33%)/360px (33.33%)"));

    // A choice from the list counts at once.
    const int item = d.CmSizeMaxSel()->findText(QStringLiteral("1024"));
    d.CmSizeMaxSel()->setCurrentIndex(item);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // test sends it.
    emit d.CmSizeMaxSel()->activated(item);
    EXPECT_EQ(Labels(d), QStringLiteral("1024px (53.33%)/576px (53.33%)"));

    Type(d.CmSizeMaxSel()->lineEdit(), QStringLiteral("12000"));
    EXPECT_EQ(d.CmSizeMaxSel()->currentText(), QStringLiteral("10000"));
  });
}

TEST_F(ResizeDialogTest, ThePreviewIsDrawnAtTheScaleItIsShownAt) {
  Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    // The expected scales are computed from the view's actual size, which depends on the layout,
    // and not from fixed numbers.
    const QSize view = d.IVPreview()->size();
    // Unlocked, so that width and height can be set independently of each other.
    d.BBLock()->click();
    const auto show = [&d](int width, int height) {
      Type(d.TFWidth(), QString::number(width));
      Type(d.TFHeight(), QString::number(height));
    };
    show(100, 100);
    EXPECT_EQ(d.STPreviewScale()->text(), QStringLiteral("プレビュー@100%"));
    EXPECT_EQ(d.IVPreview()->Image().size(), QSize(100, 100));
    EXPECT_EQ(d.IVPreview()->ResizeScale(), 1.0);

    // Fits at 100 %, but covers more than three quarters of the view's width.
    const int wide = int(view.width() * 0.9);
    show(wide, 50);
    EXPECT_EQ(d.STPreviewScale()->text(), QStringLiteral("プレビュー@75%"));
    EXPECT_EQ(d.IVPreview()->Image().width(), std::lround(wide * 0.75));

    // Larger than the view: three quarters of the fitting scale, the full result never made.
    show(1920, 1080);
    // As an example, a view of 640 x 360 would fit 1920 x 1080 at a third; three quarters of that
    // is 0.25, giving a preview of 480 x 270.
    const double scale = 0.75 * std::min(view.width() / 1920.0, view.height() / 1080.0);
    EXPECT_DOUBLE_EQ(d.PreviewScale(), scale);
    EXPECT_EQ(d.STPreviewScale()->text(), QStringLiteral("プレビュー@%1%").arg(std::lround(scale * 100)));
    EXPECT_EQ(d.IVPreview()->Image().size(), QSize(int(std::lround(1920 * scale)), int(std::lround(1080 * scale))));
    // The picture is already drawn at its display size, so the view must not scale it a second
    // time.
    EXPECT_EQ(d.IVPreview()->ResizeScale(), 1.0);
    EXPECT_EQ(d.IVPreview()->Selection().w, 0);
  });
}

TEST_F(ResizeDialogTest, TheOptionsUnlockAndTheirRuleBringsTheMaximumPageBack) {
  const auto answer = Use(Source(400, 200), [](WinPicEdit_Resizer& d) {
    d.DTOption()->click();
    EXPECT_TRUE(d.PPOption()->isVisible());
    EXPECT_FALSE(d.BBLock()->isChecked());
    // Opening the options released the lock; it is set again here so that the closing click has a
    // locked state to preserve.
    d.BBLock()->click();
    d.DTOption()->click();
    EXPECT_FALSE(d.PPOption()->isVisible());
    EXPECT_TRUE(d.BBLock()->isChecked()) << "closing leaves the lock alone";
    // The label opens them as the triangle does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), d.StaticText9()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.StaticText9(), &press);
    EXPECT_TRUE(d.PPOption()->isVisible());

    // Reopening the options released the lock again, so the two sides can form a square box
    // although the source is 2:1.
    Type(d.TFWidth(), QStringLiteral("100"));
    Type(d.TFHeight(), QStringLiteral("100"));
    d.RBScaleMethod(1)->click();
    // Button 1 selects MaxBox. Without a clip choice the canvas stays 100 x 100, and the
    // percentages compare that canvas with the source: 100/400 and 100/200.
    EXPECT_EQ(Labels(d), QStringLiteral("100px (25%)/100px (50%)"));
    d.CBClipTrim()->click();
    EXPECT_EQ(d.Rs().ResizeMethod, Method::MaxBox);
    EXPECT_EQ(d.Rs().ClipMethod, Clip::Trim);
    EXPECT_EQ(Labels(d), QStringLiteral("100px (25%)/50px (25%)"));
    d.RBScaleMethod(2)->click();
    d.CBClipExtend()->click();
    // Button 2 selects MinBox. The larger factor 0.5 makes the image 200 x 100, and Extend widens
    // the canvas to hold it.
    EXPECT_EQ(Labels(d), QStringLiteral("200px (50%)/100px (50%)"));
    d.RBScaleMethod(1)->click();
    d.PBOK()->click();
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Value("TPSettingValue").ToInt64(), 1);
  // The stored page is 1, but the stored rule is a MaxBox one, and that decides: the dialog opens
  // on page 0.
  Use(Source(400, 200), [](WinPicEdit_Resizer& d) {
    EXPECT_EQ(d.TPSetting()->currentIndex(), 0);
    EXPECT_EQ(d.Rs().ResizeMethod, Method::MaxBox);
  });
}

TEST_F(ResizeDialogTest, OkStoresTheRuleThePageAndThePlaceAndCancelStoresNothing) {
  const auto answer = Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    Type(d.TFWidth(), QStringLiteral("960"));
    d.PBOK()->click();
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Value("EditFunctionName").ToString(), kResizerName);
  PictureResizer stored;
  stored.InitWithArchive(answer->Value("Resizer").ToText());
  EXPECT_EQ(stored.Width, 960);
  EXPECT_EQ(stored.Height, 540);
  EXPECT_EQ(stored.Unit, Unit::Pixel);
  EXPECT_EQ(answer->Value("TPSettingValue").ToInt64(), 1);
  const QByteArray place = answer->Value("WindowPosition").ToText();
  // The size is settled before the bytes are turned back into a rectangle, which must be at least
  // the dialog's minimum of 640 x 380.
  ASSERT_EQ(place.size(), 32);
  Coordinates::sRect rect;
  ASSERT_TRUE(Coordinates::FromBytes(place, rect));
  EXPECT_GE(rect.w, 640);
  EXPECT_GE(rect.h, 380);
  // The store holds the dialog's own dictionary: what GetSettingDict added is there too.
  const auto kept = PicEditPrefCenter::GetDict(kResizerName);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->HasKey("WindowPosition"));

  // The fields start from the picture again; Cancel after a change stores nothing.
  EXPECT_FALSE(Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    // The stored width of 960 is not put back into the fields; they follow the new picture.
    EXPECT_EQ(Fields(d), QStringLiteral("1920/1080"));
    Type(d.TFWidth(), QStringLiteral("100"));
  }));
  // The window manager's close is a Cancel too.
  EXPECT_FALSE(Use(Source(1920, 1080), [](WinPicEdit_Resizer& d) {
    Type(d.TFWidth(), QStringLiteral("200"));
    // close hides the dialog, so Use finds nothing left to click and the null answer comes from
    // the close itself.
    d.close();
    EXPECT_FALSE(d.isVisible());
  }));
  PictureResizer after;
  after.InitWithArchive(PicEditPrefCenter::GetDict(kResizerName)->Value("Resizer").ToText());
  // Still the confirmed width, neither the 100 nor the 200 typed in the two cancelled dialogs.
  EXPECT_EQ(after.Width, 960);
}

TEST_F(ResizeDialogTest, AStoredPlaceOffTheScreenComesBackInside) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  auto dict = PicEditPrefCenter::CreateDict(kResizerName);
  dict->SetValue("Resizer", PictureResizer().Archive());
  // The width of 700 fits and is kept, and the height is cut to the available area. The window is
  // then moved left until its right edge meets the area's, and down to its top. On an area 1920
  // wide starting at 0, x becomes 1220.
  dict->SetValue("WindowPosition", Coordinates::ToBytes(Coordinates::sRect{5000, -40, 700, 50000}));
  PicEditPrefCenter::SetDict(kResizerName, dict);
  // The constructor reads the store, so the entry has to be in place before this line; the dialog
  // is never shown here.
  WinPicEdit_Resizer dialog;
  EXPECT_EQ(dialog.size(), QSize(700, area.height()));
  EXPECT_EQ(dialog.pos(), QPoint(area.width() - 700, area.top()));
}

TEST_F(ResizeDialogTest, AStoredEntryWithoutARuleStartsFromTheNeutralOne) {
  TestSupport::LogCapture log;
  auto dict = PicEditPrefCenter::CreateDict(kResizerName);
  dict->SetValue("TPSettingValue", 0);
  PicEditPrefCenter::SetDict(kResizerName, dict);
  WinPicEdit_Resizer dialog;
  // The page comes from the stored entry even though the rule is missing from it.
  EXPECT_EQ(dialog.TPSetting()->currentIndex(), 0);
  EXPECT_EQ(dialog.Rs().ResizeMethod, Method::FitInBox);
  EXPECT_EQ(dialog.Rs().Width, 100);
  EXPECT_EQ(log.Take("!"), QStringList{QStringLiteral("!PictureResizer|Invalid archived string.")});
}

TEST_F(ResizeDialogTest, WithoutAPictureItKeepsItsPlaceholdersAndOkStoresTheRestoredRule) {
  auto dict = PicEditPrefCenter::CreateDict(kResizerName);
  dict->SetValue("Resizer", PictureResizer(640, 640, Method::MaxBox, Unit::Pixel, Clip::Trim).Archive());
  PicEditPrefCenter::SetDict(kResizerName, dict);
  const auto answer = Use(QImage(), [](WinPicEdit_Resizer& d) {
    EXPECT_EQ(d.STSourceWidth()->text(), QStringLiteral("640px"));
    // 640 and 480 are placeholder texts of the labels and not the stored rule, whose height is 640
    // as well.
    EXPECT_EQ(d.STResizedHeight()->text(), QStringLiteral("480px (100%)"));
    // Nothing to take proportions from: pixels stay as typed; percent is copied.
    d.TPSetting()->setCurrentIndex(1);
    Type(d.TFWidth(), QStringLiteral("300"));
    EXPECT_EQ(Fields(d), QStringLiteral("300/"));
    d.PopUnit()->setCurrentIndex(1);
    EXPECT_EQ(Fields(d), QStringLiteral("300/"));
    // The first click unlocks and the second locks again; it is the locking that copies the width
    // to the height.
    d.BBLock()->click();
    d.BBLock()->click();
    EXPECT_EQ(Fields(d), QStringLiteral("300/300"));
    EXPECT_TRUE(d.IVPreview()->Image().isNull());
    d.PBOK()->click();
  });
  ASSERT_TRUE(answer);
  PictureResizer stored;
  stored.InitWithArchive(answer->Value("Resizer").ToText());
  // Typing without a picture did not alter the rule, so OK writes back the one that was restored.
  EXPECT_EQ(stored.ResizeMethod, Method::MaxBox);
  EXPECT_EQ(stored.Width, 640);
}

TEST_F(ResizeDialogTest, ClosingLetsGoOfThePreview) {
  WinPicEdit_Resizer dialog;
  QTimer::singleShot(0, &dialog, [&] {
    // Shows that there was a preview to release; otherwise the null check after CloseSetting would
    // prove nothing.
    EXPECT_FALSE(dialog.IVPreview()->Image().isNull());
    dialog.PBOK()->click();
  });
  dialog.ShowWithPreviwPicture(Source(300, 200), nullptr);
  EXPECT_TRUE(dialog.IsUserAnserOk());
  dialog.CloseSetting();
  EXPECT_TRUE(dialog.IVPreview()->Image().isNull());
}

TEST_F(ResizeDialogTest, TheTaskTakesTheConfirmedRule) {
  auto task = MakeTask<TPicEditResizer>();
  QTimer::singleShot(0, [] {
    // OpenSettingWindow makes its own dialog and hands out no pointer, so it is looked up as the
    // active modal window once its event loop is running.
    auto* dialog = qobject_cast<WinPicEdit_Resizer*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->TPSetting()->setCurrentIndex(0);
    Type(dialog->CmSizeMaxSel()->lineEdit(), QStringLiteral("640"));
    dialog->PBOK()->click();
  });
  // The true return stands for OK. The task's own rule must then hold the confirmed values, and
  // the store must have the page and the window's place as well.
  ASSERT_TRUE(task->OpenSettingWindow(Source(1920, 1080)));
  EXPECT_EQ(task->ParamResizer.ResizeMethod, Method::MaxBox);
  EXPECT_EQ(task->ParamResizer.Width, 640);
  const auto stored = PicEditPrefCenter::GetDict(kResizerName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value("TPSettingValue").ToInt64(), 0);
  EXPECT_EQ(stored->Value("WindowPosition").ToText().size(), 32);
}

}  // namespace
