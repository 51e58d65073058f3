#pragma once
// The dialog that sets the radius of an RbCIGaussianBlur.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIGaussianBlur : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIGaussianBlur(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
