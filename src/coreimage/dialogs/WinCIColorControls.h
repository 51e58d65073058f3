#pragma once
// The dialog that sets brightness and contrast of an RbCIColorControls; its saturation row lies
// beyond the window's right edge and keeps its start value, so every update sends saturation 1.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIColorControls : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIColorControls(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
