#pragma once
// A picture edit's settings dialog that keeps its last settings in the edit settings store
// (PicEditPrefCenter, under SigName()). An edit's SettingRequested shows it with the picture it
// previews on, reads the answer and closes it. Main thread only.
#include "core/Dictionary.h"

#include <QImage>
#include <QString>

#include <memory>

class QWidget;

class PicEditSettingExecutable {
 public:
  virtual ~PicEditSettingExecutable() = default;

  // True when the user closed the dialog with OK. (A dialog that answers in its settings
  // dictionary instead, under "UserSelectedOK", may always answer false here.)
  virtual bool IsUserAnserOk() = 0;
  // The edit function's name in the settings store ("ChangeColorHSV", "PictureResizer", ...).
  virtual QString SigName() = 0;
  // A fresh copy of the dialog's answer: "EditFunctionName" and the edit's parameters.
  virtual std::shared_ptr<Dictionary> GetSettingDict() = 0;
  // Shows the dialog modally with a live preview made from picture: within window when there is
  // one, else application-modal; returns once the user closed it with OK or Cancel.
  virtual void ShowWithPreviwPicture(const QImage& picture, QWidget* window) = 0;
  // Closes the dialog and lets go of it.
  virtual void CloseSetting() = 0;

 protected:
  PicEditSettingExecutable() = default;
};
