#pragma once
// The sidebar part of the folder window: the sidebar MSidebar with the directory tree MDirList
// over the side preview (MPreviewM in grid mode, the side list MPreviewS in single view), the
// splitter MSidebarSepV between them, and the splitter MSideSep between the sidebar and the
// panel. Its step of the status pass (MUpdateSidebar) lays the sidebar out, keeps the tree on
// the folder shown and feeds the side preview; its handlers turn the tree, list and splitter
// events into viewer operations.
//
// Main thread only. The widgets are children of the content area (deleted with the window);
// this part is owned by the window and holds it by reference.
#include <QPointer>

#include <cstdint>
#include <memory>

class ControlAnchors;
class FolderViewerDirTree;
class FolderViewerSep;
class MivoFolderTreeListItem;
class OrvelFile;
class OrvelFolderListbox;
class QMimeData;
class QWidget;
class SideFilePreview;
class SidePreviewIF;
class ViewerStatus;
class ViewerWindowStatus;
class WinTabFolderView;

class FolderWindowSidebar {
 public:
  explicit FolderWindowSidebar(WinTabFolderView& window) : window_(window) {}

  // Makes the sidebar, its members and MSideSep in content, anchored in anchors.
  void Create(QWidget* content, ControlAnchors& anchors);
  // Binds the members' events to the handlers below.
  void AttachHandlers();

  // The members; each throws NilObjectException once its widget has gone.
  QWidget* Sidebar() const;
  SideFilePreview* PreviewM() const;
  FolderViewerSep* SidebarSepV() const;
  FolderViewerDirTree* DirList() const;
  OrvelFolderListbox* PreviewS() const;
  FolderViewerSep* SideSep() const;

  // With a state: shows the side preview of its mode (MPreviewS in single view, else
  // MPreviewM), hides the other and returns the one shown.
  SidePreviewIF* GetPreview(const std::shared_ptr<ViewerStatus>& status);

  // The sidebar step of the pass: lays out the sidebar, keeps the tree on the folder shown and
  // feeds the side preview the folder and the focus file (handed again whenever the sidebar
  // changed, or the file changed on disk since it was handed).
  void MUpdateSidebar(const std::shared_ptr<ViewerWindowStatus>& status, bool sidebarChanged,
                      const std::shared_ptr<OrvelFile>& focus);

  // The tree opened: it takes drags of local files and lists the volumes' folders.
  void MDirList_Open();
  // A row of the tree was selected: its folder is opened in the current tab unless it is the
  // folder shown.
  void MDirList_Change(const std::shared_ptr<MivoFolderTreeListItem>& item);
  // Files dropped on a tree row are moved into its folder, or copied where the drop's action
  // is a copy (copies into their own folder get free names). A row that holds no existing folder, or a drop without
  // local files, does nothing; a failure is shown by the copy engine and logged.
  void MDirList_DropObject(const QMimeData* item, int64_t row, Qt::DropAction action);
  // The side list was handed a file: its selected row follows the folder's focused item.
  void MPreviewS_FileChanged();
  // The side list's row changed: that item becomes the only selected and the focused one.
  void MPreviewS_Change();
  // The separators. Their limits and tops are the content area's coordinates: MSidebarSepV
  // moves between 100 and the sidebar's height less 100, MSideSep between 0 and the content's
  // width less 80, both as set at the press.
  void MSidebarSepV_Open();
  bool MSidebarSepV_MouseDown(int64_t x, int64_t y);
  void MSidebarSepV_MouseDrag(int64_t x, int64_t y);
  void MSideSep_Open();
  bool MSideSep_MouseDown(int64_t x, int64_t y);
  void MSideSep_MouseDrag(int64_t x, int64_t y);
  // Released at a left of 69 or less: the sidebar hides and keeps the width it had before the
  // drag, for the View menu to bring it back.
  void MSideSep_MouseUp(int64_t x, int64_t y);

  // A control's top in the content area's coordinates, and its move there.
  int ContentTop(const QWidget* control) const;
  void SetContentTop(QWidget* control, int top);

 private:
  WinTabFolderView& window_;
  QPointer<QWidget> content_;
  QPointer<QWidget> sidebar_;
  QPointer<SideFilePreview> previewM_;
  QPointer<FolderViewerSep> sidebarSepV_;
  QPointer<FolderViewerDirTree> dirList_;
  QPointer<OrvelFolderListbox> previewS_;
  QPointer<FolderViewerSep> sideSep_;
  // The width MSideSep's release gives back when it hides the sidebar.
  int64_t sidebarWidthAtPress_ = 0;
  // The changes the focus file had seen when the preview was last handed it.
  uint64_t previewChanges_ = 0;
};
