/*
 * Turns name matches from the process-wide folder history into file items, up to an optional
 * limit.
 */
#include "search/HisSearchProvider.h"

#include "core/StringUtil.h"
#include "files/OrvelFile.h"
#include "search/HistorySearch.h"

void HisSearchProvider::SetQuery(const QString& query) {
  if (!StringUtil::Equals(query, query_)) query_ = query;
}

SearchProvider::Results HisSearchProvider::DoSearch() {
  Results results;
  // Oldest first, so that under a limit the oldest matches fill the result.
  for (const auto& path : HistorySearch::Search(query_, QStringLiteral("name"))) {
    if (path.empty()) continue;
    auto item = MakeFile<OrvelFile>(path);
    // Search drops only folders known to be gone, so the item is asked too.
    if (!item->Exists()) continue;
    results.push_back(std::move(item));
    // Zero or less means no limit.
    if (maxResult_ >= 1 && static_cast<int64_t>(results.size()) >= maxResult_) break;
  }
  return results;
}
