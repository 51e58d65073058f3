#pragma once
// The picture viewer fixture of the tests that open, save and close pictures: viewers with
// tabs made at once, and tabs marked edited. Their alerts and save dialogs are the window
// fixture's scripted dialogs.
#include "PicViewerWindowFixture.h"

#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"

#include <filesystem>
#include <vector>

namespace PicwindowsTest {

// The picture viewer window fixture for opening, saving and closing pictures.
class ViewerDialogFixture : public ViewerWindowFixture {
 protected:
  // A viewer with one tab for each small picture of those names, the last one current.
  std::shared_ptr<PictureViewerInterface> Viewer(std::initializer_list<const char*> names) {
    std::shared_ptr<PictureViewerInterface> viewer;
    for (const char* name : names) {
      const auto file = Jpeg(name, false, 40, 30);
      if (!viewer)
        viewer = PictureViewerInterface::Create(file);
      else
        viewer->OpenTab(file);
    }
    return viewer;
  }
  static std::shared_ptr<ItemStatusTable> Table(const std::shared_ptr<PictureViewerInterface>& viewer) {
    return viewer->Status()->StatusTable();
  }
  // The current entry of tab i.
  static std::shared_ptr<PictureViewerStatus> Tab(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t i) {
    return std::dynamic_pointer_cast<PictureViewerStatus>(Table(viewer)->GetAt(i)->CrStatus());
  }
  // The tabs' file names, the current one marked with "*".
  static QString Names(const std::shared_ptr<PictureViewerInterface>& viewer) {
    const auto table = Table(viewer);
    QStringList names;
    for (int64_t i = 0; i < table->StackCount(); ++i)
      names << (i == table->CrIndex() ? QStringLiteral("*") : QString()) + Tab(viewer, i)->GetDisplayName();
    return names.join(QLatin1Char(','));
  }

  // Marks the tab's picture edited: one step painted over in a colour.
  static void Edit(const std::shared_ptr<PictureViewerStatus>& tab, QColor colour = Qt::red) {
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    img->Stack(nullptr);
    QImage picture = img->Picture(false);
    picture.fill(colour);
    img->ChangePicture(picture, nullptr);
  }

};

}  // namespace PicwindowsTest
