// The picture viewer window's edit commands: PictureViewerBaseWindow's handlers of the Picture
// menu items that change the current tab's pixels. Main thread.
#include "picwindows/PictureViewerBaseWindow.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerStatus.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "picwindows/EditablePicture.h"
#include "messages/MC.h"
#include "panels/PicEditServices.h"
#include "picview/MivoImgViewEdit.h"
#include "tasks/JobFailures.h"
#include "tasks/PicEditTask.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include <QAction>

#include <utility>

namespace {

const PictureEditService& EditMakers() { return *PictureEditService::Get(); }

QAction* LastActionItem() { return MenuModel::Shared().Item(QStringLiteral("MPicLastAction")); }

// Calls maker when there is one; an edit not registered yet makes nothing.
template <class Maker, class... Args>
std::shared_ptr<PicEditTask> MakeEdit(const Maker& maker, Args&&... args) {
  return maker ? maker(std::forward<Args>(args)...) : nullptr;
}

}  // namespace

QImage PictureViewerBaseWindow::CurrentPicture() const {
  if (!vif_)
    return {};
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  return st->File ? st->GetImg()->Picture(false) : QImage();
}

QImage PictureViewerBaseWindow::PictureToEdit(const QString& job) const {
  const QImage picture = CurrentPicture();
  const std::shared_ptr<PictureViewerStatus> st = vif_ ? CurrentStatus() : nullptr;
  if (picture.isNull() && st && st->File && st->Img && st->Img->IsPictureComing())
    JobFailures::Tell(job, {TaskOutcome::Failed(MC::Loading_r(), TextFileIO::PathText(st->File->FolderItem()))});
  return picture;
}

void PictureViewerBaseWindow::PostEdit(const std::shared_ptr<PicEditTask>& task, bool withSettingWindow) {
  if (!task || PictureToEdit(task->TaskName()).isNull())
    return;
  if (withSettingWindow && !task->OpenSettingWindow(CurrentPicture()))
    return;
  // Copied before it is posted: once posted, the worker may be changing the task.
  const std::shared_ptr<Task> copy = task->Copy();
  CurrentStatus()->GetEditor()->PostTask(task);
  if (copy)
    MenuModel::SetTag(LastActionItem(), Variant(copy));
}

void PictureViewerBaseWindow::MPicColorHSV_Action() { PostEdit(MakeEdit(EditMakers().ChangeColor), true); }

void PictureViewerBaseWindow::MPicFilterItem_Action(int64_t index) {
  if (!vif_)
    return;
  const std::shared_ptr<Object> filter = EditMakers().PictureFilterMenuGetFilter(index);
  if (!filter)
    return;
  PostEdit(MakeEdit(EditMakers().Filter, filter), false);
}

void PictureViewerBaseWindow::MPicFilterEdit_Action() {
  PostEdit(MakeEdit(EditMakers().Filter, std::shared_ptr<Object>()), true);
}

void PictureViewerBaseWindow::MPicRefH_Action() { PostEdit(MakeEdit(EditMakers().Reflect, true, false), false); }

void PictureViewerBaseWindow::MPicRefV_Action() { PostEdit(MakeEdit(EditMakers().Reflect, false, true), false); }

void PictureViewerBaseWindow::MPicTurnL_Action() { PostEdit(MakeEdit(EditMakers().Turn, false), false); }

void PictureViewerBaseWindow::MPicTurnR_Action() { PostEdit(MakeEdit(EditMakers().Turn, true), false); }

void PictureViewerBaseWindow::MPicRotateWithAngle_Action() { PostEdit(MakeEdit(EditMakers().Rotate), true); }

void PictureViewerBaseWindow::MPicResize_Action() { PostEdit(MakeEdit(EditMakers().Resizer), true); }

void PictureViewerBaseWindow::MPicClop_Action() {
  if (!vif_)
    return;
  const QImage source = PictureToEdit(MC::Act_Clip());
  if (source.isNull())
    return;
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  const Coordinates::sRect sel = st->Selection;
  if (sel.w < 1 || sel.h < 1)
    return;
  const std::shared_ptr<PictureViewerPictureEditor> editor = st->GetEditor();
  if (!editor->EditStart(clopToken_))
    return;
  // The state cut from, whose undo copy a worker writes.
  const std::weak_ptr<CPicture> before = st->GetImg()->StateOnShow();
  QImage cropped;
  TaskOutcome landed;
  try {
    // The same cut as the cut edit's: the picture's format and values kept, and where the
    // selection reaches past the picture the new picture keeps its opaque white.
    cropped = PicEditServices::CutOut(source, sel);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerBaseWindow"), e);
    landed = TaskOutcome::Failed(MC::FillMsg(MC::Msg_Edit_NoMemory(), QString::number(sel.w), QString::number(sel.h)));
  }
  // The undo copy of a large picture is encoded on a worker, not here: the crop shows at once and
  // holds the picture until the copy has landed, or takes itself back when it cannot be written.
  if (landed.IsDone()) landed = editor->EditEnd(clopToken_, cropped, EditablePicture::SwapOut::WhenWritten);
  // Without its picture the crop lands nothing; it says why.
  if (!landed.IsDone()) {
    // Gives the lock back where no landing did (no picture could be made).
    editor->EditEnd(clopToken_, QImage());
    JobFailures::Tell(MC::Act_Clip(), {landed});
    return;
  }
  EditablePicture::WriteSwapLater(source, before, [editor, token = clopToken_](CPicture::WrittenSwap written) {
    if (const TaskOutcome kept = editor->SwapWritten(token, std::move(written)); !kept.IsDone())
      JobFailures::Tell(MC::Act_Clip(), {kept});
  });
  st->Selection.x = 0;
  st->Selection.y = 0;
  vif_->Redraw();
}

void PictureViewerBaseWindow::MPicLastAction_Action() {
  if (!vif_)
    return;
  const Variant tag = MenuModel::Tag(LastActionItem());
  const auto task = tag.IsObject() ? tag.ToObjectAs<PicEditTask>() : nullptr;
  if (!task || PictureToEdit(task->TaskName()).isNull())
    return;
  // A fresh copy each time: the tag's task never runs, so no run or cancel carries over.
  const auto repeat = std::dynamic_pointer_cast<PicEditTask>(task->Copy());
  if (!repeat)
    return;
  repeat->DropEditor();
  // What is selected now, not what was selected the first time (nothing: the whole picture).
  repeat->SetArea(CurrentStatus()->Selection);
  CurrentStatus()->GetEditor()->PostTask(repeat);
}

bool PictureViewerBaseWindow::MPicCI_Action(const QString& item) {
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands()) {
    if (item.compare(QLatin1StringView(command.item), Qt::CaseInsensitive) != 0)
      continue;
    const std::shared_ptr<Object> filter = EditMakers().MakeCoreImageFilter(QString::fromLatin1(command.filterClass));
    return filter && ExecCIFilter(filter);
  }
  return false;
}

bool PictureViewerBaseWindow::ExecCIFilter(const std::shared_ptr<Object>& filter) {
  if (PictureToEdit(MC::Act_ApplyFilter()).isNull())
    return false;
  MivoImgViewEdit* view = RequestViewEditor();
  // The filter previews in the view on the picture itself: a stand-in gives way to it first.
  if (view)
    view->TakePicture();
  if (!view || view->Image().isNull())
    return false;
  const QImage picture = CurrentPicture();
  if (picture.isNull())
    return false;
  const Coordinates::sRect rect = CurrentStatus()->Selection;
  const std::shared_ptr<PicEditTask> task = MakeEdit(EditMakers().CoreImageFilterOnPicture, picture, filter, rect, view);
  if (!task || !task->OpenSettingWindow(picture))
    return false;
  // The view previewed the filter; the run must not read it (it may show another picture by
  // then): it filters the picture taken when it is posted, inside rect.
  task->DropEditor();
  PostEdit(task, false);
  return true;
}
