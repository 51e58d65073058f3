#pragma once
// The dialog that sets the number of levels of an RbCIColorPosterize, 0..30.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIColorPosterize : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIColorPosterize(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
