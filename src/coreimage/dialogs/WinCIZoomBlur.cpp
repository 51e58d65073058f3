/*
 * Describes the zoom blur dialog as a constant layout, which the constructor hands to the base
 * class, and turns slider positions into the filter's centre and amount. The slider names tie the
 * two halves together: updateFilter reads back the names that the layout declares.
 */
#include "coreimage/dialogs/WinCIZoomBlur.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIZoomBlur::WinCIZoomBlur(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIZoomBlur::Layout() {
  // LbAmt opens with one decimal although every change writes two.
  static const FilterDialogLayout desc{
      MC::Act_ZoomBlur,
      QSize(365, 261),
      FilterDialogLayout::WithPreviewRow(
          FilterDialogLayout::CentreRows(94, {
            {QStringLiteral("Label3"), Kind::Caption, MC::Zoom_c, {}, QRect(20, 38, 55, 20)},
            {QStringLiteral("SlAmt"), Kind::Slider, nullptr, {}, QRect(76, 35, 269, 23)},
            {QStringLiteral("LbAmt"), Kind::ValueLabel, nullptr, QStringLiteral("20.0"), QRect(76, 62, 269, 20)},
          }),
          221),
      FilterDialogLayout::CentreSliders({
          {QStringLiteral("SlAmt"), 0, 10000, 2000, QStringLiteral("LbAmt"), QStringLiteral("0.00"), 100},
      }),
  };
  return desc;
}

void WinCIZoomBlur::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  // The cast gives null for an empty pointer or another filter type, and then nothing is set.
  auto* zoom = dynamic_cast<RbCIZoomBlur*>(filter.get());
  if (!zoom) return;
  zoom->inputCenter(float(Value(QStringLiteral("SlX")) / 100.0), float(Value(QStringLiteral("SlY")) / 100.0), true);
  // The slider holds hundredths, so its start of 2000 sends 20.0 and its end of 10000 sends 100.0.
  zoom->inputAmount(float(Value(QStringLiteral("SlAmt")) / 100.0));
}
