#pragma once
// Counts the files inside one folder at any depth and adds up their lengths, as a task on the
// application's background manager, and calls back on the main thread when the task ends,
// whatever the outcome. The collision question uses one per folder it shows.
//
// Folders are entered, never counted; every other item (hidden files, links) counts once with
// its own length. Links are never entered, so a count always ends. A counter made on a file
// counts that file and reports finished.
//
// Ownership: whoever makes the counter keeps it alive; the task holds it only weakly, so a
// counter released before its task starts counts nothing (the finish callback still runs). A
// count that has started goes on to its end.
//
// Threads: the count runs on the background worker; the constructor, the getters, Cancel and the
// finish callback on the main thread. The totals are final once IsFinished reads true (set
// after the last change of the totals).
#include "core/CallbackTarget.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

class MivoCallback;
class TaskMng;
class TCall;

class FileCounter : public CallbackTarget, public std::enable_shared_from_this<FileCounter> {
 public:
  using Path = std::filesystem::path;

  // Makes a counter for dir and posts its count to manager (the application's background
  // manager when null); onFinish becomes the task's finish callback. Returns at once.
  static std::shared_ptr<FileCounter> Create(const Path& dir, std::shared_ptr<MivoCallback> onFinish,
                                             std::shared_ptr<TaskMng> manager = nullptr);

  // Use Create: the count needs the counter held by a shared_ptr.
  explicit FileCounter(Path dir);
  ~FileCounter() override;

  // Bytes and files counted so far.
  int64_t GetTotalSize() const { return prSize_.load(std::memory_order_relaxed); }
  int64_t GetTotalCount() const { return prCount_.load(std::memory_order_relaxed); }
  // True once the whole folder has been counted without a cancel.
  bool IsFinished() const { return prIsFinished_.load(std::memory_order_acquire); }
  // Before the count has finished: marks it cancelled and sets the totals to 0; the count sees
  // the mark at the next folder it enters and then ends unfinished with totals 0. After it has
  // finished: nothing.
  void Cancel();

  const std::shared_ptr<TCall>& CountTask() const { return countTask_; }
  const MethodTable& CallbackMethods() const override;

 private:
  // The body of the task, on the worker: counts item and, when item is Dir, settles the end.
  void DoCount(const Path& item);
  void CountFolder(const Path& folder);

  std::atomic<bool> prIsFinished_{false};
  std::atomic<int64_t> prCount_{0};
  std::atomic<int64_t> prSize_{0};
  const Path dir_;
  std::atomic<bool> prCancelFlg_{false};
  std::shared_ptr<TCall> countTask_;
  // Keeps Cancel and the end of the count from interleaving (finished with totals of 0).
  std::mutex settleMutex_;
};
