#pragma once
// The developer test window of the save dialog with picture options and of picture writing.
// "OpenPanel" asks for a file with a save dialog that holds a SaveOptionsWidget (the type proposed
// by the extension in TFName), then writes the application's about picture there in the chosen
// format with the chosen options, as every picture file is written (PictureWrite: atomically, so a
// failed write keeps an existing file, and logged). "GetUrl" shows the URL of the last confirmed
// save, "ReleaseUrl" shows how many holders the URL has and lets it go. "Alert with IKSaveOptions"
// shows the same options in an alert. A type that cannot be written, or a missing picture, ends the
// handler with a NilObjectException (the error report), nothing written.
//
// Main thread only; the dialogs are modal and the handlers wait for them.
#include "sandbox/SandboxWindow.h"

#include <QDialog>
#include <QUrl>

#include <memory>

class WinDebugSandBox_SavePanel : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_SavePanel();

  static WinDebugSandBox_SavePanel* Instance() { return SandboxInstance<WinDebugSandBox_SavePanel>(); }

  // The alert "Alert with IKSaveOptions" runs: the message, the options for public.jpeg, OK
  // (the default) and Cancel; its size follows the options'.
  static std::unique_ptr<QDialog> MakeAlert(QWidget* parent);

  // The URL of the last confirmed save; nil before one and after "ReleaseUrl".
  std::shared_ptr<const QUrl> ResultURL;

 private:
  void BOpenSavePanel_Action();
  void BOpenSavePanel1_Action();
  void BReleaseURL_Action();
  void PushButton1_Action();
};
