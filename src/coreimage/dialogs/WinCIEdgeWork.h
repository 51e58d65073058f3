#pragma once
// The dialog that sets the radius of an RbCIEdgeWork.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIEdgeWork : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIEdgeWork(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
