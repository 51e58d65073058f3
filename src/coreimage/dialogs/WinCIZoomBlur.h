#pragma once
// The dialog that sets the centre and amount of an RbCIZoomBlur. The centre rows are made first
// (so the focus runs centre X, centre Y, amount) although the amount row stands on top. The centre
// is relative: fractions of the picture the filter renders, y up from its bottom edge.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIZoomBlur : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIZoomBlur(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
