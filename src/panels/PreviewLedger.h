#pragma once
// Keeps the previews that thumbnail grids hold within a memory budget. Items keep the preview
// they were last given until someone releases it, and a folder releases its items' previews
// only when it is replaced; scrolling through a large folder would otherwise keep every
// preview ever shown. The ledger notes each item that holds a preview (when the loader hands a
// new one over, and when a paint draws one) with its size and when it was last on a page; over
// the budget it releases the previews that were on a page least recently, never one of an item
// that a grid shows now. A released cell shows its icon until the loader makes it again.
//
// One for the program (Shared), main thread only. Items are held weakly: a dead item drops out.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class OrvelFile;

class PreviewLedger {
 public:
  static constexpr int64_t kDefaultBudget = int64_t{512} << 20;

  static PreviewLedger& Shared();

  // Bytes of previews kept before the least recently shown are released; not saved.
  int64_t Budget() const { return budget_; }
  void SetBudget(int64_t bytes);

  // The items a grid shows now; they are never released. Registered by each grid for its
  // lifetime under its own address.
  using PageSource = std::function<std::vector<std::shared_ptr<OrvelFile>>()>;
  void AddPageSource(const void* owner, PageSource source);
  void RemovePageSource(const void* owner);

  // item holds a preview now and has just been on a page: records its size and makes it the
  // most recently shown. An item holding none drops out.
  void Note(const std::shared_ptr<OrvelFile>& item);
  // Releases previews, least recently shown first, until the held bytes are within the budget
  // or only previews on a page remain.
  void Trim();
  // Releases every noted preview whose longer side exceeds maxSide pixels, on owner's page
  // too; items that another grid shows now keep theirs.
  void ReleaseLongerThan(int maxSide, const void* owner);

  // Counts the previews again, dropping dead items and released previews, and gives the memory
  // back to the system once kReturnAfter bytes of previews were dropped since it last did:
  // previews smaller than 256 x 256 come from the allocator, which keeps what worker threads
  // freed (larger ones are mapped of their own and leave at once, see MPicMng), so a folder
  // change or a scroll through a large folder would otherwise never lower the process's size.
  // Trim and ReleaseLongerThan end with it; a grid calls it when its folder changed.
  void Reclaim();
  static constexpr int64_t kReturnAfter = int64_t{64} << 20;
  // How often memory was given back (for tests).
  int64_t Returns() const { return returns_; }

  // Bytes as last noted (released and replaced previews are counted again by Trim).
  int64_t NotedBytes() const { return noted_; }
  // Entries noted and not yet dropped.
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<OrvelFile> item;
    int64_t bytes = 0;
    uint64_t stamp = 0;  // order of the last note: lower was on a page longer ago
  };
  using Entries = std::unordered_map<const OrvelFile*, Entry>;

  // Counts each entry's preview again, dropping dead items and released previews.
  void Recount();
  Entries::iterator Drop(Entries::iterator it);
  // The items that grids other than except show now.
  std::unordered_set<const OrvelFile*> Shown(const void* except,
                                            std::vector<std::shared_ptr<OrvelFile>>& keepAlive) const;
  // Releases the item's own preview; a folder item's contents keep theirs.
  static void Release(OrvelFile& item);

  int64_t budget_ = kDefaultBudget;
  int64_t noted_ = 0;
  int64_t dropped_ = 0;  // bytes dropped since memory was last given back
  int64_t returns_ = 0;
  uint64_t nextStamp_ = 1;
  Entries entries_;
  std::unordered_map<const void*, PageSource> pages_;
};
