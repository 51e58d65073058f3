/*
 * Derives the unsharp mask dialog from a copy of the bloom dialog's layout and passes its slider
 * positions, in hundredths, to the filter as radius and intensity.
 */
#include "coreimage/dialogs/WinCIUnsharpMask.h"

#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/dialogs/WinCIBloom.h"
#include "messages/MC.h"

WinCIUnsharpMask::WinCIUnsharpMask(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIUnsharpMask::Layout() {
  // The bloom dialog's rows, with a smaller start radius.
  static const FilterDialogLayout desc = [] {
    FilterDialogLayout sharp = WinCIBloom::Layout();
    sharp.title = MC::Act_Sharp;
    // Label and slider start change together, because the label's opening text is given
    // separately: 250 / 100 is the 2.5 shown.
    for (FilterDialogLayout::Control& control : sharp.controls)
      if (control.name == QLatin1String("LbRad")) control.text = QStringLiteral("2.5");
    for (FilterDialogLayout::Slider& slider : sharp.sliders)
      if (slider.name == QLatin1String("SlRad")) slider.start = 250;
    return sharp;
  }();
  return desc;
}

void WinCIUnsharpMask::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* sharp = dynamic_cast<RbCIUnsharpMask*>(filter.get());
  // A null filter or one of another type is left untouched.
  if (!sharp) return;
  sharp->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
  sharp->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
