#include "files/OrvelGCDMng.h"

#include "core/DecodeStop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace OrvelGCDMng {
namespace {

std::mutex fireMutex;
FireFunction bound;  // guarded by fireMutex

// One waiting request. The callback sets done; the requester waits on its own condition.
struct WaitSlot {
  std::condition_variable wake;
  bool done = false;
};

// ReqCount, ReqThread and ReqResult live under one lock; no callback runs while it is held.
std::mutex reqMutex;
int64_t reqCount = 0;
std::map<int64_t, std::shared_ptr<WaitSlot>> reqThread;
std::map<int64_t, std::unique_ptr<QImage>> reqResult;
bool terminated = false;
OrvelPluginShutdownFn pluginShutdown = nullptr;
std::atomic<int64_t> waitLimitMs{20000};
// How long the plug-in's stop is waited for, and whether it did not end within that.
constexpr std::chrono::milliseconds kShutdownWait{3000};
std::atomic<bool> threadsLeft{false};

// The plug-in sees the id's low 32 bits; while ReqCount stays below 2^32 they name one request.
int64_t IdOfCallback(int32_t id) { return static_cast<int64_t>(static_cast<uint32_t>(id)); }

void RemoveRequest(int64_t id) {
  reqThread.erase(id);
  reqResult.erase(id);
}

}  // namespace

void SetFire(FireFunction fire) {
  std::lock_guard lock(fireMutex);
  bound = std::move(fire);
}

bool HasFire() {
  std::lock_guard lock(fireMutex);
  return static_cast<bool>(bound);
}

QImage OrvelGCDFire(const std::filesystem::path& item, int width, int height) {
  FireFunction fire;
  {
    std::lock_guard lock(fireMutex);
    fire = bound;
  }
  if (!fire) return {};
  return fire(item, width, height);
}

void InitOrvelGCDMng() {
  std::lock_guard lock(reqMutex);
  reqThread.clear();
  reqResult.clear();
  terminated = false;
}

void BindPlugin(OrvelThumbnailCreateWithCbFn method, OrvelPluginShutdownFn shutdown, OrvelThumbnailCancelFn cancel) {
  {
    std::lock_guard lock(reqMutex);
    pluginShutdown = shutdown;
  }
  if (method == nullptr) {
    SetFire(nullptr);
    return;
  }
  SetFire([method, cancel](const std::filesystem::path& item, int width, int height) {
    return RequestThroughPlugin(method, item, width, height, cancel);
  });
}

QImage RequestThroughPlugin(OrvelThumbnailCreateWithCbFn method, const std::filesystem::path& item, int64_t width,
                            int64_t height, OrvelThumbnailCancelFn cancel) {
  if (item.empty() || method == nullptr) return {};
  const std::string path = item.native();
  int64_t id = 0;
  auto slot = std::make_shared<WaitSlot>();
  {
    std::lock_guard lock(reqMutex);
    if (terminated) return {};
    id = reqCount++;
    reqThread[id] = slot;
  }
  try {
    method(path.c_str(), static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(id),
           &OrvelGCPGlobalCallback);
  } catch (...) {
    std::lock_guard lock(reqMutex);
    RemoveRequest(id);
    throw;
  }
  std::unique_ptr<QImage> image;
  bool abandoned = false;
  {
    std::unique_lock lock(reqMutex);
    // A result stored before this wait starts ends it at once: done is already set. The stop
    // flag is raised without a wake-up, so it is looked at between short waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs.load());
    while (!slot->done && !terminated && std::chrono::steady_clock::now() < deadline) {
      if (DecodeStop::Requested()) {
        abandoned = true;
        break;
      }
      slot->wake.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kStopLook));
    }
    if (!terminated && slot->done) {
      if (auto found = reqResult.find(id); found != reqResult.end()) image = std::move(found->second);
    }
    RemoveRequest(id);
  }
  // Told after the lock is gone: the plug-in's threads take it to call back. Its callback, if
  // one still comes, finds nobody waiting and frees the image.
  if (abandoned && cancel) cancel(static_cast<int32_t>(id));
  return image ? std::move(*image) : QImage();
}

void OrvelGCPGlobalCallback(int32_t id, void* image) {
  std::unique_ptr<QImage> owned(static_cast<QImage*>(image));
  std::lock_guard lock(reqMutex);
  const auto waiting = reqThread.find(IdOfCallback(id));
  // Nobody waits (timed out, or quitting): the image is deleted on return.
  if (waiting == reqThread.end() || terminated) return;
  reqResult[waiting->first] = std::move(owned);
  waiting->second->done = true;
  waiting->second->wake.notify_all();
}

void SetWaitLimit(std::chrono::milliseconds limit) { waitLimitMs.store(limit.count()); }

void TerminateOrvelGCDMng() {
  OrvelPluginShutdownFn shutdown = nullptr;
  {
    std::lock_guard lock(reqMutex);
    terminated = true;
    for (auto& [id, slot] : reqThread) slot->wake.notify_all();
    shutdown = pluginShutdown;
    pluginShutdown = nullptr;
  }
  // Joins the plug-in's threads, whose callbacks take reqMutex: called without it. A thread of
  // the plug-in reading a file on a volume that does not answer would hold that join for as long
  // as the volume is silent: it is waited for within a bound, then left to the process's end.
  if (!shutdown) return;
  const auto ended = std::make_shared<std::promise<void>>();
  std::future<void> joined = ended->get_future();
  try {
    std::thread([shutdown, ended] {
      shutdown();
      ended->set_value();
    }).detach();
  } catch (const std::system_error&) {
    shutdown();  // no thread to spare: joined here, as before
    return;
  }
  if (joined.wait_for(kShutdownWait) != std::future_status::ready) {
    threadsLeft.store(true);
    std::fprintf(stderr, "orvel: a thread of the thumbnail plug-in that did not stop is left to the process's end\n");
  }
}

bool ThreadsLeft() { return threadsLeft.load(); }

int64_t ReqCount() {
  std::lock_guard lock(reqMutex);
  return reqCount;
}

std::size_t ReqThreadCount() {
  std::lock_guard lock(reqMutex);
  return reqThread.size();
}

std::size_t ReqResultCount() {
  std::lock_guard lock(reqMutex);
  return reqResult.size();
}
}  // namespace OrvelGCDMng
