#pragma once
// The dialog that sets the radius of an RbCICrystallize, a whole number of pixels that the label
// shows itself. Its OK and Cancel buttons are PushButton3 and PushButton4, and its Preview box is
// made before its value label.
//
// Main thread only, like every filter dialog.
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

class WinCICrystallize : public RbCoreImageSettingDialog {
  Q_OBJECT

 public:
  explicit WinCICrystallize(QWidget* parent = nullptr);

  static const FilterDialogLayout& Layout();

  void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) override;
};
