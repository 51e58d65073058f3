/*
 * Turns one size slider into the cell scale of a pixellate filter and fixes the filter's centre
 * along with it.
 */
#include "coreimage/dialogs/WinCIPixellate.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogLayout::Kind;

WinCIPixellate::WinCIPixellate(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIPixellate::Layout() {
  // The minimum of 100 means a cell is at least 1.0, and the start, 800, is the label's 8.0.
  static const FilterDialogLayout desc{
      MC::Act_Pixellate,
      QSize(365, 147),
      FilterDialogLayout::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Size_c, {}, QRect(20, 35, 55, 20)},
            {QStringLiteral("SlSize"), Kind::Slider, nullptr, {}, QRect(76, 32, 269, 23)},
            {QStringLiteral("LbSize"), Kind::ValueLabel, nullptr, QStringLiteral("8.0"), QRect(76, 59, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlSize"), 100, 10000, 800, QStringLiteral("LbSize"), QStringLiteral("0.0"), 100},
      },
  };
  return desc;
}

void WinCIPixellate::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* pixellate = dynamic_cast<RbCIPixellate*>(filter.get());
  if (!pixellate) return;
  pixellate->inputScale(float(Value(QStringLiteral("SlSize")) / 100.0));
  // The user has no control for the centre, so it is set here on each update; true makes 0.5, 0.5
  // a fraction of the picture, not a pixel position.
  pixellate->inputCenter(0.5f, 0.5f, true);
}
