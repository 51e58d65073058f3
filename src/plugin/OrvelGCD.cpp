// The thumbnail plug-in library: registers the module "orvelGCD" with the host and makes
// thumbnails on its own thread pool. Only the three entry points below are exported.
#include "files/OrvelPluginInterface.h"
#include "files/ThumbnailMaker.h"
#include "ThumbQueue.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#define ORVEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<OrvelHostResolver> hostResolver{nullptr};
// Set first thing at shutdown, so that no job finishing meanwhile calls back.
std::atomic<bool> shuttingDown{false};
// "PluginRegisterModule", looked up on first use and kept until the next load.
std::atomic<OrvelPluginRegisterModuleFn> hostRegisterModule{nullptr};

ThumbQueue& Queue() {
  static ThumbQueue queue;
  return queue;
}

// Calls the receiver's callback unless the library is shutting down; the image passes to the
// receiver either way or is deleted here.
void Deliver(OrvelThumbnailCallback callback, int32_t id, QImage image) {
  if (shuttingDown.load()) return;
  callback(id, image.isNull() ? nullptr : new QImage(std::move(image)));
}

QImage MakeThumbnail(const std::string& path, int32_t width, int32_t height) {
  QImage image = ThumbnailMaker::Make(std::filesystem::path(path), width, height);
  // In place where it can be (an opaque 32-bit picture only changes its format tag): the
  // thumbnail is handed over without another copy.
  if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

void bgQLThumbnailImageCreateWithCb(const char* path, int32_t width, int32_t height, int32_t id,
                                    OrvelThumbnailCallback callback) {
  if (path == nullptr || *path == '\0' || callback == nullptr) return;
  // The path is copied now: the requester may stop waiting before the job runs.
  Queue().Submit([file = std::string(path), width, height, id, callback] {
    Deliver(callback, id, MakeThumbnail(file, width, height));
  }, id);
}

// The requester of id stopped waiting (the cell it was for scrolled away): its job is dropped or
// its decode stopped, so that the pool's threads and memory go to pictures still wanted.
void bgQLThumbnailCancel(int32_t id) { Queue().Cancel(id); }

void* bgQLThumbnailImageCreate(const char* path, int32_t size) {
  if (path == nullptr || *path == '\0') return nullptr;
  struct Slot {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QImage image;
  };
  auto slot = std::make_shared<Slot>();
  const bool queued = Queue().Submit([slot, file = std::string(path), size] {
    QImage image = MakeThumbnail(file, size, size);
    {
      std::lock_guard lock(slot->mutex);
      slot->image = std::move(image);
      slot->finished = true;
    }
    slot->done.notify_all();
  });
  if (!queued) return nullptr;
  std::unique_lock lock(slot->mutex);
  // A shutdown drops queued jobs; the caller then gets nothing instead of waiting for good.
  while (!slot->finished && !shuttingDown.load()) slot->done.wait_for(lock, std::chrono::milliseconds(100));
  if (!slot->finished || slot->image.isNull()) return nullptr;
  return new QImage(std::move(slot->image));
}

const OrvelPluginMethodDefinition kMethods[] = {
    {reinterpret_cast<void*>(&bgQLThumbnailImageCreate), nullptr,
     "bgQLThumbnailImageCreate( url as Ptr , size as Integer ) as Ptr", OrvelPluginInterface::kMethodFlags, nullptr},
    {reinterpret_cast<void*>(&bgQLThumbnailImageCreateWithCb), nullptr,
     "bgQLThumbnailImageCreateWithCb( url as Ptr , width as Integer, height as Integer, id as Integer, callback as "
     "Ptr )",
     OrvelPluginInterface::kMethodFlags, nullptr},
    {reinterpret_cast<void*>(&bgQLThumbnailCancel), nullptr, "bgQLThumbnailCancel( id as Integer )",
     OrvelPluginInterface::kMethodFlags, nullptr},
};

const OrvelPluginModuleDefinition kModule = {
    OrvelPluginInterface::kVersion, "orvelGCD", kMethods, 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

void* HostEntry(const char* name) {
  const OrvelHostResolver resolver = hostResolver.load();
  return resolver ? resolver(name) : nullptr;
}

void RegisterModule(const OrvelPluginModuleDefinition* module) {
  // A host without the entry makes this a no-op.
  OrvelPluginRegisterModuleFn registerModule = hostRegisterModule.load();
  if (!registerModule) {
    registerModule = reinterpret_cast<OrvelPluginRegisterModuleFn>(HostEntry("PluginRegisterModule"));
    hostRegisterModule.store(registerModule);
  }
  if (registerModule) registerModule(module);
}

}  // namespace

ORVEL_PLUGIN_EXPORT void PluginEntry(void) { RegisterModule(&kModule); }

ORVEL_PLUGIN_EXPORT void OrvelPluginMain(OrvelHostResolver resolver) {
  hostResolver.store(resolver);
  hostRegisterModule.store(nullptr);
  ThumbnailMaker::SetThumbnailersStopped(false);
  Queue().Restart();
  shuttingDown.store(false);
  if (auto registerVersion = reinterpret_cast<OrvelRegisterPluginVersionFn>(HostEntry("RegisterPluginVersion")))
    registerVersion(OrvelPluginInterface::kVersion);
  PluginEntry();
}

ORVEL_PLUGIN_EXPORT void OrvelPluginShutdown(void) {
  shuttingDown.store(true);
  ThumbnailMaker::SetThumbnailersStopped(true);
  Queue().Stop();
}
