/*
 * Provides a signed slider for exposure: the layout sets its range around zero, and updateFilter()
 * scales the position to stops for the filter.
 */
#include "coreimage/dialogs/WinCIExposureAdjust.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIExposureAdjust::WinCIExposureAdjust(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIExposureAdjust::Layout() {
  // The range is symmetric, so the start, 0, sits in the middle of the slider and matches the
  // label's 0.00.
  static const FilterDialogLayout desc{
      MC::Act_ExposureAdjust,
      QSize(365, 161),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::FNumber_c, {}, QRect(20, 37, 55, 20)},
            {QStringLiteral("SlEV"), Kind::Slider, nullptr, {}, QRect(73, 34, 272, 23)},
            {QStringLiteral("LbEV"), Kind::ValueLabel, nullptr, QStringLiteral("0.00"), QRect(73, 61, 272, 20)},
          },
          121),
      {
          {QStringLiteral("SlEV"), -500, 500, 0, QStringLiteral("LbEV"), QStringLiteral("##0.00"), 100},
      },
  };
  return desc;
}

void WinCIExposureAdjust::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // The sign passes straight through: position -150 sends -1.5 stops and 150 sends 1.5. Nothing is
  // set when the filter is null or of another class.
  if (auto* exposure = dynamic_cast<RbCIExposureAdjust*>(filter.get()))
    exposure->inputEV(float(Value(QStringLiteral("SlEV")) / 100.0));
}
