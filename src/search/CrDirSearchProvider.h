#pragma once
// Items of one folder whose display name contains the query, in the folder's own order; each
// result is the folder's very item object (callers find its position by identity). Names and
// query are compared by StringUtil::MatchKey, so letter case and composition do not matter. A
// nil folder answers nothing; so does an empty query. Reading a folder that is not listed yet
// lists it on the calling thread. Main thread only.
#include "search/SearchProvider.h"

class OrvelFolder;

class CrDirSearchProvider : public SearchProvider {
 public:
  explicit CrDirSearchProvider(std::shared_ptr<OrvelFolder> folder);

  // Stored in decomposed form.
  void SetQuery(const QString& query) override;
  Results DoSearch() override;
  void SetMaxResult(int64_t max) override { maxResult_ = max; }

  const QString& Query() const { return query_; }
  const std::shared_ptr<OrvelFolder>& TargetDir() const { return targetDir_; }

 private:
  QString query_;
  const std::shared_ptr<OrvelFolder> targetDir_;
  int64_t maxResult_ = 0;
};
