/*
 * Gives a pointillize filter its dot radius from one slider, going from the layout's hundredths to
 * a float in updateFilter().
 */
#include "coreimage/dialogs/WinCIPointillize.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIPointillize::WinCIPointillize(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIPointillize::Layout() {
  // The slider covers radii 1.0..100.0 and can't reach zero. Its start, 2000, over 100 is the 20.0
  // in the label, which is typed by hand and must follow any change of the start.
  static const FilterDialogLayout desc{
      MC::Act_Pointillize,
      QSize(365, 147),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Radious_c, {}, QRect(20, 35, 55, 20)},
            {QStringLiteral("SlRad"), Kind::Slider, nullptr, {}, QRect(76, 32, 269, 23)},
            {QStringLiteral("LbRad"), Kind::ValueLabel, nullptr, QStringLiteral("20.0"), QRect(76, 59, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlRad"), 100, 10000, 2000, QStringLiteral("LbRad"), QStringLiteral("0.0"), 100},
      },
  };
  return desc;
}

void WinCIPointillize::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // Position 2550 is sent as 25.5; a filter of another class is not changed.
  if (auto* pointillize = dynamic_cast<RbCIPointillize*>(filter.get()))
    pointillize->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
}
