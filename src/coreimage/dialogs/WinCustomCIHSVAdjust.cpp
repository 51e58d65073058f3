/*
 * Lays out three sliders for saturation, brightness and hue, and converts their integer positions
 * to the units the filter's setters receive. The layout is built once and shared by every dialog
 * of this class, while updateFilter reads the current positions by slider name on each call.
 */
#include "coreimage/dialogs/WinCustomCIHSVAdjust.h"

#include "coreimage/RbCICustom.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCustomCIHSVAdjust::WinCustomCIHSVAdjust(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCustomCIHSVAdjust::Layout() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const FilterDialogLayout desc{
      MC::Act_AdjustColor,
      QSize(365, 261),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Sat_c, {}, QRect(20, 97, 55, 20)},
            {QStringLiteral("SlSat"), Kind::Slider, nullptr, {}, QRect(76, 94, 269, 23)},
            {QStringLiteral("LbSat"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(76, 121, 269, 20)},
            {QStringLiteral("Label2"), Kind::Caption, MC::Bright_c, {}, QRect(20, 156, 55, 20)},
            {QStringLiteral("SlBri"), Kind::Slider, nullptr, {}, QRect(76, 153, 269, 23)},
            {QStringLiteral("Label3"), Kind::Caption, MC::Hue_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlHue"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbHue"), Kind::ValueLabel, nullptr, QStringLiteral("0"), QRect(76, 62, 269, 20)},
            {QStringLiteral("LbBri"), Kind::ValueLabel, nullptr, QStringLiteral("0"), QRect(76, 180, 269, 20)},
          },
          221),
      {
          {QStringLiteral("SlSat"), 0, 300, 100, QStringLiteral("LbSat"), QStringLiteral("0.00"), 100},
          {QStringLiteral("SlBri"), -100, 100, 0, QStringLiteral("LbBri"), QStringLiteral("0.00"), 100},
          {QStringLiteral("SlHue"), -180, 180, 0, QStringLiteral("LbHue"), QStringLiteral("0.0"), 1},
      },
  };
  return desc;
}

void WinCustomCIHSVAdjust::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // Any filter but an RbCustomCIHSVAdjust, or a null one, is ignored.
  auto* hsv = dynamic_cast<RbCustomCIHSVAdjust*>(filter.get());
  if (!hsv) return;
  // Doubles all the way: this filter's setters take them unrounded.
  hsv->InputSat(Value(QStringLiteral("SlSat")) / 100.0);
  // Brightness is signed: -100..100 becomes -1..1 with 0 in the middle, whereas saturation's
  // 0..300 becomes 0..3 and starts at 1.
  hsv->InputVal(Value(QStringLiteral("SlBri")) / 100.0);
  // Hue counts whole degrees, not hundredths, so it is converted to radians without the division
  // by 100.
  hsv->InputHue(FilterDialogValues::Radians(Value(QStringLiteral("SlHue"))));
}
