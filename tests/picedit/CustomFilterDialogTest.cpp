/*
 * Exercises the custom filter dialog through its own widgets: a test types into cells, moves the
 * slider or clicks a button, then compares the controls, the previews, the stored settings and the
 * filter's text form with literal expectations. Settings travel as a dictionary in
 * PicEditPrefCenter whose FilterString holds the kernel as text; a dialog reads it when
 * constructed, and OK or Open writes it back. That store outlives a dialog, so the fixture empties
 * it around each test, and a test that wants a loaded dialog must store the text before
 * constructing one. Modal runs queue their actions on a timer first, because showing the dialog
 * blocks until it is answered.
 */
#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PictureFilter.h"
#include "picedit/TPicEditFilter.h"
#include "picedit/WinFilterCustom.h"

#include "browser/ControlAnchors.h"
#include "core/Exceptions.h"
#include "files/SpFolders.h"
#include "support/PlainLabels.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>

namespace CustomFilterDialogTests {
namespace {

namespace fs = std::filesystem;

// Serves both as the key of the settings in the store and as the value expected under
// EditFunctionName inside them.
const QString kName = QStringLiteral("FilterCustom");
// The text form is side, weight, the cells row by row, paint mode and amount, each closed by a
// comma. Here that is side 3, weight 1, nine cells with a 1 in the middle, mode 0 and amount
// 0.000.
const QByteArray kIdentity = "3,1,0,0,0,0,1,0,0,0,0,0,0.000,";
// Nine ones divided by weight 9, so the cells' total and the weight agree; the weight 1 variant in
// the loading test breaks that tie.
const QByteArray kBoxBlur = "3,9,1,1,1,1,1,1,1,1,1,0,0.000,";

// Every pixel differs, so a shifted or scaled crop shows.
QImage Numbered(int width, int height) {
  // Red and green repeat after 256 pixels, so blue carries the number of the 256 block. Pixel
  // (440, 340) gets red 184, green 84 and blue 50 + 20 = 70, which tells it from (184, 84) with
  // blue 0.
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 50 + (y / 256) * 20));
  return picture;
}

// n kernel entries of 0, each with its comma.
QByteArray Zeros(int n) { return QByteArray("0,").repeated(n); }

// The non-empty cells by index; the rest empty.
using Cells = std::map<int, QString>;

// Cell indexes run row by row over a 5 x 5 grid, so index 12 is the centre and 6 to 8, 11 to 13
// and 16 to 18 form the inner 3 x 3.
QStringList Grid(const Cells& cells) {
  QStringList grid;
  for (int i = 0; i < WinFilterCustom::kCells; ++i) grid << (cells.count(i) ? cells.at(i) : QString());
  return grid;
}

// The identity as loading writes it: the inner 3 x 3 with its zeros.
QStringList LoadedIdentity() {
  // Differs from the design state, Grid({{12, "1"}}), only in the eight written zeros; the outer
  // 16 cells stay empty in both.
  return Grid({{6, "0"}, {7, "0"}, {8, "0"}, {11, "0"}, {12, "1"}, {13, "0"}, {16, "0"}, {17, "0"}, {18, "0"}});
}

// Compares texts rather than numbers, because an empty cell and a cell holding "0" both count as 0
// but tell the design state from a loaded one.
QStringList CellTexts(const WinFilterCustom& dialog) {
  QStringList texts;
  for (int i = 0; i < WinFilterCustom::kCells; ++i) texts << dialog.EFCell(i)->text();
  return texts;
}

// The oracle for the previews. The filter works in place, and taking the picture by value keeps
// the caller's crop unfiltered for the next comparison.
QImage Filtered(const QByteArray& text, QImage picture) {
  PictureFilter filter;
  filter.InitWithArchive(text);
  filter.AcceptFilterToPicture(picture);
  return picture;
}

// QImage equality also compares the pixel format, so the grab is converted to the format Numbered
// uses; otherwise equal pixels could still compare unequal.
QImage Grabbed(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The placeholder text keeps a file that cannot be opened apart from an empty one in a failed
// comparison.
QByteArray FileBytes(const fs::path& file) {
  QFile in(QString::fromStdString(file.string()));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
}

// ASSERT_TRUE needs a void function and returns only from this helper, so the calling test goes on
// after a failure here. The file is closed on return, before a dialog reads it.
void WriteFile(const fs::path& file, const QByteArray& bytes) {
  QFile out(QString::fromStdString(file.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// Each test starts from an empty settings store, its own settings and data folders and scripted
// file dialogs.
class CustomFilterDialogTest : public testing::Test {
 protected:
  // The members below are built before this body and destroyed after the destructor's body, so
  // both discards happen while the test's own folders are in place.
  CustomFilterDialogTest() { PicEditPrefCenter::DiscardPicEditPrefCenter(); }
  ~CustomFilterDialogTest() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }

  // Looks the entry up anew on each call. The first dialog test shows that the pointer is the one
  // the dialog itself holds, so values read through it follow the dialog's later writes.
  static std::shared_ptr<Dictionary> Stored() { return PicEditPrefCenter::GetDict(kName); }
  // Stores settings as an earlier OK would leave them.
  static void Store(const QByteArray& filterString) {
    // UserSelectedOK starts as true on purpose: a test can then see that merely opening a dialog
    // turns it to false.
    auto dict = PicEditPrefCenter::CreateDict(kName);
    dict->SetValue("UserSelectedOK", true);
    dict->SetValue("FilterString", filterString);
    PicEditPrefCenter::SetDict(kName, dict);
  }
  // Shows dialog modally, lets act work in it and answers; a dialog act left open is cancelled.
  static std::shared_ptr<Dictionary> Run(WinFilterCustom& dialog, const std::function<void(WinFilterCustom&)>& act) {
    // Queued before ShowModal, since that call returns only after the dialog is answered and the
    // timer fires inside its event loop. Capturing act by reference is enough because Run is still
    // waiting when it is used.
    QTimer::singleShot(0, &dialog, [&] {
      act(dialog);
      // Without this cancel, an act that leaves the dialog open would keep ShowModal from
      // returning and hang the test; the check avoids a second answer after an act that already
      // gave one.
      if (dialog.isVisible()) dialog.PushButton2()->click();
    });
    dialog.ShowModal();
    return dialog.GetSettingDict();
  }
  // Only composes the path and creates nothing, so tests can check whether the dialog made the
  // folder.
  fs::path FilterFolder() const { return data_.Path() / "orvel" / "OrvelLibrary" / "フィルタ"; }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  // Records what the file dialogs were asked and hands out the scripted answers. An answer is used
  // up by one request, and a request with no answer left counts as cancelled.
  TestSupport::ScopedDialogs dialogs_;
};

// Pins the geometry, the tab order and the control ranges that the other tests and the stored text
// depend on.
TEST_F(CustomFilterDialogTest, WindowAndControlsAsDesigned) {
  WinFilterCustom dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("カスタムフィルタ"));
  EXPECT_EQ(dialog.size(), QSize(503, 347));
  EXPECT_EQ(dialog.minimumSize(), QSize(64, 64));
  EXPECT_EQ(dialog.maximumSize(), QSize(32000, 32000));
  EXPECT_TRUE(TestSupport::LabelsNotPlain(dialog).isEmpty());
  // The cells' unevenly spaced grid, in window coordinates.
  const QPoint group = dialog.GroupBox1()->pos();
  EXPECT_EQ(group, QPoint(162, 15));
  // The cells lie inside the group, so their positions are shifted by its own. Two columns span
  // 125 pixels, from 175 to 300, and two rows span 69, from 40 to 109, so whole-pixel steps cannot
  // all be equal.
  EXPECT_EQ(dialog.EFCell(0)->geometry().translated(group), QRect(175, 40, 50, 22));
  EXPECT_EQ(dialog.EFCell(12)->geometry().translated(group), QRect(300, 109, 50, 22));
  EXPECT_EQ(dialog.EFCell(24)->geometry().translated(group), QRect(425, 178, 50, 22));
  // Tab order must follow the index. The loop stops one short because the last cell has no cell
  // after it.
  for (int i = 0; i + 1 < WinFilterCustom::kCells; ++i)
    EXPECT_EQ(dialog.EFCell(i)->nextInFocusChain(), dialog.EFCell(i + 1)) << i;
  QStringList modes;
  for (int row = 0; row < dialog.PopMode()->count(); ++row) modes << dialog.PopMode()->itemText(row);
  // The row order is part of the stored format: the row number is written as the filter's paint
  // mode, so row 4 becomes mode 4 in the text. Reordering the entries would change what saved
  // filters mean.
  EXPECT_EQ(modes, (QStringList{"上書き", "乗算", "比較（明）", "比較（暗）", "差の絶対値"}));
  QSlider* slider = dialog.SlAlpher();
  // With tracking off, dragging reports a value only on release, so the preview is not recomputed
  // at each step. The minimum of 1 means the dialog can write an amount of at most 0.99.
  EXPECT_EQ(std::make_tuple(slider->minimum(), slider->maximum(), slider->pageStep(), slider->hasTracking()),
            std::make_tuple(1, 100, 20, false));
  const std::vector<std::pair<QPushButton*, const char*>> buttons = {
      {dialog.PushButton1(), "適用"}, {dialog.PushButton2(), "中止"}, {dialog.PushButton3(), "保存..."},
      {dialog.PushButton4(), "読み込み..."}, {dialog.PushButton5(), "クリア"}};
  for (const auto& [button, text] : buttons) {
    EXPECT_EQ(button->text(), QString::fromUtf8(text));
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return would then
    // press one while a cell is being typed in.
    EXPECT_FALSE(button->autoDefault() || button->isDefault()) << text;
  }
}

TEST_F(CustomFilterDialogTest, FirstDialogShowsTheIdentityAndStoresFreshSettingsAtOnce) {
  // Used for the very first dialog and again for one opened after a cancel, so both must show the
  // same state.
  auto check = [](WinFilterCustom& dialog) {
    EXPECT_EQ(CellTexts(dialog), Grid({{12, "1"}}));
    EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("1"));
    EXPECT_FALSE(dialog.EFWeight()->isEnabled());
    EXPECT_TRUE(dialog.CheckBox1()->isChecked());
    EXPECT_EQ(dialog.PopMode()->currentIndex(), 0);
    EXPECT_EQ(dialog.SlAlpher()->value(), 100);
    EXPECT_EQ(dialog.focusWidget(), dialog.EFCell(12));
    const auto filter = dialog.CreateFilter();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Archive(), kIdentity);
  };
  {
    WinFilterCustom dialog;
    check(dialog);
    // Read before the dialog is shown: constructing it is enough to put the settings into the
    // store.
    const auto stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored, dialog.SettingDic());
    ASSERT_EQ(stored->Count(), 3);
    EXPECT_EQ(stored->Value("EditFunctionName").ToString(), kName);
    EXPECT_EQ(stored->Value("UserSelectedOK").Kind(), VarKind::Boolean);
    EXPECT_FALSE(stored->Value("UserSelectedOK").ToBoolean());
    // The kind is checked apart from the content, as an empty text must be a present text value
    // and not merely something that converts to one.
    EXPECT_EQ(stored->Value("FilterString").Kind(), VarKind::Text);
    EXPECT_EQ(stored->Value("FilterString").ToText(), QByteArray());
    const auto answer = Run(dialog, [](WinFilterCustom& d) { d.PushButton2()->click(); });
    EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());
  }
  // After that Cancel the empty filter text leaves the design state again.
  WinFilterCustom again;
  // Cancel wrote no filter text, so the second dialog finds an empty FilterString and leaves its
  // controls as designed.
  check(again);
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), QByteArray());
}

TEST_F(CustomFilterDialogTest, CellEditsSetTheWeightAndTheKernel) {
  // The typed cells join the centre's 1. A 1 in the corner gives total 2 and side 5; 0.5 there
  // goes in as 0, so the side stays 3. With 3 and -0.5 the weight is 3, where cutting each cell
  // first would give 3 + 0 + 1 = 4. "12abc" counts as 12 and "abc" as 0, total 13. With no cell
  // filled the kernel is still 3 x 3, of zeros.
  const struct {
    const char* name;
    Cells typed;  // over the design state; "" empties a cell
    const char* weight;
    QByteArray filter;
  } cases[] = {
      {"corner makes 5 x 5", {{0, "1"}}, "2", "5,2,1," + Zeros(11) + "1," + Zeros(12) + "0,0.000,"},
      {"fraction truncates", {{0, "0.5"}}, "1", kIdentity},
      {"running total truncates", {{0, "3"}, {1, "-0.5"}}, "3", "5,3,3," + Zeros(11) + "1," + Zeros(12) + "0,0.000,"},
      {"leading number counts", {{6, "12abc"}, {8, "abc"}}, "13", "3,13,12,0,0,0,1,0,0,0,0,0,0.000,"},
      {"all empty gives weight 0", {{12, ""}}, "0", "3,0,0,0,0,0,0,0,0,0,0,0,0.000,"},
  };
  for (const auto& c : cases) {
    WinFilterCustom dialog;
    // Each setText triggers the dialog's own recount, so the weight read below comes from the
    // edits and not from a separate call.
    for (const auto& [index, text] : c.typed) dialog.EFCell(index)->setText(text);
    EXPECT_EQ(dialog.EFWeight()->text(), QString::fromLatin1(c.weight)) << c.name;
    const auto filter = dialog.CreateFilter();
    ASSERT_TRUE(filter) << c.name;
    EXPECT_EQ(filter->Archive(), c.filter) << c.name;
  }
  // A cell beyond the numbers a filter's cell holds counts as the nearest of them.
  {
    WinFilterCustom big;
    big.EFCell(6)->setText(QStringLiteral("3E22"));
    big.EFCell(8)->setText(QStringLiteral("-3E22"));
    const auto filter = big.CreateFilter();
    ASSERT_TRUE(filter);
    // FilterTable is indexed by row, then column: grid cell 6 is [0][0] and cell 8 is [0][2] of
    // the inner 3 x 3. Typed values are limited here, while the same 3E22 read from a file is
    // refused.
    EXPECT_EQ(filter->FilterTable[0][0], PictureFilter::kMaxCell);
    EXPECT_EQ(filter->FilterTable[0][2], PictureFilter::kMinCell);
  }
  // A weight typed by hand counts as it is, until the next cell edit writes the total.
  WinFilterCustom dialog;
  // The box starts checked, so this click turns it off and frees the weight field.
  dialog.CheckBox1()->click();
  ASSERT_TRUE(dialog.EFWeight()->isEnabled());
  dialog.EFWeight()->setText(QStringLiteral("2.5"));
  EXPECT_EQ(dialog.CreateFilter()->Weight, 2.5);
  // The total, 2 + 1 = 3, replaces the typed 2.5 although the box is off: the box governs only
  // whether the field can be edited.
  dialog.EFCell(7)->setText(QStringLiteral("2"));
  EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("3"));
  EXPECT_EQ(dialog.CreateFilter()->Weight, 3);
  // Turning the box on again only disables the field.
  dialog.EFWeight()->setText(QStringLiteral("7"));
  dialog.CheckBox1()->click();
  EXPECT_FALSE(dialog.EFWeight()->isEnabled());
  EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("7"));
}

TEST_F(CustomFilterDialogTest, PreviewsShowTheCentralCropAndItsFilteredCopy) {
  WinFilterCustom dialog;
  // The refused null picture must leave both previews null, not half set.
  EXPECT_THROW(dialog.SetPreviewSource(QImage()), NilObjectException);
  EXPECT_TRUE(dialog.ParamPreviewPic().isNull());
  EXPECT_TRUE(dialog.GetPreviewOfresult().isNull());

  const QImage picture = Numbered(1000, 800);
  dialog.SetPreviewSource(picture);
  // The crop is centred: (1000 - 120) / 2 = 440 and (800 - 120) / 2 = 340.
  const QImage crop = picture.copy(440, 340, 120, 120);
  EXPECT_EQ(dialog.ParamPreviewPic(), crop);
  EXPECT_EQ(Grabbed(dialog.Canvas1()), crop);
  EXPECT_EQ(dialog.GetPreviewOfresult(), crop);  // the identity
  EXPECT_EQ(Grabbed(dialog.Canvas2()), crop);

  // Each change recomputes the result from the unchanged crop.
  dialog.EFCell(13)->setText(QStringLiteral("-1"));
  // The first edit brings the total to 1 - 1 = 0 and this one to 2 - 1 = 1, the weight in the
  // expected text. Filtering the earlier result once more would give other pixels.
  dialog.EFCell(12)->setText(QStringLiteral("2"));
  EXPECT_EQ(dialog.GetPreviewOfresult(), Filtered("3,1,0,0,0,0,2,-1,0,0,0,0,0.000,", crop));
  dialog.PopMode()->setCurrentIndex(4);
  EXPECT_EQ(dialog.Mode(), 4);
  EXPECT_EQ(dialog.GetPreviewOfresult(), Filtered("3,1,0,0,0,0,2,-1,0,0,0,4,0.000,", crop));
  // The slider shows how much of the filter is applied and Alpher the rest: 100 - 60 = 40, stored
  // as 0.400.
  dialog.SlAlpher()->setValue(60);
  EXPECT_EQ(dialog.Alpher(), 40);
  const QImage expected = Filtered("3,1,0,0,0,0,2,-1,0,0,0,4,0.400,", crop);
  EXPECT_EQ(dialog.GetPreviewOfresult(), expected);
  EXPECT_EQ(Grabbed(dialog.Canvas2()), expected);
  EXPECT_EQ(dialog.ParamPreviewPic(), crop);

  // A small picture sits in the middle of white.
  const QImage small = Numbered(100, 80);
  dialog.SetPreviewSource(small);
  const QImage shown = dialog.ParamPreviewPic();
  ASSERT_EQ(shown.size(), QSize(120, 120));
  // The margins are (120 - 100) / 2 = 10 and (120 - 80) / 2 = 20. The points below lie just
  // outside that area on each side, at x 9 and 110 and y 19 and 100, and in two corners.
  EXPECT_EQ(shown.copy(10, 20, 100, 80), small);
  for (const QPoint p : {QPoint(0, 0), QPoint(9, 60), QPoint(110, 60), QPoint(60, 19), QPoint(60, 100), QPoint(119, 119)})
    EXPECT_EQ(shown.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

TEST_F(CustomFilterDialogTest, ClearLeavesTheCentreAndKeepsModeAmountAndBox) {
  WinFilterCustom dialog;
  const QImage picture = Numbered(300, 300);
  dialog.SetPreviewSource(picture);
  dialog.EFCell(0)->setText(QStringLiteral("4"));
  dialog.EFCell(12)->setText(QStringLiteral("-3"));
  // Turned off, and mode and slider moved away from their defaults, so that a Clear resetting more
  // than the cells and the weight would show.
  dialog.CheckBox1()->click();
  dialog.PopMode()->setCurrentIndex(2);
  dialog.SlAlpher()->setValue(50);
  // Takes the focus off the centre cell, so the later check proves that Clear brings it back.
  dialog.PushButton1()->setFocus();

  dialog.PushButton5()->click();
  EXPECT_EQ(CellTexts(dialog), Grid({{12, "1"}}));
  EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("1"));
  EXPECT_EQ(dialog.focusWidget(), dialog.EFCell(12));
  EXPECT_FALSE(dialog.CheckBox1()->isChecked());
  EXPECT_TRUE(dialog.EFWeight()->isEnabled());
  EXPECT_EQ(dialog.PopMode()->currentIndex(), 2);
  EXPECT_EQ(dialog.SlAlpher()->value(), 50);
  EXPECT_FALSE(dialog.IsNowSetting());
  // The preview must already follow the cleared kernel with the kept mode 2 and amount (100 - 50)
  // / 100 = 0.500.
  EXPECT_EQ(dialog.GetPreviewOfresult(), Filtered("3,1,0,0,0,0,1,0,0,0,0,2,0.500,", dialog.ParamPreviewPic()));
}

TEST_F(CustomFilterDialogTest, LoadingFillsTheControls) {
  // In these cases the box loads as checked exactly when the weight is 1, whatever the cells add
  // up to: nine ones with weight 9 leave it off, with weight 1 turn it on. Values beyond the
  // controls go to the nearest end: mode 9 to 4, -2 to 0, amount -0.5 to slider 100, and 1.5 to
  // slider 1.
  const struct {
    const char* name;
    QByteArray text;
    QStringList cells;
    const char* weight;
    bool box;
    int mode;
    int slider;
  } cases[] = {
      {"box blur", kBoxBlur,
       Grid({{6, "1"}, {7, "1"}, {8, "1"}, {11, "1"}, {12, "1"}, {13, "1"}, {16, "1"}, {17, "1"}, {18, "1"}}), "9", false, 0,
       100},
      {"box blur weight 1", "3,1,1,1,1,1,1,1,1,1,1,0,0.000,",
       Grid({{6, "1"}, {7, "1"}, {8, "1"}, {11, "1"}, {12, "1"}, {13, "1"}, {16, "1"}, {17, "1"}, {18, "1"}}), "1", true, 0,
       100},
      {"edge summing to 0 keeps weight 1", "3,1,-1,-1,-1,-1,8,-1,-1,-1,-1,1,0.500,",
       Grid({{6, "-1"}, {7, "-1"}, {8, "-1"}, {11, "-1"}, {12, "8"}, {13, "-1"}, {16, "-1"}, {17, "-1"}, {18, "-1"}}), "1",
       true, 1, 50},
      {"5 x 5 writes its zeros", "5,2.5,1," + Zeros(23) + "-2,3,0.070,",
       QStringList{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                   "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "-2"},
       "2.5", false, 3, 93},
      {"1 x 1", "1,4,4,0,0.000,", Grid({{12, "4"}}), "4", false, 0, 100},
      {"paint mode and amount beyond the controls", "3,1,0,0,0,0,1,0,0,0,0,9,-0.5,", LoadedIdentity(), "1", true, 4, 100},
      {"negative mode, full amount", "3,1,0,0,0,0,1,0,0,0,0,-2,1.5,", LoadedIdentity(), "1", true, 0, 1},
  };
  for (const auto& c : cases) {
    // Must come before the dialog is constructed, since that is when the stored text is read.
    Store(c.text);
    WinFilterCustom dialog;
    EXPECT_EQ(CellTexts(dialog), c.cells) << c.name;
    EXPECT_EQ(dialog.EFWeight()->text(), QString::fromLatin1(c.weight)) << c.name;
    EXPECT_EQ(dialog.CheckBox1()->isChecked(), c.box) << c.name;
    EXPECT_EQ(dialog.EFWeight()->isEnabled(), !c.box) << c.name;
    EXPECT_EQ(dialog.PopMode()->currentIndex(), c.mode) << c.name;
    EXPECT_EQ(dialog.Mode(), c.mode) << c.name;
    EXPECT_EQ(dialog.SlAlpher()->value(), c.slider) << c.name;
    // Alpher follows the limited slider, not the text: an amount of 1.5 ends as 99.
    EXPECT_EQ(dialog.Alpher(), 100 - c.slider) << c.name;
    EXPECT_FALSE(dialog.IsNowSetting()) << c.name;
    EXPECT_FALSE(Stored()->Value("UserSelectedOK").ToBoolean()) << c.name;
    EXPECT_EQ(dialog.focusWidget(), dialog.EFCell(12)) << c.name;
  }
}

// The sides tried are 0, 2, 4, 7 and 99999999; the grid shows 1, 3 and 5. The texts share weight
// 4, mode 2 and amount 0.250, so the rest of the controls must come out the same each time.
TEST_F(CustomFilterDialogTest, KernelSidesTheGridCannotShowLeaveTheCellsAndLoadTheRest) {
  WinFilterCustom dialog;
  for (const QByteArray& text : {QByteArray("0,4,2,0.250,"), QByteArray("2,4,1,1,1,1,2,0.250,"),
                                QByteArray("4,4,") + QByteArray("1,").repeated(16) + "2,0.250,",
                                QByteArray("7,4,") + QByteArray("1,").repeated(49) + "2,0.250,",
                                QByteArray("99999999,4,2,0.250,")}) {
    // Each round first moves the controls away from the expected values; without that, the results
    // of the round before would pass the checks. Clear keeps mode and slider, so they are set
    // separately.
    dialog.PushButton5()->click();
    dialog.PopMode()->setCurrentIndex(0);
    dialog.SlAlpher()->setValue(100);
    // A marker: the 7 must still be there after loading, which shows that the grid was neither
    // filled nor cleared.
    dialog.EFCell(0)->setText(QStringLiteral("7"));
    dialog.CheckBox1()->setChecked(true);
    dialog.SettingDic()->SetValue("FilterString", text);
    dialog.SetWindow();
    EXPECT_EQ(CellTexts(dialog), Grid({{0, "7"}, {12, "1"}})) << text.left(12).constData();
    EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("4")) << text.left(12).constData();
    EXPECT_FALSE(dialog.CheckBox1()->isChecked());
    EXPECT_EQ(dialog.PopMode()->currentIndex(), 2);
    EXPECT_EQ(dialog.SlAlpher()->value(), 75);
  }
  // An empty text changes no control.
  dialog.SettingDic()->SetValue("UserSelectedOK", true);
  dialog.SettingDic()->SetValue("FilterString", QByteArray());
  dialog.SetWindow();
  EXPECT_EQ(CellTexts(dialog), Grid({{0, "7"}, {12, "1"}}));
  EXPECT_EQ(dialog.EFWeight()->text(), QStringLiteral("4"));
  EXPECT_EQ(dialog.SlAlpher()->value(), 75);
  EXPECT_FALSE(dialog.IsNowSetting());
  EXPECT_FALSE(dialog.SettingDic()->Value("UserSelectedOK").ToBoolean());
}

TEST_F(CustomFilterDialogTest, AStoredEntryWithoutAFilterOpensUsableAndAnswersNo) {
  // This entry has no FilterString at all, unlike a fresh one, whose text is present but empty.
  // The dialog must open in the design state and not fail on the lookup.
  auto broken = PicEditPrefCenter::CreateDict(kName);
  broken->SetValue("UserSelectedOK", true);
  PicEditPrefCenter::SetDict(kName, broken);
  WinFilterCustom dialog;
  EXPECT_FALSE(dialog.IsNowSetting());
  EXPECT_EQ(CellTexts(dialog), Grid({{12, "1"}}));
  ASSERT_TRUE(dialog.CreateFilter());
  const auto answer = Run(dialog, [](WinFilterCustom& d) { d.PushButton2()->click(); });
  EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());
  // OK still stores a filter.
  WinFilterCustom next;
  const auto confirmed = Run(next, [](WinFilterCustom& d) { d.PushButton1()->click(); });
  EXPECT_EQ(confirmed->Value("FilterString").ToText(), kIdentity);
}

TEST_F(CustomFilterDialogTest, OkStoresTheFilterAndTheNextDialogShowsIt) {
  std::shared_ptr<Dictionary> answer;
  {
    WinFilterCustom dialog;
    // The total is -1 + 1 + 3 = 3, the corners force side 5, and slider 7 leaves 93, written as
    // 0.930.
    answer = Run(dialog, [](WinFilterCustom& d) {
      d.EFCell(0)->setText(QStringLiteral("-1"));
      d.EFCell(24)->setText(QStringLiteral("3"));
      d.PopMode()->setCurrentIndex(1);
      d.SlAlpher()->setValue(7);
      d.PushButton1()->click();
    });
    EXPECT_FALSE(dialog.isVisible());
  }
  const QByteArray text = "5,3,-1," + Zeros(11) + "1," + Zeros(11) + "3,1,0.930,";
  EXPECT_TRUE(answer->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(answer->Value("FilterString").ToText(), text);
  EXPECT_EQ(answer->Value("EditFunctionName").ToString(), kName);
  EXPECT_TRUE(Stored()->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), text);
  // The answer is a copy.
  answer->SetValue("FilterString", kBoxBlur);

  WinFilterCustom next;
  // Opening withdraws the earlier OK but keeps its filter text, so a cancel now answers no without
  // losing the last confirmed filter.
  EXPECT_FALSE(Stored()->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(next.EFCell(0)->text(), QStringLiteral("-1"));
  EXPECT_EQ(next.EFCell(24)->text(), QStringLiteral("3"));
  EXPECT_EQ(next.SlAlpher()->value(), 7);
  EXPECT_EQ(next.CreateFilter()->Archive(), text);
  // Cancel keeps the earlier OK's filter.
  const auto cancelled = Run(next, [](WinFilterCustom& d) {
    d.EFCell(12)->setText(QStringLiteral("5"));
    d.PushButton2()->click();
  });
  EXPECT_FALSE(cancelled->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), text);
}

TEST_F(CustomFilterDialogTest, AStoredWeightThatIsNotTheTotalSurvives) {
  // The cells add up to 9 and 6 while the weights are 1 and 5. Filling the cells while loading
  // must not trigger the recount that typing does, or OK would write the totals instead.
  for (const QByteArray& text : {QByteArray("3,1,1,1,1,1,1,1,1,1,1,0,0.000,"), QByteArray("3,5,0,1,0,1,2,1,0,1,0,0,0.000,")}) {
    Store(text);
    WinFilterCustom dialog;
    const auto answer = Run(dialog, [](WinFilterCustom& d) { d.PushButton1()->click(); });
    EXPECT_EQ(answer->Value("FilterString").ToText(), text);
  }
}

TEST_F(CustomFilterDialogTest, EverySliderPositionSurvivesOkAndReopening) {
  for (int position = 1; position <= 100; ++position) {
    {
      WinFilterCustom dialog;
      dialog.SlAlpher()->setValue(position);
      // OK stores the settings even though this dialog was never shown, so no modal loop is needed
      // for the hundred rounds.
      dialog.PushButton1()->click();
    }
    WinFilterCustom reopened;
    EXPECT_EQ(reopened.SlAlpher()->value(), position);
  }
}

TEST_F(CustomFilterDialogTest, ReturnEscapeAndTheCloseButton) {
  WinFilterCustom dialog;
  dialog.SetPreviewSource(Numbered(200, 200));
  const auto answer = Run(dialog, [](WinFilterCustom& d) {
    // The keys go to a cell, to a button and to the window itself, because each handles or passes
    // on a key differently. QDialog by itself would reject on Escape.
    for (QWidget* target : {static_cast<QWidget*>(d.EFCell(12)), static_cast<QWidget*>(d.PushButton1()),
                            static_cast<QWidget*>(&d)}) {
      for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_TRUE(d.isVisible()) << key;
      }
    }
    EXPECT_FALSE(Stored()->Value("UserSelectedOK").ToBoolean());
    // Closing the window has to answer like Cancel: result Rejected and UserSelectedOK false, with
    // the previews still readable afterwards.
    d.close();
  });
  EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.GetPreviewOfresult().isNull());
}

TEST_F(CustomFilterDialogTest, ResizingMovesTheButtonsAndTheGroupAndKeepsThePreviews) {
  WinFilterCustom dialog;
  std::vector<std::pair<QWidget*, QRect>> before;
  // Geometry is taken relative to the parent, so cells inside the group are expected to keep
  // theirs even though the group moves.
  for (QWidget* w : dialog.findChildren<QWidget*>()) before.push_back({w, w->geometry()});
  dialog.show();
  dialog.resize(603, 397);
  // Waits for the resize to reach the controls. The separator is stretched at both ends, from 505
  // to 605, so its width tells when that has happened.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialog.Separator1()->width() == 605; }));
  // The window grows from 503 x 347 to 603 x 397: buttons placed directly in it follow the corner
  // by (100, 50), the group only the right edge by 100.
  const QPoint corner(100, 50), right(100, 0);
  for (const auto& [widget, was] : before) {
    QRect expected = was;
    if (widget == dialog.Separator1()) expected.setWidth(was.width() + 100);
    else if (widget == dialog.GroupBox1()) expected.translate(right);
    else if (widget->parentWidget() == &dialog && qobject_cast<QPushButton*>(widget)) expected.translate(corner);
    EXPECT_EQ(widget->geometry(), expected) << widget->metaObject()->className() << " " << was.x() << "," << was.y();
  }
  EXPECT_EQ(dialog.Anchors().EdgesOf(dialog.PushButton1()), ControlAnchors::Right | ControlAnchors::Bottom);
}

TEST_F(CustomFilterDialogTest, SaveWritesTheTextFormAndOpenLoadsIt) {
  const fs::path file = config_.Path() / "saved";
  dialogs_->saveAnswers = {file};
  WinFilterCustom dialog;
  // Save writes the filter as the controls show it now, without an OK; the stored FilterString
  // stays empty, as checked below.
  dialog.PushButton3()->click();
  EXPECT_EQ(FileBytes(file), kIdentity);
  ASSERT_EQ(dialogs_->saveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->saveAsks[0].suggestedName, QStringLiteral("NewFilter"));
  // Without the filter folder the dialogs start at home, and it is not made.
  EXPECT_EQ(dialogs_->saveAsks[0].folder, SpFolders::HomeFolder());
  EXPECT_FALSE(fs::exists(FilterFolder()));
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), QByteArray());

  // A cancelled Save writes nothing.
  dialog.EFCell(12)->setText(QStringLiteral("3"));
  // The only scripted answer was used by the first Save, so this one is cancelled and the 3 just
  // typed must not reach the file.
  dialog.PushButton3()->click();
  EXPECT_EQ(FileBytes(file), kIdentity);

  // Open brings the saved filter back into the controls and the stored settings.
  dialog.SetPreviewSource(Numbered(150, 150));
  // With the centre at 3 and the mode at 3, the controls differ from the saved identity, so the
  // checks below can only pass if Open really loaded it.
  dialog.PopMode()->setCurrentIndex(3);
  dialogs_->openAnswers = {file};
  dialog.PushButton4()->click();
  ASSERT_EQ(dialogs_->openAsks.size(), 1u);
  EXPECT_EQ(dialogs_->openAsks[0], SpFolders::HomeFolder());
  EXPECT_EQ(CellTexts(dialog), LoadedIdentity());
  EXPECT_EQ(dialog.PopMode()->currentIndex(), 0);
  // Open stores the text at once, before any OK.
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), kIdentity);
  EXPECT_EQ(dialog.GetPreviewOfresult(), dialog.ParamPreviewPic());
  EXPECT_FALSE(fs::exists(FilterFolder()));

  // With the filter folder there, both start in it.
  fs::create_directories(FilterFolder());
  // The folder is created after the dialog, so the start folder has to be looked up at each click.
  // Open gets no answer here; only its starting folder matters.
  dialogs_->saveAnswers = {FilterFolder() / "again"};
  dialog.PushButton3()->click();
  dialog.PushButton4()->click();
  EXPECT_EQ(dialogs_->saveAsks.back().folder, FilterFolder());
  EXPECT_EQ(dialogs_->openAsks.back(), FilterFolder());
  EXPECT_EQ(FileBytes(FilterFolder() / "again"), kIdentity);
}

TEST_F(CustomFilterDialogTest, OpenTakesAWholeFileAndRefusesMissingOrHugeOnes) {
  const fs::path lines = config_.Path() / "lines", huge = config_.Path() / "huge";
  // Line breaks between the cells must not end the reading, and the text is stored byte for byte,
  // breaks included.
  const QByteArray threeLines = "3,9,1,1,1,\n1,1,1,\n1,1,1,0,0.000,";
  WriteFile(lines, threeLines);
  WriteFile(huge, QByteArray("5,1,") + QByteArray(1 << 20, '7'));
  WinFilterCustom dialog;
  dialogs_->openAnswers = {lines};
  dialog.PushButton4()->click();
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), threeLines);
  EXPECT_FALSE(dialog.IsNowSetting());

  // Makes the controls differ from the stored text, so a refused file that reloaded the old
  // settings would be noticed.
  dialog.EFCell(0)->setText(QStringLiteral("2"));
  const QStringList cells = CellTexts(dialog);
  for (const fs::path& refused : {huge, config_.Path() / "missing"}) {
    dialogs_->openAnswers = {refused};
    dialog.PushButton4()->click();
    EXPECT_EQ(Stored()->Value("FilterString").ToText(), threeLines);
    EXPECT_EQ(CellTexts(dialog), cells);
  }
  // A cell the dialog could not hold: refused with a warning naming the value and the file.
  const fs::path bigCell = config_.Path() / "bigcell.txt";
  WriteFile(bigCell, "1,1,3E22,");
  // Drops warnings left by the refusals above, so the count of one belongs to this file alone.
  dialogs_->alerts.clear();
  dialogs_->openAnswers = {bigCell};
  dialog.PushButton4()->click();
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].message.contains(QStringLiteral("「3E22」"))) << dialogs_->alerts[0].message.toStdString();
  EXPECT_EQ(dialogs_->alerts[0].explanation, QStringLiteral("bigcell.txt"));
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), threeLines);
  EXPECT_EQ(CellTexts(dialog), cells);
  // Opened, then cancelled: the opened text stays stored, the answer says no.
  dialogs_->openAnswers = {lines};
  // Cancel answers no but does not undo Open, which had already replaced the stored text.
  const auto answer = Run(dialog, [](WinFilterCustom& d) {
    d.PushButton4()->click();
    d.PushButton2()->click();
  });
  EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(answer->Value("FilterString").ToText(), threeLines);
  EXPECT_EQ(Stored()->Value("FilterString").ToText(), threeLines);
}

TEST_F(CustomFilterDialogTest, TheFilterEditAsksThroughTheRegisteredDialog) {
  PicEditRegistration::Register();
  const QImage picture = Numbered(400, 300);
  const QImage crop = picture.copy(140, 90, 120, 120);
  const QByteArray sharpen = "3,1,0,-1,0,-1,5,-1,0,-1,0,0,0.000,";
  // OpenSettingWindow creates the dialog itself and blocks, so the answer is queued beforehand and
  // finds the visible dialog among the top-level windows. act is copied into the timer because
  // this lambda returns before it fires.
  const auto answerWith = [](const std::function<void(WinFilterCustom&)>& act) {
    QTimer::singleShot(0, [act] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<WinFilterCustom*>(window); dialog && dialog->isVisible()) {
          act(*dialog);
          if (dialog->isVisible()) dialog->PushButton2()->click();
          return;
        }
      ADD_FAILURE() << "no custom filter dialog shown";
    });
  };
  answerWith([](WinFilterCustom& dialog) {
    EXPECT_TRUE(dialog.isModal());
    for (const auto& [index, text] : Cells{{7, "-1"}, {11, "-1"}, {12, "5"}, {13, "-1"}, {17, "-1"}})
      dialog.EFCell(index)->setText(text);
    dialog.PushButton1()->click();
  });
  auto task = MakeTask<TPicEditFilter>();
  EXPECT_TRUE(task->OpenSettingWindow(picture));
  EXPECT_EQ(task->ParamFilter->Archive(), sharpen);
  // The task hands on the dialog's result preview: the central 120 x 120 crop, from (140, 90),
  // with the sharpening applied.
  EXPECT_EQ(task->GetPreviewOfResult(), Filtered(sharpen, crop));

  // The store now holds the sharpening filter, so the dialog opens with it; after a cancel the
  // task must still carry its own identity.
  answerWith([](WinFilterCustom& dialog) { dialog.PushButton2()->click(); });
  auto cancelled = MakeTask<TPicEditFilter>();
  EXPECT_FALSE(cancelled->OpenSettingWindow(picture));
  EXPECT_EQ(cancelled->ParamFilter->Archive(), kIdentity);
}

}  // namespace
}  // namespace CustomFilterDialogTests
