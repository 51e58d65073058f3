#include "fileops/FileCounter.h"

#include "core/MivoCallback.h"
#include "tasks/TCall.h"
#include "tasks/TaskMng.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

QByteArray PathBytes(const fs::path& p) { return QByteArray::fromStdString(p.native()); }

}  // namespace

std::shared_ptr<FileCounter> FileCounter::Create(const Path& dir, std::shared_ptr<MivoCallback> onFinish,
                                                 std::shared_ptr<TaskMng> manager) {
  auto counter = std::make_shared<FileCounter>(dir);
  // Weak only: a counter released before its task starts is not kept alive by the queue.
  auto count = std::make_shared<MivoCallback>(counter, QStringLiteral("DoCount"),
                                              std::make_shared<VariantArray>(VariantArray{Variant(PathBytes(dir))}),
                                              true);
  counter->countTask_ = MakeTask<TCall>(std::move(count), QString());
  counter->countTask_->SetOnFinish(std::move(onFinish));
  if (!manager) manager = TaskMng::BackGround();
  manager->AddTask(counter->countTask_);
  return counter;
}

FileCounter::FileCounter(Path dir) : dir_(std::move(dir)) {}

FileCounter::~FileCounter() = default;

void FileCounter::Cancel() {
  std::lock_guard lock(settleMutex_);
  if (IsFinished()) return;
  prCancelFlg_.store(true);
  prIsFinished_.store(false, std::memory_order_release);
  prCount_.store(0);
  prSize_.store(0);
}

const CallbackTarget::MethodTable& FileCounter::CallbackMethods() const {
  static const MethodTable table = {{"DoCount", 1, [](CallbackTarget& t, const VariantArray& args) -> Variant {
                                       Self<FileCounter>(t).DoCount(fs::path(TextArg(args[0]).toStdString()));
                                       return {};
                                     }}};
  return table;
}

void FileCounter::DoCount(const Path& item) {
  if (prCancelFlg_.load() || item.empty()) return;
  struct stat st {};
  if (::lstat(item.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    CountFolder(item);
  } else {
    prSize_.fetch_add(st.st_size);
    prCount_.fetch_add(1);
  }
  if (item != dir_) return;
  // The top of the count: a cancel that came meanwhile leaves nothing behind.
  std::lock_guard lock(settleMutex_);
  const bool cancelled = prCancelFlg_.load();
  if (cancelled) {
    prCount_.store(0);
    prSize_.store(0);
  }
  prIsFinished_.store(!cancelled, std::memory_order_release);
  prCancelFlg_.store(false);
}

// Failures of the file system (a folder that cannot be listed) end the whole count unfinished:
// the exception leaves the task's callback, which drops it.
void FileCounter::CountFolder(const Path& folder) {
  for (const fs::directory_entry& child : fs::directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(child.path().c_str(), &st) != 0) continue;  // gone since it was listed
    if (S_ISDIR(st.st_mode)) {
      // The cancel mark is looked at each time a folder is entered.
      if (prCancelFlg_.load()) continue;
      CountFolder(child.path());
    } else {
      prSize_.fetch_add(st.st_size);
      prCount_.fetch_add(1);
    }
  }
}
