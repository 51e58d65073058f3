/*
 * Binds the program's search service and go-to-folder dialogs to this library. The service holds
 * no state: its history calls go straight to HistorySearch, so each instance works on the same
 * history. Register installs one such service and makes RunSelector the function that shows the
 * dialogs.
 */
#include "search/SearchRegistration.h"

#include "search/HistorySearch.h"
#include "search/IncrementalFileSearch.h"
#include "search/WinHisSearch.h"
#include "search/WinHisSearchSheet.h"

#include "viewer/ViewerServices.h"

namespace SearchRegistration {
namespace {

// The history works whether or not the service is available: the panels record into it and the
// recent-folders menu reads it from the first window on.
class HistorySearchService : public SearchService {
 public:
  bool IsAvailable() const override { return true; }
  // A non-null parent owns the new widget and deletes it, as Qt does with child widgets.
  QWidget* MakeSearchField(QWidget* parent) override { return new IncrementalFileSearch(parent); }
  std::filesystem::path OpenSelector(QWidget* parent, const std::filesystem::path& base) override {
    return HistorySearch::OpenSelector(parent, base);
  }
  void HistorySearchAdd(const std::filesystem::path& folder) override { HistorySearch::Add(folder); }
  int64_t HistoryCount() override { return HistorySearch::Count(); }
  std::filesystem::path HistoryPathAtIndex(int64_t i) override { return HistorySearch::GetPathAtIndex(i); }
  void SaveHistorySearch() override { HistorySearch::SaveHistorySearch(); }
};

}  // namespace

std::filesystem::path RunSelector(HistorySearch::SelectorForm form, QWidget* parent, const std::filesystem::path& base) {
  // A sheet needs a parent, so a Sheet request without one gets the window form, which is not
  // given base. Either way exec blocks until the dialog closes, and Result is read only then.
  if (form == HistorySearch::SelectorForm::Sheet && parent) {
    WinHisSearchSheet sheet(parent);
    sheet.BaseDir = base;
    sheet.exec();
    return sheet.Result;
  }
  WinHisSearch window;
  window.exec();
  return window.Result;
}

std::shared_ptr<SearchService> NewSearchService() { return std::make_shared<HistorySearchService>(); }

void Register() {
  SearchService::Install(NewSearchService()).KeepForRun();
  HistorySearch::SetSelectorRunner(RunSelector).KeepForRun();
}

}  // namespace SearchRegistration
