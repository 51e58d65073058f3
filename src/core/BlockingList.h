#pragma once
// An ordered list of shared objects guarded by its own lock, usable as a stack (Push, Pop at
// the end) and as a queue (Shift, Unshift at the front). Every operation takes the lock for its
// own change only and never waits for an element: taking from an empty list gives null at once.
// No caller-supplied code runs while the lock is held. Safe to use from any thread.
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

  // Adds item (null too) at the end; there is no size limit.
  void Push(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    UpdateLength();
  }
  void Append(Item item) { Push(std::move(item)); }

  // Inserts item at the front.
  void Unshift(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_front(std::move(item));
    UpdateLength();
  }

  // Removes and gives back the last element; null at once when the list is empty.
  Item Pop() { return _getAndRemove(true); }
  // Removes and gives back the first element; null at once when the list is empty.
  Item Shift() { return _getAndRemove(false); }

  // Removes the first element that is the very same object as item (never an equal one) and
  // gives it back; null, with nothing changed, when no element is.
  Item Remove(const Item& item) {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->get() == item.get()) {
        Item removed = std::move(*it);
        items_.erase(it);
        UpdateLength();
        return removed;
      }
    }
    return nullptr;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
    UpdateLength();
  }

  // A new plain list (whatever this list's class) with every element, in order; this list is
  // unchanged.
  std::shared_ptr<BlockingList> Clone() {
    auto copy = std::make_shared<BlockingList>();
    {
      std::lock_guard lock(mutex_);
      copy->items_ = items_;
    }
    // Not yet shared with anyone, so no lock is needed.
    copy->UpdateLength();
    return copy;
  }

  // A new plain list with every element this one held when its lock was taken, in order; this
  // list is empty afterwards. Elements appended meanwhile are either in the copy or stay here.
  std::shared_ptr<BlockingList> CloneAndClear() {
    auto taken = std::make_shared<BlockingList>();
    {
      std::lock_guard lock(mutex_);
      taken->items_.swap(items_);
      UpdateLength();
    }
    taken->UpdateLength();
    return taken;
  }

  // The number of elements at the moment of the call. Never waits for the lock, so a Shift
  // right after a non-zero Length may still give null.
  int64_t Length() const { return length_.load(std::memory_order_relaxed); }

 protected:
  // Call after every change of items_, with mutex_ held.
  void UpdateLength() { length_.store(int64_t(items_.size()), std::memory_order_relaxed); }

  std::mutex mutex_;
  std::deque<Item> items_;

 private:
  Item _getAndRemove(bool fromEnd) {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return nullptr;
    Item taken;
    if (fromEnd) {
      taken = std::move(items_.back());
      items_.pop_back();
    } else {
      taken = std::move(items_.front());
      items_.pop_front();
    }
    UpdateLength();
    return taken;
  }

  std::atomic<int64_t> length_{0};
};
