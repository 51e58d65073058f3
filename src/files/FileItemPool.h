#pragma once
// Storage for file items: slots of one size cut from large blocks and handed back to the pool
// when an item is gone, so that listing a large folder costs a few allocations rather than one
// per item, and listing it again reuses the slots the last listing left. A pool lives as long as
// the last item made in it; its memory goes back to the system then. Any thread.
//
// Items are made in a pool with MakePooledFile (OrvelFile.h); FileItemAllocator is the standard
// allocator that std::allocate_shared uses for them.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class FileItemPool {
 public:
  FileItemPool() = default;
  FileItemPool(const FileItemPool&) = delete;
  FileItemPool& operator=(const FileItemPool&) = delete;

  // Readies room for count more items in one block.
  void Reserve(size_t count);
  // Storage of bytes: a slot when bytes is the pool's slot size (fixed by the first request),
  // else the general heap.
  void* Allocate(size_t bytes);
  void Deallocate(void* storage, size_t bytes);
  // Slots handed out and not yet given back.
  size_t SlotsInUse() const;

 private:
  static size_t Rounded(size_t bytes);
  void AddBlock(size_t slotCount);  // mutex_ held

  mutable std::mutex mutex_;  // guards the members below
  size_t slotSize_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;  // the unused rest of the newest block
  std::byte* end_ = nullptr;
  size_t totalSlots_ = 0;
  std::vector<void*> free_;  // slots given back
  size_t wanted_ = 0;        // slots the next block should hold
  size_t inUse_ = 0;
};

template <class T>
class FileItemAllocator {
 public:
  using value_type = T;

  explicit FileItemAllocator(std::shared_ptr<FileItemPool> pool) : pool_(std::move(pool)) {}
  template <class U>
  FileItemAllocator(const FileItemAllocator<U>& other) : pool_(other.pool_) {}

  T* allocate(size_t n) { return static_cast<T*>(pool_->Allocate(n * sizeof(T))); }
  void deallocate(T* storage, size_t n) { pool_->Deallocate(storage, n * sizeof(T)); }

  template <class U>
  bool operator==(const FileItemAllocator<U>& other) const {
    return pool_ == other.pool_;
  }

 private:
  template <class U>
  friend class FileItemAllocator;
  std::shared_ptr<FileItemPool> pool_;
};
