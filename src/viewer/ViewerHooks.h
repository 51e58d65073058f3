#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class FList;
class OrvelFolder;
class OrvelGraphicsExporterIF;
class QWidget;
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

// Opens (true) or closes (false) the file information window.
using VisibilityFunction = std::function<void(bool show)>;
void SetFInfoViewerSetVisible(VisibilityFunction function);
void FInfoViewer_SetVisible(bool show);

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

}  // namespace ViewerHooks
