#pragma once
// The services through which the viewer and the libraries above it reach libraries built later
// (picture windows, picture output and printing, picture editing, search, renamer, slideshow,
// file information). Each service is a class whose own members are its "unavailable" default:
// a command writes a log row under the service's name and does nothing else, a query answers
// nothing, and IsAvailable() is false. Where the viewer already has a working default (the plain
// folder window, the picture open and save steps, the background queue, the plain search field,
// the save dialog) that default stays the service's behaviour until a library replaces it.
//
// The providing library installs its subclass from its registration (InstallableService::
// Install, kept for the run); a test installs a fake for the scope of the test. A menu item whose
// command needs a service is enabled only while IsAvailable() answers true. docs/architecture.md
// lists each service, its installer and its items. Main thread only.
#include "core/Coordinates.h"
#include "core/ServiceSlot.h"
#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// Writes the row of a default that has nothing to do it: "No service: <what>" under sender.
void LogMissingService(const QString& sender, const QString& what);

// The folder windows (the folder browser installs it).
class FolderWindowsService : public InstallableService<FolderWindowsService> {
 public:
  virtual ~FolderWindowsService() = default;
  virtual bool IsAvailable() const { return false; }
  // A viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
  virtual ViewerBaseWindow* NewViewerWindow();
};

// The picture viewer windows (picwindows).
class PictureWindowsService : public InstallableService<PictureWindowsService> {
 public:
  virtual ~PictureWindowsService() = default;
  virtual bool IsAvailable() const { return false; }
  // Opens each listed file in a picture viewer window, in order. Default: a log row.
  virtual void OpenBackground(const FList& files);
  // The windows' tab tables, one per window in their registry's order. Default: none.
  virtual std::vector<std::shared_ptr<ItemStatusTable>> PictureViewerTables() { return {}; }
  // Brings the window holding status to front with its tab selected. Default: false.
  virtual bool ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>&) { return false; }
  // Whether window is a picture viewer window. Default: false.
  virtual bool IsPictureViewerWindow(const QWidget*) const { return false; }
  // The file the window's viewer shows; nil when it shows none. Default: nil.
  virtual std::filesystem::path FileOf(const QWidget*) const { return {}; }
  // Rebuilds every picture viewer window (the theme change). Default: nothing.
  virtual void RefreshAll() {}
  // A file renamed on disk: the picture viewer tabs that show it take it under its new name
  // (titles, and the file they save to). Default: nothing.
  virtual void FileRenamed(const std::filesystem::path& /*from*/, const std::filesystem::path& /*to*/) {}
  // Their number, and closing the one at index (0 the oldest) asking the user: false when the
  // user refused (the quit). Default: none.
  virtual int64_t CountViewer() const { return 0; }
  virtual bool CloseViewerAt(int64_t) { return true; }
  // Their settings' start-up and save steps.
  virtual void InitPictureViewerSettings() {}
  virtual void SavePictureViewerSettings() {}
};

// Picture output and printing (export): exporters, the open and save steps of picture jobs,
// format conversion, printing, page setup, the clipboard window, web gallery and custom icons.
class PictureOutputService : public InstallableService<PictureOutputService> {
 public:
  virtual ~PictureOutputService() = default;
  // Whether the export library is there: the conversion, printing, page setup, clipboard, web
  // gallery and icon commands need it.
  virtual bool IsAvailable() const { return false; }
  // The commands that come on one by one as the library builds them.
  enum class Command { Conversion, Printing, Clipboard, HTMLPage, CustomIcon };
  // Whether that command's items are enabled; by default as IsAvailable().
  virtual bool CommandAvailable(Command) const { return IsAvailable(); }

  // An exporter from a format name or a settings text (OrvelGraphicsExporterIF::
  // SettingsDescription); UnsupportedFormatException for text it cannot read. Default:
  // DefaultGraphicsExporter.
  virtual std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text);
  // The exporter for a file's image type; null for a type the program does not write, with
  // whyNot (when given) saying so by the format's name ("GIF形式では保存できません"): a file never
  // gets another format's data under its name.
  std::shared_ptr<OrvelGraphicsExporterIF> ExporterFor(const std::filesystem::path& file, QString* whyNot = nullptr);
  // The step that writes a picture (its own, or the one handed in when null) to file with the
  // exporter (null: one for file's type; a type the program does not write fails the step); newFile: the file did not exist when the job was built;
  // metadataSource: the file the picture came from when it is written elsewhere, whose metadata
  // the written file keeps; a new file with a metadata source takes the source's place (a format
  // changed in place) and its permissions and user.* attributes. The step never asks for another
  // place: the caller chose this one. Its error code 0 means written. The one step every save
  // writes with: SavePictureStep, which writes the picture with its metadata in one atomic replace.
  // form: that of the file the picture was read from, read with it (none: the one carried in
  // with a picture handed in, else read at the write).
  virtual std::shared_ptr<Task> MakeSavePicture(const QImage& picture, const std::filesystem::path& file,
                                                const std::shared_ptr<OrvelGraphicsExporterIF>& exporter,
                                                bool newFile, const std::filesystem::path& metadataSource = {},
                                                const std::optional<PictureForm>& form = std::nullopt);
  // Where the picture commands post their jobs. Default: TaskMng::BackGround().
  virtual void PostToBackground(const std::shared_ptr<Task>& task);
  // Asks where to save picture, starting in folder with name suggested, writes it there and
  // answers the file written; nil when the user cancelled or the write failed (told). The
  // written file keeps the metadata of metadataSource (the file the picture came from; empty for
  // none) where its format can hold them; shownInPart: why the picture shows only part of that
  // file (empty for a whole picture). The one Save As, OrvelImgSaveMng::SavePictureAs: the
  // exporter of the chosen name's type (MakeExporter) writes while the user waits; a name of a
  // type the program does not write, a place that cannot be written and the source where a save
  // over it is refused are refused before anything is written, told, and the dialog asked again.
  // writtenForm, when given, gets the form of the file written, read on the worker that wrote it
  // (none when the write did not tell it). form: metadataSource's, read with the picture (its
  // turns since counted); none: read at the write.
  virtual std::filesystem::path SavePictureAs(const QImage& picture, const std::filesystem::path& folder,
                                              const QString& name, const std::filesystem::path& metadataSource,
                                              const QString& shownInPart = {},
                                              std::optional<PictureForm>* writtenForm = nullptr,
                                              const std::optional<PictureForm>& form = std::nullopt);

  // The batch format conversion dialog for the files. Default: a log row.
  virtual void ExportPictures(const std::vector<std::filesystem::path>& files);
  // Prints the folder as a contact sheet with cells for that icon size. Default: a log row.
  virtual void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize);
  // Opens the picture printing window for the files. Default: a log row.
  virtual void PrintImgFiles(const FList& files);
  // Prints one picture on one page after the print dialog. Default: a log row.
  virtual void PrintPicture(const QImage& picture);
  // The page setup dialog. Default: a log row.
  virtual void ShowPageSetup();
  // The clipboard window. Default: a log row.
  virtual void ShowClipboardWindow();
  // The task that writes the folder's web gallery into a new folder at destination. Default: null.
  virtual std::shared_ptr<Task> MakeHTMLPage(const std::filesystem::path& destination,
                                             const std::shared_ptr<OrvelFolder>& folder);
  // The icon options dialog for the entries: the icon maker with the chosen settings, null on
  // cancel. Default: null.
  virtual std::shared_ptr<Object> AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files);
  // The task that gives each entry a custom icon made with maker. Default: null.
  virtual std::shared_ptr<Task> MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                             const std::shared_ptr<Object>& maker);
};

// A menu item's availability test for one picture output command.
template <PictureOutputService::Command C>
bool OutputCommandAvailable() {
  return PictureOutputService::Get()->CommandAvailable(C);
}

// Picture editing and filters (picedit, with the filter engine of coreimage): one maker per edit
// of the Picture menu. Each task is made without a picture: the batch gives it each file's
// picture. An empty maker makes nothing and keeps its items disabled; a library adds its makers
// to the ones installed before it.
class PictureEditService : public InstallableService<PictureEditService> {
 public:
  virtual ~PictureEditService() = default;
  // Whether any maker is there.
  bool IsAvailable() const;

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
  // The custom filter of the filter menu's entry at index; null for none.
  std::function<std::shared_ptr<Object>(int64_t index)> PictureFilterMenuFilter;
  // A new filter object of the filter engine by its class name ("RbCIBloom", ...) with its
  // default parameters; null for a name it does not know.
  std::function<std::shared_ptr<Object>(const QString& className)> CoreImageFilterFactory;
  // The picture editing's start-up and save steps.
  std::function<void()> InitPicEditMng;
  std::function<void()> SavePicEditMng;
  // Makes the step that opens a picture file at the head of a picture job (batch edits, format
  // conversions, the single picture panel). Not a maker of edits: IsAvailable leaves it out.
  std::function<std::shared_ptr<Task>(const std::filesystem::path& file)> OpenImage;
  // OpenImage's step for file; OpenImageStep without one.
  std::shared_ptr<Task> MakeOpenImage(const std::filesystem::path& file) const;

  // The filter engine's menu items and the class of the filter each applies, in menu order
  // ("MPicCIBloom" applies "RbCIBloom").
  struct CoreImageCommand {
    const char* item;
    const char* filterClass;
  };
  static const std::vector<CoreImageCommand>& CoreImageCommands();
  // The custom filter of entry index, null when there is no custom filter source.
  std::shared_ptr<Object> PictureFilterMenuGetFilter(int64_t index) const;
  // A filter of the filter engine, null when there is no filter engine.
  std::shared_ptr<Object> MakeCoreImageFilter(const QString& className) const;
};

// Search and history (search): the toolbar search field, the folder history and the go-to-folder
// dialog.
class SearchService : public InstallableService<SearchService> {
 public:
  virtual ~SearchService() = default;
  // Whether the search library is there: the go-to-folder commands need it.
  virtual bool IsAvailable() const { return false; }
  // The folder window's search field as a child of parent. Default: a plain single-line field
  // carrying the search-field marker (IncrementalFileSearchIF), so that the find command still
  // finds it.
  virtual QWidget* MakeSearchField(QWidget* parent);
  // The go-to-folder dialog on parent (may be null) with base for relative paths: the chosen
  // folder, nil on cancel. Default: a log row and nil.
  virtual std::filesystem::path OpenSelector(QWidget* parent, const std::filesystem::path& base);
  // Records a shown folder at the head of the history. Default: nothing, and no log row (every
  // folder a grid shows passes here).
  virtual void HistorySearchAdd(const std::filesystem::path&) {}
  // The history's number of entries and the path of entry i (0 the most recent; nil out of
  // range). Default: no entries.
  virtual int64_t HistoryCount() { return 0; }
  virtual std::filesystem::path HistoryPathAtIndex(int64_t) { return {}; }
  // The history's save step.
  virtual void SaveHistorySearch() {}
};

// The batch renamer (renamer).
class RenamerService : public InstallableService<RenamerService> {
 public:
  virtual ~RenamerService() = default;
  virtual bool IsAvailable() const { return false; }
  // A new job with these files (possibly none), its file list window shown. Default: a log row.
  virtual void OpenRenamer(const std::vector<std::filesystem::path>& files);
  virtual void InitRenamerMng() {}
  virtual void SaveRenamerMng() {}
};

// The slideshow (slideshow).
class SlideshowService : public InstallableService<SlideshowService> {
 public:
  virtual ~SlideshowService() = default;
  virtual bool IsAvailable() const { return false; }
  // The slideshow of the folder's pictures from its first selected item. Default: a log row.
  virtual void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder);
  // The slideshow of a list of files from its first (the picture viewer's tabs). Default: a log row.
  virtual void OpenFileSlideshow(const std::shared_ptr<OFList>& files);
  // The slideshow settings dialog. Default: a log row.
  virtual void ShowSlideshowSettings();
};

// File information (fileinfo): the file information window and the quick preview panel.
class FileInfoService : public InstallableService<FileInfoService> {
 public:
  virtual ~FileInfoService() = default;
  virtual bool IsAvailable() const { return false; }
  // Opens (true) or closes (false) the file information window. Default: a log row.
  virtual void FInfoViewer_SetVisible(bool show);
  // Whether the window shows. Default: false.
  virtual bool FInfoViewer_GetVisible() { return false; }
  // The quick preview panel of one item. Default: never shown; Show writes a log row.
  virtual bool QuickLook_IsShown() { return false; }
  virtual void QuickLook_Show(const std::filesystem::path& item);
  virtual void QuickLook_Hide() {}
  virtual void InitFileInfoMng() {}
  virtual void InitFInfoViewer() {}
  // Told after every FInfoViewer_SetTarget, with the file just stored: an open window shows it.
  // Default: nothing.
  virtual void FInfoViewer_TargetChanged(const std::shared_ptr<OrvelFile>&) {}

  // The file the window describes; kept here (null at start), whichever service is installed,
  // so that a window opened later shows the file that was set last. Setting it stores the file,
  // then tells the service in use (FInfoViewer_TargetChanged).
  static std::shared_ptr<OrvelFile> FInfoViewer_GetTarget();
  static void FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file);
};
