#pragma once
// Makes the final side preview of a folder, a small contact sheet at the view's pixel size
// drawn in points: the folder's icon (32 points at (10, 10)), its item count ("<n>項目" at
// (50, 30)) and, below, as many cells of its first items (80 points, every 90 points) as fit
// whole, centred; handed to the view's SetImg.
//
// Made on the main thread (it reads the view's size there), run once on a worker, where the
// folder is listed when it was not yet and missing cell previews are made. Any failure ends
// the task Failed with its reason and delivers nothing.
#include "browser/SideBarPreviewOutput.h"
#include "core/Coordinates.h"
#include "tasks/Task.h"

#include <memory>

class OrvelFolder;
class OrvelStyleGraphics;
class SideFilePreview;

class TSideBarFolderPreview : public Task {
 public:
  // A cell's side and the distance from one cell to the next, in points.
  static constexpr int64_t kCellSide = 80;
  static constexpr int64_t kCellStride = 90;

  // Takes nothing, not even a name, unless a folder and a view are given. Use MakeTask.
  TSideBarFolderPreview(std::shared_ptr<OrvelFolder> folder, SideFilePreview* view,
                        std::shared_ptr<OrvelStyleGraphics> sg);

  QString FullTypeName() const override { return QStringLiteral("TSideBarFolderPreview"); }
  const SideBarPreviewOutput& Output() const { return ParamOutput; }

  // The sheet's cells for a view of width x height points: the number of columns and rows and
  // the top-left corner of the first cell (columns and rows 0 when none fit).
  struct Sheet {
    int64_t columns = 0;
    int64_t rows = 0;
    Coordinates::sPoint origin;
  };
  static Sheet SheetFor(int64_t width, int64_t height);

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  bool valid_ = false;
  std::shared_ptr<OrvelFolder> ParamOF;
  SideBarPreviewOutput ParamOutput;
  std::shared_ptr<OrvelStyleGraphics> ParamSG;
};
