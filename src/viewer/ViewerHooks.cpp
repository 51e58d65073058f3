#include "viewer/ViewerHooks.h"

#include "viewer/ViewerBaseWindow.h"

namespace {

ViewerHooks::WindowFactory& Factory() {
  static ViewerHooks::WindowFactory factory;
  return factory;
}

}  // namespace

void ViewerHooks::SetWindowFactory(WindowFactory factory) { Factory() = std::move(factory); }

ViewerBaseWindow* ViewerHooks::NewViewerWindow() {
  if (Factory())
    return Factory()();
  return new ViewerBaseWindow();
}
