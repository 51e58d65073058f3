/*
 * Carries one picture from a worker back to its view: the constructor prepares the call, Deliver
 * fills in its argument and posts it, and Release drops it. A null setImg_ marks the exchange as
 * over, so at most one picture gets through.
 */
#include "browser/SideBarPreviewOutput.h"

#include "browser/SideFilePreview.h"
#include "core/MivoCallback.h"
#include "core/PictureObject.h"
#include "tasks/MainThreadCallbackExecutor.h"

#include <cmath>

SideBarPreviewOutput::SideBarPreviewOutput(SideFilePreview* view) {
  if (!view) return;
  OutWidth = view->width();
  OutHeight = view->height();
  OutScaleFactor = view->devicePixelRatioF();
  // Made here, where the view surely lives; the worker only fills in the picture.
  args_ = std::make_shared<VariantArray>(VariantArray{Variant()});
  setImg_ = std::make_shared<MivoCallback>(CallbackTargetRef(static_cast<QObject*>(view)), QStringLiteral("SetImg"),
                                           args_, true);
}

bool SideBarPreviewOutput::IsSet() const {
  std::lock_guard lock(mutex_);
  return setImg_ != nullptr;
}

// A width of 101 points at scale 1.5 gives 151 pixels.
int64_t SideBarPreviewOutput::PixelWidth() const { return int64_t(std::trunc(OutScaleFactor * double(OutWidth))); }
int64_t SideBarPreviewOutput::PixelHeight() const { return int64_t(std::trunc(OutScaleFactor * double(OutHeight))); }

void SideBarPreviewOutput::Deliver(const QImage& picture) {
  std::shared_ptr<MivoCallback> callback;
  {
    std::lock_guard lock(mutex_);
    if (!setImg_) return;
    (*args_)[0] = PictureObject::ToVariant(picture);
    // Taken out under the lock but posted after it, so mutex_ is not held while the executor runs;
    // the emptied setImg_ makes a second Deliver return early.
    callback = std::move(setImg_);
    args_ = nullptr;
  }
  MainThreadCallbackExecutor::Execute(std::move(callback));
}

void SideBarPreviewOutput::Release() {
  std::lock_guard lock(mutex_);
  setImg_ = nullptr;
  args_ = nullptr;
}
