/*
 * Drives a Gaussian blur from one radius slider, though the dialog's title is the soft focus text;
 * the layout and updateFilter() meet in the name SlRad.
 */
#include "coreimage/dialogs/WinCIGaussianBlur.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIGaussianBlur::WinCIGaussianBlur(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIGaussianBlur::Layout() {
  // Start position 1000 over 100 gives the 10.0 in the label, and the top of the range, 10000,
  // gives a radius of 100.
  static const FilterDialogLayout desc{
      MC::Act_SoftFocus,
      QSize(365, 147),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label3"), Kind::Caption, MC::Radious_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlRad"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbRad"), Kind::ValueLabel, nullptr, QStringLiteral("10.0"), QRect(76, 62, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlRad"), 0, 10000, 1000, QStringLiteral("LbRad"), QStringLiteral("0.0"), 100},
      },
  };
  return desc;
}

void WinCIGaussianBlur::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // Sends hundredths the label has no room for: 1234 goes out as 12.34. Any other filter class is
  // passed over.
  if (auto* blur = dynamic_cast<RbCIGaussianBlur*>(filter.get()))
    blur->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
}
