#include "files/OrvelGCDMng.h"

#include <mutex>

namespace OrvelGCDMng {
namespace {
std::mutex mutex;
FireFunction bound;  // guarded by mutex
}  // namespace

void SetFire(FireFunction fire) {
  std::lock_guard lock(mutex);
  bound = std::move(fire);
}

bool HasFire() {
  std::lock_guard lock(mutex);
  return static_cast<bool>(bound);
}

QImage OrvelGCDFire(const std::filesystem::path& item, int width, int height) {
  FireFunction fire;
  {
    std::lock_guard lock(mutex);
    fire = bound;
  }
  if (!fire) return {};
  return fire(item, width, height);
}
}  // namespace OrvelGCDMng
