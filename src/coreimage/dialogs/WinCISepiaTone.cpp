/*
 * Controls the strength of a sepia filter through one slider, which Layout() defines in hundredths
 * and updateFilter() scales back to a fraction.
 */
#include "coreimage/dialogs/WinCISepiaTone.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCISepiaTone::WinCISepiaTone(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCISepiaTone::Layout() {
  // Opens at the top of its range, with 100 / 100 = 1.00 in the label, so moving the slider can
  // only weaken the tone.
  static const FilterDialogLayout desc{
      MC::Act_SepiaTone,
      QSize(365, 147),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Intensity_c, {}, QRect(20, 35, 55, 20)},
            {QStringLiteral("SlInt"), Kind::Slider, nullptr, {}, QRect(76, 32, 269, 23)},
            {QStringLiteral("LbInt"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(76, 59, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlInt"), 0, 100, 100, QStringLiteral("LbInt"), QStringLiteral("0.00"), 100},
      },
  };
  return desc;
}

void WinCISepiaTone::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // Position 40 sends 0.4. The cast gives null for a null filter or another class, and then
  // nothing is set.
  if (auto* sepia = dynamic_cast<RbCISepiaTone*>(filter.get()))
    sepia->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
