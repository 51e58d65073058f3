#pragma once
// The dialog that sets the gamma power of an RbCIGammaAdjust, 0.10..3.00.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIGammaAdjust : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIGammaAdjust(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
