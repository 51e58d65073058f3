#pragma once
// The dialog that sets the radius and intensity of an RbCIUnsharpMask; laid out like the bloom
// dialog, intensity row made first, radius row on top and sent first.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIUnsharpMask : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIUnsharpMask(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
