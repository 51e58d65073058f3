// The picture resizer test window: the rule's sizes as the labels write them, the framed result
// or "No Image", the unit conversion of the fields, and nothing before a picture is open.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/WinDebugSandbox_PicResizer.h"

#include "osbridge/PictureFixtures.h"
#include "picview/MivoImgView.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using TestSupport::ScopedDialogs;
using TestSupport::ScopedTempDir;

// Drives the resizer window through its real controls and checks what comes out in three places:
// the label texts, the picture from ResP() and the picture in the result view. Open() queues a
// generated file as the dialog's answer and presses the open button, which fills both fields with
// the source's size and makes a first result. Try() then types a size and presses the update
// button, and only that step carries method, clip and unit into the rule read through Resizer(). A
// unit change alone rewrites the fields. Each test starts from a window that has no picture.
const QColor kResizerFrameGrey(128, 128, 128);

class PicResizerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = WinDebugSandbox_PicResizer::Instance();
    window->show();
    method = window->Control<QComboBox>("PopResizeMethod");
    clip = window->Control<QComboBox>("PopClipMethod");
    unit = window->Control<QComboBox>("PopUnit");
    width = window->Control<QLineEdit>("TFWidth");
    height = window->Control<QLineEdit>("TFHeight");
    result = window->Control<MivoImgView>("CanResult");
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use these
    // pointers unchecked.
    ASSERT_TRUE(method && clip && unit && width && height && result);
  }
  // Runs before the fixture's members are destroyed, so the window goes while the scripted dialogs
  // and the folder still exist. The QPointer is null if the window has already gone, and deleting
  // null does nothing.
  void TearDown() override { delete window.data(); }

  // The source is four coloured quadrants, so a test can tell from a pixel's colour which part of
  // the picture it came from. A second call overwrites the same file.
  void Open(int w, int h) {
    const std::filesystem::path file = dir.Path() / "source.png";
    PictureFixtures::Write(file, PictureFixtures::Quadrants(w, h), "png");
    // The answer must be queued before the click: click() runs the window's handler before it
    // returns, and an open with nothing queued counts as cancelled.
    dialogs->openAnswers.push_back(file);
    window->Control<QPushButton>("PushButton1")->click();
  }
  void Update() { window->Control<QPushButton>("PushButton2")->click(); }
  QString Text(const char* label) const { return window->Control<QLabel>(label)->text(); }
  // Sets both fields and updates.
  void Try(const QString& w, const QString& h) {
    width->setText(w);
    height->setText(h);
    Update();
  }
  // The result is the framed placeholder at the view's size.
  void ExpectNoImage() const {
    const QImage shown = window->ResP();
    // The pixel reads below need this size; a mismatch leaves the helper here instead of reading
    // outside the picture.
    ASSERT_EQ(shown.size(), QSize(500, 355));
    EXPECT_EQ(result->Image(), shown);
    EXPECT_EQ(shown.pixelColor(0, 0), kResizerFrameGrey);
    EXPECT_EQ(shown.pixelColor(499, 354), kResizerFrameGrey);
    EXPECT_EQ(shown.pixelColor(250, 200), QColor(Qt::white));
    // The words stand in grey near the top left, on white.
    int greyish = 0;
    // The area is 80 x 24 pixels, 1920 in all. Asking for just over 20 that are not white proves
    // there is text without tying the test to one font's shapes.
    for (int y = 10; y < 34; ++y)
      for (int x = 20; x < 100; ++x)
        if (shown.pixelColor(x, y) != QColor(Qt::white)) ++greyish;
    EXPECT_GT(greyish, 20);
  }

  ScopedTempDir dir;
  ScopedDialogs dialogs;
  QPointer<WinDebugSandbox_PicResizer> window;
  QComboBox* method = nullptr;
  QComboBox* clip = nullptr;
  QComboBox* unit = nullptr;
  QLineEdit* width = nullptr;
  QLineEdit* height = nullptr;
  MivoImgView* result = nullptr;
};

TEST_F(PicResizerWindowTest, TheLabelsShowTheRulesSizesForEachMethodAndClip) {
  Open(800, 600);
  EXPECT_EQ(Text("STSourceWidth"), "Width : 800px");
  EXPECT_EQ(Text("STSourceHeight"), "Height : 600px");
  EXPECT_EQ(width->text(), "800");
  EXPECT_EQ(height->text(), "600");
  // Opened in pixels at the source's size: the first result is the source itself, framed.
  EXPECT_EQ(Text("STResultWidth"), "Width : 800px (800px)");
  EXPECT_EQ(window->ResP().size(), QSize(800, 600));

  // The first number in a label is the size of the finished picture, the one in brackets that of
  // the scaled source. For 800 x 600 in a 400 x 400 box, method 0 stretches to 400 x 400, method 1
  // scales by 400/800 to 400 x 300, and method 2 by 400/600 to 533 x 400. Clip 0 then keeps the
  // box, clip 1 takes the smaller of box and scaled source on each side, and clip 2 the larger.
  const struct {
    int method, clip;
    const char* width;
    const char* height;
  } rows[] = {
      {0, 0, "Width : 400px (400px)", "Height : 400px (400px)"},
      {0, 1, "Width : 400px (400px)", "Height : 400px (400px)"},
      {0, 2, "Width : 400px (400px)", "Height : 400px (400px)"},
      {1, 0, "Width : 400px (400px)", "Height : 400px (300px)"},
      {1, 2, "Width : 400px (400px)", "Height : 400px (300px)"},
      {1, 1, "Width : 400px (400px)", "Height : 300px (300px)"},
      {2, 0, "Width : 400px (533px)", "Height : 400px (400px)"},
      {2, 1, "Width : 400px (533px)", "Height : 400px (400px)"},
      {2, 2, "Width : 533px (533px)", "Height : 400px (400px)"},
  };
  for (const auto& row : rows) {
    method->setCurrentIndex(row.method);
    clip->setCurrentIndex(row.clip);
    // The update comes after both combo boxes are set, because the rule reads them only then.
    Try("400", "400");
    SCOPED_TRACE(testing::Message() << method->currentText().toStdString() << "/" << clip->currentText().toStdString());
    EXPECT_EQ(Text("STResultWidth"), row.width);
    EXPECT_EQ(Text("STResultHeight"), row.height);
    const QImage shown = window->ResP();
    EXPECT_EQ(result->Image(), shown);
    // Split at spaces, "Width : 400px (533px)" has "400px" as part 2, and dropping two characters
    // leaves 400. The picture must have the size outside the brackets.
    EXPECT_EQ(shown.width(), Text("STResultWidth").section(' ', 2, 2).chopped(2).toInt());
    EXPECT_EQ(shown.height(), Text("STResultHeight").section(' ', 2, 2).chopped(2).toInt());
    // The frame belongs to the finished picture, not to the scaled source, so all four corners are
    // grey even where the source leaves part of the box empty or is cut.
    for (const QPoint corner : {QPoint(0, 0), QPoint(shown.width() - 1, 0), QPoint(0, shown.height() - 1),
                                QPoint(shown.width() - 1, shown.height() - 1)})
      EXPECT_EQ(shown.pixelColor(corner), kResizerFrameGrey) << corner.x() << "," << corner.y();
  }
  // The rule holds what the controls said; in percent "FitInBox" 50 x 50 halves the source.
  EXPECT_EQ(window->Resizer().ResizeMethod, PictureResizer::eResizeMethod::MinBox);
  EXPECT_EQ(window->Resizer().ClipMethod, PictureResizer::eClipMethod::Extend);
  method->setCurrentIndex(0);
  unit->setCurrentIndex(1);
  // The unit change has just converted the old fields, so both are typed anew. Each side takes its
  // percentage of its own source side: 50 % of 800 is 400, of 600 is 300.
  Try("50", "50");
  EXPECT_EQ(window->Resizer().Unit, PictureResizer::eUnit::Percent);
  EXPECT_EQ(Text("STResultWidth"), "Width : 400px (400px)");
  EXPECT_EQ(Text("STResultHeight"), "Height : 300px (300px)");
  // Fractions count.
  unit->setCurrentIndex(0);
  Try("100.5", "50.5");
  EXPECT_EQ(Text("STResultWidth"), "Width : 101px (101px)");
  // The rule keeps the fraction as typed; rounding happens only when the size is worked out, as
  // 100.5 giving 101 shows.
  EXPECT_EQ(window->Resizer().Height, 50.5);
}

TEST_F(PicResizerWindowTest, TheSourceIsFittedIntoItsBox) {
  Open(800, 600);
  const QImage backdrop = window->Control<SandboxCanvas>("CanSource")->Backdrop();
  // The scale is 131/800, which makes the height 600 x 131/800 = 98.25, so 98 rows of the 103 are
  // used.
  ASSERT_EQ(backdrop.size(), QSize(131, 103));
  // 131 x 98 centred: a clear band above and below, the quadrants inside.
  EXPECT_EQ(qAlpha(backdrop.pixel(65, 1)), 0);
  EXPECT_EQ(qAlpha(backdrop.pixel(65, 101)), 0);
  EXPECT_EQ(PictureFixtures::NearestQuadrantColour(backdrop.pixel(10, 10)), PictureFixtures::kTopLeft);
  EXPECT_EQ(PictureFixtures::NearestQuadrantColour(backdrop.pixel(120, 90)), PictureFixtures::kBottomRight);

  // A source too flat to keep a row in the box leaves the canvas empty, with the failure logged.
  TestSupport::LogCapture log;
  // Here the scale is 131/4000, and 2 rows shrink to about 0.07, which leaves none.
  Open(4000, 2);
  EXPECT_TRUE(window->Control<SandboxCanvas>("CanSource")->Backdrop().isNull());
  EXPECT_EQ(log.Take("!PictureResizer|Invalid Size").size(), 1);
  // The picture still counts as opened: only its small preview is missing, and the label shows the
  // new source.
  EXPECT_EQ(Text("STSourceWidth"), "Width : 4000px");
}

TEST_F(PicResizerWindowTest, SizesTheRuleCannotMakeShowNoImageWithTheirNumbers) {
  Open(800, 600);
  TestSupport::LogCapture log;
  // The height is an ordinary one, so the width alone makes the rule refuse. The labels are still
  // written from the computed size, which tells the user why there is no picture.
  Try("40000", "400");
  EXPECT_EQ(Text("STResultWidth"), "Width : 40000px (40000px)");
  EXPECT_EQ(Text("STResultHeight"), "Height : 400px (400px)");
  ExpectNoImage();
  EXPECT_EQ(log.Take("!PictureResizer|"),
            QStringList{"!PictureResizer|Invalid Size : CSize=[[w=40000,h=400]],ISize=[[w=40000,h=400]]"});

  // The -49 fits adding a half and cutting toward zero: -50 + 0.5 = -49.5, cut to -49. The same
  // steps turn 100.5 into 101.
  Try("-50", "400");
  EXPECT_EQ(Text("STResultWidth"), "Width : -49px (-49px)");
  ExpectNoImage();
  // Text that is no number counts as 0, and so does an empty field below.
  Try("abc", "400");
  EXPECT_EQ(Text("STResultWidth"), "Width : 0px (0px)");
  ExpectNoImage();
  Try("", "");
  EXPECT_EQ(Text("STResultHeight"), "Height : 0px (0px)");
  ExpectNoImage();
}

TEST_F(PicResizerWindowTest, ChangingTheUnitConvertsTheFieldsAgainstTheSource) {
  Open(640, 480);
  // 333 of 640 is 52.03 %, shown as 52, and 52 % of 640 is 332.8, shown as 333 again. -3 is -0.47
  // % and rounds to 0, so the way back cannot restore it.
  const struct {
    const char* pixels;
    const char* percent;
    const char* back;
  } rows[] = {{"320", "50", "320"}, {"333", "52", "333"}, {"0", "0", "0"}, {"x", "0", "0"}, {"-3", "0", "0"}};
  for (const auto& row : rows) {
    // The fields are filled while the unit is pixel, since the conversion runs on the change of
    // unit. Every round ends by switching back, so the next one starts from pixel too.
    width->setText(row.pixels);
    height->setText("240");
    unit->setCurrentIndex(1);
    EXPECT_EQ(width->text(), row.percent) << row.pixels;
    EXPECT_EQ(height->text(), "50");
    unit->setCurrentIndex(0);
    EXPECT_EQ(width->text(), row.back) << row.pixels;
    EXPECT_EQ(height->text(), "240");
  }
  // Halves go away from zero: -16 px of 640 is -2.5 %.
  width->setText("-16");
  unit->setCurrentIndex(1);
  EXPECT_EQ(width->text(), "-3");
  unit->setCurrentIndex(0);
  EXPECT_EQ(width->text(), "-19");  // -3 % of 640 = -19.2
  // The rule and the result wait for the next update.
  EXPECT_EQ(window->Resizer().Unit, PictureResizer::eUnit::Pixel);
  EXPECT_EQ(Text("STResultWidth"), "Width : 640px (640px)");
}

TEST_F(PicResizerWindowTest, OpeningWhilePercentIsShownTakesThePixelNumbersAsPercent) {
  unit->setCurrentIndex(1);
  // There is no source to convert against yet, so the empty field stays empty instead of becoming
  // 0.
  EXPECT_EQ(width->text(), "");
  Open(640, 480);
  EXPECT_EQ(width->text(), "640");
  // 640 % of 640 is 4096, and 480 % of 480 is 2304.
  EXPECT_EQ(Text("STResultWidth"), "Width : 4096px (4096px)");
  EXPECT_EQ(Text("STResultHeight"), "Height : 2304px (2304px)");
  EXPECT_EQ(window->ResP().size(), QSize(4096, 2304));
}

TEST_F(PicResizerWindowTest, BeforeAnyPictureOnlyTheZoomMoves) {
  width->setText("50");
  unit->setCurrentIndex(1);
  method->setCurrentIndex(2);
  Update();
  window->Control<QPushButton>("PushButton1")->click();  // cancelled
  // Neither the unit change nor the update touches the typed text while there is no source.
  EXPECT_EQ(width->text(), "50");
  EXPECT_EQ(Text("STResultWidth"), "Width : -");
  EXPECT_EQ(Text("STSourceHeight"), "Height : -");
  EXPECT_TRUE(window->ResP().isNull());
  EXPECT_TRUE(result->Image().isNull());
  // The combo box stands at index 2, yet the rule has not taken it: without a picture the update
  // leaves before copying the controls.
  EXPECT_EQ(window->Resizer().ResizeMethod, PictureResizer::eResizeMethod::FitInBox);
  EXPECT_EQ(window->Resizer().Unit, PictureResizer::eUnit::Percent);

  window->Control<QSlider>("Slider1")->setValue(10);
  // The slider counts in percent, so 10 is a scale of 0.1. It acts on the view directly and needs
  // no picture.
  EXPECT_DOUBLE_EQ(result->ResizeScale(), 0.1);
}

TEST_F(PicResizerWindowTest, TheSliderZoomsTheResultAndAFailedOpenChangesNothing) {
  Open(800, 600);
  Try("200", "100");
  window->Control<QSlider>("Slider1")->setValue(200);
  EXPECT_DOUBLE_EQ(result->ResizeScale(), 2.0);
  // Zooming changes how the view draws the result, not the result itself, so the label keeps its
  // size.
  EXPECT_EQ(Text("STResultWidth"), "Width : 200px (200px)");
  Try("300", "100");
  EXPECT_DOUBLE_EQ(result->ResizeScale(), 2.0);  // a new result keeps the zoom

  const std::filesystem::path text = dir.Path() / "notes.txt";
  {
    // The block closes the file, so its text is on disk before the window tries to read it.
    QFile file(QString::fromStdString(text.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain words");
  }
  // Kept from before the failed open, to compare the whole picture afterwards and not just its
  // size.
  const QImage before = window->ResP();
  dialogs->openAnswers.push_back(text);
  window->Control<QPushButton>("PushButton1")->click();
  EXPECT_EQ(window->OrgP().size(), QSize(800, 600));
  EXPECT_EQ(window->ResP(), before);
  EXPECT_EQ(width->text(), "300");
  EXPECT_EQ(Text("STSourceWidth"), "Width : 800px");
  // The failure is silent for the user: no alert is asked for.
  EXPECT_TRUE(dialogs->alerts.empty());
}

}  // namespace
