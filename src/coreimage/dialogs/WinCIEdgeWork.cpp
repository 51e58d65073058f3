/*
 * Pairs a slider description with the code that turns its position into the radius of an edge work
 * filter; the name SlRad ties the two together.
 */
#include "coreimage/dialogs/WinCIEdgeWork.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIEdgeWork::WinCIEdgeWork(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIEdgeWork::Layout() {
  // Positions count hundredths: 0..10000 stands for 0..100, and the start, 300, for the 3.0 in the
  // label.
  static const FilterDialogLayout desc{
      MC::Act_EdgeWork,
      QSize(365, 152),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label3"), Kind::Caption, MC::Radious_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlRad"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbRad"), Kind::ValueLabel, nullptr, QStringLiteral("3.0"), QRect(76, 62, 269, 20)},
          },
          112),
      {
          {QStringLiteral("SlRad"), 0, 10000, 300, QStringLiteral("LbRad"), QStringLiteral("0.0"), 100},
      },
  };
  return desc;
}

void WinCIEdgeWork::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // The label format has one decimal but the filter gets both: position 312 is sent as 3.12. Other
  // filter classes are left alone.
  if (auto* edgeWork = dynamic_cast<RbCIEdgeWork*>(filter.get()))
    edgeWork->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
}
