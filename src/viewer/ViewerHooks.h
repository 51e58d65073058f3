#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
#include "core/Coordinates.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class FList;
class ItemStatus;
class ItemStatusTable;
class MivoImgEditor;
class OFList;
class Object;
class OrvelFile;
class OrvelFolder;
class OrvelGraphicsExporterIF;
class PicEditTask;
class QWidget;
class Task;
class ViewerBaseWindow;

namespace ViewerHooks {

// Makes a viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
using WindowFactory = std::function<ViewerBaseWindow*()>;
// Null restores the default.
void SetWindowFactory(WindowFactory factory);
ViewerBaseWindow* NewViewerWindow();

// Makes an exporter from a format name or a settings text (OrvelGraphicsExporterIF::
// SettingsDescription); throws UnsupportedFormatException for text it cannot read. Default:
// DefaultGraphicsExporter.
using ExporterFactory = std::function<std::shared_ptr<OrvelGraphicsExporterIF>(const QString& text)>;
// Null restores the default.
void SetExporterFactory(ExporterFactory factory);
std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text);

// Makes the folder window's search field as a child of parent. Default: a plain single-line
// field carrying the search-field marker (IncrementalFileSearchIF), so that the find command
// still finds it. The search subsystem puts its incremental search here. Null restores the
// default.
using SearchFieldMaker = std::function<QWidget*(QWidget* parent)>;
void SetSearchFieldMaker(SearchFieldMaker maker);
QWidget* MakeSearchField(QWidget* parent);

// The services below belong to subsystems built later; each registers its own at start-up.
// Until then each default writes a log row under "ViewerHooks" and does nothing else. Null
// restores a default.

// The picture viewer: opens each listed file in a picture viewer window, in order.
using OpenPicturesFunction = std::function<void(const FList& files)>;
void SetOpenBackground(OpenPicturesFunction function);
void OpenBackground(const FList& files);

// The go-to-folder dialog on parent (may be null) with base for relative paths: the chosen
// folder, nil on cancel. Default: nil.
using FolderSelectorFunction =
    std::function<std::filesystem::path(QWidget* parent, const std::filesystem::path& base)>;
void SetOpenSelector(FolderSelectorFunction function);
std::filesystem::path OpenSelector(QWidget* parent, const std::filesystem::path& base);

// The folder history: records a shown folder at its head. Default: nothing, and no log row
// (every folder a grid shows passes here).
using HistoryAdd = std::function<void(const std::filesystem::path& folder)>;
void SetHistorySearchAdd(HistoryAdd add);
void HistorySearchAdd(const std::filesystem::path& folder);

// The batch renamer: a new job with these files (possibly none), its file list window shown.
using RenamerFunction = std::function<void(const std::vector<std::filesystem::path>& files)>;
void SetOpenRenamer(RenamerFunction function);
void OpenRenamer(const std::vector<std::filesystem::path>& files);

// The slideshow of the folder's pictures from its first selected item.
using SlideshowFunction = std::function<void(const std::shared_ptr<OrvelFolder>& folder)>;
void SetOpenSlideshow(SlideshowFunction function);
void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder);
// The slideshow of a list of files from its first (the picture viewer's tabs).
using FileSlideshowFunction = std::function<void(const std::shared_ptr<OFList>& files)>;
void SetOpenFileSlideshow(FileSlideshowFunction function);
void OpenFileSlideshow(const std::shared_ptr<OFList>& files);

// Opens (true) or closes (false) the file information window.
using VisibilityFunction = std::function<void(bool show)>;
void SetFInfoViewerSetVisible(VisibilityFunction function);
void FInfoViewer_SetVisible(bool show);
// Whether the file information window shows. Default: false.
using VisibleFunction = std::function<bool()>;
void SetFInfoViewerGetVisible(VisibleFunction function);
bool FInfoViewer_GetVisible();
// The file the file information window describes; kept here (null at start) so that a window
// opened later shows the file that was set last.
std::shared_ptr<OrvelFile> FInfoViewer_GetTarget();
void FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file);

// The QuickLook panel: an in-app preview of one item. Default: never shown.
struct QuickLookPanel {
  std::function<bool()> IsShown;
  std::function<void(const std::filesystem::path& item)> Show;
  std::function<void()> Hide;
};
// A panel with any member empty restores the default.
void SetQuickLookPanel(QuickLookPanel panel);
bool QuickLook_IsShown();
void QuickLook_Show(const std::filesystem::path& item);
void QuickLook_Hide();

// Picture output and the dynamic menus: the services of the picture editing, the format
// conversion, the printing and icons, the picture viewers and the folder history. Null restores
// a default.

// The step that opens a picture file for a picture job. Default: OpenImageStep.
using OpenImageMaker = std::function<std::shared_ptr<Task>(const std::filesystem::path& file)>;
void SetOpenImageMaker(OpenImageMaker maker);
std::shared_ptr<Task> MakeOpenImage(const std::filesystem::path& file);

// The step that writes a picture (its own, or the one handed in when null) to file with the
// exporter; newFile: the file did not exist when the job was built. Default: SavePictureStep.
using SavePictureMaker = std::function<std::shared_ptr<Task>(
    const QImage& picture, const std::filesystem::path& file, const std::shared_ptr<OrvelGraphicsExporterIF>& exporter,
    bool newFile)>;
void SetSavePictureMaker(SavePictureMaker maker);
std::shared_ptr<Task> MakeSavePicture(const QImage& picture, const std::filesystem::path& file,
                                      const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool newFile);

// Where the picture commands post their jobs. Default: TaskMng::BackGround().
using PostFunction = std::function<void(const std::shared_ptr<Task>& task)>;
void SetPostToBackground(PostFunction function);
void PostToBackground(const std::shared_ptr<Task>& task);

// The batch format conversion dialog for the files (it keeps the common picture files), which
// posts its job when confirmed. Default: nothing.
using ExportPicturesFunction = std::function<void(const std::vector<std::filesystem::path>& files)>;
void SetExportPictures(ExportPicturesFunction function);
void ExportPictures(const std::vector<std::filesystem::path>& files);

// Prints the folder as a contact sheet with cells for that icon size. Default: nothing.
using PrintOrvelFolderFunction = std::function<void(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize)>;
void SetPrintOrvelFolder(PrintOrvelFolderFunction function);
void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize);
// Opens the picture printing window for the files. Default: nothing.
using PrintImgFilesFunction = std::function<void(const FList& files)>;
void SetPrintImgFiles(PrintImgFilesFunction function);
void PrintImgFiles(const FList& files);
// The task that writes the folder's HTML gallery into a new folder at destination.
// Default: null (nothing is posted).
using HTMLPageMaker =
    std::function<std::shared_ptr<Task>(const std::filesystem::path& destination, const std::shared_ptr<OrvelFolder>& folder)>;
void SetHTMLPageMaker(HTMLPageMaker maker);
std::shared_ptr<Task> MakeHTMLPage(const std::filesystem::path& destination, const std::shared_ptr<OrvelFolder>& folder);
// The icon options dialog for the entries, starting from the shared defaults: the icon maker
// with the chosen settings, null on cancel. Default: null.
using AskIconMakerFunction =
    std::function<std::shared_ptr<Object>(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files)>;
void SetAskIconMaker(AskIconMakerFunction function);
std::shared_ptr<Object> AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files);
// The task that gives each entry a custom icon made with maker. Default: null.
using MakeIconTaskMaker = std::function<std::shared_ptr<Task>(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                                               const std::shared_ptr<Object>& maker)>;
void SetMakeIconTaskMaker(MakeIconTaskMaker maker);
std::shared_ptr<Task> MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                   const std::shared_ptr<Object>& maker);

// The picture viewer windows' tab tables, one per window in their registry's order.
// Default: none.
using PictureViewerTablesFunction = std::function<std::vector<std::shared_ptr<ItemStatusTable>>()>;
void SetPictureViewerTables(PictureViewerTablesFunction function);
std::vector<std::shared_ptr<ItemStatusTable>> PictureViewerTables();
// Brings the picture viewer window holding status to front with its tab selected.
// Default: false.
using ActivatePictureViewerFunction = std::function<bool(const std::shared_ptr<ItemStatus>& status)>;
void SetActivatePictureViewer(ActivatePictureViewerFunction function);
bool ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>& status);

// The folder history: its number of entries and the path of entry i (0 the most recent; nil
// out of range). Default: no entries.
using HistoryCountFunction = std::function<int64_t()>;
using HistoryPathFunction = std::function<std::filesystem::path(int64_t index)>;
void SetHistory(HistoryCountFunction count, HistoryPathFunction pathAt);
int64_t HistoryCount();
std::filesystem::path HistoryPathAtIndex(int64_t index);

// The picture edits of the Picture menu, one maker per edit (the picture editing registers
// them). Each task is made without a picture: the batch gives it each file's picture. An empty
// maker makes nothing: its menu command does nothing and the enabling pass keeps its item
// disabled.
struct EditTaskMakers {
  // Mirrors the picture horizontally and/or vertically.
  std::function<std::shared_ptr<PicEditTask>(bool horizontal, bool vertical)> Reflect;
  // Turns by a quarter: clockwise for true.
  std::function<std::shared_ptr<PicEditTask>(bool clockwise)> Turn;
  // The edits whose settings come from their setting dialog.
  std::function<std::shared_ptr<PicEditTask>()> Rotate;
  std::function<std::shared_ptr<PicEditTask>()> Resizer;
  std::function<std::shared_ptr<PicEditTask>()> ChangeColor;
  // Applies a custom filter (PictureFilter); null: the setting dialog supplies one.
  std::function<std::shared_ptr<PicEditTask>(const std::shared_ptr<Object>& filter)> Filter;
  // Applies a filter object of the filter engine, previewing in editor (may be null).
  std::function<std::shared_ptr<PicEditTask>(MivoImgEditor* editor, const std::shared_ptr<Object>& filter)>
      CoreImageFilter;
  // Crops to the rectangle in picture pixels.
  std::function<std::shared_ptr<PicEditTask>(const Coordinates::sRect& rect)> Clop;
  // Applies a filter object of the filter engine to picture (null: the picture handed to the
  // run), only inside rect when it has a positive size, previewing in editor (may be null).
  std::function<std::shared_ptr<PicEditTask>(const QImage& picture, const std::shared_ptr<Object>& filter,
                                             const Coordinates::sRect& rect, MivoImgEditor* editor)>
      CoreImageFilterOnPicture;
};
void SetEditTaskMakers(EditTaskMakers makers);
const EditTaskMakers& EditTasks();

// The filter engine's menu items and the class of the filter each applies, in menu order
// ("MPicCIBloom" applies "RbCIBloom").
struct CoreImageCommand {
  const char* item;
  const char* filterClass;
};
const std::vector<CoreImageCommand>& CoreImageCommands();

// The custom filter of the filter menu's entry at index; null for none. Default: none.
using PictureFilterFunction = std::function<std::shared_ptr<Object>(int64_t index)>;
void SetPictureFilterMenuFilter(PictureFilterFunction function);
bool HasPictureFilterMenuFilter();
std::shared_ptr<Object> PictureFilterMenuGetFilter(int64_t index);

// A new filter object of the filter engine by its class name ("RbCIBloom", ...) with its
// default parameters; null for a name it does not know. Default: none.
using CoreImageFilterFactory = std::function<std::shared_ptr<Object>(const QString& className)>;
void SetCoreImageFilterFactory(CoreImageFilterFactory factory);
bool HasCoreImageFilterFactory();
std::shared_ptr<Object> MakeCoreImageFilter(const QString& className);

// Whether the services of the picture output commands are there (each slot above set).
bool HasExportPictures();
bool HasPrintOrvelFolder();
bool HasPrintImgFiles();
bool HasHTMLPageMaker();
bool HasIconMaker();
// Whether the windows and dialogs of other parts are there: a menu command that would only
// reach an empty slot stays disabled.
bool HasOpenSelector();
bool HasOpenRenamer();
bool HasOpenSlideshow();
bool HasOpenFileSlideshow();
bool HasFInfoViewer();
bool HasQuickLookPanel();

}  // namespace ViewerHooks
