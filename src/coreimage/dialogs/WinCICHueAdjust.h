#pragma once
// The hue dialog: one slider turning the hue of an RbCIHueAdjust by -180..180 degrees.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCICHueAdjust : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCICHueAdjust(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
