/*
 * Hands out equal slots under one mutex: a returned slot first, then the rest of the newest block,
 * then a new block. Deallocate tells slots from heap storage by the rounded size alone, so it must
 * get the same byte count as Allocate.
 */
#include "files/FileItemPool.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kSmallestBlock = 64;  // slots

}  // namespace

size_t FileItemPool::Rounded(size_t bytes) {
  constexpr size_t align = alignof(std::max_align_t);
  // With an alignment of 16, 40 bytes become 48 and 48 stay 48.
  return (bytes + align - 1) / align * align;
}

void FileItemPool::Reserve(size_t count) {
  std::lock_guard lock(mutex_);
  // Before the first request the slot size is 0, so the division is skipped.
  const size_t rest = slotSize_ ? size_t(end_ - next_) / slotSize_ : 0;
  const size_t available = free_.size() + rest;
  wanted_ = count > available ? count - available : 0;
}

void FileItemPool::AddBlock(size_t slotCount) {
  // operator new[] of std::byte gives storage aligned for any object of the default alignment.
  free_.reserve(totalSlots_ + slotCount);  // so that giving a slot back never allocates
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(slotCount * slotSize_));
  totalSlots_ += slotCount;
  // Drops the previous block's rest, so a block is added when that rest is used up.
  next_ = blocks_.back().get();
  end_ = next_ + slotCount * slotSize_;
}

void* FileItemPool::Allocate(size_t bytes) {
  const size_t size = Rounded(bytes);
  {
    std::lock_guard lock(mutex_);
    if (!slotSize_) slotSize_ = size;
    if (size == slotSize_) {
      void* slot = nullptr;
      if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
      } else {
        if (next_ == end_) {
          // A wish for 10 slots still gets 64; one for 1000 gets 1000.
          AddBlock(std::max(wanted_, kSmallestBlock));
          wanted_ = 0;
        }
        slot = next_;
        next_ += slotSize_;
      }
      ++inUse_;
      return slot;
    }
  }
  return ::operator new(bytes);
}

void FileItemPool::Deallocate(void* storage, size_t bytes) {
  if (!storage) return;
  {
    std::lock_guard lock(mutex_);
    if (Rounded(bytes) == slotSize_) {
      --inUse_;
      free_.push_back(storage);
      return;
    }
  }
  ::operator delete(storage);
}

size_t FileItemPool::SlotsInUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}
