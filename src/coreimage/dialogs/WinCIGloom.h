#pragma once
// The dialog that sets the radius and intensity of an RbCIGloom: the bloom dialog's controls under
// another title.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIGloom : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIGloom(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
