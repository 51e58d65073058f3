/*
 * Describes a dialog of two sliders as a static table and turns their positions into the radius
 * and intensity of a bloom filter. The base class builds the window from the table and calls
 * updateFilter before a preview render and on OK.
 */
#include "coreimage/dialogs/WinCIBloom.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIBloom::WinCIBloom(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIBloom::Layout() {
  // The radius starts at 1000 / 100, shown as 10.0, and reaches 100.0; the intensity starts at its
  // maximum, 1.00.
  static const FilterDialogLayout desc{
      MC::Act_Bloom,
      QSize(365, 204),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Intensity_c, {}, QRect(20, 97, 55, 20)},
            {QStringLiteral("SlInt"), Kind::Slider, nullptr, {}, QRect(76, 94, 269, 23)},
            {QStringLiteral("LbInt"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(76, 121, 269, 20)},
            {QStringLiteral("Label3"), Kind::Caption, MC::Radious_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlRad"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbRad"), Kind::ValueLabel, nullptr, QStringLiteral("10.0"), QRect(76, 62, 269, 20)},
          },
          164),
      {
          {QStringLiteral("SlRad"), 0, 10000, 1000, QStringLiteral("LbRad"), QStringLiteral("0.0"), 100},
          {QStringLiteral("SlInt"), 0, 100, 100, QStringLiteral("LbInt"), QStringLiteral("0.00"), 100},
      },
  };
  return desc;
}

void WinCIBloom::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* bloom = dynamic_cast<RbCIBloom*>(filter.get());
  if (!bloom) return;
  // The 100.0 repeats the divisor in the table, so both must change together for label and filter
  // to agree.
  bloom->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
  bloom->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
