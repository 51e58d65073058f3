#include "viewer/ViewerHooks.h"

#include "viewer/ViewerBaseWindow.h"

namespace {

ViewerHooks::WindowFactory& Factory() {
  static ViewerHooks::WindowFactory factory;
  return factory;
}

ViewerHooks::HistoryAdd& HistoryAddSlot() {
  static ViewerHooks::HistoryAdd add;
  return add;
}

}  // namespace

void ViewerHooks::SetWindowFactory(WindowFactory factory) { Factory() = std::move(factory); }

ViewerBaseWindow* ViewerHooks::NewViewerWindow() {
  if (Factory())
    return Factory()();
  return new ViewerBaseWindow();
}

void ViewerHooks::SetHistorySearchAdd(HistoryAdd add) { HistoryAddSlot() = std::move(add); }

void ViewerHooks::HistorySearchAdd(const std::filesystem::path& folder) {
  if (HistoryAddSlot()) HistoryAddSlot()(folder);
}
