/*
 * Feeds a noise reduction filter from two sliders that both count thousandths, finer than the
 * hundredths many of these dialogs use. Layout() gives them their ranges and updateFilter()
 * divides by the same 1000.
 */
#include "coreimage/dialogs/WinCINoiseReduction.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCINoiseReduction::WinCINoiseReduction(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCINoiseReduction::Layout() {
  // The level runs 0..0.1 and starts at 2 / 1000 = 0.002, which two decimals show as 0.00, so that
  // label doesn't mean the level is zero. Sharpness runs 0..2 and starts at 400 / 1000 = 0.40. Its
  // caption is the intensity text.
  static const FilterDialogLayout desc{
      MC::Act_NoiseReduction,
      QSize(365, 212),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label3"), Kind::Caption, MC::Level_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlLevel"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbLevel"), Kind::ValueLabel, nullptr, QStringLiteral("0.00"), QRect(76, 62, 269, 20)},
            {QStringLiteral("Label4"), Kind::Caption, MC::Intensity_c, {}, QRect(20, 97, 55, 20)},
            {QStringLiteral("SlSharp"), Kind::Slider, nullptr, {}, QRect(76, 94, 269, 23)},
            {QStringLiteral("LbSharp"), Kind::ValueLabel, nullptr, QStringLiteral("0.40"), QRect(76, 121, 269, 20)},
          },
          172),
      {
          {QStringLiteral("SlLevel"), 0, 100, 2, QStringLiteral("LbLevel"), QStringLiteral("0.00"), 1000},
          {QStringLiteral("SlSharp"), 0, 2000, 400, QStringLiteral("LbSharp"), QStringLiteral("0.00"), 1000},
      },
  };
  return desc;
}

void WinCINoiseReduction::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* noise = dynamic_cast<RbCINoiseReduction*>(filter.get());
  if (!noise) return;
  // Unrounded, so the filter gets 0.002 where the label reads 0.00.
  noise->inputNoiseLevel(float(Value(QStringLiteral("SlLevel")) / 1000.0));
  noise->inputSharpness(float(Value(QStringLiteral("SlSharp")) / 1000.0));
}
