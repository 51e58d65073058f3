#include "viewer/ViewerHooks.h"

#include "viewer/OpenImageStep.h"
#include "viewer/ViewerBaseWindow.h"

#include "files/FList.h"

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

namespace {

// One slot per hook; main thread only.
template <class Function>
Function& Slot() {
  static Function function;
  return function;
}

struct HistorySlots {
  ViewerHooks::HistoryCountFunction count;
  ViewerHooks::HistoryPathFunction pathAt;
};

}  // namespace

void ViewerHooks::SetOpenImageMaker(OpenImageMaker maker) { Slot<OpenImageMaker>() = std::move(maker); }

std::shared_ptr<Task> ViewerHooks::MakeOpenImage(const std::filesystem::path& file) {
  if (const OpenImageMaker& maker = Slot<OpenImageMaker>()) return maker(file);
  return MakeTask<OpenImageStep>(file);
}

void ViewerHooks::SetExportPictures(ExportPicturesFunction function) {
  Slot<ExportPicturesFunction>() = std::move(function);
}

void ViewerHooks::ExportPictures(const std::vector<std::filesystem::path>& files) {
  if (const ExportPicturesFunction& function = Slot<ExportPicturesFunction>()) function(files);
}

void ViewerHooks::SetPrintOrvelFolder(PrintOrvelFolderFunction function) {
  Slot<PrintOrvelFolderFunction>() = std::move(function);
}

void ViewerHooks::PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize) {
  if (const PrintOrvelFolderFunction& function = Slot<PrintOrvelFolderFunction>()) function(folder, iconSize);
}

void ViewerHooks::SetPrintImgFiles(PrintImgFilesFunction function) { Slot<PrintImgFilesFunction>() = std::move(function); }

void ViewerHooks::PrintImgFiles(const FList& files) {
  if (const PrintImgFilesFunction& function = Slot<PrintImgFilesFunction>()) function(files);
}

void ViewerHooks::SetHTMLPageMaker(HTMLPageMaker maker) { Slot<HTMLPageMaker>() = std::move(maker); }

std::shared_ptr<Task> ViewerHooks::MakeHTMLPage(const std::filesystem::path& destination,
                                                const std::shared_ptr<OrvelFolder>& folder) {
  const HTMLPageMaker& maker = Slot<HTMLPageMaker>();
  return maker ? maker(destination, folder) : nullptr;
}

void ViewerHooks::SetAskIconMaker(AskIconMakerFunction function) { Slot<AskIconMakerFunction>() = std::move(function); }

std::shared_ptr<Object> ViewerHooks::AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files) {
  const AskIconMakerFunction& function = Slot<AskIconMakerFunction>();
  return function ? function(parent, files) : nullptr;
}

void ViewerHooks::SetMakeIconTaskMaker(MakeIconTaskMaker maker) { Slot<MakeIconTaskMaker>() = std::move(maker); }

std::shared_ptr<Task> ViewerHooks::MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                                const std::shared_ptr<Object>& maker) {
  const MakeIconTaskMaker& function = Slot<MakeIconTaskMaker>();
  return function ? function(files, maker) : nullptr;
}

void ViewerHooks::SetPictureViewerTables(PictureViewerTablesFunction function) {
  Slot<PictureViewerTablesFunction>() = std::move(function);
}

std::vector<std::shared_ptr<ItemStatusTable>> ViewerHooks::PictureViewerTables() {
  const PictureViewerTablesFunction& function = Slot<PictureViewerTablesFunction>();
  return function ? function() : std::vector<std::shared_ptr<ItemStatusTable>>();
}

void ViewerHooks::SetActivatePictureViewer(ActivatePictureViewerFunction function) {
  Slot<ActivatePictureViewerFunction>() = std::move(function);
}

bool ViewerHooks::ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>& status) {
  const ActivatePictureViewerFunction& function = Slot<ActivatePictureViewerFunction>();
  return function ? function(status) : false;
}

void ViewerHooks::SetHistory(HistoryCountFunction count, HistoryPathFunction pathAt) {
  Slot<HistorySlots>() = HistorySlots{std::move(count), std::move(pathAt)};
}

int64_t ViewerHooks::HistoryCount() {
  const HistorySlots& history = Slot<HistorySlots>();
  return history.count ? history.count() : 0;
}

std::filesystem::path ViewerHooks::HistoryPathAtIndex(int64_t index) {
  const HistorySlots& history = Slot<HistorySlots>();
  return history.pathAt ? history.pathAt(index) : std::filesystem::path();
}
