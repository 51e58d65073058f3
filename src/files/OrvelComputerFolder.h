#pragma once
// The computer place: a folder whose items are the visible mounted volumes. Its item is
// "/Volumes" where that exists, else "/". Nothing can be dropped into it. Main thread only.
#include "files/OrvelFolder.h"

#include <QImage>

class OrvelComputerFolder : public OrvelFolder {
 public:
  static constexpr int kClassId = 1004;

  // Listed by a computer loader that copies the switches of switches (the default loader's
  // when null); a recursive loader switches reloading on change off.
  explicit OrvelComputerFolder(const std::shared_ptr<OrvelFolderLoader>& switches = nullptr);

  QString FullTypeName() const override { return QStringLiteral("OrvelComputerFolder"); }
  static void RegisterClass();

  // MC::Computer(), whatever the item is called.
  QString DisplayName() override;
  // The computer picture of the program's resources (the same picture at every call).
  using OrvelFile::Icon;
  QImage Icon();
  // Refuses every drop: 3 (the destination cannot be written into); nothing is touched.
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>& items, Qt::DropAction action) override;

 protected:
  // Contents replaced from outside (a background reload) are listed again at once, so they are
  // always the volumes.
  void FolderChanged() override;
};
