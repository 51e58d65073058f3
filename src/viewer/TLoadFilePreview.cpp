/*
 * Makes one item's preview and asks for a repaint when there is a picture to show. RunTask turns
 * the icon size and scale into pixels and has the item make its preview; the returned picture
 * serves only as a sign of success. RequestRedraw then passes the item, not the picture, to the
 * main thread, so the repaint depends on what the item itself keeps.
 */
#include "viewer/TLoadFilePreview.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "core/DecodeStop.h"
#include "osbridge/FileFacts.h"
#include "tasks/TaskThread.h"

#include <cmath>
#include <limits>

// served_ is read from ParamOF because item has already been moved from; this relies on ParamOF
// being declared before served_.
TLoadFilePreview::TLoadFilePreview(std::shared_ptr<OrvelFile> item, int64_t iconSize,
                                   const std::shared_ptr<ViewerInterface>& viewer, bool entireRedraw,
                                   double scaleFactor)
    : ParamOF(std::move(item)),
      ParamVIF(viewer),
      ParamIsEntireRedraw(entireRedraw),
      ParamScaleFactor(scaleFactor),
      ParamImgSize(iconSize),
      served_(ParamOF.get()) {
  SetTelling(Telling::Quiet);  // a grid cell's picture: a failure leaves the cell's icon
}

int64_t TLoadFilePreview::PixelSize(int64_t iconSize, double scaleFactor) {
  // An icon size of 33 at scale 1.5 gives 49.5, hence 49 pixels.
  const double pixels = std::trunc(static_cast<double>(iconSize) * scaleFactor);
  // Saturates rather than overflowing; NaN asks for nothing.
  if (!(pixels > 0)) return 0;
  if (pixels >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int64_t>(pixels);
}

// Size and scale must each match exactly: 64 at 2.0 and 128 at 1.0 both come to 128 pixels, yet
// one does not stand for the other.
const OrvelFile* TLoadFilePreview::Serving(int64_t iconSize, double scaleFactor) const {
  return iconSize == ParamImgSize && scaleFactor == ParamScaleFactor && !stop_.load() ? served_ : nullptr;
}

Variant TLoadFilePreview::RunTask(const Variant&) {
  try {
    SetTaskName(MC::Act_LoadPreview());
    SetTaskInfo(MC::Running_r());
    if (!ParamOF || !ParamOF->Exists()) {
      SetTaskInfo(MC::CancelStop());
      return {};
    }
    const int size = static_cast<int>(PixelSize(ParamImgSize, ParamScaleFactor));
    if (!ParamOF->IsPreviewLoaded(size, true)) {
      // Ties stop_ to the decodes of this block, so that TaskCanceled, which only raises the flag,
      // can reach them.
      const DecodeStop::Scope stoppable(stop_);
      QImage picture;
      if (FolderViewerMng::ShouldLoadPreviewFolder && FileFacts::IsDirectory(ParamOF->FolderItem()))
        picture = ParamOF->PreviewFolder(size, true);
      // Also the fallback for a folder whose own preview came back null.
      if (picture.isNull()) picture = ParamOF->Preview(size, true, true);
      if (!picture.isNull()) RequestRedraw();
    }
    SetTaskInfo(MC::Finished());
    // Let go only after RequestRedraw, which copies both members into its callback. served_ keeps
    // the bare address, so Serving still compares correctly.
    ParamOF.reset();
    ParamVIF.reset();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("TLoadPreview"),
                     QStringLiteral("読み込み処理においてエラーが発生しました：") + Exceptions::Message(e));
  } catch (...) {
    ErrMng::LogError(QStringLiteral("TLoadPreview"),
                     QStringLiteral("読み込み処理においてエラーが発生しました：") + ErrMng::ExceptionText(std::current_exception()));
  }
  return {};
}

void TLoadFilePreview::RequestRedraw() {
  std::shared_ptr<ViewerInterface> viewer = ParamVIF.lock();
  if (!viewer) return;
  // The worker's hold on the viewer ends on the main thread, queued ahead of the hand-over: a
  // viewer closed meanwhile is destroyed there, and the update then finds it gone.
  MainThread::Post([held = std::move(viewer)] {});
  TaskThread::PostUserInterfaceUpdate(
      [weak = ParamVIF, item = ParamOF, entire = ParamIsEntireRedraw] {
        const std::shared_ptr<ViewerInterface> viewer = weak.lock();
        if (!viewer) return;
        if (entire)
          viewer->Redraw();
        else
          viewer->RequestFileViewRedraw(item);
      });
}
