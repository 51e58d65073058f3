#include "viewer/ViewerHooks.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/ViewerBaseWindow.h"

#include "core/LogMng.h"
#include "files/FList.h"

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

namespace {

struct ServiceSlots {
  ViewerHooks::OpenPicturesFunction openBackground;
  ViewerHooks::FolderSelectorFunction openSelector;
  ViewerHooks::HistoryAdd historyAdd;
  ViewerHooks::RenamerFunction openRenamer;
  ViewerHooks::SlideshowFunction openSlideshow;
  ViewerHooks::VisibilityFunction fInfoVisible;
  ViewerHooks::QuickLookPanel quickLook;
};

ServiceSlots& Slots() {
  static ServiceSlots services;
  return services;
}

void LogMissingService(const QString& what) {
  LogMng::AddToLog(QStringLiteral("ViewerHooks"), QStringLiteral("No service: ") + what);
}

}  // namespace

void ViewerHooks::SetOpenBackground(OpenPicturesFunction function) { Slots().openBackground = std::move(function); }

void ViewerHooks::OpenBackground(const FList& files) {
  const OpenPicturesFunction function = Slots().openBackground;  // may replace itself
  if (function)
    function(files);
  else
    LogMissingService(QStringLiteral("OpenBackground, ") + QString::number(files.Count()) + QStringLiteral(" files"));
}

void ViewerHooks::SetOpenSelector(FolderSelectorFunction function) { Slots().openSelector = std::move(function); }

std::filesystem::path ViewerHooks::OpenSelector(QWidget* parent, const std::filesystem::path& base) {
  const FolderSelectorFunction function = Slots().openSelector;
  if (function)
    return function(parent, base);
  LogMissingService(QStringLiteral("OpenSelector"));
  return {};
}

void ViewerHooks::SetHistorySearchAdd(HistoryAdd add) { Slots().historyAdd = std::move(add); }

void ViewerHooks::HistorySearchAdd(const std::filesystem::path& folder) {
  const HistoryAdd add = Slots().historyAdd;
  if (add) add(folder);
}

void ViewerHooks::SetOpenRenamer(RenamerFunction function) { Slots().openRenamer = std::move(function); }

void ViewerHooks::OpenRenamer(const std::vector<std::filesystem::path>& files) {
  const RenamerFunction function = Slots().openRenamer;
  if (function)
    function(files);
  else
    LogMissingService(QStringLiteral("OpenRenamer"));
}

void ViewerHooks::SetOpenSlideshow(SlideshowFunction function) { Slots().openSlideshow = std::move(function); }

void ViewerHooks::OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder) {
  const SlideshowFunction function = Slots().openSlideshow;
  if (function)
    function(folder);
  else
    LogMissingService(QStringLiteral("OpenSlideshow"));
}

void ViewerHooks::SetFInfoViewerSetVisible(VisibilityFunction function) { Slots().fInfoVisible = std::move(function); }

void ViewerHooks::FInfoViewer_SetVisible(bool show) {
  const VisibilityFunction function = Slots().fInfoVisible;
  if (function)
    function(show);
  else
    LogMissingService(QStringLiteral("FInfoViewer_SetVisible"));
}

void ViewerHooks::SetQuickLookPanel(QuickLookPanel panel) {
  if (!panel.IsShown || !panel.Show || !panel.Hide)
    panel = {};
  Slots().quickLook = std::move(panel);
}

bool ViewerHooks::QuickLook_IsShown() {
  const QuickLookPanel panel = Slots().quickLook;
  return panel.IsShown ? panel.IsShown() : false;
}

void ViewerHooks::QuickLook_Show(const std::filesystem::path& item) {
  const QuickLookPanel panel = Slots().quickLook;
  if (panel.Show)
    panel.Show(item);
  else
    LogMissingService(QStringLiteral("QuickLook"));
}

void ViewerHooks::QuickLook_Hide() {
  const QuickLookPanel panel = Slots().quickLook;
  if (panel.Hide)
    panel.Hide();
}
