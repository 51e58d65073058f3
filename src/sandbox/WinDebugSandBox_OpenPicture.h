#pragma once
// The picture loading timing window: opens a chosen file with one of the two picture loaders
// (the full upright decode, or the thumbnail route at the picture's full size), tells how long
// the loader alone took in milliseconds, and only then shows the picture fitted into the view,
// never enlarged. A file the loader cannot open gives the failure message and keeps the picture
// shown before. Writes nothing and keeps no settings. Main thread only.
#include "sandbox/SandboxWindow.h"

#include <QImage>

#include <filesystem>
#include <functional>

class MivoImgView;

class WinDebugSandBox_OpenPicture : public SandboxWindow {
  Q_OBJECT
 public:
  // A file to a picture; a null picture when it cannot.
  using Loader = std::function<QImage(const std::filesystem::path&)>;

  WinDebugSandBox_OpenPicture();
  static WinDebugSandBox_OpenPicture* Instance() { return SandboxInstance<WinDebugSandBox_OpenPicture>(); }

  // The loaders behind "CoreGraphics" and "Quicklook" (tests put their own in).
  void SetLoaders(Loader coreGraphics, Loader quickLook);

 private:
  void OpenWith(const Loader& loader);

  MivoImgView* View = nullptr;
  Loader coreGraphics_;
  Loader quickLook_;
};
