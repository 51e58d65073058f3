/*
 * Paints a file's preview off the main thread and hands the finished picture to the side view. The
 * inputs are checked on construction and again when the worker starts, because the item may have
 * gone in between.
 */
#include "browser/TSideBarPreview.h"

#include "core/MPicMng.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "panels/PicEditServices.h"
#include "themes/OrvelStyleGraphics.h"
#include "viewer/FolderViewerMng.h"

#include <QPainter>

TSideBarPreview::TSideBarPreview(const std::filesystem::path& item, SideFilePreview* view,
                                 std::shared_ptr<OrvelStyleGraphics> sg)
    : Param_Output(BasicFileInfo::IsFolderItemExist(item) ? view : nullptr) {
  SetTelling(Telling::Quiet);  // a preview: its failure is the preview not shown
  // Param_F stays empty on this path, so Open sets no name and RunTask cancels.
  if (!Param_Output.IsSet()) return;
  valid_ = true;
  Param_F = item;
  Param_SG = std::move(sg);
}

void TSideBarPreview::Open() {
  if (!valid_) return;
  SetTaskName(MC::Act_LoadPreview());
  SetTaskInfo(MC::Waiting_r());
}

Variant TSideBarPreview::RunTask(const Variant&) {
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_LoadPreview()));
  if (Param_F.empty() || !BasicFileInfo::IsFolderItemExist(Param_F) || !Param_Output.IsSet()) {
    ReqCancel();
    return {};
  }
  const int64_t w = Param_Output.PixelWidth(), h = Param_Output.PixelHeight();
  QImage picture = MPicMng::NewMPicture(w, h, 32, 1, 1);
  {
    // The block ends the painter before Deliver takes the picture, so no painting is still active
    // on it.
    QPainter g(&picture);
    if (Param_SG) Param_SG->FillRect(g, 0, 0, w, h);
    // A fresh item: the grid's cached previews are of another size.
    const std::shared_ptr<OrvelFile> file = MakeFile<OrvelFile>(Param_F);
    // For a picture the first test already decides, and the skip setting is not read.
    if (BasicFileInfo::FInfo_IsImageFile(file->TrueFolderItem()) || !FolderViewerMng::ShouldSkipViewNonImgThumb.load())
      PicEditServices::PaintPicture(g, file->Preview(int(w), int(h), false), 1.0);
  }
  Param_Output.Deliver(picture);
  Param_F.clear();
  return {};
}

void TSideBarPreview::TaskCanceled() { Param_Output.Release(); }
