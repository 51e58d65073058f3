#pragma once
// The user's Desktop as a folder: the visible mounted volumes first, then the Desktop's own
// items. It names itself after the Desktop and counts the volume roots among its children.
#include "files/OrvelFolder.h"

class OrvelDesktopFolder : public OrvelFolder {
 public:
  static constexpr int kClassId = 1001;

  // The Desktop listed with a desktop loader that copies the switches of switches (the default
  // loader's when null). A recursive loader switches reloading on change off.
  explicit OrvelDesktopFolder(const std::shared_ptr<OrvelFolderLoader>& switches = nullptr);

  QString FullTypeName() const override { return QStringLiteral("OrvelDesktopFolder"); }
  static void RegisterClass();
  // The user's Desktop folder, read anew at every call.
  static Path DesktopPath();

  // The Desktop's display name, read anew at every call (also after a restore from an archive).
  QString DisplayName() override;
  // Besides the Desktop's own items, the roots of the mounted volumes.
  bool IsChild(OrvelFile& item) override;

 protected:
  void FolderChanged() override {}
};
