/*
 * Describes a dialog with one hue slider in whole degrees and hands the angle to the filter in
 * radians, through the base class's calls to updateFilter.
 */
#include "coreimage/dialogs/WinCICHueAdjust.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCICHueAdjust::WinCICHueAdjust(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCICHueAdjust::Layout() {
  // Written out without WithPreviewRow, so the focus runs slider, OK, Cancel, Preview. The empty
  // pattern shows plain degrees.
  static const FilterDialogLayout desc{
      MC::Act_HueAdjust,
      QSize(365, 161),
      {
          {QStringLiteral("Label1"), Kind::Caption, MC::Hue_c, {}, QRect(20, 34, 55, 20)},
          {QStringLiteral("SlHue"), Kind::Slider, nullptr, {}, QRect(73, 34, 272, 23)},
          {QStringLiteral("PushButton1"), Kind::OkButton, MC::OK, {}, QRect(265, 121, 80, 20)},
          {QStringLiteral("PushButton2"), Kind::CancelButton, MC::Cancel, {}, QRect(173, 121, 80, 20)},
          {QStringLiteral("CBPreview"), Kind::CheckBox, MC::Preview, {}, QRect(20, 121, 130, 20)},
          {QStringLiteral("LbHue"), Kind::ValueLabel, nullptr, QStringLiteral("0"), QRect(73, 61, 272, 20)},
      },
      {
          {QStringLiteral("SlHue"), -180, 180, 0, QStringLiteral("LbHue"), {}, 1},
      },
  };
  return desc;
}

void WinCICHueAdjust::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* hue = dynamic_cast<RbCIHueAdjust*>(filter.get());
  if (!hue) return;
  // 90 degrees become 90 / 180 * 3.141592 = 1.570796, then are rounded to single precision. A
  // negative position gives a negative angle.
  hue->inputAngle(FilterDialogValues::AsSingle(FilterDialogValues::Radians(Value(QStringLiteral("SlHue")))));
}
