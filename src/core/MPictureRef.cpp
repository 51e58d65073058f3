#include "core/MPictureRef.h"

#include "core/MPicMng.h"
#include "core/SafeCounter.h"

namespace {

// Shared by all records; separate from the counters of other picture classes.
SafeCounter& IdCounter() {
  static SafeCounter counter(0);
  return counter;
}

int64_t Dimension(const std::shared_ptr<const QImage>& picture, int64_t (*get)(const QImage&)) {
  return picture ? get(*picture) : 0;
}

}  // namespace

MPictureRef::MPictureRef(const std::shared_ptr<const QImage>& picture)
    : Width(Dimension(picture, [](const QImage& p) -> int64_t { return p.width(); })),
      Height(Dimension(picture, [](const QImage& p) -> int64_t { return p.height(); })),
      Depth(Dimension(picture, [](const QImage& p) -> int64_t { return p.depth(); })),
      ConstructDate(QDateTime::currentDateTime()),
      wRef_(picture),
      id_(IdCounter().Up()) {}

bool MPictureRef::IsAlive() {
  if (wRef_.expired()) {
    OnPictureDestruct();
    return false;
  }
  return true;
}

std::shared_ptr<const QImage> MPictureRef::Value() {
  // One lock of the weak reference, so a picture freed in between cannot slip through.
  std::shared_ptr<const QImage> picture = wRef_.lock();
  if (!picture) OnPictureDestruct();
  return picture;
}

std::optional<QDateTime> MPictureRef::DestructDate() const {
  std::lock_guard lock(mutex_);
  return destructDate_;
}

void MPictureRef::OnPictureDestruct() {
  {
    std::lock_guard lock(mutex_);
    if (destructDate_) return;
    destructDate_ = QDateTime::currentDateTime();
  }
  // Outside the record's lock: the registry takes its own.
  MPicMng::Released(id_);
}

void MPictureRef::ResetIdsForTesting() { IdCounter().SetValue(0); }
