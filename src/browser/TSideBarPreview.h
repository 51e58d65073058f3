#pragma once
// Makes the final side preview of a file: the style's background at the view's pixel size with
// the file's thumbnail fitted and centred (never enlarged), handed to the view's SetImg.
//
// Made on the main thread (it reads the view's size there), run once on a worker. A file that
// has vanished by then cancels the task and delivers nothing. Without a
// thumbnail, or for a file that is no picture while FolderViewerMng::ShouldSkipViewNonImgThumb
// is on, the picture is the plain background.
#include "browser/SideBarPreviewOutput.h"
#include "tasks/Task.h"

#include <filesystem>
#include <memory>

class OrvelStyleGraphics;
class SideFilePreview;

class TSideBarPreview : public Task {
 public:
  // Takes nothing, not even a name, unless the item exists and a view is given. Use MakeTask.
  TSideBarPreview(const std::filesystem::path& item, SideFilePreview* view, std::shared_ptr<OrvelStyleGraphics> sg);

  QString FullTypeName() const override { return QStringLiteral("TSideBarPreview"); }
  const SideBarPreviewOutput& Output() const { return Param_Output; }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
  void TaskCanceled() override;

 private:
  bool valid_ = false;
  std::filesystem::path Param_F;  // the worker's own copy; cleared when done
  SideBarPreviewOutput Param_Output;
  std::shared_ptr<OrvelStyleGraphics> Param_SG;
};
