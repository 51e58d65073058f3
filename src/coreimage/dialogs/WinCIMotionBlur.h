#pragma once
// The dialog that sets the angle (shown in degrees, sent in radians) and distance of an
// RbCIMotionBlur.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIMotionBlur : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIMotionBlur(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
