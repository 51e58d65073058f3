#pragma once
// The dialog that sets the noise level and sharpness of an RbCINoiseReduction, both in thousandths
// of the slider; the labels show two decimals, so neighbouring positions can read the same.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCINoiseReduction : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCINoiseReduction(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
