#pragma once
// Connects the search library to the layers below it: installs its search service, which
// records the folders the panels show, answers the recent-folders menu, saves the history at
// quit, makes the folder window's incremental search field and runs the go-to-folder dialogs.
// Main thread; Register is called once at start-up.
#include "search/HistorySearch.h"

#include <filesystem>
#include <memory>

class QWidget;
class SearchService;

namespace SearchRegistration {

// A new service of this library (tests install it by scope).
std::shared_ptr<SearchService> NewSearchService();
// The go-to-folder dialog's runner: the sheet on parent (base for relative paths), or the
// window form; runs it modally and answers its Result.
std::filesystem::path RunSelector(HistorySearch::SelectorForm form, QWidget* parent, const std::filesystem::path& base);
// Installs NewSearchService() and RunSelector for the run.
void Register();

}  // namespace SearchRegistration
