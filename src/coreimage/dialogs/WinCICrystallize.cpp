/*
 * Describes a one-slider radius dialog and copies the slider into a crystallize filter, with no
 * scaling on the way.
 */
#include "coreimage/dialogs/WinCICrystallize.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCICrystallize::WinCICrystallize(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

// The button row is laid out by hand here. OK ends at 265 + 80 = 345, level with the slider's
// right edge (73 + 272) and 20 short of the 365 width; Cancel ends at 253, leaving a gap of 12.
const FilterDialogLayout& WinCICrystallize::Layout() {
  // The start text "20" has no decimal; once the slider moves, the label shows one.
  static const FilterDialogLayout desc{
      MC::Act_Crystallize,
      QSize(365, 161),
      {
          {QStringLiteral("Label1"), Kind::Caption, MC::Radious_c, {}, QRect(20, 34, 55, 20)},
          {QStringLiteral("SlRadius"), Kind::Slider, nullptr, {}, QRect(73, 34, 272, 23)},
          {QStringLiteral("CBPreview"), Kind::CheckBox, MC::Preview, {}, QRect(20, 121, 130, 20)},
          {QStringLiteral("LbRadius"), Kind::ValueLabel, nullptr, QStringLiteral("20"), QRect(73, 61, 272, 20)},
          {QStringLiteral("PushButton3"), Kind::OkButton, MC::OK, {}, QRect(265, 121, 80, 20)},
          {QStringLiteral("PushButton4"), Kind::CancelButton, MC::Cancel, {}, QRect(173, 121, 80, 20)},
      },
      {
          {QStringLiteral("SlRadius"), 1, 100, 20, QStringLiteral("LbRadius"), QStringLiteral("##0.0"), 1},
      },
  };
  return desc;
}

// The slider starts at 1, so a radius of 0 can't be chosen. A null filter or another filter class
// is skipped.
void WinCICrystallize::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // This setter takes whole pixels: the slider value itself.
  if (auto* crystallize = dynamic_cast<RbCICrystallize*>(filter.get()))
    crystallize->inputRadius(Value(QStringLiteral("SlRadius")));
}
