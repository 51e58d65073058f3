/*
 * Keeps a running byte total of noted previews and releases the oldest ones when it passes the
 * budget. Note stamps an item on each call; Trim recounts, leaves out what the page sources show,
 * and releases by rising stamp. Entries leave only through Drop, which keeps noted_ equal to the
 * sum of the entries' bytes and feeds the dropped_ count that Reclaim tests.
 */
#include "panels/PreviewLedger.h"

#include "files/OrvelFile.h"

#include <algorithm>

#include <malloc.h>

PreviewLedger& PreviewLedger::Shared() {
  static PreviewLedger ledger;
  return ledger;
}

void PreviewLedger::SetBudget(int64_t bytes) {
  budget_ = std::max<int64_t>(bytes, 0);
  Trim();
}

void PreviewLedger::AddPageSource(const void* owner, PageSource source) { pages_[owner] = std::move(source); }

// Shown calls every registered source, so an owner must be removed before what its source uses is
// gone.
void PreviewLedger::RemovePageSource(const void* owner) { pages_.erase(owner); }

void PreviewLedger::Note(const std::shared_ptr<OrvelFile>& item) {
  if (!item) return;
  const int64_t bytes = item->PreviewBytes();
  auto it = entries_.find(item.get());
  // The address of a dead item may have been reused by a new one.
  if (it != entries_.end() && it->second.item.lock() != item) {
    Drop(it);
    it = entries_.end();
  }
  if (bytes <= 0) {
    if (it != entries_.end()) Drop(it);
    return;
  }
  // A new entry starts at 0 bytes, so the difference below adds its full size; a preview growing
  // from 300 to 500 bytes adds 200.
  if (it == entries_.end()) it = entries_.emplace(item.get(), Entry{item, 0, 0}).first;
  noted_ += bytes - it->second.bytes;
  it->second.bytes = bytes;
  it->second.stamp = nextStamp_++;
}

void PreviewLedger::Reclaim() {
  Recount();
  if (dropped_ < kReturnAfter) return;
  dropped_ = 0;
  ++returns_;
  malloc_trim(0);
}

void PreviewLedger::Trim() {
  if (noted_ <= budget_) return;
  // The noted sizes may be out of date, as previews can be released without a Note; the recount
  // alone may bring the total within the budget.
  Recount();
  if (noted_ <= budget_) return;

  // Holds the shown items until the end, so that the raw pointers in the set stay valid and no
  // address is reused meanwhile.
  std::vector<std::shared_ptr<OrvelFile>> keepAlive;
  const std::unordered_set<const OrvelFile*> shown = Shown(nullptr, keepAlive);
  std::vector<std::pair<uint64_t, const OrvelFile*>> byAge;
  byAge.reserve(entries_.size());
  for (const auto& [key, entry] : entries_)
    if (!shown.count(key)) byAge.emplace_back(entry.stamp, key);
  // Pairs compare by stamp first, and each stamp is given out once, so the order is purely by age.
  std::sort(byAge.begin(), byAge.end());
  for (const auto& [stamp, key] : byAge) {
    if (noted_ <= budget_) break;
    auto it = entries_.find(key);
    if (const std::shared_ptr<OrvelFile> item = it->second.item.lock()) Release(*item);
    Drop(it);
  }
  Reclaim();
}

void PreviewLedger::ReleaseLongerThan(int maxSide, const void* owner) {
  std::vector<std::shared_ptr<OrvelFile>> keepAlive;
  const std::unordered_set<const OrvelFile*> shownElsewhere = Shown(owner, keepAlive);
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::shared_ptr<OrvelFile> item = it->second.item.lock();
    if (item && !shownElsewhere.count(item.get()) && item->IsPreviewLoaded(maxSide + 1, true)) Release(*item);
    if (!item || item->PreviewBytes() <= 0) {
      // Drop erases the entry and returns the next one, so only the other branch advances.
      it = Drop(it);
    } else {
      ++it;
    }
  }
  Reclaim();
}

std::unordered_set<const OrvelFile*> PreviewLedger::Shown(const void* except,
                                                          std::vector<std::shared_ptr<OrvelFile>>& keepAlive) const {
  std::unordered_set<const OrvelFile*> shown;
  for (const auto& [owner, source] : pages_) {
    if (owner == except) continue;
    for (auto& item : source()) {
      shown.insert(item.get());
      keepAlive.push_back(std::move(item));
    }
  }
  return shown;
}

void PreviewLedger::Recount() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::shared_ptr<OrvelFile> item = it->second.item.lock();
    const int64_t bytes = item ? item->PreviewBytes() : 0;
    if (bytes <= 0) {
      it = Drop(it);
      continue;
    }
    noted_ += bytes - it->second.bytes;
    it->second.bytes = bytes;
    ++it;
  }
}

PreviewLedger::Entries::iterator PreviewLedger::Drop(Entries::iterator it) {
  noted_ -= it->second.bytes;
  dropped_ += it->second.bytes;
  return entries_.erase(it);
}

void PreviewLedger::Release(OrvelFile& item) {
  // Not the virtual one: a folder's would release (and first list) its whole contents.
  item.OrvelFile::ReleasePreview();
}
