/*
 * Describes a dialog with visible brightness and contrast sliders and a saturation slider placed
 * out of view, and sends all three values to the filter whenever the base class calls
 * updateFilter.
 */
#include "coreimage/dialogs/WinCIColorControls.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIColorControls::WinCIColorControls(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIColorControls::Layout() {
  // The window is 365 wide and the saturation row starts at x 379. Its slider is created first, so
  // without noFocus it would take the opening focus unseen. Contrast runs from 0.25 to 4.00, which
  // puts the start of 1.00 a fifth of the way along the slider, not in the middle.
  static const FilterDialogLayout desc{
      MC::Act_BrightnessAndContrast,
      QSize(365, 187),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, nullptr, QStringLiteral("彩度："), QRect(379, 17, 55, 20)},
            {QStringLiteral("SlSat"), Kind::Slider, nullptr, {}, QRect(484, 14, 220, 23), true},
            {QStringLiteral("LbSat"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(484, 41, 220, 20)},
            {QStringLiteral("Label2"), Kind::Caption, MC::Brightness_c, {}, QRect(20, 32, 93, 20)},
            {QStringLiteral("SlBri"), Kind::Slider, nullptr, {}, QRect(125, 29, 220, 23)},
            {QStringLiteral("LbBri"), Kind::ValueLabel, nullptr, QStringLiteral("0"), QRect(125, 56, 220, 20)},
            {QStringLiteral("Label3"), Kind::Caption, MC::Contrast_c, {}, QRect(20, 91, 93, 20)},
            {QStringLiteral("SlCont"), Kind::Slider, nullptr, {}, QRect(125, 88, 220, 23)},
            {QStringLiteral("LbCont"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(125, 115, 220, 20)},
          },
          147),
      {
          {QStringLiteral("SlSat"), 0, 300, 100, QStringLiteral("LbSat"), QStringLiteral("0.00"), 100},
          {QStringLiteral("SlBri"), -100, 100, 0, QStringLiteral("LbBri"), QStringLiteral("0.00"), 100},
          {QStringLiteral("SlCont"), 25, 400, 100, QStringLiteral("LbCont"), QStringLiteral("0.00"), 100},
      },
  };
  return desc;
}

void WinCIColorControls::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // A cast of a null pointer gives null, so this one test also covers a missing filter.
  auto* controls = dynamic_cast<RbCIColorControls*>(filter.get());
  if (!controls) return;
  controls->inputSaturation(float(Value(QStringLiteral("SlSat")) / 100.0));
  // Positions -100..100 become -1..1; 25 gives 0.25.
  controls->inputBrightness(float(Value(QStringLiteral("SlBri")) / 100.0));
  controls->inputContrast(float(Value(QStringLiteral("SlCont")) / 100.0));
}
