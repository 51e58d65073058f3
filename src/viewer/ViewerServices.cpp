/*
 * Supplies what the services do until a library installs its own. Commands with no work to do
 * write a row through LogMissingService, and those that must answer something then return null or
 * an empty path. Other defaults are complete: picture output makes exporters and save steps, posts
 * jobs and saves under a new name, and search makes a plain field. PictureEditService works
 * differently, as a set of function members that its methods test before calling. The file
 * information target is kept here outside the service objects, so replacing a service does not
 * lose it.
 */
#include "viewer/ViewerServices.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/OpenImageStep.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerBaseWindow.h"

#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "files/FList.h"
#include "files/FileTypeMng.h"
#include "tasks/TaskMng.h"

#include <QLineEdit>

void LogMissingService(const QString& sender, const QString& what) {
  LogMng::AddToLog(sender, QStringLiteral("No service: ") + what);
}

namespace {

// Sender names for the log rows. FolderWindowsService and PictureEditService have none because
// their methods here write no such row.
const QString kPictureWindows = QStringLiteral("PictureWindowsService");
const QString kPictureOutput = QStringLiteral("PictureOutputService");
const QString kSearch = QStringLiteral("SearchService");
const QString kRenamer = QStringLiteral("RenamerService");
const QString kSlideshow = QStringLiteral("SlideshowService");
const QString kFileInfo = QStringLiteral("FileInfoService");

// The search field until the search library installs its own.
class PlainSearchField : public QLineEdit, public IncrementalFileSearchIF {
 public:
  using QLineEdit::QLineEdit;
};

}  // namespace

ViewerBaseWindow* FolderWindowsService::NewViewerWindow() { return new ViewerBaseWindow(); }

// Only the number of files is logged, so a list of three gives "No service: OpenBackground, 3
// files", and an empty list still writes a row.
void PictureWindowsService::OpenBackground(const FList& files) {
  LogMissingService(kPictureWindows,
                    QStringLiteral("OpenBackground, ") + QString::number(files.Count()) + QStringLiteral(" files"));
}

// An UnsupportedFormatException raised while the exporter is made goes on to the caller;
// ExporterFor is the method that turns it into null.
std::shared_ptr<OrvelGraphicsExporterIF> PictureOutputService::MakeExporter(const QString& text) {
  return std::make_shared<DefaultGraphicsExporter>(text);
}

// Calls the virtual MakeExporter, so an installed subclass changes which types can be written
// while the way of refusing stays the same. An empty type and an UnsupportedFormatException both
// end in the refusal at the bottom; other exceptions pass through to the caller.
std::shared_ptr<OrvelGraphicsExporterIF> PictureOutputService::ExporterFor(const std::filesystem::path& file,
                                                                         QString* whyNot) {
  const QString type = FileTypeMng::GetImgFileMacType(file);
  if (!type.isEmpty()) {
    try {
      return MakeExporter(type);
    } catch (const UnsupportedFormatException&) {
      // Told below by the format's name: the exception's text holds its type code.
    }
  }
  // Written only on refusal: after a success the caller's string keeps whatever it held, so test
  // the returned pointer and not the text.
  if (whyNot) *whyNot = SavePictureStep::FormatRefusal(file);
  return nullptr;
}

std::shared_ptr<Task> PictureOutputService::MakeSavePicture(const QImage& picture, const std::filesystem::path& file,
                                                            const std::shared_ptr<OrvelGraphicsExporterIF>& exporter,
                                                            bool newFile,
                                                            const std::filesystem::path& metadataSource,
                                                            const std::optional<PictureForm>& form) {
  // Without an exporter the step takes the one for file's type.
  auto step = MakeTask<SavePictureStep>(picture, file, exporter, newFile);
  // An empty path stands for no source and a missing form for one not yet read, so the step's
  // setters are called only for what the caller really has.
  if (!metadataSource.empty()) step->SetMetadataSource(metadataSource);
  if (form) step->SetForm(*form);
  return step;
}

void PictureOutputService::PostToBackground(const std::shared_ptr<Task>& task) { TaskMng::BackGround()->AddTask(task); }

std::filesystem::path PictureOutputService::SavePictureAs(const QImage& picture, const std::filesystem::path& folder,
                                                          const QString& name,
                                                          const std::filesystem::path& metadataSource,
                                                          const QString& shownInPart,
                                                          std::optional<PictureForm>* writtenForm,
                                                          const std::optional<PictureForm>& form) {
  return OrvelImgSaveMng::SavePictureAs(picture, folder, name, metadataSource, shownInPart, writtenForm, form);
}

void PictureOutputService::ExportPictures(const std::vector<std::filesystem::path>&) {
  LogMissingService(kPictureOutput, QStringLiteral("ExportPictures"));
}

void PictureOutputService::PrintOrvelFolder(const std::shared_ptr<OrvelFolder>&, int64_t) {
  LogMissingService(kPictureOutput, QStringLiteral("PrintOrvelFolder"));
}

void PictureOutputService::PrintImgFiles(const FList&) {
  LogMissingService(kPictureOutput, QStringLiteral("PrintImgFiles"));
}

void PictureOutputService::PrintPicture(const QImage&) {
  LogMissingService(kPictureOutput, QStringLiteral("PrintPicture"));
}

void PictureOutputService::ShowPageSetup() { LogMissingService(kPictureOutput, QStringLiteral("ShowPageSetup")); }

void PictureOutputService::ShowClipboardWindow() {
  LogMissingService(kPictureOutput, QStringLiteral("ShowClipboardWindow"));
}

// The null result means there is no task to post, so callers must test it before handing it to
// PostToBackground.
std::shared_ptr<Task> PictureOutputService::MakeHTMLPage(const std::filesystem::path&,
                                                         const std::shared_ptr<OrvelFolder>&) {
  LogMissingService(kPictureOutput, QStringLiteral("MakeHTMLPage"));
  return nullptr;
}

std::shared_ptr<Object> PictureOutputService::AskIconMaker(QWidget*, const std::vector<std::shared_ptr<OrvelFile>>&) {
  LogMissingService(kPictureOutput, QStringLiteral("AskIconMaker"));
  return nullptr;
}

// Writes no row of its own: the maker it needs comes from AskIconMaker, whose default has already
// logged and answered null.
std::shared_ptr<Task> PictureOutputService::MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>&,
                                                         const std::shared_ptr<Object>&) {
  return nullptr;
}

// One maker is enough for true, so true does not promise that a particular maker is set. Test that
// maker before calling it, since calling an empty std::function throws std::bad_function_call. The
// start-up and save steps are left out as well as OpenImage. A new kind of edit has to be added to
// this list, or a library that provides only that one counts as unavailable.
bool PictureEditService::IsAvailable() const {
  return Reflect || Turn || Rotate || Resizer || ChangeColor || Filter || CoreImageFilter || Clop ||
         CoreImageFilterOnPicture || PictureFilterMenuFilter || CoreImageFilterFactory;
}

std::shared_ptr<Task> PictureEditService::MakeOpenImage(const std::filesystem::path& file) const {
  return OpenImage ? OpenImage(file) : MakeTask<OpenImageStep>(file);
}

// Built on the first call and kept for the rest of the run, so callers may hold on to the
// reference and to the character pointers in it.
const std::vector<PictureEditService::CoreImageCommand>& PictureEditService::CoreImageCommands() {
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

// The index is handed on unchecked; its range is the maker's concern. Null therefore means either
// that no maker is set or that the maker had no filter for the index.
std::shared_ptr<Object> PictureEditService::PictureFilterMenuGetFilter(int64_t index) const {
  return PictureFilterMenuFilter ? PictureFilterMenuFilter(index) : nullptr;
}

std::shared_ptr<Object> PictureEditService::MakeCoreImageFilter(const QString& className) const {
  return CoreImageFilterFactory ? CoreImageFilterFactory(className) : nullptr;
}

// The field is both a QLineEdit and an IncrementalFileSearchIF, but the caller gets a plain
// QWidget and has to cast to reach the marker. The parent deletes it; with a null parent that
// falls to the caller.
QWidget* SearchService::MakeSearchField(QWidget* parent) { return new PlainSearchField(parent); }

// The empty path is also the answer for a cancelled dialog, so callers need no separate case for a
// missing search library.
std::filesystem::path SearchService::OpenSelector(QWidget*, const std::filesystem::path&) {
  LogMissingService(kSearch, QStringLiteral("OpenSelector"));
  return {};
}

void RenamerService::OpenRenamer(const std::vector<std::filesystem::path>&) {
  LogMissingService(kRenamer, QStringLiteral("OpenRenamer"));
}

void SlideshowService::OpenSlideshow(const std::shared_ptr<OrvelFolder>&) {
  LogMissingService(kSlideshow, QStringLiteral("OpenSlideshow"));
}

void SlideshowService::OpenFileSlideshow(const std::shared_ptr<OFList>&) {
  LogMissingService(kSlideshow, QStringLiteral("OpenFileSlideshow"));
}

void SlideshowService::ShowSlideshowSettings() {
  LogMissingService(kSlideshow, QStringLiteral("ShowSlideshowSettings"));
}

// Opening and closing log the same row, as the argument is ignored.
void FileInfoService::FInfoViewer_SetVisible(bool) {
  LogMissingService(kFileInfo, QStringLiteral("FInfoViewer_SetVisible"));
}

// The row says "QuickLook", not the full method name, which matters when searching the log.
void FileInfoService::QuickLook_Show(const std::filesystem::path&) {
  LogMissingService(kFileInfo, QStringLiteral("QuickLook"));
}

namespace {

// A local static is created on first use, so it is ready even for a call made while other globals
// are still being set up. It shares ownership of the file, keeping it alive until another target
// or null replaces it.
std::shared_ptr<OrvelFile>& InfoTarget() {
  static std::shared_ptr<OrvelFile> target;
  return target;
}

}  // namespace

std::shared_ptr<OrvelFile> FileInfoService::FInfoViewer_GetTarget() { return InfoTarget(); }

// Storing comes first so that a service which calls FInfoViewer_GetTarget while being told already
// gets the new file. Null and a repeated file are stored and reported like any other.
void FileInfoService::FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file) {
  InfoTarget() = file;
  Get()->FInfoViewer_TargetChanged(file);
}
