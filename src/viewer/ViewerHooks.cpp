/*
 * Passes the viewer's requests on to callables installed at run time and falls back when none is
 * set. A setter moves a std::function into a function-local static; the matching call tests that
 * slot, then runs the callable or takes the default: a plain object, an empty result, a log row or
 * nothing. Three slot structs hold most of the state, while the window, exporter and search field
 * makers have statics of their own. Setters may run in any order, but a call made before its
 * setter gets the default. No lock guards the slots, so setters and calls must share one thread.
 */
#include "viewer/ViewerHooks.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/OpenImageStep.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerBaseWindow.h"

#include "core/LogMng.h"
#include "files/FList.h"
#include "tasks/TaskMng.h"

#include <QLineEdit>

namespace {

// The static is built on the first call, so a setter works even while other globals are still
// being initialised. Returning a reference lets the setter and the maker share one slot.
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

// The plain window is made only when the slot is empty. A null returned by an installed factory
// goes to the caller as it is.
ViewerBaseWindow* ViewerHooks::NewViewerWindow() {
  if (Factory())
    return Factory()();
  return new ViewerBaseWindow();
}

void ViewerHooks::SetExporterFactory(ExporterFactory factory) { ExporterMaker() = std::move(factory); }

// The text reaches either maker unchanged, and an exception thrown while reading it passes through
// to the caller.
std::shared_ptr<OrvelGraphicsExporterIF> ViewerHooks::MakeExporter(const QString& text) {
  if (ExporterMaker())
    return ExporterMaker()(text);
  return std::make_shared<DefaultGraphicsExporter>(text);
}

namespace {

// The search field until the search subsystem installs its own.
class PlainSearchField : public QLineEdit, public IncrementalFileSearchIF {
 public:
  using QLineEdit::QLineEdit;
};

ViewerHooks::SearchFieldMaker& SearchMaker() {
  static ViewerHooks::SearchFieldMaker maker;
  return maker;
}

}  // namespace

void ViewerHooks::SetSearchFieldMaker(SearchFieldMaker maker) { SearchMaker() = std::move(maker); }

QWidget* ViewerHooks::MakeSearchField(QWidget* parent) {
  if (SearchMaker())
    return SearchMaker()(parent);
  // Qt's parent-child ownership deletes the field along with parent; with a null parent the caller
  // has to delete it.
  return new PlainSearchField(parent);
}

namespace {

// Slots for windows, dialogs and panels. They all start empty, and fInfoTarget is the one member
// that holds data rather than callbacks.
struct ServiceSlots {
  ViewerHooks::OpenPicturesFunction openBackground;
  ViewerHooks::FolderSelectorFunction openSelector;
  ViewerHooks::HistoryAdd historyAdd;
  ViewerHooks::RenamerFunction openRenamer;
  ViewerHooks::SlideshowFunction openSlideshow;
  ViewerHooks::VisibilityFunction fInfoVisible;
  ViewerHooks::FileSlideshowFunction openFileSlideshow;
  ViewerHooks::VisibleFunction fInfoGetVisible;
  // Shared ownership: the file object stays alive until another target, or null, is set, or until
  // the program ends.
  std::shared_ptr<OrvelFile> fInfoTarget;
  ViewerHooks::QuickLookPanel quickLook;
};

ServiceSlots& Slots() {
  static ServiceSlots services;
  return services;
}

// Marks a request that found its slot empty. OpenBackground with three files, for example, logs
// "No service: OpenBackground, 3 files".
void LogMissingService(const QString& what) {
  LogMng::AddToLog(QStringLiteral("ViewerHooks"), QStringLiteral("No service: ") + what);
}

}  // namespace

void ViewerHooks::SetOpenBackground(OpenPicturesFunction function) { Slots().openBackground = std::move(function); }

// Assigning to a std::function destroys its old target along with its captures. Running a local
// copy keeps those alive until the call returns, even if the callable sets this slot again; the
// new one serves from the next call on. The other calls on the slot structs copy first for the
// same reason.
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
  // The empty path is also what a cancelled dialog gives, so a caller tells the two apart with
  // HasOpenSelector, not by the result.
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

void ViewerHooks::SetOpenFileSlideshow(FileSlideshowFunction function) {
  Slots().openFileSlideshow = std::move(function);
}

void ViewerHooks::OpenFileSlideshow(const std::shared_ptr<OFList>& files) {
  const FileSlideshowFunction function = Slots().openFileSlideshow;
  if (function)
    function(files);
  else
    LogMissingService(QStringLiteral("OpenFileSlideshow"));
}

void ViewerHooks::SetFInfoViewerGetVisible(VisibleFunction function) { Slots().fInfoGetVisible = std::move(function); }

// A plain query, so an empty slot answers false without a log row, unlike FInfoViewer_SetVisible.
bool ViewerHooks::FInfoViewer_GetVisible() {
  const VisibleFunction function = Slots().fInfoGetVisible;
  return function ? function() : false;
}

std::shared_ptr<OrvelFile> ViewerHooks::FInfoViewer_GetTarget() { return Slots().fInfoTarget; }

// Only stores the pointer and calls no slot, so a window that is already open learns nothing from
// this call. Null clears the target and gives up this share of the file.
void ViewerHooks::FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file) { Slots().fInfoTarget = file; }

void ViewerHooks::SetQuickLookPanel(QuickLookPanel panel) {
  // All or nothing: a panel with IsShown and Show but no Hide is emptied completely. The three
  // members are therefore set together or not at all, which is why HasQuickLookPanel can test Show
  // alone.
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

// With no panel installed there is nothing to hide, so this stays silent where QuickLook_Show
// logs.
void ViewerHooks::QuickLook_Hide() {
  const QuickLookPanel panel = Slots().quickLook;
  if (panel.Hide)
    panel.Hide();
}

namespace {

// Slots for picture output, icons, viewer tabs and history. Unlike several of the ServiceSlots
// calls, none of these logs when its slot is empty: the caller gets a default task, an empty value
// or no action.
struct OutputSlots {
  ViewerHooks::OpenImageMaker openImage;
  ViewerHooks::SavePictureMaker savePicture;
  ViewerHooks::PostFunction post;
  ViewerHooks::ExportPicturesFunction exportPictures;
  ViewerHooks::PrintOrvelFolderFunction printFolder;
  ViewerHooks::PrintImgFilesFunction printFiles;
  ViewerHooks::HTMLPageMaker htmlPage;
  ViewerHooks::AskIconMakerFunction askIconMaker;
  ViewerHooks::MakeIconTaskMaker iconTask;
  ViewerHooks::PictureViewerTablesFunction pictureViewerTables;
  ViewerHooks::ActivatePictureViewerFunction activatePictureViewer;
  ViewerHooks::HistoryCountFunction historyCount;
  ViewerHooks::HistoryPathFunction historyPath;
};

OutputSlots& Outputs() {
  static OutputSlots outputs;
  return outputs;
}

}  // namespace

void ViewerHooks::SetOpenImageMaker(OpenImageMaker maker) { Outputs().openImage = std::move(maker); }

std::shared_ptr<Task> ViewerHooks::MakeOpenImage(const std::filesystem::path& file) {
  const OpenImageMaker maker = Outputs().openImage;
  // The choice depends on the slot alone: a null task from an installed maker is returned, not
  // replaced by OpenImageStep.
  return maker ? maker(file) : MakeTask<OpenImageStep>(file);
}

void ViewerHooks::SetSavePictureMaker(SavePictureMaker maker) { Outputs().savePicture = std::move(maker); }

std::shared_ptr<Task> ViewerHooks::MakeSavePicture(const QImage& picture, const std::filesystem::path& file,
                                                   const std::shared_ptr<OrvelGraphicsExporterIF>& exporter,
                                                   bool newFile) {
  const SavePictureMaker maker = Outputs().savePicture;
  // Both branches take the same four arguments, so an installed maker gets all that the default
  // step would.
  return maker ? maker(picture, file, exporter, newFile) : MakeTask<SavePictureStep>(picture, file, exporter, newFile);
}

void ViewerHooks::SetPostToBackground(PostFunction function) { Outputs().post = std::move(function); }

// A task goes to one place only: an installed function replaces the background queue, which then
// gets nothing from here. The task is not checked for null, so test the result of makers such as
// MakeHTMLPage first.
void ViewerHooks::PostToBackground(const std::shared_ptr<Task>& task) {
  const PostFunction function = Outputs().post;
  if (function)
    function(task);
  else
    TaskMng::BackGround()->AddTask(task);
}

void ViewerHooks::SetExportPictures(ExportPicturesFunction function) { Outputs().exportPictures = std::move(function); }

// Does nothing, without a log row, when the slot is empty; HasExportPictures tells beforehand
// whether the call can have an effect.
void ViewerHooks::ExportPictures(const std::vector<std::filesystem::path>& files) {
  const ExportPicturesFunction function = Outputs().exportPictures;
  if (function)
    function(files);
}

void ViewerHooks::SetPrintOrvelFolder(PrintOrvelFolderFunction function) { Outputs().printFolder = std::move(function); }

void ViewerHooks::PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize) {
  const PrintOrvelFolderFunction function = Outputs().printFolder;
  if (function)
    function(folder, iconSize);
}

void ViewerHooks::SetPrintImgFiles(PrintImgFilesFunction function) { Outputs().printFiles = std::move(function); }

void ViewerHooks::PrintImgFiles(const FList& files) {
  const PrintImgFilesFunction function = Outputs().printFiles;
  if (function)
    function(files);
}

void ViewerHooks::SetHTMLPageMaker(HTMLPageMaker maker) { Outputs().htmlPage = std::move(maker); }

// Null can mean an empty slot or a maker that declined, so check the result before posting it.
std::shared_ptr<Task> ViewerHooks::MakeHTMLPage(const std::filesystem::path& destination,
                                                const std::shared_ptr<OrvelFolder>& folder) {
  const HTMLPageMaker maker = Outputs().htmlPage;
  return maker ? maker(destination, folder) : nullptr;
}

void ViewerHooks::SetAskIconMaker(AskIconMakerFunction function) { Outputs().askIconMaker = std::move(function); }

std::shared_ptr<Object> ViewerHooks::AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files) {
  const AskIconMakerFunction function = Outputs().askIconMaker;
  return function ? function(parent, files) : nullptr;
}

void ViewerHooks::SetMakeIconTaskMaker(MakeIconTaskMaker maker) { Outputs().iconTask = std::move(maker); }

// The second half of the icon command: maker is meant to be the object AskIconMaker returned. It
// is passed on untested, so a cancelled dialog's null must be caught by the caller.
std::shared_ptr<Task> ViewerHooks::MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                                const std::shared_ptr<Object>& maker) {
  const MakeIconTaskMaker function = Outputs().iconTask;
  return function ? function(files, maker) : nullptr;
}

void ViewerHooks::SetPictureViewerTables(PictureViewerTablesFunction function) {
  Outputs().pictureViewerTables = std::move(function);
}

std::vector<std::shared_ptr<ItemStatusTable>> ViewerHooks::PictureViewerTables() {
  const PictureViewerTablesFunction function = Outputs().pictureViewerTables;
  return function ? function() : std::vector<std::shared_ptr<ItemStatusTable>>();
}

void ViewerHooks::SetActivatePictureViewer(ActivatePictureViewerFunction function) {
  Outputs().activatePictureViewer = std::move(function);
}

bool ViewerHooks::ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>& status) {
  const ActivatePictureViewerFunction function = Outputs().activatePictureViewer;
  return function ? function(status) : false;
}

// The two functions describe one list and should be replaced together. Each slot is still tested
// by itself: with a count that returns 5 and a null pathAt, HistoryCount gives 5 while each path
// comes back empty.
void ViewerHooks::SetHistory(HistoryCountFunction count, HistoryPathFunction pathAt) {
  Outputs().historyCount = std::move(count);
  Outputs().historyPath = std::move(pathAt);
}

int64_t ViewerHooks::HistoryCount() {
  const HistoryCountFunction function = Outputs().historyCount;
  return function ? function() : 0;
}

// The index is handed on without a range check, so bounds are up to the installed function.
std::filesystem::path ViewerHooks::HistoryPathAtIndex(int64_t index) {
  const HistoryPathFunction function = Outputs().historyPath;
  return function ? function(index) : std::filesystem::path();
}

namespace {

// Slots for the picture edits and filters; makers is a bundle whose members can be empty one by
// one.
struct EditSlots {
  ViewerHooks::EditTaskMakers makers;
  ViewerHooks::PictureFilterFunction pictureFilter;
  ViewerHooks::CoreImageFilterFactory coreImageFilter;
};

EditSlots& Edits() {
  static EditSlots edits;
  return edits;
}

}  // namespace

const std::vector<ViewerHooks::CoreImageCommand>& ViewerHooks::CoreImageCommands() {
  // Built once on the first call and never changed, so the returned reference stays valid until
  // the program ends. Row order matters, as it is the menu order.
  static const std::vector<CoreImageCommand> commands = {
      {"MPicCustomCIHSVAdjust", "RbCustomCIHSVAdjust"},
      {"MPicCIColorControls", "RbCIColorControls"},
      {"MPicCIExposureAdjust", "RbCIExposureAdjust"},
      {"MPicCIGammaAdjust", "RbCIGammaAdjust"},
      {"MPicCIGaussianBlur", "RbCIGaussianBlur"},
      {"MPicCIUnsharpMask", "RbCIUnsharpMask"},
      {"MPicCINoiseReduction", "RbCINoiseReduction"},
      {"MPicCIMotionBlur", "RbCIMotionBlur"},
      {"MPicCIZoomBlur", "RbCIZoomBlur"},
      {"MPicCICrystallize", "RbCICrystallize"},
      {"MPicCIBloom", "RbCIBloom"},
      {"MPicCIGloom", "RbCIGloom"},
      {"MPicCIEdges", "RbCIEdges"},
      {"MPicCIPixellate", "RbCIPixellate"},
      {"MPicCIPointillize", "RbCIPointillize"},
      {"MPicCIKaleidoscope", "RbCIKaleidoscope"},
      {"MPicCIEdgeWork", "RbCIEdgeWork"},
      {"MPicCITriangleTitle", "RbCITriangleTile"},
  };
  return commands;
}

void ViewerHooks::SetEditTaskMakers(EditTaskMakers makers) { Edits().makers = std::move(makers); }

// Returns the stored bundle itself, not a copy, so a later SetEditTaskMakers shows through a
// reference kept from here. Test a member before calling it: an empty std::function throws
// std::bad_function_call.
const ViewerHooks::EditTaskMakers& ViewerHooks::EditTasks() { return Edits().makers; }

void ViewerHooks::SetPictureFilterMenuFilter(PictureFilterFunction function) {
  Edits().pictureFilter = std::move(function);
}

// The bool(...) is required because std::function converts to bool only explicitly, and a return
// statement does not count as explicit.
bool ViewerHooks::HasPictureFilterMenuFilter() { return bool(Edits().pictureFilter); }

// Null can mean no slot or no filter at that index; HasPictureFilterMenuFilter separates the two.
std::shared_ptr<Object> ViewerHooks::PictureFilterMenuGetFilter(int64_t index) {
  const PictureFilterFunction function = Edits().pictureFilter;
  return function ? function(index) : nullptr;
}

void ViewerHooks::SetCoreImageFilterFactory(CoreImageFilterFactory factory) {
  Edits().coreImageFilter = std::move(factory);
}

bool ViewerHooks::HasCoreImageFilterFactory() { return bool(Edits().coreImageFilter); }

std::shared_ptr<Object> ViewerHooks::MakeCoreImageFilter(const QString& className) {
  const CoreImageFilterFactory factory = Edits().coreImageFilter;
  return factory ? factory(className) : nullptr;
}

bool ViewerHooks::HasExportPictures() { return bool(Outputs().exportPictures); }
bool ViewerHooks::HasPrintOrvelFolder() { return bool(Outputs().printFolder); }
bool ViewerHooks::HasPrintImgFiles() { return bool(Outputs().printFiles); }
bool ViewerHooks::HasHTMLPageMaker() { return bool(Outputs().htmlPage); }
// Needs both slots, since the dialog's result feeds the task maker. With only askIconMaker set,
// the user could choose settings and MakeIconTask would still return null.
bool ViewerHooks::HasIconMaker() { return Outputs().askIconMaker && Outputs().iconTask; }
bool ViewerHooks::HasOpenSelector() { return bool(Slots().openSelector); }
bool ViewerHooks::HasOpenRenamer() { return bool(Slots().openRenamer); }
bool ViewerHooks::HasOpenSlideshow() { return bool(Slots().openSlideshow); }
bool ViewerHooks::HasOpenFileSlideshow() { return bool(Slots().openFileSlideshow); }
// Looks at the show/hide slot only; when the visibility query is not installed, this can be true
// while FInfoViewer_GetVisible keeps answering false.
bool ViewerHooks::HasFInfoViewer() { return bool(Slots().fInfoVisible); }
bool ViewerHooks::HasQuickLookPanel() { return bool(Slots().quickLook.Show); }
