#pragma once
// Connects the search library to the layers below it: installs its search service, which
// records the folders the panels show, answers the recent-folders menu and saves the history
// at quit. The go-to-folder dialogs are not here yet, so the service stays unavailable (its menu
// item off) and keeps the plain search field. Main thread; Register is called once at start-up.
#include <memory>

class SearchService;

namespace SearchRegistration {

// A new service of this library (tests install it by scope).
std::shared_ptr<SearchService> NewSearchService();
// Installs NewSearchService() for the run.
void Register();

}  // namespace SearchRegistration
