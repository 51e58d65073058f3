#pragma once
// The dialog that sets the intensity of an RbCISepiaTone, 0..1.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCISepiaTone : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCISepiaTone(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
