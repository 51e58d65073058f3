#include "search/CrDirSearchProvider.h"

#include "core/StringUtil.h"
#include "files/OrvelFolder.h"

CrDirSearchProvider::CrDirSearchProvider(std::shared_ptr<OrvelFolder> folder) : targetDir_(std::move(folder)) {}

void CrDirSearchProvider::SetQuery(const QString& query) {
  const QString text = query.isEmpty() ? query : StringUtil::GetNormalizedString(query);
  if (!StringUtil::Equals(text, query_)) query_ = text;
}

SearchProvider::Results CrDirSearchProvider::DoSearch() {
  Results results;
  if (!targetDir_ || query_.isEmpty()) return results;
  // Names on disk are mostly composed, typed text may be either: both sides become keys.
  const QString key = StringUtil::MatchKey(query_);
  // The count is read at every step: listing the folder may change it under us.
  for (int64_t n = 1; n <= targetDir_->Count(); ++n) {
    const auto item = targetDir_->GetContentsAtNum(n);
    // The name first: existence costs a stat, so only matches pay it.
    if (!item || !StringUtil::MatchKey(item->DisplayName()).contains(key) || !item->Exists()) continue;
    results.push_back(item);
    if (maxResult_ >= 1 && static_cast<int64_t>(results.size()) >= maxResult_) break;
  }
  return results;
}
