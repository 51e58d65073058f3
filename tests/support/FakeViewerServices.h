/*
 * Routes the viewer's virtual calls into std::function members that a test fills in. A service
 * override looks at its member at the moment of the call: a set one gets the arguments and its
 * result goes back as it is, while an unset one leads either to the base class or to a fixed
 * neutral answer such as false, 0, an empty path or no action. The window class does the same for
 * its events, and also notes panel requests in a list before passing them to its base. The fakes
 * share no state with one another, and members within one fake are independent, so a test that
 * needs a setter and a getter to agree must link them through its own captured variables.
 */
#pragma once
// Scripted stand-ins for the viewer's services (viewer/ViewerServices.h): each member the test
// sets replaces the service's default, the rest keep it; IsAvailable() is true once a command or
// step the service is needed for is set (a fake that only records posted jobs leaves the items
// as they are). A test installs one for its scope: `ServiceScope scope = S::Install(fake);`.
// Header only: include it from a test binary that links the viewer.
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerServices.h"

#include "support/FakeFileServices.h"

#include "files/FList.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace TestSupport {

namespace fakes_detail {
using Path = std::filesystem::path;
using Paths = std::vector<Path>;
}  // namespace fakes_detail

// A plain folder window whose hooks the test sets; an unset one keeps the base's answer.
class ProbeViewerWindow : public ViewerBaseWindow {
 public:
  // The opened, statusChanged, redrawRequired and panelRedraw hooks only listen. Their overrides
  // do nothing else, set or unset, and do not go on to the base.
  std::function<void(const std::shared_ptr<ViewerInterface>&)> opened;
  std::function<void(const std::shared_ptr<ViewerWindowStatus>&)> statusChanged;
  std::function<void(const std::shared_ptr<ViewerWindowStatus>&)> redrawRequired;
  // Called afresh for every request, so a test can change the visible range between two steps by
  // changing what the function captured.
  std::function<Coordinates::sRange()> viewRange;
  std::function<Coordinates::sSize()> viewCount;
  // Unset means there is no editor: the override answers null itself and does not ask the base.
  std::function<MivoImgEditor*()> viewEditor;
  std::function<void(int64_t)> panelRedraw;
  // The panels' requests, by name ("Open", "Trash", "Rename", "QuickLook", "ShowGrid",
  // "NewPicture"), each then answered as the base answers it.
  QStringList requests;

  // The name goes into requests before the base runs, so it is recorded whatever the base then
  // does, and a request made from within the base's handling comes after it in the list.
  void PanelRequest_Open() override {
    requests << QStringLiteral("Open");
    ViewerBaseWindow::PanelRequest_Open();
  }
  void PanelRequest_Trash() override {
    requests << QStringLiteral("Trash");
    ViewerBaseWindow::PanelRequest_Trash();
  }
  // Only the name is kept, not the item: two renames of different files leave "Rename" twice in
  // requests.
  void PanelRequest_Rename(const std::shared_ptr<OrvelFile>& item) override {
    requests << QStringLiteral("Rename");
    ViewerBaseWindow::PanelRequest_Rename(item);
  }
  void PanelRequest_QuickLook() override {
    requests << QStringLiteral("QuickLook");
    ViewerBaseWindow::PanelRequest_QuickLook();
  }
  void PanelRequest_ShowGrid() override {
    requests << QStringLiteral("ShowGrid");
    ViewerBaseWindow::PanelRequest_ShowGrid();
  }
  // The picture is passed on to the base but not stored, so requests tells that one was asked for,
  // not which.
  void PanelRequest_NewPicture(const QImage& picture) override {
    requests << QStringLiteral("NewPicture");
    ViewerBaseWindow::PanelRequest_NewPicture(picture);
  }

 protected:
  // The event overrides are protected here, unlike the panel requests above, so a test reaches
  // them through the base's own flow and not by calling them on this class.
  void Event_ViewerOpen(const std::shared_ptr<ViewerInterface>& viewer) override {
    if (opened) opened(viewer);
  }
  void Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) override {
    if (statusChanged) statusChanged(status);
  }
  void Event_ViewerRedrawReqired(const std::shared_ptr<ViewerWindowStatus>& status) override {
    if (redrawRequired) redrawRequired(status);
  }
  // A set viewRange replaces the base's answer completely. The range and the count are scripted
  // separately, so a test that sets just one mixes its own value with the base's.
  Coordinates::sRange Event_RequestViewRange() override {
    return viewRange ? viewRange() : ViewerBaseWindow::Event_RequestViewRange();
  }
  Coordinates::sSize Event_RequestViewCount() override {
    return viewCount ? viewCount() : ViewerBaseWindow::Event_RequestViewCount();
  }
  MivoImgEditor* Event_RequestViewEditor() override { return viewEditor ? viewEditor() : nullptr; }
  void Event_RequestPanelRedraw(int64_t index) override {
    if (panelRedraw) panelRedraw(index);
  }
};

// Available exactly when newWindow is set. A null returned by newWindow is handed to the caller
// and does not fall back to the base.
struct FakeFolderWindows : FolderWindowsService {
  std::function<ViewerBaseWindow*()> newWindow;
  // The explicit bool() is needed because std::function converts to bool only explicitly, and a
  // return statement does not count as a condition.
  bool IsAvailable() const override { return bool(newWindow); }
  ViewerBaseWindow* NewViewerWindow() override {
    return newWindow ? newWindow() : FolderWindowsService::NewViewerWindow();
  }
};

// Only openBackground and isPictureViewerWindow make this service available. With just tables or
// fileOf set, those calls are answered by the script but IsAvailable() stays false.
struct FakePictureWindows : PictureWindowsService {
  std::function<void(const FList&)> openBackground;
  std::function<std::vector<std::shared_ptr<ItemStatusTable>>()> tables;
  std::function<bool(const std::shared_ptr<ItemStatus>&)> activate;
  std::function<bool(const QWidget*)> isPictureViewerWindow;
  std::function<fakes_detail::Path(const QWidget*)> fileOf;
  std::function<void()> refreshAll;
  std::function<void(const fakes_detail::Path&, const fakes_detail::Path&)> fileRenamed;
  bool IsAvailable() const override { return bool(openBackground) || bool(isPictureViewerWindow); }
  void OpenBackground(const FList& files) override {
    openBackground ? openBackground(files) : PictureWindowsService::OpenBackground(files);
  }
  std::vector<std::shared_ptr<ItemStatusTable>> PictureViewerTables() override {
    return tables ? tables() : PictureWindowsService::PictureViewerTables();
  }
  // Unset answers false, that no window was activated, without asking the base.
  bool ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>& status) override {
    return activate ? activate(status) : false;
  }
  bool IsPictureViewerWindow(const QWidget* window) const override {
    return isPictureViewerWindow ? isPictureViewerWindow(window) : false;
  }
  // Independent of IsPictureViewerWindow: a test that scripts a window as a picture viewer gets an
  // empty path for it until fileOf is set too.
  fakes_detail::Path FileOf(const QWidget* window) const override {
    return fileOf ? fileOf(window) : fakes_detail::Path();
  }
  void RefreshAll() override {
    if (refreshAll) refreshAll();
  }
  void FileRenamed(const fakes_detail::Path& from, const fakes_detail::Path& to) override {
    if (fileRenamed) fileRenamed(from, to);
  }
};

struct FakePictureOutput : PictureOutputService {
  std::function<std::shared_ptr<OrvelGraphicsExporterIF>(const QString&)> makeExporter;
  // The last argument is newFile. The override's metadata source and form have no place in this
  // signature, so a test cannot check them here.
  std::function<std::shared_ptr<Task>(const QImage&, const fakes_detail::Path&,
                                      const std::shared_ptr<OrvelGraphicsExporterIF>&, bool)>
      makeSavePicture;
  // A set post receives the task in place of the base. Nothing here runs it, so a test that needs
  // the task's effect must run it from its own function.
  std::function<void(const std::shared_ptr<Task>&)> post;
  // Gets the picture, the folder and the proposed name; the path it returns becomes the answer of
  // SavePictureAs.
  std::function<fakes_detail::Path(const QImage&, const fakes_detail::Path&, const QString&)> savePictureAs;
  std::function<void(const fakes_detail::Paths&)> exportPictures;
  std::function<void(const std::shared_ptr<OrvelFolder>&, int64_t)> printFolder;
  std::function<void(const FList&)> printFiles;
  std::function<void(const QImage&)> printPicture;
  std::function<void()> pageSetup;
  std::function<void()> clipboardWindow;
  std::function<std::shared_ptr<Task>(const fakes_detail::Path&, const std::shared_ptr<OrvelFolder>&)> htmlPage;
  std::function<std::shared_ptr<Object>(QWidget*, const std::vector<std::shared_ptr<OrvelFile>>&)> askIconMaker;
  std::function<std::shared_ptr<Task>(const std::vector<std::shared_ptr<OrvelFile>>&, const std::shared_ptr<Object>&)>
      iconTask;

  // The exporter, save and post members are left out on purpose of the test: with only post set
  // this is false, and setting printPicture as well makes it true. The || operands count as
  // conditions, so no bool() is needed.
  bool IsAvailable() const override {
    return exportPictures || printFolder || printFiles || printPicture || pageSetup || clipboardWindow || htmlPage ||
           askIconMaker || iconTask;
  }
  // Per command; unset: as IsAvailable().
  std::function<bool(Command)> commandAvailable;
  // A set commandAvailable decides alone and leaves IsAvailable() unchanged. Unset, a single
  // scripted command makes all of them available: with just printPicture set, every command
  // answers true.
  bool CommandAvailable(Command command) const override {
    return commandAvailable ? commandAvailable(command) : IsAvailable();
  }
  std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text) override {
    return makeExporter ? makeExporter(text) : PictureOutputService::MakeExporter(text);
  }
  // The metadata source and the form reach only the service's own step.
  std::shared_ptr<Task> MakeSavePicture(const QImage& picture, const fakes_detail::Path& file,
                                        const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool newFile,
                                        const fakes_detail::Path& metadataSource,
                                        const std::optional<PictureForm>& form) override {
    return makeSavePicture ? makeSavePicture(picture, file, exporter, newFile)
                           : PictureOutputService::MakeSavePicture(picture, file, exporter, newFile, metadataSource, form);
  }
  void PostToBackground(const std::shared_ptr<Task>& task) override {
    post ? post(task) : PictureOutputService::PostToBackground(task);
  }
  // When savePictureAs is set, writtenForm is not touched, so the caller's optional keeps the
  // value it had before the call.
  fakes_detail::Path SavePictureAs(const QImage& picture, const fakes_detail::Path& folder, const QString& name,
                                   const fakes_detail::Path& metadataSource, const QString& shownInPart,
                                   std::optional<PictureForm>* writtenForm,
                                   const std::optional<PictureForm>& form) override {
    return savePictureAs ? savePictureAs(picture, folder, name)
                         : PictureOutputService::SavePictureAs(picture, folder, name, metadataSource, shownInPart,
                                                               writtenForm, form);
  }
  void ExportPictures(const fakes_detail::Paths& files) override {
    exportPictures ? exportPictures(files) : PictureOutputService::ExportPictures(files);
  }
  void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize) override {
    printFolder ? printFolder(folder, iconSize) : PictureOutputService::PrintOrvelFolder(folder, iconSize);
  }
  void PrintImgFiles(const FList& files) override {
    printFiles ? printFiles(files) : PictureOutputService::PrintImgFiles(files);
  }
  void PrintPicture(const QImage& picture) override {
    printPicture ? printPicture(picture) : PictureOutputService::PrintPicture(picture);
  }
  void ShowPageSetup() override { pageSetup ? pageSetup() : PictureOutputService::ShowPageSetup(); }
  void ShowClipboardWindow() override {
    clipboardWindow ? clipboardWindow() : PictureOutputService::ShowClipboardWindow();
  }
  std::shared_ptr<Task> MakeHTMLPage(const fakes_detail::Path& destination,
                                     const std::shared_ptr<OrvelFolder>& folder) override {
    return htmlPage ? htmlPage(destination, folder) : PictureOutputService::MakeHTMLPage(destination, folder);
  }
  std::shared_ptr<Object> AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files) override {
    return askIconMaker ? askIconMaker(parent, files) : PictureOutputService::AskIconMaker(parent, files);
  }
  std::shared_ptr<Task> MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                     const std::shared_ptr<Object>& maker) override {
    return iconTask ? iconTask(files, maker) : PictureOutputService::MakeIconTask(files, maker);
  }
};

// Becomes available through openSelector or saveHistory; the search field and the other history
// members alone do not do it.
struct FakeSearch : SearchService {
  std::function<QWidget*(QWidget*)> searchField;
  std::function<fakes_detail::Path(QWidget*, const fakes_detail::Path&)> openSelector;
  std::function<void(const fakes_detail::Path&)> historyAdd;
  std::function<int64_t()> historyCount;
  std::function<fakes_detail::Path(int64_t)> historyPath;
  std::function<void()> saveHistory;
  bool IsAvailable() const override { return bool(openSelector) || bool(saveHistory); }
  QWidget* MakeSearchField(QWidget* parent) override {
    return searchField ? searchField(parent) : SearchService::MakeSearchField(parent);
  }
  fakes_detail::Path OpenSelector(QWidget* parent, const fakes_detail::Path& base) override {
    return openSelector ? openSelector(parent, base) : SearchService::OpenSelector(parent, base);
  }
  void HistorySearchAdd(const fakes_detail::Path& folder) override {
    if (historyAdd) historyAdd(folder);
  }
  // The count and the paths are not tied together. With historyCount answering 2 and historyPath
  // unset, both entries come back as empty paths.
  int64_t HistoryCount() override { return historyCount ? historyCount() : 0; }
  fakes_detail::Path HistoryPathAtIndex(int64_t index) override {
    return historyPath ? historyPath(index) : fakes_detail::Path();
  }
  void SaveHistorySearch() override {
    if (saveHistory) saveHistory();
  }
};

// The two members differ when unset: opening goes to the base, while saving does nothing at all.
struct FakeRenamer : RenamerService {
  std::function<void(const fakes_detail::Paths&)> openRenamer;
  std::function<void()> saveRenamer;
  bool IsAvailable() const override { return bool(openRenamer) || bool(saveRenamer); }
  void OpenRenamer(const fakes_detail::Paths& files) override {
    openRenamer ? openRenamer(files) : RenamerService::OpenRenamer(files);
  }
  void SaveRenamerMng() override {
    if (saveRenamer) saveRenamer();
  }
};

// Setting one of the three members is enough for the whole service to count as available; the
// unset ones still go to the base.
struct FakeSlideshow : SlideshowService {
  std::function<void(const std::shared_ptr<OrvelFolder>&)> openSlideshow;
  std::function<void(const std::shared_ptr<OFList>&)> openFileSlideshow;
  std::function<void()> settings;
  bool IsAvailable() const override { return openSlideshow || openFileSlideshow || settings; }
  void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder) override {
    openSlideshow ? openSlideshow(folder) : SlideshowService::OpenSlideshow(folder);
  }
  void OpenFileSlideshow(const std::shared_ptr<OFList>& files) override {
    openFileSlideshow ? openFileSlideshow(files) : SlideshowService::OpenFileSlideshow(files);
  }
  void ShowSlideshowSettings() override { settings ? settings() : SlideshowService::ShowSlideshowSettings(); }
};

// Showing and asking are separate scripts. After FInfoViewer_SetVisible(true),
// FInfoViewer_GetVisible() still answers false unless getVisible is set to report it, and the same
// holds for quickLookShow and quickLookShown.
struct FakeFileInfo : FileInfoService {
  std::function<void(bool)> setVisible;
  std::function<bool()> getVisible;
  std::function<bool()> quickLookShown;
  std::function<void(const fakes_detail::Path&)> quickLookShow;
  std::function<void()> quickLookHide;
  bool IsAvailable() const override { return bool(setVisible) || bool(quickLookShow); }
  void FInfoViewer_SetVisible(bool show) override {
    setVisible ? setVisible(show) : FileInfoService::FInfoViewer_SetVisible(show);
  }
  bool FInfoViewer_GetVisible() override { return getVisible ? getVisible() : false; }
  bool QuickLook_IsShown() override { return quickLookShown ? quickLookShown() : false; }
  void QuickLook_Show(const fakes_detail::Path& item) override {
    quickLookShow ? quickLookShow(item) : FileInfoService::QuickLook_Show(item);
  }
  // Unset, hiding does nothing, whereas showing without a script goes to the base.
  void QuickLook_Hide() override {
    if (quickLookHide) quickLookHide();
  }
};

}  // namespace TestSupport
