/*
 * Sets a kaleidoscope's centre and angle. Only the angle row is written out here; the centre's
 * rows and sliders are added by the shared CentreRows and CentreSliders helpers, and
 * updateFilter() reads them as SlX and SlY.
 */
#include "coreimage/dialogs/WinCIKaleidoscope.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIKaleidoscope::WinCIKaleidoscope(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIKaleidoscope::Layout() {
  // The angle row ends at 62 + 20 = 82, above the 94 given to the centre rows.
  static const FilterDialogLayout desc{
      MC::Act_Kaleidoscope,
      QSize(365, 261),
      FilterDialogLayout::WithPreviewRow(
          FilterDialogLayout::CentreRows(94, {
            {QStringLiteral("Label3"), Kind::Caption, MC::Angle_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlAngle"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbAngle"), Kind::ValueLabel, nullptr, QStringLiteral("0.0"), QRect(76, 62, 269, 20)},
          }),
          221),
      FilterDialogLayout::CentreSliders({
          {QStringLiteral("SlAngle"), 0, 360, 0, QStringLiteral("LbAngle"), QStringLiteral("0.0"), 1},
      }),
  };
  return desc;
}

void WinCIKaleidoscope::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* kaleidoscope = dynamic_cast<RbCIKaleidoscope*>(filter.get());
  if (!kaleidoscope) return;
  // Positions are percentages of the picture: 50 becomes 0.5, and the true marks the point as
  // relative.
  kaleidoscope->inputCenter(float(Value(QStringLiteral("SlX")) / 100.0), float(Value(QStringLiteral("SlY")) / 100.0),
                            true);
  // The slider holds whole degrees, so 90 is sent as about 1.571 radians.
  kaleidoscope->inputAngle(float(FilterDialogValues::Radians(Value(QStringLiteral("SlAngle")))));
}
