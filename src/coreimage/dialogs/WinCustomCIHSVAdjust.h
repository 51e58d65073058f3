#pragma once
// The dialog that sets hue, saturation and brightness of an RbCustomCIHSVAdjust, as doubles; the
// rows are made saturation, brightness, hue (so the focus runs that way) but hue shows on top.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCustomCIHSVAdjust : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCustomCIHSVAdjust(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
