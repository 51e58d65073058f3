#pragma once
// One background load of a balloon preview. The task runs PrLoadPreview on a worker: it reads
// only its own immutable inputs, makes QImages and nothing else, and hands the picture to the
// main thread, where Deliver gives it to the balloon only while the balloon lives and still
// shows the same request. A request superseded before it starts loads nothing.
#include "core/CallbackTarget.h"
#include "core/Object.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

class BallonViewer;
class OrvelFile;

class BallonPreviewLoad : public Object,
                          public CallbackTarget,
                          public std::enable_shared_from_this<BallonPreviewLoad> {
 public:
  // generation is the request's number; current is the balloon's latest one, shared so that
  // a worker can read it after the balloon has gone.
  BallonPreviewLoad(BallonViewer* viewer, std::shared_ptr<OrvelFile> target, double scaleFactor,
                    uint64_t generation, std::shared_ptr<std::atomic<uint64_t>> current);

  QString FullTypeName() const override { return QStringLiteral("BallonPreviewLoad"); }
  const MethodTable& CallbackMethods() const override;

  // Worker thread: the folder preview (folders only), else the thumbnail, else the icon at
  // the scale factor applied once more; then posts Deliver, with a null picture when there is
  // none (a missing target, a size of 0 or less). Nothing for a stale request.
  void PrLoadPreview(int size);
  // Main thread.
  void Deliver();

  bool IsStale() const;

 private:
  QPointer<BallonViewer> viewer_;  // read on the main thread only
  const std::shared_ptr<OrvelFile> target_;
  const double scaleFactor_;
  const uint64_t generation_;
  const std::shared_ptr<std::atomic<uint64_t>> current_;
  QImage picture_;  // written by the worker before Deliver is posted
};
