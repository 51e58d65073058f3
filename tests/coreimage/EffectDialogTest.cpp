// The effect, stylize and blur dialogs (bloom, gloom, edge work, edges, crystallize, pixellate,
// pointillize, kaleidoscope, triangle tile, unsharp mask, Gaussian, motion and zoom blur, noise
// reduction): the factory over all twenty-one filter classes, slider positions to label texts and
// to the exact values and order their setters receive, their windows, and previews on the engine.
#include "DialogFixtures.h"
#include "Fixtures.h"

#include "coreimage/RbCICustom.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "messages/MC.h"

#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

using DialogFixtures::AllDefined;
using DialogFixtures::ExpectedControl;
using DialogFixtures::ExpectWindow;
using DialogFixtures::Joined;
using DialogFixtures::Log;
using DialogFixtures::Logged;
using DialogFixtures::PreviewRow;
using DialogFixtures::Recording;
using DialogFixtures::RelativeCentre;
using RbCoreImage::RbCIFilter;

namespace {

using MakeFilter = std::function<std::shared_ptr<RbCIFilter>()>;

// Gives back a factory instead of a filter, so each call makes a fresh Recording with an empty log
// and no two dialogs in a test share recorded entries.
template <class F>
MakeFilter Recorded() {
  return [] { return std::make_shared<Recording<F>>(); };
}

// Every filter class with a dialog, recording where it can, with its dialog's class name.
struct DialogOfClass {
  // Compared as text with the name Qt reports for the dialog; it doubles as the key by which the
  // tests tell a dialog's own filter class from the rest.
  const char* dialogClass;
  MakeFilter make;
};

// Holds one row per filter class that has a dialog. RbCustomCIHSVAdjust is the one made without
// Recording, so LogOf finds no log for it and its archive is the only way to see a change. The
// table is built on the first call and shared from then on.
const std::vector<DialogOfClass>& AllKinds() {
  static const std::vector<DialogOfClass> kinds{
      {"WinCICHueAdjust", Recorded<RbCIHueAdjust>()},
      {"WinCICrystallize", Recorded<RbCICrystallize>()},
      {"WinCIColorControls", Recorded<RbCIColorControls>()},
      {"WinCIExposureAdjust", Recorded<RbCIExposureAdjust>()},
      {"WinCIGammaAdjust", Recorded<RbCIGammaAdjust>()},
      {"WinCustomCIHSVAdjust", [] { return std::make_shared<RbCustomCIHSVAdjust>(); }},
      {"WinCIBloom", Recorded<RbCIBloom>()},
      {"WinCIGloom", Recorded<RbCIGloom>()},
      {"WinCIEdgeWork", Recorded<RbCIEdgeWork>()},
      {"WinCIEdges", Recorded<RbCIEdges>()},
      {"WinCIPixellate", Recorded<RbCIPixellate>()},
      {"WinCIPointillize", Recorded<RbCIPointillize>()},
      {"WinCISepiaTone", Recorded<RbCISepiaTone>()},
      {"WinCIColorPosterize", Recorded<RbCIColorPosterize>()},
      {"WinCIKaleidoscope", Recorded<RbCIKaleidoscope>()},
      {"WinCITriangleTile", Recorded<RbCITriangleTile>()},
      {"WinCIUnsharpMask", Recorded<RbCIUnsharpMask>()},
      {"WinCIGaussianBlur", Recorded<RbCIGaussianBlur>()},
      {"WinCIMotionBlur", Recorded<RbCIMotionBlur>()},
      {"WinCINoiseReduction", Recorded<RbCINoiseReduction>()},
      {"WinCIZoomBlur", Recorded<RbCIZoomBlur>()},
  };
  return kinds;
}

// The fourteen dialogs of this file.
const MakeFilter bloom = Recorded<RbCIBloom>(), gloom = Recorded<RbCIGloom>(), edgeWork = Recorded<RbCIEdgeWork>(),
           edges = Recorded<RbCIEdges>(), crystallize = Recorded<RbCICrystallize>(),
           pixellate = Recorded<RbCIPixellate>(), pointillize = Recorded<RbCIPointillize>(),
           kaleidoscope = Recorded<RbCIKaleidoscope>(), triangle = Recorded<RbCITriangleTile>(),
           sharp = Recorded<RbCIUnsharpMask>(), gaussian = Recorded<RbCIGaussianBlur>(),
           motion = Recorded<RbCIMotionBlur>(), noise = Recorded<RbCINoiseReduction>(), zoom = Recorded<RbCIZoomBlur>();

// The same fourteen factories as a list, for tests that treat the dialogs alike. Its size is also
// what the expectation tables are checked against, so a dialog added here needs a row in those
// tables too.
const std::vector<MakeFilter>& EffectKinds() {
  static const std::vector<MakeFilter> kinds{bloom,        gloom,    sharp,    edgeWork, edges,  crystallize, pixellate,
                                       pointillize, kaleidoscope, triangle, gaussian, motion, noise,       zoom};
  return kinds;
}

// Returns a reference to the live log, not a copy: later updates of the same filter show through
// it, and it lasts only as long as the filter. A filter that does not record, or a null one,
// yields the shared empty log.
const Log& LogOf(const std::shared_ptr<RbCIFilter>& filter) {
  static const Log none;
  // The filter pointer's static type says nothing about recording, so the cast asks the object
  // itself and gives null when it is not a Logged.
  const auto* logged = dynamic_cast<const Logged*>(filter.get());
  return logged ? logged->log : none;
}

// Asks the factory for the dialog that belongs to the filter. A missing one is recorded as a
// failure under the filter's type name, but null is still returned, because ASSERT cannot leave a
// function that returns a value.
std::unique_ptr<RbCoreImageSettingDialog> DialogFor(const std::shared_ptr<RbCIFilter>& filter) {
  auto dialog = RbCoreImageSettingDialog::NewDialogForFilter(filter);
  EXPECT_TRUE(dialog) << filter->FullTypeName().toStdString();
  return dialog;
}

// metaObject() is virtual, so this names the concrete dialog even though the caller only holds the
// base class.
std::string NameOf(const RbCoreImageSettingDialog& dialog) { return dialog.metaObject()->className(); }

// Takes the first log by value, so the caller's log stays as it was. The copy also allows
// Then(row.expected, row.expected): inserting a container's own range into itself would be
// undefined.
Log Then(Log first, const Log& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The Singles the dialogs send for slider positions that are not multiples of 1/4.
constexpr double k001 = 0.00999999977648258209228515625;
// Slider position 9999 divided by 100, rounded to a Single and widened to double. The logs are
// compared exactly, so a plain 99.99 would not match.
constexpr double k9999 = 99.98999786376953125;
// What an angle slider sends at 180 degrees. It lies slightly below the Single nearest to pi,
// 3.1415927410125732421875, so neither that nor a double pi would compare equal.
constexpr double kPi = 3.1415920257568359375;
// Exactly twice kPi, sent at 360 degrees: a full turn is not folded back to 0.
constexpr double kTwoPi = 6.283184051513671875;
// The noise level at its start position: 2 divided by 1000, as a Single.
constexpr double kLevel2 = 0.00200000009499490261077880859375;
// The sharpness at its start position: 400 divided by 1000, as a Single.
constexpr double kPoint4 = 0.4000000059604644775390625;

// The radius goes first because the dialogs call its setter first, even though their windows
// create the intensity slider first. Logs compare in order, so swapping the two would fail.
Log RadInt(double radius, double intensity) { return {{"inputRadius", radius}, {"inputIntensity", intensity}}; }
// Puts the centre entries ahead of the others, as the kaleidoscope, triangle and zoom dialogs send
// them. Pixellate sends its scale before the centre, so its rows call Then directly.
Log Centred(double x, double y, const Log& more) { return Then(RelativeCentre(x, y), more); }

}  // namespace

// Checks the factory in both directions: each class in the table leads to its own dialog class,
// and a filter without a dialog leads to null instead of some general dialog.
TEST(EffectDialogTest, EveryFilterClassGetsItsOwnDialogAndNoOtherDoes) {
  // Stops the test if a row is lost from the table, which the loop below could not notice by
  // itself.
  ASSERT_EQ(AllKinds().size(), 21u);
  for (const DialogOfClass& kind : AllKinds()) {
    auto dialog = DialogFor(kind.make());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(NameOf(*dialog), kind.dialogClass);
  }
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<RbCICustom>()));
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<RbCIAffineTransform>()));
  // A null filter is a valid question to the factory and gets the same null answer as a class
  // without a dialog.
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(nullptr));
}

// Pairs each of the fourteen dialogs with the twenty filter classes that are not its own, 280
// pairs in all, and expects the filter to come out unchanged.
TEST(EffectDialogTest, ADialogLeavesFiltersOfEveryOtherClassAndNoFilterAlone) {
  for (const MakeFilter& make : EffectKinds()) {
    auto dialog = DialogFor(make());
    ASSERT_TRUE(dialog);
    // Has no expectation of its own: the point is that an update without a filter returns normally
    // and leaves the dialog usable for the loop that follows.
    dialog->updateFilter(nullptr);
    for (const DialogOfClass& other : AllKinds()) {
      // Skips the dialog's own class, the one it is meant to change. NameOf returns a std::string,
      // so this compares the characters and not two pointers.
      if (other.dialogClass == NameOf(*dialog)) continue;
      auto filter = other.make();
      // The archive is taken before the update because the log alone is not enough: it is empty
      // for a filter that does not record, and the archive also shows a change made without a
      // recorded setter.
      const QByteArray before = filter->Archive();
      dialog->updateFilter(filter);
      EXPECT_TRUE(LogOf(filter).empty()) << NameOf(*dialog) << " set " << other.dialogClass;
      EXPECT_EQ(filter->Archive(), before) << NameOf(*dialog) << " set " << other.dialogClass;
    }
  }
}

// Hands each dialog its filter with no slider touched, which pins the start positions, the
// conversion to values and the order of the setters at once.
TEST(EffectDialogTest, AtTheirStartValuesTheDialogsSendEverySetterInOrder) {
  struct Row {
    MakeFilter make;
    Log expected;
  };
  // Values as the setters receive them, not as slider positions: the sharpen dialog's 2.5, for
  // instance, belongs to position 250. Angles are in radians, so only their zero looks the same in
  // both units.
  const Row rows[] = {
      {bloom, RadInt(10, 1)},
      {gloom, RadInt(10, 1)},
      {sharp, RadInt(2.5, 1)},
      {edgeWork, {{"inputRadius", 3}}},
      {edges, {{"inputIntensity", 1}}},
      {crystallize, {{"inputRadius", 20}}},
      {pixellate, Then({{"inputScale", 8}}, RelativeCentre(0.5, 0.5))},
      {pointillize, {{"inputRadius", 20}}},
      {kaleidoscope, Centred(0.5, 0.5, {{"inputAngle", 0}})},
      {triangle, Centred(0.5, 0.5, {{"inputAngle", 0}, {"inputWidth", 100}})},
      {gaussian, {{"inputRadius", 10}}},
      {motion, {{"inputAngle", 0}, {"inputRadius", 20}}},
      {noise, {{"inputNoiseLevel", kLevel2}, {"inputSharpness", kPoint4}}},
      {zoom, Centred(0.5, 0.5, {{"inputAmount", 20}})},
  };
  // Catches a dialog added to EffectKinds without a row here. Only the numbers are compared, not
  // which dialogs the rows name.
  ASSERT_EQ(std::size(rows), EffectKinds().size());
  for (const Row& row : rows) {
    auto filter = row.make();
    auto dialog = DialogFor(filter);
    dialog->updateFilter(filter);
    // Equality with a single round of setters also shows that creating the dialog for this filter
    // sent nothing to it.
    EXPECT_EQ(LogOf(filter), row.expected) << NameOf(*dialog);
    // Every update sends every setter again, whichever slider moved.
    dialog->updateFilter(filter);
    // The log is never cleared, so the entries of the first update stand in front of those of the
    // second.
    EXPECT_EQ(LogOf(filter), Then(row.expected, row.expected)) << NameOf(*dialog);
  }
}

// Moves one slider per row and checks two separate results: the text its label shows and the
// values an update sends. The other sliders stay at their start, which is why their start values
// recur in the expected logs.
TEST(EffectDialogTest, SliderPositionsGiveTheirLabelsAndTheValuesSent) {
  struct Row {
    MakeFilter make;
    const char* slider;
    // The slider's whole-number position. Its divisor depends on the control: 1 for angles and the
    // crystallize radius, 1000 for the noise dialog's two sliders, and 100 for the others.
    int v;
    const char* label;
    const char* text;
    Log expected;  // every setter of one update, in order
  };
  // Label and value are rounded separately. Bloom's radius at 9999 reads 100.0 but sends 99.99 as
  // a Single, and at 1 it reads 0.0 but sends 0.01, so a value must not be read back from its
  // label. Positions at the ends of a range also catch a changed minimum or maximum.
  const Row rows[] = {
      {bloom, "SlRad", 9999, "LbRad", "100.0", RadInt(k9999, 1)},
      {bloom, "SlRad", 1, "LbRad", "0.0", RadInt(k001, 1)},
      {bloom, "SlRad", 0, "LbRad", "0.0", RadInt(0, 1)},
      {bloom, "SlRad", 10000, "LbRad", "100.0", RadInt(100, 1)},
      {bloom, "SlInt", 0, "LbInt", "0.00", RadInt(10, 0)},
      {bloom, "SlInt", 100, "LbInt", "1.00", RadInt(10, 1)},
      {gloom, "SlRad", 10000, "LbRad", "100.0", RadInt(100, 1)},
      {gloom, "SlInt", 1, "LbInt", "0.01", RadInt(10, k001)},
      {sharp, "SlRad", 0, "LbRad", "0.0", RadInt(0, 1)},
      {sharp, "SlRad", 250, "LbRad", "2.5", RadInt(2.5, 1)},
      {sharp, "SlRad", 10000, "LbRad", "100.0", RadInt(100, 1)},
      {sharp, "SlInt", 1, "LbInt", "0.01", RadInt(2.5, k001)},
      {sharp, "SlInt", 0, "LbInt", "0.00", RadInt(2.5, 0)},
      {edgeWork, "SlRad", 300, "LbRad", "3.0", {{"inputRadius", 3}}},
      {edgeWork, "SlRad", 1, "LbRad", "0.0", {{"inputRadius", k001}}},
      {edgeWork, "SlRad", 10000, "LbRad", "100.0", {{"inputRadius", 100}}},
      {edges, "SlInt", 0, "LbInt", "0.00", {{"inputIntensity", 0}}},
      {edges, "SlInt", 1, "LbInt", "0.01", {{"inputIntensity", k001}}},
      {edges, "SlInt", 100, "LbInt", "1.00", {{"inputIntensity", 1}}},
      {crystallize, "SlRadius", 20, "LbRadius", "20.0", {{"inputRadius", 20}}},
      {crystallize, "SlRadius", 1, "LbRadius", "1.0", {{"inputRadius", 1}}},
      {crystallize, "SlRadius", 100, "LbRadius", "100.0", {{"inputRadius", 100}}},
      {pixellate, "SlSize", 1234, "LbSize", "12.3",
       Then({{"inputScale", 12.340000152587890625}}, RelativeCentre(0.5, 0.5))},
      {pixellate, "SlSize", 100, "LbSize", "1.0", Then({{"inputScale", 1}}, RelativeCentre(0.5, 0.5))},
      {pixellate, "SlSize", 9999, "LbSize", "100.0", Then({{"inputScale", k9999}}, RelativeCentre(0.5, 0.5))},
      {pointillize, "SlRad", 100, "LbRad", "1.0", {{"inputRadius", 1}}},
      {pointillize, "SlRad", 9999, "LbRad", "100.0", {{"inputRadius", k9999}}},
      {pointillize, "SlRad", 10000, "LbRad", "100.0", {{"inputRadius", 100}}},
      {kaleidoscope, "SlAngle", 180, "LbAngle", "180.0", Centred(0.5, 0.5, {{"inputAngle", kPi}})},
      {kaleidoscope, "SlAngle", 360, "LbAngle", "360.0", Centred(0.5, 0.5, {{"inputAngle", kTwoPi}})},
      {kaleidoscope, "SlX", 0, "LbX", "0.00", Centred(0, 0.5, {{"inputAngle", 0}})},
      {kaleidoscope, "SlY", 100, "LbY", "1.00", Centred(0.5, 1, {{"inputAngle", 0}})},
      {triangle, "SlWidth", 12340, "LbWidth", "123.4",
       Centred(0.5, 0.5, {{"inputAngle", 0}, {"inputWidth", 123.40000152587890625}})},
      {triangle, "SlWidth", 0, "LbWidth", "0.0", Centred(0.5, 0.5, {{"inputAngle", 0}, {"inputWidth", 0}})},
      {triangle, "SlWidth", 20000, "LbWidth", "200.0", Centred(0.5, 0.5, {{"inputAngle", 0}, {"inputWidth", 200}})},
      {triangle, "SlAngle", 180, "LbAngle", "180.0", Centred(0.5, 0.5, {{"inputAngle", kPi}, {"inputWidth", 100}})},
      {triangle, "SlX", 100, "LbX", "1.00", Centred(1, 0.5, {{"inputAngle", 0}, {"inputWidth", 100}})},
      {triangle, "SlY", 0, "LbY", "0.00", Centred(0.5, 0, {{"inputAngle", 0}, {"inputWidth", 100}})},
      {gaussian, "SlRad", 0, "LbRad", "0.0", {{"inputRadius", 0}}},
      {gaussian, "SlRad", 1, "LbRad", "0.0", {{"inputRadius", k001}}},
      {gaussian, "SlRad", 10000, "LbRad", "100.0", {{"inputRadius", 100}}},
      {motion, "SlAngle", 180, "LbAngle", "180.0", {{"inputAngle", kPi}, {"inputRadius", 20}}},
      {motion, "SlAngle", 360, "LbAngle", "360.0", {{"inputAngle", kTwoPi}, {"inputRadius", 20}}},
      {motion, "SlRad", 0, "LbRad", "0.0", {{"inputAngle", 0}, {"inputRadius", 0}}},
      {motion, "SlRad", 2000, "LbRad", "20.0", {{"inputAngle", 0}, {"inputRadius", 20}}},
      {motion, "SlRad", 10000, "LbRad", "100.0", {{"inputAngle", 0}, {"inputRadius", 100}}},
      {noise, "SlLevel", 2, "LbLevel", "0.00", {{"inputNoiseLevel", kLevel2}, {"inputSharpness", kPoint4}}},
      {noise, "SlLevel", 0, "LbLevel", "0.00", {{"inputNoiseLevel", 0}, {"inputSharpness", kPoint4}}},
      {noise, "SlLevel", 100, "LbLevel", "0.10",
       {{"inputNoiseLevel", 0.100000001490116119384765625}, {"inputSharpness", kPoint4}}},
      {noise, "SlSharp", 400, "LbSharp", "0.40", {{"inputNoiseLevel", kLevel2}, {"inputSharpness", kPoint4}}},
      {noise, "SlSharp", 0, "LbSharp", "0.00", {{"inputNoiseLevel", kLevel2}, {"inputSharpness", 0}}},
      {noise, "SlSharp", 2000, "LbSharp", "2.00", {{"inputNoiseLevel", kLevel2}, {"inputSharpness", 2}}},
      {zoom, "SlAmt", 2000, "LbAmt", "20.00", Centred(0.5, 0.5, {{"inputAmount", 20}})},
      {zoom, "SlAmt", 10000, "LbAmt", "100.00", Centred(0.5, 0.5, {{"inputAmount", 100}})},
      {zoom, "SlAmt", 0, "LbAmt", "0.00", Centred(0.5, 0.5, {{"inputAmount", 0}})},
      {zoom, "SlY", 0, "LbY", "0.00", Centred(0.5, 0, {{"inputAmount", 20}})},
      {zoom, "SlX", 100, "LbX", "1.00", Centred(1, 0.5, {{"inputAmount", 20}})},
      {zoom, "SlX", 50, "LbX", "0.50", Centred(0.5, 0.5, {{"inputAmount", 20}})},
  };
  for (const Row& row : rows) {
    auto filter = row.make();
    auto dialog = DialogFor(filter);
    // Looked up by object name, so renaming a control in a dialog breaks its rows here. The ASSERT
    // that follows stops before a missing slider is used.
    auto* slider = dialog->Control<QSlider>(QString::fromLatin1(row.slider));
    ASSERT_TRUE(slider) << NameOf(*dialog) << " " << row.slider;
    // Moved there from elsewhere, so that the handler runs also at a start value.
    slider->setValue(row.v == slider->minimum() ? row.v + 1 : row.v - 1);
    // QSlider signals only a real change of value. At the minimum the detour goes up by one, since
    // one less would be clamped back to the minimum and this call would then change nothing.
    slider->setValue(row.v);
    // QSlider clamps silently, so a position outside the range would otherwise only show up later
    // as a puzzling label or value.
    EXPECT_EQ(slider->value(), row.v) << NameOf(*dialog) << " " << row.slider;
    // The text written by the handler can differ from the start text: LbAmt is created with 20.0
    // but reads 20.00 once its slider has come back to 2000.
    EXPECT_EQ(dialog->Control<QLabel>(QString::fromLatin1(row.label))->text(), row.text)
        << NameOf(*dialog) << " " << row.slider << " " << row.v;
    // The filter is updated only now. As the log must hold exactly one round of setters, the two
    // slider moves before it may not have written to the filter.
    dialog->updateFilter(filter);
    EXPECT_EQ(LogOf(filter), row.expected) << NameOf(*dialog) << " " << row.slider << " " << row.v;
  }
}

// Builds the expected controls of each window from shared rows and compares them with a freshly
// made dialog. In every row the window is 40 pixels higher than the number given to PreviewRow, or
// than the top of the buttons in crystallize's own list.
TEST(EffectDialogTest, WindowsAndControlsAreTheTables) {
  struct Row {
    MakeFilter make;
    QString title;
    QSize size;
    std::vector<ExpectedControl> controls;  // in creation order, with start texts
    QStringList focus;
  };
  // The end of the focus order that thirteen dialogs share. Crystallize names its buttons
  // PushButton3 and PushButton4 and therefore spells out its whole list.
  const QStringList buttons{"CBPreview", "PushButton1", "PushButton2"};
  // Places a radius row relative to the top of its slider: the caption 3 pixels lower, the value
  // label 27 lower. With top 35 that gives 38, 35 and 62.
  auto radiusRow = [](const char* start, int top) {
    return std::vector<ExpectedControl>{{"Label3", "QLabel", MC::Radious_c(), {20, top + 3, 55, 20}},
                                        {"SlRad", "QSlider", {}, {76, top, 269, 23}},
                                        {"LbRad", "QLabel", start, {76, top + 27, 269, 20}}};
  };
  // Intensity made first although it stands below the radius.
  auto intensityThenRadius = [&](const char* radius) {
    // Control order is part of the comparison, so the intensity row at 94 has to be joined before
    // the radius row at 35. The result serves bloom, gloom and sharpen, which differ only in the
    // radius text.
    return Joined(Joined({{"Label1", "QLabel", MC::Intensity_c(), {20, 97, 55, 20}},
                          {"SlInt", "QSlider", {}, {76, 94, 269, 23}},
                          {"LbInt", "QLabel", "1.00", {76, 121, 269, 20}}},
                         radiusRow(radius, 35)),
                  PreviewRow(164));
  };
  // Used by edges, pixellate and pointillize, whose slider starts at 32. Edge work and Gaussian
  // blur also have a single slider, but theirs starts at 35, so they go through radiusRow.
  auto oneSlider = [](const char* caption, const QString& key, const char* slider, const char* label,
                      const char* start) {
    return Joined({{caption, "QLabel", key, {20, 35, 55, 20}},
                   {slider, "QSlider", {}, {76, 32, 269, 23}},
                   {label, "QLabel", start, {76, 59, 269, 20}}},
                  PreviewRow(107));
  };
  // The centre rows at top and top + 59, made before whatever stands above them.
  auto centreRows = [](int top) {
    // Rows are 59 pixels apart. Kaleidoscope and zoom pass 94, which puts X at 94 and Y at 153
    // below a row at 35; the triangle dialog passes 153 to leave room for its width row at 94.
    return std::vector<ExpectedControl>{{"Label1", "QLabel", MC::CenterX_c(), {20, top + 3, 55, 20}},
                                        {"SlX", "QSlider", {}, {76, top, 269, 23}},
                                        {"LbX", "QLabel", "0.50", {76, top + 27, 269, 20}},
                                        {"Label2", "QLabel", MC::CenterY_c(), {20, top + 62, 55, 20}},
                                        {"SlY", "QSlider", {}, {76, top + 59, 269, 23}},
                                        {"LbY", "QLabel", "0.50", {76, top + 86, 269, 20}}};
  };
  // Sits at 35 in the three dialogs that have it: kaleidoscope, triangle and motion blur. In the
  // first two it is still joined after the centre rows, because those controls are created
  // earlier.
  const std::vector<ExpectedControl> angleRow{{"Label3", "QLabel", MC::Angle_c(), {20, 38, 55, 20}},
                                              {"SlAngle", "QSlider", {}, {76, 35, 269, 23}},
                                              {"LbAngle", "QLabel", "0.0", {76, 62, 269, 20}}};
  // The sliders take focus in the order they were created, not from top to bottom. The triangle
  // dialog goes through SlX and SlY at 153 and 212 before SlAngle at 35 and SlWidth at 94.
  const Row rows[] = {
      {bloom, QStringLiteral("光彩"), {365, 204}, intensityThenRadius("10.0"), QStringList{"SlInt", "SlRad"} + buttons},
      {gloom, QStringLiteral("暗影"), {365, 204}, intensityThenRadius("10.0"), QStringList{"SlInt", "SlRad"} + buttons},
      {sharp, QStringLiteral("シャープ"), {365, 204}, intensityThenRadius("2.5"), QStringList{"SlInt", "SlRad"} + buttons},
      {edgeWork, QStringLiteral("エッジワーク"), {365, 152}, Joined(radiusRow("3.0", 35), PreviewRow(112)),
       QStringList{"SlRad"} + buttons},
      {gaussian, QStringLiteral("ぼかし"), {365, 147}, Joined(radiusRow("10.0", 35), PreviewRow(107)),
       QStringList{"SlRad"} + buttons},
      {edges, QStringLiteral("輪郭の検出"), {365, 147}, oneSlider("Label1", MC::Intensity_c(), "SlInt", "LbInt", "1.00"),
       QStringList{"SlInt"} + buttons},
      {pixellate, QStringLiteral("モザイク"), {365, 147}, oneSlider("Label1", MC::Size_c(), "SlSize", "LbSize", "8.0"),
       QStringList{"SlSize"} + buttons},
      {pointillize, QStringLiteral("点描"), {365, 147}, oneSlider("Label1", MC::Radious_c(), "SlRad", "LbRad", "20.0"),
       QStringList{"SlRad"} + buttons},
      {crystallize,
       QStringLiteral("水晶"),
       {365, 161},
       {{"Label1", "QLabel", MC::Radious_c(), {20, 34, 55, 20}},
        {"SlRadius", "QSlider", {}, {73, 34, 272, 23}},
        {"CBPreview", "QCheckBox", MC::Preview(), {20, 121, 130, 20}},
        {"LbRadius", "QLabel", "20", {73, 61, 272, 20}},
        {"PushButton3", "QPushButton", MC::OK(), {265, 121, 80, 20}},
        {"PushButton4", "QPushButton", MC::Cancel(), {173, 121, 80, 20}}},
       QStringList{"SlRadius", "CBPreview", "PushButton3", "PushButton4"}},
      {kaleidoscope, QStringLiteral("万華鏡"), {365, 261}, Joined(Joined(centreRows(94), angleRow), PreviewRow(221)),
       QStringList{"SlX", "SlY", "SlAngle"} + buttons},
      {triangle,
       QStringLiteral("三角タイル"),
       {365, 323},
       Joined(Joined(Joined(centreRows(153), angleRow),
                     {{"Label4", "QLabel", MC::Width_c(), {20, 97, 55, 20}},
                      {"SlWidth", "QSlider", {}, {76, 94, 269, 23}},
                      {"LbWidth", "QLabel", "100.0", {76, 121, 269, 20}}}),
              PreviewRow(283)),
       QStringList{"SlX", "SlY", "SlAngle", "SlWidth"} + buttons},
      {motion,
       QStringLiteral("モーションブラー"),
       {365, 212},
       Joined(Joined(angleRow,
                     {{"Label4", "QLabel", MC::Distance_c(), {20, 97, 55, 20}},
                      {"SlRad", "QSlider", {}, {76, 94, 269, 23}},
                      {"LbRad", "QLabel", "20.0", {76, 121, 269, 20}}}),
              PreviewRow(172)),
       QStringList{"SlAngle", "SlRad"} + buttons},
      {noise,
       QStringLiteral("ノイズ低減"),
       {365, 212},
       Joined({{"Label3", "QLabel", MC::Level_c(), {20, 38, 55, 20}},
               {"SlLevel", "QSlider", {}, {76, 35, 269, 23}},
               {"LbLevel", "QLabel", "0.00", {76, 62, 269, 20}},
               {"Label4", "QLabel", MC::Intensity_c(), {20, 97, 55, 20}},
               {"SlSharp", "QSlider", {}, {76, 94, 269, 23}},
               {"LbSharp", "QLabel", "0.40", {76, 121, 269, 20}}},
              PreviewRow(172)),
       QStringList{"SlLevel", "SlSharp"} + buttons},
      {zoom,
       QStringLiteral("ズームブラー"),
       {365, 261},
       Joined(Joined(centreRows(94),
                     {{"Label3", "QLabel", MC::Zoom_c(), {20, 38, 55, 20}},
                      {"SlAmt", "QSlider", {}, {76, 35, 269, 23}},
                      {"LbAmt", "QLabel", "20.0", {76, 62, 269, 20}}}),
              PreviewRow(221)),
       QStringList{"SlX", "SlY", "SlAmt"} + buttons},
  };
  ASSERT_EQ(std::size(rows), EffectKinds().size());
  // Each window is checked on a new dialog with a new filter, so the texts are the start texts and
  // no slider handler has rewritten them.
  for (const Row& row : rows) ExpectWindow(*DialogFor(row.make()), row.title, row.size, row.controls, row.focus);
}

// Runs real previews at the start values and then at both ends of each slider, where extreme
// values such as a zero radius are most likely to upset a filter.
TEST(EffectDialogTest, EveryDialogPreviewsDefinedPixelsAtItsStartAndBothEnds) {
  const QImage source = FxFixtures::Picture(400, 300, false);
  for (const MakeFilter& make : EffectKinds()) {
    auto filter = make();
    auto dialog = DialogFor(filter);
    // Half the source in both directions, so the preview is scaled down but keeps its proportions.
    // QImage leaves new pixels uninitialised, hence the fill before the first run.
    auto out = std::make_shared<QImage>(QSize(200, 150), QImage::Format_ARGB32_Premultiplied);
    out->fill(Qt::transparent);
    ASSERT_NO_THROW(dialog->PrepareRun(filter, source, out, nullptr, false)) << NameOf(*dialog);
    EXPECT_TRUE(AllDefined(*out)) << NameOf(*dialog) << " at its start";
    for (QSlider* slider : dialog->findChildren<QSlider*>(Qt::FindDirectChildrenOnly)) {
      // Read before the loop moves the slider, as the start position could not be recovered
      // afterwards.
      const int start = slider->value();
      for (int v : {slider->minimum(), slider->maximum()}) {
        // Cleared so that nothing of the previous preview is left in what AllDefined reads.
        out->fill(Qt::transparent);
        // The output is inspected right after this call, so the test relies on the preview being
        // drawn before setValue returns.
        ASSERT_NO_THROW(slider->setValue(v)) << NameOf(*dialog);
        EXPECT_TRUE(AllDefined(*out)) << NameOf(*dialog) << " " << slider->objectName().toStdString() << " at " << v;
      }
      // Puts the slider back so that the next one is tested with the others at their start, not
      // with extremes piling up from slider to slider.
      slider->setValue(start);
    }
  }
}

// Uses the picture itself to tell which way the Y slider runs. A zoom blur leaves the area around
// its centre nearly sharp, so the edge with the smaller difference from the source is the one the
// centre lies on.
TEST(EffectDialogTest, TheZoomCentreSliderCountsUpFromTheBottomEdge) {
  // Checks of 8 pixels: any smear shows, and none where the zoom stands still.
  QImage source(400, 300, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      source.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(240, 240, 240) : qRgb(20, 20, 20));
  // Both strips are 24 rows high, at rows 276 to 299 and 0 to 23, and span columns 170 to 229.
  // That is around column 200, where the X slider's start of 0.5 puts the centre.
  const QRect bottom(170, 276, 60, 24), top(170, 0, 60, 24);
  // The mean difference from the untouched source within one strip. It compares pixel by pixel and
  // so means something only while the preview has the source's size.
  auto smear = [&](const QImage& out, const QRect& area) {
    return FxFixtures::Compare(out.copy(area), source.copy(area)).mean;
  };
  // The two ends of the slider. Both differ from its start at 0.50, so setValue below triggers a
  // new preview in each round.
  for (int y : {0, 100}) {
    auto filter = std::make_shared<RbCIZoomBlur>();
    auto dialog = DialogFor(filter);
    auto out = std::make_shared<QImage>(source.size(), QImage::Format_ARGB32_Premultiplied);
    dialog->PrepareRun(filter, source, out, nullptr, false);
    // The output was made as large as the source for this reason: with any scaling, the 8-pixel
    // checks would differ from the source even without a blur.
    ASSERT_EQ(dialog->PreviewScale(), 1.0f);
    dialog->Control<QSlider>(QStringLiteral("SlY"))->setValue(y);
    const double nearBottom = smear(*out, bottom), nearTop = smear(*out, top);
    if (y == 0) {
      // The factor of 4 demands a clear difference between the edges instead of one that rounding
      // could produce, without tying the test to exact blur values.
      EXPECT_LT(nearBottom * 4, nearTop) << "centre on the bottom edge";
    } else {
      EXPECT_LT(nearTop * 4, nearBottom) << "centre on the top edge";
    }
  }
}
