#pragma once
// The colour change's settings dialog as the colour change edit sees it: the settings dialog
// operations of PicEditSettingExecutable (setting name "ChangeColorHSV"). Its answer
// (GetSettingDict) holds "UserSelectedOK", "AnsExchangeType" ("HSV" or "RGB"), "H" (-50..50),
// "S" and "V" (0..200, percent), "R", "G", "B" (-255..255) and "EditFunctionName".
//
// The dialog lives in a library built later; it installs its maker with SetFactory. Until then
// Make answers null and the colour change has no settings step. Main thread only.
#include "picedit/PicEditSettingExecutable.h"

#include "core/ServiceSlot.h"

#include <functional>
#include <memory>

class QWidget;

class WinPicEdit_HSV_IF : public PicEditSettingExecutable {
 public:
  using Factory = std::function<std::unique_ptr<WinPicEdit_HSV_IF>(QWidget* parent)>;
  // Installs the dialog's maker until the scope ends (KeepForRun for a registration).
  static ServiceScope SetFactory(Factory factory);
  // A new dialog, or null while no maker is installed.
  static std::unique_ptr<WinPicEdit_HSV_IF> Make(QWidget* parent);
};
