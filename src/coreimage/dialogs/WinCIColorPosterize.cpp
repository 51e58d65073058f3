/*
 * Offers one slider for the level count of a posterize filter: Layout() describes the controls
 * handed to the base class, and updateFilter() reads the slider back by the same name.
 */
#include "coreimage/dialogs/WinCIColorPosterize.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIColorPosterize::WinCIColorPosterize(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIColorPosterize::Layout() {
  // Built once, on the first call. Start position 600 over divisor 100 is 6.00, the text LbLevel
  // opens with, so change the two together.
  static const FilterDialogLayout desc{
      MC::Act_Posterize,
      QSize(365, 147),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Intensity_c, {}, QRect(20, 35, 55, 20)},
            {QStringLiteral("SlLevel"), Kind::Slider, nullptr, {}, QRect(76, 32, 269, 23)},
            {QStringLiteral("LbLevel"), Kind::ValueLabel, nullptr, QStringLiteral("6.00"), QRect(76, 59, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlLevel"), 0, 3000, 600, QStringLiteral("LbLevel"), QStringLiteral("0.00"), 100},
      },
  };
  return desc;
}

void WinCIColorPosterize::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // A null filter or one of another class fails the cast and stays untouched.
  if (auto* posterize = dynamic_cast<RbCIColorPosterize*>(filter.get()))
    posterize->inputLevels(float(Value(QStringLiteral("SlLevel")) / 100.0));
}
