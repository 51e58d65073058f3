#pragma once
// A source of matches for the toolbar search: it takes a query text and answers file items.
// Providers draw nothing and keep no results between searches. Main thread only.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class OrvelFile;

class SearchProvider {
 public:
  using Results = std::vector<std::shared_ptr<OrvelFile>>;

  virtual ~SearchProvider() = default;
  // Stores the query for the next DoSearch. A text that differs from the stored one only in
  // letter case keeps the stored one: matching ignores case, so results are the same.
  virtual void SetQuery(const QString& query) = 0;
  // The matches of the stored query, at most MaxResult of them; empty when nothing matches.
  // Failures of the file system or the history pass to the caller.
  virtual Results DoSearch() = 0;
  // The most results DoSearch answers; below 1 means no limit.
  virtual void SetMaxResult(int64_t max) = 0;
};
