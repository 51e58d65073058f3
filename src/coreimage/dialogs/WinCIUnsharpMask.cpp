#include "coreimage/dialogs/WinCIUnsharpMask.h"

#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/dialogs/WinCIBloom.h"
#include "messages/MC.h"

WinCIUnsharpMask::WinCIUnsharpMask(QWidget* parent) : RbCoreImageSettingDialog(Spec(), parent) {}

const FilterDialogSpec& WinCIUnsharpMask::Spec() {
  // The bloom dialog's rows, with a smaller start radius.
  static const FilterDialogSpec spec = [] {
    FilterDialogSpec sharp = WinCIBloom::Spec();
    sharp.title = MC::Act_Sharp;
    for (FilterDialogSpec::Control& control : sharp.controls)
      if (control.name == QLatin1String("LbRad")) control.text = QStringLiteral("2.5");
    for (FilterDialogSpec::Slider& slider : sharp.sliders)
      if (slider.name == QLatin1String("SlRad")) slider.start = 250;
    return sharp;
  }();
  return spec;
}

void WinCIUnsharpMask::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* sharp = dynamic_cast<RbCIUnsharpMask*>(filter.get());
  if (!sharp) return;
  sharp->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
  sharp->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
