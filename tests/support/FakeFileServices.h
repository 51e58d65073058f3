#pragma once
// Scripted stand-ins for the services the folder model declares (src/files): a member the test
// sets replaces the default and makes the service available. A test installs one for its
// scope. Header only: include it from a test binary that links the folder model.
#include "files/OrvelFolder.h"
#include "files/OrvelViewersMng.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace TestSupport {

struct FakeOpenFolderItem : OpenFolderItemService {
  std::function<OrvelViewersMng::OpenResult(const std::filesystem::path&)> open;
  bool IsAvailable() const override { return bool(open); }
  OrvelViewersMng::OpenResult OpenFolderItem(const std::filesystem::path& item) override {
    return open ? open(item) : OpenFolderItemService::OpenFolderItem(item);
  }
};

// Only the copy-and-move engine (the other helpers keep their defaults).
struct FakeCopyMove : FolderFileOpsService {
  std::function<int(const std::vector<Path>& items, const Path& target, bool copy, bool rename, bool showErrors)>
      copyMove;
  bool IsAvailable() const override { return bool(copyMove); }
  int CopyMove(const std::vector<Path>& items, const Path& target, bool copy, bool rename, bool showErrors) override {
    return copyMove ? copyMove(items, target, copy, rename, showErrors)
                    : FolderFileOpsService::CopyMove(items, target, copy, rename, showErrors);
  }
};

// Openings go to open until the scope ends.
[[nodiscard]] inline ServiceScope InstallOpenFolderItem(
    std::function<OrvelViewersMng::OpenResult(const std::filesystem::path&)> open) {
  auto fake = std::make_shared<FakeOpenFolderItem>();
  fake->open = std::move(open);
  return OpenFolderItemService::Install(std::move(fake));
}

// Drops go to copyMove until the scope ends.
[[nodiscard]] inline ServiceScope InstallCopyMove(decltype(FakeCopyMove::copyMove) copyMove) {
  auto fake = std::make_shared<FakeCopyMove>();
  fake->copyMove = std::move(copyMove);
  return FolderFileOpsService::Install(std::move(fake));
}

}  // namespace TestSupport
