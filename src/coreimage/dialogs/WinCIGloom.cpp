/*
 * Reuses the bloom dialog's layout under the gloom title and sends its two sliders to a gloom
 * filter.
 */
#include "coreimage/dialogs/WinCIGloom.h"

#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/dialogs/WinCIBloom.h"
#include "messages/MC.h"

WinCIGloom::WinCIGloom(QWidget* parent) : RbCoreImageSettingDialog(Layout(), parent) {}

const FilterDialogLayout& WinCIGloom::Layout() {
  static const FilterDialogLayout desc = [] {
    // A copy, not a reference, so the new title doesn't reach the bloom dialog's own shared
    // layout.
    FilterDialogLayout gloom = WinCIBloom::Layout();
    gloom.title = MC::Act_Gloom;
    return gloom;
  }();
  return desc;
}

void WinCIGloom::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  auto* gloom = dynamic_cast<RbCIGloom*>(filter.get());
  if (!gloom) return;
  // SlRad and SlInt are names from the bloom layout; renaming them there breaks these reads.
  gloom->inputRadius(float(Value(QStringLiteral("SlRad")) / 100.0));
  gloom->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
