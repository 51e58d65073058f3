#pragma once
// The search back end for a desktop without a running file index: one walk of a folder tree
// (the home folder unless another root is given) on a thread of its own. A name matches when its
// StringUtil::MatchKey key contains the keyword's; it counts when the item is a folder (not
// following a link) or its MIME type by name is a picture's ("image/..."). Links are never
// followed, the walk stays on the root's device and skips invisible items (a leading "." or
// listed in the folder's ".hidden").
//
// Matches go out in batches of up to kBatch as Changed(added), then Completed, also when a limit
// ended the walk. There are no live changes afterwards.
//
// Threads: Start and Stop on the main thread (MetadataQuery). Stop cancels the walk (checked for
// every entry) and joins its thread.
#include "search/MetadataQuery.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

// Where a walk ends at the latest.
struct WalkLimits {
  int depth = 16;            // folder levels below the root
  int64_t entries = 200000;  // visible entries read, over the whole walk
  std::chrono::milliseconds time{30000};
};

class WalkMetadataQuery : public MetadataQuery {
 public:
  using Limits = WalkLimits;

  // An empty root stands for the home folder at the moment the query starts.
  explicit WalkMetadataQuery(std::filesystem::path root = {}, Limits limits = {});
  ~WalkMetadataQuery() override;

  QString BackEndName() const override { return QStringLiteral("Walk"); }

  // The walk itself, on the calling thread: report receives each batch of matches; cancel is
  // asked between entries. Returns when the tree is done, a limit is reached or cancel said so.
  // For the back end's thread and for measuring.
  static void Walk(const std::filesystem::path& root, const QString& keyword, const Limits& limits,
                   const std::function<void(MetadataItems)>& report, const std::function<bool()>& cancel);

 protected:
  void DoStart(const QString& keyword) override;
  void DoStop() override;

 private:
  std::filesystem::path root_;
  Limits limits_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
};
