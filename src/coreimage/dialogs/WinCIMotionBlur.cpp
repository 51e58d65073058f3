/*
 * Sets the direction and length of a motion blur from two sliders with different scales. The angle
 * is kept in degrees until updateFilter() converts it, while the distance is kept in hundredths
 * and divided.
 */
#include "coreimage/dialogs/WinCIMotionBlur.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIMotionBlur::WinCIMotionBlur(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIMotionBlur::Layout() {
  // The second row repeats the first 59 lower (38 to 97, 35 to 94, 62 to 121), so move both when
  // changing the spacing. Divisor 1 shows degrees as they are; 2000 over 100 gives the distance
  // label's 20.0.
  static const FilterDialogLayout desc{
      MC::Act_MotionBlur,
      QSize(365, 212),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label3"), Kind::Caption, MC::Angle_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlAngle"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbAngle"), Kind::ValueLabel, nullptr, QStringLiteral("0.0"), QRect(76, 62, 269, 20)},
            {QStringLiteral("Label4"), Kind::Caption, MC::Distance_c, {}, QRect(20, 97, 55, 20)},
            {QStringLiteral("SlRad"), Kind::Slider, nullptr, {}, QRect(76, 94, 269, 23)},
            {QStringLiteral("LbRad"), Kind::ValueLabel, nullptr, QStringLiteral("20.0"), QRect(76, 121, 269, 20)},
          },
          172),
      {
          {QStringLiteral("SlAngle"), 0, 360, 0, QStringLiteral("LbAngle"), QStringLiteral("0.0"), 1},
          {QStringLiteral("SlRad"), 0, 10000, 2000, QStringLiteral("LbRad"), QStringLiteral("0.0"), 100},
      },
  };
  return desc;
}

void WinCIMotionBlur::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* blur = dynamic_cast<RbCIMotionBlur*>(filter.get());
  // A null filter or one of another class leaves both settings alone.
  if (!blur) return;
  // A position of 180 goes out as about 3.1416.
  blur->inputAngle(float(FilterDialogValues::Radians(Value(QStringLiteral("SlAngle")))));
  blur->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
}
