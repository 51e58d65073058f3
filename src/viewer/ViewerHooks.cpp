#include "viewer/ViewerHooks.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/ViewerBaseWindow.h"

namespace {

ViewerHooks::WindowFactory& Factory() {
  static ViewerHooks::WindowFactory factory;
  return factory;
}

ViewerHooks::ExporterFactory& ExporterMaker() {
  static ViewerHooks::ExporterFactory factory;
  return factory;
}

}  // namespace

void ViewerHooks::SetWindowFactory(WindowFactory factory) { Factory() = std::move(factory); }

ViewerBaseWindow* ViewerHooks::NewViewerWindow() {
  if (Factory())
    return Factory()();
  return new ViewerBaseWindow();
}

void ViewerHooks::SetExporterFactory(ExporterFactory factory) { ExporterMaker() = std::move(factory); }

std::shared_ptr<OrvelGraphicsExporterIF> ViewerHooks::MakeExporter(const QString& text) {
  if (ExporterMaker())
    return ExporterMaker()(text);
  return std::make_shared<DefaultGraphicsExporter>(text);
}
