// The picture viewer window's view, selection, file and window commands: PictureViewerBaseWindow's
// handlers of the menu items that change how the current picture is shown, what is selected,
// which edit state is current, and what happens to the file and the window. Main thread.
#include "picwindows/PictureViewerBaseWindow.h"

#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"

#include "core/Exceptions.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "core/TextFileIO.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/ClipboardPicture.h"
#include "osbridge/OSLib.h"
#include "picview/MivoImgViewEdit.h"
#include "tasks/JobFailures.h"
#include "viewer/ViewerServices.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

constexpr double kMinTypedScale = 0.2;
constexpr double kMaxTypedScale = 12.0;

}  // namespace

double PictureViewerBaseWindow::ZoomInStep(double scale) {
  if (scale < 1)
    return std::round(5 * scale) / 5 + 0.2;
  if (scale < 3)
    return std::round(2 * scale) * 0.5 + 0.5;
  return std::round(scale) + 1;
}

double PictureViewerBaseWindow::ZoomOutStep(double scale) {
  if (scale <= 1)
    return std::round(5 * scale) / 5 - 0.2;
  if (scale <= 3)
    return std::round(2 * scale) * 0.5 - 0.5;
  return std::round(scale) - 1;
}

void PictureViewerBaseWindow::SetScale(double scale) {
  if (!vif_)
    return;
  CurrentStatus()->Scale = scale;
  vif_->Redraw();
}

void PictureViewerBaseWindow::ViewOrgsize_Action() { SetScale(1); }

void PictureViewerBaseWindow::ViewLarge_Action() { SetScale(ZoomInStep(CurrentStatus()->Scale)); }

void PictureViewerBaseWindow::ViewSmall_Action() { SetScale(ZoomOutStep(CurrentStatus()->Scale)); }

void PictureViewerBaseWindow::ViewReSize_Action() { SetScale(0); }

void PictureViewerBaseWindow::ViewInputSize_Action() {
  if (!vif_)
    return;
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  const QString answer = ModMessage::Msg_GetUserInputValue(Numbers::Format(100 * cs->Scale, QStringLiteral("####.0")),
                                                           MC::ViewSize(), QStringLiteral("%"), nullptr);
  const double wanted = Numbers::Val(answer) / 100;
  if (wanted == 0)
    return;
  const double scale = std::max(std::min(wanted, kMaxTypedScale), kMinTypedScale);
  if (scale == cs->Scale)
    return;
  cs->Scale = scale;
  vif_->Redraw();
}

void PictureViewerBaseWindow::EditCopy_Action() {
  MivoImgViewEdit* view = RequestViewEditor();
  if (!view)
    return;
  const QImage picture = view->CopiedImage();
  if (picture.isNull()) {
    // Told with the file and why: the tab's file gave no picture, its picture is still on its
    // way, or there was no memory for the copy.
    const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
    const std::shared_ptr<OrvelFile> file = st ? st->File : nullptr;
    if (!file) {
      ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Fail(), MC::Act_CopyImg()), QString(), MC::OK(), QString(), 2);
      return;
    }
    const QString shown = TextFileIO::PathText(file->StoredTarget());
    QString why = MC::Sys_ENOMEM();
    if (st->Img && st->Img->IsPictureComing())
      why = MC::Loading_r();
    else if (!st->Img || st->Img->Width() == 0)
      why = OSLib::WhyNotOpened(file->FolderItem());
    JobFailures::Tell(MC::Act_CopyImg(), {TaskOutcome::Failed(why, shown)});
    return;
  }
  const std::shared_ptr<PictureViewerStatus> st = CurrentStatus();
  ClipboardPicture::Write(picture, st && st->File ? st->File->FolderItem() : std::filesystem::path());
}

void PictureViewerBaseWindow::EditSelectAll_Action() {
  if (MivoImgViewEdit* view = RequestViewEditor()) {
    view->SelectAll();
    view->Redraw();
  }
}

void PictureViewerBaseWindow::EditSelectNone_Action() {
  if (MivoImgViewEdit* view = RequestViewEditor()) {
    view->SelectNone();
    view->Redraw();
  }
}

void PictureViewerBaseWindow::EditSelectInput_Action() { OpenSelectionInput(Coordinates::RectMember::x); }

void PictureViewerBaseWindow::StepHistory(bool undo) {
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  if (!vif_ || !cs->File)
    return;
  const std::shared_ptr<EditablePicture> pic = cs->GetImg();
  if (!(undo ? pic->EnableUndo() : pic->EnableRedo()))
    return;
  if (undo)
    pic->Undo();
  else
    pic->Redo();
  // A state out of memory comes back from its swap file on a worker, started by the redraw's
  // paint, its small copy shown until then.
  vif_->Redraw();
}

void PictureViewerBaseWindow::EditUndo_Action() { StepHistory(true); }

void PictureViewerBaseWindow::EditRedo_Action() { StepHistory(false); }

void PictureViewerBaseWindow::FileClose_Action() {
  if (vif_)
    vif_->CloseTab(-1);
}

void PictureViewerBaseWindow::FileCloseAll_Action() {
  if (vif_)
    vif_->Close(true);
}

void PictureViewerBaseWindow::FileInfo_Action() {
  ViewerOptionalFuncsInterface::ViewerOFI_Info_Toggle();
}

void PictureViewerBaseWindow::FileAddtoFavorite_Action() {
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  const std::filesystem::path item = cs->File ? cs->File->FolderItem() : std::filesystem::path();
  std::shared_ptr<OrvelPickUpFolder> favorites;
  try {
    favorites = SpFolders::Favorite();
  } catch (const NilObjectException&) {
    // No settings folder, so no favourites pickup.
  }
  // Told missing only when known to be: on a share that has not answered yet the pickup takes it.
  if (FileFacts::IsMissing(item)) {
    ModMessage::Msg_ShowMessage(MC::Msg_FileNotFound(), QString(), MC::OK(), QString(), ModMessage::kErrorIcon);
    return;
  }
  if (!favorites) {
    ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_NotFound(), MC::Favorite()), QString(),
                                MC::OK(), QString(), ModMessage::kErrorIcon);
    return;
  }
  favorites->MoveFInto({item});
}

void PictureViewerBaseWindow::SlideStart_Action() {
  if (!vif_ || vif_->IsClosed())
    return;
  auto files = std::make_shared<OFList>();
  files->AddFiles(vif_->Files());
  SlideshowService::Get()->OpenFileSlideshow(files);
}

void PictureViewerBaseWindow::WindowFullScreen_Action() {
  if (isFullScreen()) {
    showNormal();
    // Back at the place and size kept for it: a window made full screen from the start (the
    // rebuild after a theme change) has no other place the window system knows.
    if (vif_)
      MUpdateWindow(vif_->Status());
  } else {
    showFullScreen();
  }
}

void PictureViewerBaseWindow::ViewToolbar_Action() {
  if (!vif_)
    return;
  const std::shared_ptr<PictureWindowStatus> ws = vif_->Status();
  ws->SetToolBarVisible(!ws->ToolBarVisible());
  vif_->Redraw();
}

void PictureViewerBaseWindow::ViewGuide_Action() {
  if (!vif_)
    return;
  const std::shared_ptr<PictureWindowStatus> ws = vif_->Status();
  ws->SetGuideVisible(!ws->GuideVisible());
  vif_->Redraw();
}

// A save may wait (its questions, a Save As's write) in a loop of its own, in which a quit may
// close this window, which deletes it: the viewer is redrawn through the handle held here, and
// the window is not reached after the save.
void PictureViewerBaseWindow::FileSaveSeve_Action() {
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  const std::shared_ptr<PictureViewerInterface> viewer = vif_;
  if (viewer && cs->File && PictureViewerMng::SavePicture(cs, true) && !viewer->IsClosed())
    viewer->Redraw();
}

void PictureViewerBaseWindow::FileSaveSeveAs_Action() {
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  const std::shared_ptr<PictureViewerInterface> viewer = vif_;
  if (viewer && cs->File && PictureViewerMng::SavePictureAs(cs) && !viewer->IsClosed())
    viewer->Redraw();
}

void PictureViewerBaseWindow::FilePrintPic_Action() {
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  const QImage picture = PictureToEdit(MC::Act_PrintImg());
  if (picture.isNull()) {
    // One still on its way was told so.
    if (cs->Img && cs->Img->IsPictureComing())
      return;
    ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Fail(), MC::Act_PrintImg()), MC::FillMsg(MC::Msg_NotFound(), MC::Img()),
                                MC::OK(), QString(), 1);
    return;
  }
  PictureOutputService::Get()->PrintPicture(picture);
}
