#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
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
class Object;
class OrvelFile;
class OrvelFolder;
class QWidget;
class Task;
class ViewerBaseWindow;

namespace ViewerHooks {

// Makes a viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
using WindowFactory = std::function<ViewerBaseWindow*()>;
// Null restores the default.
void SetWindowFactory(WindowFactory factory);
ViewerBaseWindow* NewViewerWindow();

// --- Picture output and the dynamic menus. Each setter takes nullptr to restore the default.

// The step that opens a picture file for a picture job. Default: OpenImageStep.
using OpenImageMaker = std::function<std::shared_ptr<Task>(const std::filesystem::path& file)>;
void SetOpenImageMaker(OpenImageMaker maker);
std::shared_ptr<Task> MakeOpenImage(const std::filesystem::path& file);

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

}  // namespace ViewerHooks
