#pragma once
// An ordered list of shared objects guarded by its own lock. Every operation takes the lock for
// its own change only and never waits for an element, so no caller holds it while running
// anything else. Safe to use from any thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

template <class T>
class BlockingList {
 public:
  using Item = std::shared_ptr<T>;

  BlockingList() = default;
  BlockingList(const BlockingList&) = delete;
  BlockingList& operator=(const BlockingList&) = delete;
  virtual ~BlockingList() = default;

  // Adds item at the end; there is no size limit.
  void Append(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    length_.store(int64_t(items_.size()), std::memory_order_relaxed);
  }

  // Removes the first element that is the very same object as item and gives it back; null,
  // with nothing changed, when no element is.
  Item Remove(const Item& item) {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->get() == item.get()) {
        Item removed = std::move(*it);
        items_.erase(it);
        length_.store(int64_t(items_.size()), std::memory_order_relaxed);
        return removed;
      }
    }
    return nullptr;
  }

  // A new list with every element this one held when its lock was taken, in order; this list
  // is empty afterwards. Elements appended later stay here.
  std::shared_ptr<BlockingList> CloneAndClear() {
    auto taken = std::make_shared<BlockingList>();
    {
      std::lock_guard lock(mutex_);
      taken->items_.swap(items_);
      length_.store(0, std::memory_order_relaxed);
    }
    // Not yet shared with anyone, so no lock is needed.
    taken->length_.store(int64_t(taken->items_.size()), std::memory_order_relaxed);
    return taken;
  }

  int64_t Length() const { return length_.load(std::memory_order_relaxed); }

  // Removes and gives back the first element; null at once when the list is empty.
  Item Shift() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return nullptr;
    Item first = std::move(items_.front());
    items_.pop_front();
    length_.store(int64_t(items_.size()), std::memory_order_relaxed);
    return first;
  }

 protected:
  std::mutex mutex_;
  std::deque<Item> items_;
  std::atomic<int64_t> length_{0};
};
