#include "picwindows/PictureViewerMng.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "osbridge/OSLib.h"
#include "tasks/TaskMng.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace PictureViewerMng {

namespace {

std::recursive_mutex& ViewerListLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Guarded by ViewerListLock.
std::vector<std::shared_ptr<PictureViewerInterface>>& ViewerList() {
  static std::vector<std::shared_ptr<PictureViewerInterface>> list;
  return list;
}

std::atomic<int64_t> lockCount{0};

// Holds the register's lock for one scope, on every path.
class ListLock {
 public:
  ListLock() { Signal(); }
  ~ListLock() { Release(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

}  // namespace

void Signal() {
  if (!ViewerListLock().try_lock()) {
    LogMng::AddToLog(QStringLiteral("PictureViewerMng"), QStringLiteral("Wait for lock"));
    ViewerListLock().lock();
    LogMng::AddToLog(QStringLiteral("PictureViewerMng"), QStringLiteral("get lock"));
  }
  ++lockCount;
}

void Release() {
  --lockCount;
  ViewerListLock().unlock();
}

void RegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer) {
  if (!viewer)
    return;
  ListLock hold;
  auto& list = ViewerList();
  if (std::find(list.begin(), list.end(), viewer) == list.end())
    list.push_back(viewer);
}

void UnRegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer) {
  if (!viewer)
    return;
  // The last reference may go with the entry: it is dropped after the lock is given back.
  std::shared_ptr<PictureViewerInterface> removed;
  {
    ListLock hold;
    auto& list = ViewerList();
    const auto at = std::find(list.begin(), list.end(), viewer);
    if (at != list.end()) {
      removed = std::move(*at);
      list.erase(at);
    }
  }
}

int64_t CountViewer() {
  ListLock hold;
  return static_cast<int64_t>(ViewerList().size());
}

std::shared_ptr<PictureViewerInterface> GetViewerAtIndex(int64_t index) {
  ListLock hold;
  const auto& list = ViewerList();
  if (index < 0 || index >= static_cast<int64_t>(list.size()))
    return nullptr;
  return list[static_cast<size_t>(index)];
}

std::shared_ptr<PictureViewerInterface> GetViewerFromStatus(
    const std::shared_ptr<PictureViewerStatus>& status) {
  if (!status)
    return nullptr;
  try {
    ListLock hold;
    std::shared_ptr<PictureViewerInterface> found;
    for (const auto& viewer : ViewerList()) {
      const std::shared_ptr<PictureWindowStatus> state = viewer ? viewer->Status() : nullptr;
      const std::shared_ptr<ItemStatusTable> table = state ? state->StatusTable() : nullptr;
      if (!table)
        continue;
      for (const auto& stack : table->GetStackArr())
        if (stack && stack->CrStatus() == status)
          found = viewer;
    }
    return found;
  } catch (const std::exception&) {
    ErrMng::LogError(QStringLiteral("PictureViewerMng"),
                     QStringLiteral("Fail to get viewer for Status=") + status->GetDisplayName());
    return nullptr;
  }
}

bool CloseAllViewers(bool confirm) {
  // From the last: a viewer that closes unregisters itself, which keeps the lower indexes valid.
  for (int64_t i = CountViewer() - 1; i >= 0; --i) {
    const std::shared_ptr<PictureViewerInterface> viewer = GetViewerAtIndex(i);
    if (viewer && !viewer->Close(confirm))
      return false;
  }
  return true;
}

QImage OpenPicture(const std::filesystem::path& item) {
  try {
    if (PictureViewerSettings::ShouldUseDefaultOpenAsPicture)
      return OSLib::OpenAsPictureByFramework(item);
    return OSLib::OpenAsPictureByCoreGraphics(item);
  } catch (const std::exception& e) {
    // An outside file that cannot be had (no memory for it) gives the tab no picture.
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), e);
    return {};
  }
}

std::shared_ptr<TaskMng> Background() {
  // Made once, thread-safely, on first use; lives for the run.
  static const std::shared_ptr<TaskMng> background = [] {
    auto mng = std::make_shared<TaskMng>(1, 5);
    mng->ShouldShowTaskViewer = true;
    return mng;
  }();
  return background;
}

void PostTask(const std::shared_ptr<Task>& task) { Background()->AddTask(task); }

}  // namespace PictureViewerMng
