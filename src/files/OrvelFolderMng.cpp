#include "files/OrvelFolderMng.h"

#include <atomic>

namespace OrvelFolderMng {
namespace {
std::atomic<bool> loadPreviewWithGCD{true};
std::atomic<int64_t> loadPreviewWithGCDMinSize{32768};
}  // namespace

bool LoadPreviewWithGCD() { return loadPreviewWithGCD.load(); }
void SetLoadPreviewWithGCD(bool on) { loadPreviewWithGCD.store(on); }
int64_t LoadPreviewWithGCDMinSize() { return loadPreviewWithGCDMinSize.load(); }
void SetLoadPreviewWithGCDMinSize(int64_t bytes) { loadPreviewWithGCDMinSize.store(bytes); }
}  // namespace OrvelFolderMng
