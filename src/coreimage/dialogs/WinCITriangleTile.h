#pragma once
// The dialog that sets the centre, angle and tile width of an RbCITriangleTile. The centre rows are
// made first (so the focus runs centre X, centre Y, angle, width) although they stand at the
// bottom. The centre is relative: fractions of the picture the filter renders, y up.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCITriangleTile : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCITriangleTile(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
