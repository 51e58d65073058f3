#pragma once
// The dialog that sets the radius and intensity of an RbCIBloom. The intensity row is made first,
// so the focus reaches it first, although the radius row stands above it; the radius always
// reaches the filter before the intensity.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIBloom : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIBloom(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
