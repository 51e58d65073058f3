#pragma once
// The dialog that sets the cell size of an RbCIPixellate. Every update also puts the centre in the
// middle of whatever picture the filter renders (a relative point), so cells line up the same on
// the scaled preview and on the full picture.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIPixellate : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIPixellate(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
