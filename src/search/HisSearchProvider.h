#pragma once
// Folders of the folder history whose name contains the query (any letter case and
// composition), oldest entry first, each as a new plain file item. A remembered folder that is
// gone is skipped and takes no place under the limit. Main thread only.
#include "search/SearchProvider.h"

class HisSearchProvider : public SearchProvider {
 public:
  void SetQuery(const QString& query) override;
  Results DoSearch() override;
  void SetMaxResult(int64_t max) override { maxResult_ = max; }

  const QString& Query() const { return query_; }

 private:
  QString query_;
  int64_t maxResult_ = 0;
};
