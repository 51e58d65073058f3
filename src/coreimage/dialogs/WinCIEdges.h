#pragma once
// The dialog that sets the intensity of an RbCIEdges, 0..1.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCIEdges : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCIEdges(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
