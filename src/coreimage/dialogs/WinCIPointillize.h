#pragma once
// The dialog that sets the dot radius of an RbCIPointillize.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIPointillize : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIPointillize(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
