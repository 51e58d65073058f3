#include "search/SearchRegistration.h"

#include "search/HistorySearch.h"

#include "viewer/ViewerServices.h"

namespace SearchRegistration {
namespace {

// The history works whether or not the service is available: the panels record into it and the
// recent-folders menu reads it from the first window on.
class HistorySearchService : public SearchService {
 public:
  void HistorySearchAdd(const std::filesystem::path& folder) override { HistorySearch::Add(folder); }
  int64_t HistoryCount() override { return HistorySearch::Count(); }
  std::filesystem::path HistoryPathAtIndex(int64_t i) override { return HistorySearch::GetPathAtIndex(i); }
  void SaveHistorySearch() override { HistorySearch::SaveHistorySearch(); }
};

}  // namespace

std::shared_ptr<SearchService> NewSearchService() { return std::make_shared<HistorySearchService>(); }

void Register() { SearchService::Install(NewSearchService()).KeepForRun(); }

}  // namespace SearchRegistration
