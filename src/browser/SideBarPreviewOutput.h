#pragma once
// What a side preview task takes from its view: the view's size in points and its scale factor,
// read on the main thread when the task is made, and the way back, a call of the view's
// "SetImg" that holds the view weakly (QPointer). The worker thus never touches the view, and a
// view closed before the picture arrives is skipped.
#include "core/Variant.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>

class MivoCallback;
class SideFilePreview;

class SideBarPreviewOutput {
 public:
  // No view: nothing to deliver to.
  SideBarPreviewOutput() = default;
  // Main thread.
  explicit SideBarPreviewOutput(SideFilePreview* view);

  // Whether a view was given and not released.
  bool IsSet() const;
  // The view's size in pixels: trunc(scale x points).
  int64_t PixelWidth() const;
  int64_t PixelHeight() const;

  int64_t OutWidth = 0;
  int64_t OutHeight = 0;
  double OutScaleFactor = 1.0;

  // Posts picture to the view's SetImg on the main thread and releases the view. Any thread;
  // does nothing once released.
  void Deliver(const QImage& picture);
  void Release();

 private:
  mutable std::mutex mutex_;  // guards the callback and its arguments
  std::shared_ptr<MivoCallback> setImg_;
  // The callback's own argument array: filled with the picture just before posting.
  std::shared_ptr<VariantArray> args_;
};
