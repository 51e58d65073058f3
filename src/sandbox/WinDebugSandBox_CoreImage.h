#pragma once
// The developer test window of the slideshow's transitions: two files, each chosen with an
// open dialog and shown as a 100 × 100 thumbnail, and a slide view that each "Change" passes,
// by a dissolve (with a crystallize overlay while "SubFilter" is on), to the other file: the
// second file first, then the first, and so on. An empty slot gives a plain grey slide. Holding
// Alt at a "Change" closes the window (the slide view does; the window goes after the handler).
//
// Main thread only.
#include "sandbox/SandboxWindow.h"

#include <memory>

class MivoSlideView;
class OrvelFile;

class WinDebugSandBox_CoreImage : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_CoreImage();

  static WinDebugSandBox_CoreImage* Instance() { return SandboxInstance<WinDebugSandBox_CoreImage>(); }

  MivoSlideView* SView() const { return SView_; }

  std::shared_ptr<OrvelFile> OF1;
  std::shared_ptr<OrvelFile> OF2;
  // Which slot the next "Change" shows: 0 the second, any other value the first.
  int64_t ImageIndex = 0;

 private:
  // Asks for a file for a slot and shows its thumbnail on the slot's canvas.
  void SelectFile(std::shared_ptr<OrvelFile>& slot, const QString& canvasName);
  void PushButton3_Action();

  MivoSlideView* SView_ = nullptr;
};
