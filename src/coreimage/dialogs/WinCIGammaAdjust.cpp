/*
 * Sets the power of a gamma filter from a single slider that holds hundredths, described in
 * Layout() and read again in updateFilter().
 */
#include "coreimage/dialogs/WinCIGammaAdjust.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIGammaAdjust::WinCIGammaAdjust(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIGammaAdjust::Layout() {
  // The minimum of 10 keeps the power at 0.10 or more, so the slider can't give zero. The start,
  // 75, is the 0.75 written in the label.
  static const FilterDialogLayout desc{
      MC::Act_GammaAdjust,
      QSize(365, 161),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::GammaVal_c, {}, QRect(20, 37, 65, 20)},
            {QStringLiteral("SlPow"), Kind::Slider, nullptr, {}, QRect(91, 34, 254, 23)},
            {QStringLiteral("LbPow"), Kind::ValueLabel, nullptr, QStringLiteral("0.75"), QRect(91, 61, 254, 20)},
          },
          121),
      {
          {QStringLiteral("SlPow"), 10, 300, 75, QStringLiteral("LbPow"), QStringLiteral("##0.00"), 100},
      },
  };
  return desc;
}

void WinCIGammaAdjust::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // The divisor here must stay equal to the slider's 100 above, or the label would show a
  // different power from the one sent.
  if (auto* gamma = dynamic_cast<RbCIGammaAdjust*>(filter.get()))
    gamma->inputPower(float(Value(QStringLiteral("SlPow")) / 100.0));
}
