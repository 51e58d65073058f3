/*
 * Sets the centre, angle and width of a triangle tile filter. The angle and width rows are written
 * here and the shared centre helpers add the rest, so updateFilter() reads four sliders, two of
 * them (SlX and SlY) not named in this layout.
 */
#include "coreimage/dialogs/WinCITriangleTile.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCITriangleTile::WinCITriangleTile(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCITriangleTile::Layout() {
  // The width row ends at 121 + 20 = 141, above the 153 given to the centre rows; another row
  // would need that number, the 283 and the height of 323 to grow together.
  static const FilterDialogLayout desc{
      MC::Act_TriangleTile,
      QSize(365, 323),
      FilterDialogLayout::WithPreviewRow(
          FilterDialogLayout::CentreRows(153, {
            {QStringLiteral("Label3"), Kind::Caption, MC::Angle_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlAngle"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbAngle"), Kind::ValueLabel, nullptr, QStringLiteral("0.0"), QRect(76, 62, 269, 20)},
            {QStringLiteral("Label4"), Kind::Caption, MC::Width_c, {}, QRect(20, 97, 55, 20)},
            {QStringLiteral("SlWidth"), Kind::Slider, nullptr, {}, QRect(76, 94, 269, 23)},
            {QStringLiteral("LbWidth"), Kind::ValueLabel, nullptr, QStringLiteral("100.0"), QRect(76, 121, 269, 20)},
          }),
          283),
      FilterDialogLayout::CentreSliders({
          {QStringLiteral("SlAngle"), 0, 360, 0, QStringLiteral("LbAngle"), QStringLiteral("0.0"), 1},
          {QStringLiteral("SlWidth"), 0, 20000, 10000, QStringLiteral("LbWidth"), QStringLiteral("0.0"), 100},
      }),
  };
  return desc;
}

void WinCITriangleTile::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* tile = dynamic_cast<RbCITriangleTile*>(filter.get());
  if (!tile) return;
  // The centre is a fraction of the picture: 25 becomes 0.25.
  tile->inputCenter(float(Value(QStringLiteral("SlX")) / 100.0), float(Value(QStringLiteral("SlY")) / 100.0), true);
  tile->inputAngle(float(FilterDialogValues::Radians(Value(QStringLiteral("SlAngle")))));
  // Unlike the centre, the width is no fraction: 10000 is sent as 100.0.
  tile->inputWidth(float(Value(QStringLiteral("SlWidth")) / 100.0));
}
