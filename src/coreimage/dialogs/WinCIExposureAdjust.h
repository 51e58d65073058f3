#pragma once
// The dialog that sets the exposure of an RbCIExposureAdjust, -5..5 stops.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIExposureAdjust : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIExposureAdjust(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
