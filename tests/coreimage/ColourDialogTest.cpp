// The colour dialogs: brightness and contrast, exposure, gamma, colour adjustment (hue,
// saturation, brightness), sepia and posterize. Slider positions to label texts and to the exact
// values their filters receive, their windows, and a preview at every slider end.
#include "DialogFixtures.h"
#include "Fixtures.h"

#include "coreimage/RbCICustom.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "coreimage/dialogs/WinCIColorControls.h"
#include "coreimage/dialogs/WinCIColorPosterize.h"
#include "coreimage/dialogs/WinCIExposureAdjust.h"
#include "coreimage/dialogs/WinCIGammaAdjust.h"
#include "coreimage/dialogs/WinCISepiaTone.h"
#include "coreimage/dialogs/WinCustomCIHSVAdjust.h"
#include "messages/MC.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using DialogFixtures::AllDefined;
using DialogFixtures::ExpectedControl;
using DialogFixtures::ExpectWindow;
using DialogFixtures::Joined;
using DialogFixtures::Log;
using DialogFixtures::PreviewRow;
using DialogFixtures::Recording;
using RbCoreImage::RbCIFilter;

namespace {

// Builds a filter, asks the factory for its dialog, moves sliders by object name and compares what
// reaches the filter with tables of expected numbers. Outside a prepared run the values travel
// when updateFilter is called; the focus and preview tests call PrepareRun first, and a slider
// move then does the rest. Recording filters log each number as it is set, so a comparison covers
// order and repeats as well as values. A log only grows, so each case needs a new filter or a
// cleared log. The HSV filter keeps no log and is checked through its archive and its stages.
std::unique_ptr<RbCoreImageSettingDialog> ColourDialog(const std::shared_ptr<RbCIFilter>& filter) {
  auto dialog = RbCoreImageSettingDialog::NewDialogForFilter(filter);
  // ASSERT_ cannot be used in a function that returns a value, so a missing dialog is reported
  // here and still returned as null. A caller that must not go on with null has to assert for
  // itself.
  EXPECT_TRUE(dialog) << filter->FullTypeName().toStdString();
  return dialog;
}

// The label must exist in this dialog under that object name, because the result is dereferenced
// without a check.
QString LabelText(const RbCoreImageSettingDialog& d, const char* label) {
  return d.Control<QLabel>(QString::fromLatin1(label))->text();
}
// QSlider signals a change only when the value really differs, so a move to the present position
// runs no handler. Tests that depend on the handler move away first.
void MoveSlider(const RbCoreImageSettingDialog& d, const char* slider, int v) {
  d.Control<QSlider>(QString::fromLatin1(slider))->setValue(v);
}

// The six filters, each recording, with the dialog class it gets.
struct FilterKind {
  // Appears in failure messages only; no check compares it.
  const char* name;
  // Makes a new filter at every call, so neither a log nor a changed value carries over from one
  // case to the next.
  std::function<std::shared_ptr<RbCIFilter>()> make;
  std::function<bool(RbCoreImageSettingDialog*)> isItsDialog;
};

// The cast also accepts a class derived from D, and gives false for a null pointer.
template <class D>
bool IsDialog(RbCoreImageSettingDialog* d) {
  return dynamic_cast<D*>(d) != nullptr;
}

// Every call returns the same vector. The pairing test relies on that: it calls this twice and
// tells entries apart by their addresses.
const std::vector<FilterKind>& FilterKinds() {
  // The HSV entry is the plain class and not a Recording, so RecordedLog has nothing to show for
  // it.
  static const std::vector<FilterKind> kinds{
      {"ColorControls", [] { return std::make_shared<Recording<RbCIColorControls>>(); }, IsDialog<WinCIColorControls>},
      {"Exposure", [] { return std::make_shared<Recording<RbCIExposureAdjust>>(); }, IsDialog<WinCIExposureAdjust>},
      {"Gamma", [] { return std::make_shared<Recording<RbCIGammaAdjust>>(); }, IsDialog<WinCIGammaAdjust>},
      {"HSV", [] { return std::make_shared<RbCustomCIHSVAdjust>(); }, IsDialog<WinCustomCIHSVAdjust>},
      {"Sepia", [] { return std::make_shared<Recording<RbCISepiaTone>>(); }, IsDialog<WinCISepiaTone>},
      {"Posterize", [] { return std::make_shared<Recording<RbCIColorPosterize>>(); }, IsDialog<WinCIColorPosterize>},
  };
  return kinds;
}

// Tries each recording class in turn. An empty result can mean that nothing was set or that the
// filter does not record, so for the HSV filter it proves nothing by itself. The reference points
// into the filter and is good only while that filter lives.
const Log& RecordedLog(const std::shared_ptr<RbCIFilter>& filter) {
  // Static because the function returns a reference, which must outlive the call.
  static const Log none;
  if (auto* f = dynamic_cast<Recording<RbCIColorControls>*>(filter.get())) return f->log;
  if (auto* f = dynamic_cast<Recording<RbCIExposureAdjust>*>(filter.get())) return f->log;
  if (auto* f = dynamic_cast<Recording<RbCIGammaAdjust>*>(filter.get())) return f->log;
  if (auto* f = dynamic_cast<Recording<RbCISepiaTone>*>(filter.get())) return f->log;
  if (auto* f = dynamic_cast<Recording<RbCIColorPosterize>*>(filter.get())) return f->log;
  return none;
}

// Reads back what the filter holds now, not what a setter was passed, so it also works for stages
// that keep no log.
double SentNumber(const RbCIFilter& filter, const char* key) {
  return filter.GetFilter()->GetValue(QString::fromLatin1(key)).ToDouble();
}

}  // namespace

// Hands each dialog the five filters that belong to other dialogs, 30 pairs in all, and expects
// them untouched. One dialog serves all five, so an update with one foreign filter must not upset
// the next.
TEST(ColourDialogTest, EachFilterGetsItsDialogAndTheOthersAreLeftAlone) {
  for (const FilterKind& kind : FilterKinds()) {
    auto dialog = ColourDialog(kind.make());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(kind.isItsDialog(dialog.get())) << kind.name;
    for (const FilterKind& other : FilterKinds()) {
      // Compares addresses, which works because both loops walk the same static vector.
      if (&other == &kind) continue;
      auto filter = other.make();
      // The archive covers the HSV filter, which has no log. The log in turn catches a setter that
      // writes the value already there, which would leave the archive equal.
      const QByteArray before = filter->Archive();
      dialog->updateFilter(filter);
      EXPECT_TRUE(RecordedLog(filter).empty()) << kind.name << " set " << other.name;
      EXPECT_EQ(filter->Archive(), before) << kind.name << " set " << other.name;
    }
  }
}

TEST(ColourDialogTest, ColourCorrectionSlidersGiveTheirLabelsAndSingleValues) {
  struct Row {
    std::function<std::shared_ptr<RbCIFilter>()> make;
    const char* slider;
    // Slider positions are whole numbers in hundredths of the value: 25 stands for 0.25 and -500
    // for -5.00.
    int v;
    const char* label;
    // The label's text after the move; the numbers sent are in expected.
    const char* value;
    Log expected;  // every setter of the update, in order
  };
  auto controls = [] { return std::make_shared<Recording<RbCIColorControls>>(); };
  // One update sets all three values, saturation first, whichever slider moved. The sliders left
  // alone contribute their start values: 1.0, 0.0 and 1.0.
  auto cc = [](double sat, double bri, double cont) {
    return Log{{"inputSaturation", sat}, {"inputBrightness", bri}, {"inputContrast", cont}};
  };
  // The long decimals are single-precision values widened to double. Position 1 becomes the float
  // nearest to 0.01, which is 0.00999999977648258209228515625, while 25 gives exactly 0.25 because
  // a float can hold it. The comparison is exact, so sending a plain double 0.01 would fail.
  const Row rows[] = {
      {controls, "SlBri", 0, "LbBri", "0.00", cc(1.0, 0.0, 1.0)},
      {controls, "SlBri", -100, "LbBri", "-1.00", cc(1.0, -1.0, 1.0)},
      {controls, "SlBri", 100, "LbBri", "1.00", cc(1.0, 1.0, 1.0)},
      {controls, "SlBri", 1, "LbBri", "0.01", cc(1.0, 0.00999999977648258209228515625, 1.0)},
      {controls, "SlCont", 25, "LbCont", "0.25", cc(1.0, 0.0, 0.25)},
      {controls, "SlCont", 400, "LbCont", "4.00", cc(1.0, 0.0, 4.0)},
      {[] { return std::make_shared<Recording<RbCIExposureAdjust>>(); }, "SlEV", -500, "LbEV", "-5.00", {{"inputEV", -5.0}}},
      {[] { return std::make_shared<Recording<RbCIExposureAdjust>>(); }, "SlEV", 500, "LbEV", "5.00", {{"inputEV", 5.0}}},
      {[] { return std::make_shared<Recording<RbCIGammaAdjust>>(); }, "SlPow", 10, "LbPow", "0.10",
       {{"inputPower", 0.100000001490116119384765625}}},
      {[] { return std::make_shared<Recording<RbCIGammaAdjust>>(); }, "SlPow", 300, "LbPow", "3.00", {{"inputPower", 3.0}}},
      {[] { return std::make_shared<Recording<RbCISepiaTone>>(); }, "SlInt", 0, "LbInt", "0.00", {{"inputIntensity", 0.0}}},
      {[] { return std::make_shared<Recording<RbCISepiaTone>>(); }, "SlInt", 1, "LbInt", "0.01",
       {{"inputIntensity", 0.00999999977648258209228515625}}},
      {[] { return std::make_shared<Recording<RbCISepiaTone>>(); }, "SlInt", 33, "LbInt", "0.33",
       {{"inputIntensity", 0.3300000131130218505859375}}},
      {[] { return std::make_shared<Recording<RbCIColorPosterize>>(); }, "SlLevel", 0, "LbLevel", "0.00", {{"inputLevels", 0.0}}},
      {[] { return std::make_shared<Recording<RbCIColorPosterize>>(); }, "SlLevel", 3000, "LbLevel", "30.00",
       {{"inputLevels", 30.0}}},
  };
  for (const Row& row : rows) {
    auto filter = row.make();
    auto dialog = ColourDialog(filter);
    // Moved there from elsewhere, so that the handler runs also at a start value.
    MoveSlider(*dialog, row.slider, row.v == 0 ? 1 : 0);
    // The slider clamps to its range, so a first move to 0 may already have stopped at a higher
    // minimum. If that is the row's position, this call changes nothing and the label stands from
    // the first move.
    MoveSlider(*dialog, row.slider, row.v);
    EXPECT_EQ(LabelText(*dialog, row.label), row.value) << row.slider << " " << row.v;
    dialog->updateFilter(filter);
    // The log runs from the filter's creation, so a match also shows that building the dialog and
    // moving the slider sent nothing before updateFilter.
    EXPECT_EQ(RecordedLog(filter), row.expected) << row.slider << " " << row.v;
  }
}

// The start texts are not always what the handler writes for the same position: brightness starts
// as "0" but reads "0.00" once the slider has moved away and back.
TEST(ColourDialogTest, StartTextsStandUntilASliderMoves) {
  struct Row {
    std::function<std::shared_ptr<RbCIFilter>()> make;
    const char* label;
    const char* atStart;
    // Left empty where the log is not compared: for labels whose filter another row already
    // covers, and for the HSV filter, which has no log.
    Log expected;
  };
  const Row rows[] = {
      {[] { return std::make_shared<Recording<RbCIColorControls>>(); }, "LbBri", "0",
       {{"inputSaturation", 1.0}, {"inputBrightness", 0.0}, {"inputContrast", 1.0}}},
      {[] { return std::make_shared<Recording<RbCIColorControls>>(); }, "LbSat", "1.00", {}},
      {[] { return std::make_shared<Recording<RbCIColorControls>>(); }, "LbCont", "1.00", {}},
      {[] { return std::make_shared<Recording<RbCIExposureAdjust>>(); }, "LbEV", "0.00", {{"inputEV", 0.0}}},
      {[] { return std::make_shared<Recording<RbCIGammaAdjust>>(); }, "LbPow", "0.75", {{"inputPower", 0.75}}},
      {[] { return std::make_shared<Recording<RbCISepiaTone>>(); }, "LbInt", "1.00", {{"inputIntensity", 1.0}}},
      {[] { return std::make_shared<Recording<RbCIColorPosterize>>(); }, "LbLevel", "6.00", {{"inputLevels", 6.0}}},
      {[] { return std::make_shared<RbCustomCIHSVAdjust>(); }, "LbHue", "0", {}},
      {[] { return std::make_shared<RbCustomCIHSVAdjust>(); }, "LbBri", "0", {}},
      {[] { return std::make_shared<RbCustomCIHSVAdjust>(); }, "LbSat", "1.00", {}},
  };
  for (const Row& row : rows) {
    auto filter = row.make();
    auto dialog = ColourDialog(filter);
    EXPECT_EQ(LabelText(*dialog, row.label), row.atStart) << row.label;
    dialog->updateFilter(filter);
    if (!row.expected.empty()) {
      EXPECT_EQ(RecordedLog(filter), row.expected) << row.label;
    }
  }
}

// Unlike the single-precision dialogs above, position 33 must arrive as the double 0.33 and not as
// 0.3300000131130218505859375.
TEST(ColourDialogTest, TheHsvDialogSendsUnroundedDoublesToBothStages) {
  struct Row {
    const char* slider;
    int v;
    const char* label;
    const char* text;
    // What the stages must hold after the update; the angle is in radians.
    double sat, bri, angle;
  };
  // Hue positions are whole degrees, shown with one decimal and sent as radians using 3.141592 for
  // a half turn: 90 is shown as "90.0" and sent as 1.570796. A pi with more digits would fail the
  // exact comparison.
  const Row rows[] = {
      {"SlHue", -180, "LbHue", "-180.0", 1.0, 0.0, -3.141592},
      {"SlHue", 90, "LbHue", "90.0", 1.0, 0.0, 1.570796},
      {"SlHue", 180, "LbHue", "180.0", 1.0, 0.0, 3.141592},
      {"SlHue", 0, "LbHue", "0.0", 1.0, 0.0, 0.0},
      {"SlSat", 0, "LbSat", "0.00", 0.0, 0.0, 0.0},
      {"SlSat", 300, "LbSat", "3.00", 3.0, 0.0, 0.0},
      {"SlSat", 33, "LbSat", "0.33", 0.33, 0.0, 0.0},
      {"SlBri", -100, "LbBri", "-1.00", 1.0, -1.0, 0.0},
      {"SlBri", 0, "LbBri", "0.00", 1.0, 0.0, 0.0},
  };
  for (const Row& row : rows) {
    auto filter = std::make_shared<RbCustomCIHSVAdjust>();
    auto dialog = ColourDialog(filter);
    // No row uses position 1, so the move after this one is a real change and rewrites the label,
    // even at a start value.
    MoveSlider(*dialog, row.slider, 1);
    MoveSlider(*dialog, row.slider, row.v);
    EXPECT_EQ(LabelText(*dialog, row.label), row.text) << row.slider << " " << row.v;
    dialog->updateFilter(filter);
    // Only one slider moved, yet every stage value is set: the start values of the others.
    EXPECT_EQ(SentNumber(*filter->Filters().at(1), "inputSaturation"), row.sat) << row.slider << " " << row.v;
    EXPECT_EQ(SentNumber(*filter->Filters().at(1), "inputBrightness"), row.bri) << row.slider << " " << row.v;
    // The hue angle belongs to the first stage, saturation and brightness to the second, so the
    // order of Filters() matters here.
    EXPECT_EQ(SentNumber(*filter->Filters().at(0), "inputAngle"), row.angle) << row.slider << " " << row.v;
  }
  // A colour-controls filter has saturation and brightness too, but is not this dialog's.
  auto controls = std::make_shared<Recording<RbCIColorControls>>();
  ColourDialog(std::make_shared<RbCustomCIHSVAdjust>())->updateFilter(controls);
  EXPECT_TRUE(controls->log.empty());
}

// Compares each untouched dialog with its full table, so a control added, moved or created in
// another order fails here.
TEST(ColourDialogTest, WindowsAndControlsAreTheTables) {
  struct Row {
    std::function<std::shared_ptr<RbCIFilter>()> make;
    QString title;
    QSize size;
    std::vector<ExpectedControl> controls;  // in creation order
    // Tab order, starting at the first stop. It need not run from top to bottom: the HSV dialog
    // goes through SlSat, SlBri and SlHue although SlHue is placed highest.
    QStringList focus;
  };
  // The last three stops, the same in every dialog. Their row sits 40 pixels above the bottom
  // edge: a height of 187 gives PreviewRow(147).
  const QStringList buttons{"CBPreview", "PushButton1", "PushButton2"};
  // In the first row the saturation controls begin at x 379, beyond the window's width of 365.
  // They still count as children and are listed, but SlSat is missing from the focus order.
  const Row rows[] = {
      {[] { return std::make_shared<RbCIColorControls>(); }, QStringLiteral("輝度・コントラスト"), {365, 187},
       Joined({{"Label1", "QLabel", QStringLiteral("彩度："), {379, 17, 55, 20}},
             {"SlSat", "QSlider", {}, {484, 14, 220, 23}},
             {"LbSat", "QLabel", "1.00", {484, 41, 220, 20}},
             {"Label2", "QLabel", MC::Brightness_c(), {20, 32, 93, 20}},
             {"SlBri", "QSlider", {}, {125, 29, 220, 23}},
             {"LbBri", "QLabel", "0", {125, 56, 220, 20}},
             {"Label3", "QLabel", MC::Contrast_c(), {20, 91, 93, 20}},
             {"SlCont", "QSlider", {}, {125, 88, 220, 23}},
             {"LbCont", "QLabel", "1.00", {125, 115, 220, 20}}},
            PreviewRow(147)),
       QStringList{"SlBri", "SlCont"} + buttons},
      {[] { return std::make_shared<RbCIExposureAdjust>(); }, QStringLiteral("露出の調整"), {365, 161},
       Joined({{"Label1", "QLabel", MC::FNumber_c(), {20, 37, 55, 20}},
             {"SlEV", "QSlider", {}, {73, 34, 272, 23}},
             {"LbEV", "QLabel", "0.00", {73, 61, 272, 20}}},
            PreviewRow(121)),
       QStringList{"SlEV"} + buttons},
      {[] { return std::make_shared<RbCIGammaAdjust>(); }, QStringLiteral("ガンマの調整"), {365, 161},
       Joined({{"Label1", "QLabel", MC::GammaVal_c(), {20, 37, 65, 20}},
             {"SlPow", "QSlider", {}, {91, 34, 254, 23}},
             {"LbPow", "QLabel", "0.75", {91, 61, 254, 20}}},
            PreviewRow(121)),
       QStringList{"SlPow"} + buttons},
      {[] { return std::make_shared<RbCustomCIHSVAdjust>(); }, QStringLiteral("色調の調整"), {365, 261},
       Joined({{"Label1", "QLabel", MC::Sat_c(), {20, 97, 55, 20}},
             {"SlSat", "QSlider", {}, {76, 94, 269, 23}},
             {"LbSat", "QLabel", "1.00", {76, 121, 269, 20}},
             {"Label2", "QLabel", MC::Bright_c(), {20, 156, 55, 20}},
             {"SlBri", "QSlider", {}, {76, 153, 269, 23}},
             {"Label3", "QLabel", MC::Hue_c(), {20, 38, 55, 20}},
             {"SlHue", "QSlider", {}, {76, 35, 269, 23}},
             {"LbHue", "QLabel", "0", {76, 62, 269, 20}},
             {"LbBri", "QLabel", "0", {76, 180, 269, 20}}},
            PreviewRow(221)),
       QStringList{"SlSat", "SlBri", "SlHue"} + buttons},
      {[] { return std::make_shared<RbCISepiaTone>(); }, QStringLiteral("セピア調"), {365, 147},
       Joined({{"Label1", "QLabel", MC::Intensity_c(), {20, 35, 55, 20}},
             {"SlInt", "QSlider", {}, {76, 32, 269, 23}},
             {"LbInt", "QLabel", "1.00", {76, 59, 269, 20}}},
            PreviewRow(107)),
       QStringList{"SlInt"} + buttons},
      {[] { return std::make_shared<RbCIColorPosterize>(); }, QStringLiteral("ポスタライズ"), {365, 147},
       Joined({{"Label1", "QLabel", MC::Intensity_c(), {20, 35, 55, 20}},
             {"SlLevel", "QSlider", {}, {76, 32, 269, 23}},
             {"LbLevel", "QLabel", "6.00", {76, 59, 269, 20}}},
            PreviewRow(107)),
       QStringList{"SlLevel"} + buttons},
  };
  // The dialog is a temporary that lives until ExpectWindow returns. An ASSERT_ inside
  // ExpectWindow leaves only that function, so the remaining rows are still checked.
  for (const Row& row : rows) ExpectWindow(*ColourDialog(row.make()), row.title, row.size, row.controls, row.focus);
}

TEST(ColourDialogTest, TheOffScreenSaturationSliderNeverTakesTheFocus) {
  auto filter = std::make_shared<Recording<RbCIColorControls>>();
  auto dialog = ColourDialog(filter);
  // From here on the dialog passes slider moves to the filter by itself, which is why this test
  // never calls updateFilter.
  dialog->PrepareRun(filter, FxFixtures::Picture(40, 30, true), std::make_shared<QImage>(QSize(20, 15), QImage::Format_ARGB32_Premultiplied),
                     nullptr, false);
  dialog->show();
  dialog->activateWindow();
  auto* bri = dialog->Control<QSlider>(QStringLiteral("SlBri"));
  EXPECT_EQ(dialog->focusWidget(), bri);
  QStringList visited;
  // There are five stops, so the sixth entry shows the chain coming back to SlBri.
  for (int i = 0; i < 6; ++i) {
    // Noted before the key is sent, so the result of the last Tab is not in the list. It leaves
    // the focus on SlCont, and SlBri has to be focused again below.
    visited << dialog->focusWidget()->objectName();
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, QStringList({"SlBri", "SlCont", "CBPreview", "PushButton1", "PushButton2", "SlBri"}));
  // Drops whatever was logged so far, so that the comparison below sees the key press alone.
  filter->log.clear();
  bri->setFocus();
  // One step to the right takes brightness from 0 to 1, shown as 0.01, and must cause exactly one
  // update of three setters.
  QTest::keyClick(bri, Qt::Key_Right);
  EXPECT_EQ(LabelText(*dialog, "LbBri"), "0.01");
  EXPECT_EQ(filter->log, (Log{{"inputSaturation", 1.0},
                              {"inputBrightness", 0.00999999977648258209228515625},
                              {"inputContrast", 1.0}}));
  dialog->hide();
}

TEST(ColourDialogTest, EveryDialogPreviewsDefinedPixelsAtItsStartAndBothEnds) {
  const QImage source = FxFixtures::Picture(400, 300, false);
  for (const FilterKind& kind : FilterKinds()) {
    auto filter = kind.make();
    auto dialog = ColourDialog(filter);
    auto out = std::make_shared<QImage>(QSize(200, 150), QImage::Format_ARGB32_Premultiplied);
    dialog->PrepareRun(filter, source, out, nullptr, false);
    // Takes in the saturation slider outside the window too. Sliders are not put back, so each one
    // is tried while those before it stand at their maximum.
    for (QSlider* slider : dialog->findChildren<QSlider*>(Qt::FindDirectChildrenOnly)) {
      for (int v : {slider->minimum(), slider->maximum()}) {
        // Cleared so that no pixels of the previous position's preview are left to be checked.
        out->fill(Qt::transparent);
        ASSERT_NO_THROW(slider->setValue(v)) << kind.name;
        // No events are processed after the move, so this sees only what was drawn during
        // setValue.
        EXPECT_TRUE(AllDefined(*out)) << kind.name << " " << slider->objectName().toStdString() << " at " << v;
      }
    }
  }
}
