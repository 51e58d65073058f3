#pragma once
// The custom filter editor as the custom filter edit sees it. Shown modally (ShowModal), it
// returns once the user pressed OK or Cancel. Its answer (GetSettingDict) holds
// "UserSelectedOK" (true only when OK was pressed this time), "FilterString" (the filter in
// PictureFilter's text form) and "EditFunctionName" ("FilterCustom").
//
// The dialog lives in a library built later; it installs its maker with SetFactory. Until then
// Make answers null and the custom filter edit has no settings step. Main thread only.
#include "core/Dictionary.h"
#include "core/ServiceSlot.h"

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

class WinFilterCustom_IF {
 public:
  virtual ~WinFilterCustom_IF() = default;

  // The 120 x 120 pixels around picture's centre, unscaled, become the source preview.
  virtual void SetPreviewSource(const QImage& picture) = 0;
  // Shows the dialog modally; returns when the user closed it.
  virtual void ShowModal() = 0;
  // A fresh copy of the answer.
  virtual std::shared_ptr<Dictionary> GetSettingDict() = 0;
  // The filtered preview the dialog shows.
  virtual QImage GetPreviewOfresult() = 0;
  // Closes the dialog and lets go of it.
  virtual void CloseSetting() = 0;

  using Factory = std::function<std::unique_ptr<WinFilterCustom_IF>(QWidget* parent)>;
  // Installs the dialog's maker until the scope ends (KeepForRun for a registration).
  static ServiceScope SetFactory(Factory factory);
  // A new dialog, or null while no maker is installed.
  static std::unique_ptr<WinFilterCustom_IF> Make(QWidget* parent);

 protected:
  WinFilterCustom_IF() = default;
};
