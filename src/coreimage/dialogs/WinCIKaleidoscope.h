#pragma once
// The dialog that sets the centre and angle of an RbCIKaleidoscope. The centre rows are made first
// (so the focus runs centre X, centre Y, angle) although the angle row stands on top. The centre is
// relative: fractions of the picture the filter renders, y up from its bottom edge.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIKaleidoscope : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIKaleidoscope(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
