/*
 * Lets the user set the strength of an edge filter with one slider, whose position is divided by
 * 100 both for the label and for the filter.
 */
#include "coreimage/dialogs/WinCIEdges.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIEdges::WinCIEdges(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIEdges::Layout() {
  // The start position is also the maximum, so the dialog opens at full intensity (100 / 100 =
  // 1.00) and the slider can only lower it.
  static const FilterDialogLayout desc{
      MC::Act_FindEdge,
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

void WinCIEdges::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // Dividing by 100.0 keeps the fraction: 35 becomes 0.35. A filter that isn't an RbCIEdges is
  // ignored.
  if (auto* edges = dynamic_cast<RbCIEdges*>(filter.get()))
    edges->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
