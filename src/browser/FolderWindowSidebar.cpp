/*
 * Builds the directory tree, the two alternative side previews and the two splitters, then keeps
 * them in step with the viewer. A splitter drag resizes no neighbour itself: it writes
 * PreviewboxSize or SidebarWidth into the window status and asks for a redraw, and MUpdateSidebar
 * lays the widgets out from the status. Selections in the tree or the side list go to the viewer,
 * and a selection that already matches what it shows is dropped, which stops echoes. Create must
 * run before AttachHandlers, which dereferences the widgets.
 */
#include "browser/FolderWindowSidebar.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerSep.h"
#include "browser/FolderWindowMembers.h"
#include "browser/SideFilePreview.h"
#include "browser/WinTabFolderView.h"

#include "core/ErrMng.h"
#include "fileops/CopyMoveExecutor.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/PathIdentity.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileUrlList.h"
#include "panels/OrvelFolderListbox.h"
#include "panels/SidePreviewIF.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoFolderTreeListItem.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>

using FolderWindowMembers::Made;
using FolderWindowMembers::Present;

namespace {

FolderViewerSep* Separator(QWidget* parent, const char* name, const QRect& rect) {
  auto* sep = Made(new FolderViewerSep(parent), name, rect, true);
  sep->DragMinX = 0;
  sep->DragMinY = 0;
  sep->DragMaxX = FolderWindowMembers::kMaxSize;
  sep->DragMaxY = FolderWindowMembers::kMaxSize;
  sep->IsLockX = false;
  sep->IsLockY = false;
  sep->ShouldMoveWindow = false;
  sep->setFocusPolicy(Qt::NoFocus);
  return sep;
}

// MSideSep let go at this left or less hides the sidebar rather than leave a sliver of it.
constexpr int64_t kSidebarHideLeft = 69;

// The local files a drag carries, in order.
std::vector<std::filesystem::path> DraggedLocalFiles(const QMimeData* data) { return FileUrlList::Files(data); }

bool CarriesLocalFiles(const QMimeData* data) { return !FileUrlList::Files(data).empty(); }

}  // namespace


// The rectangles are starting places that MUpdateSidebar corrects. MSideSep is a child of content,
// not of the sidebar, so it stays within reach while the sidebar is hidden and a drag can bring
// the sidebar back.
void FolderWindowSidebar::Create(QWidget* content, ControlAnchors& anchors) {
  content_ = content;
  sidebar_ = Made(new QWidget(content), "MSidebar", QRect(0, 90, 125, 380), false);
  sidebar_->setFocusPolicy(Qt::NoFocus);
  previewM_ = Made(new SideFilePreview(sidebar_), "MPreviewM", QRect(0, 217, 125, 163), true);
  previewM_->setFocusPolicy(Qt::NoFocus);
  sidebarSepV_ = Separator(sidebar_, "MSidebarSepV", QRect(-1, 193, 127, 10));
  dirList_ = Made(new FolderViewerDirTree(sidebar_), "MDirList", QRect(0, 0, 126, 177), true);
  dirList_->SpringDelayMillSec = 1000;
  dirList_->SaveExpanded = false;
  dirList_->ShouldRestoreOnDragExit = false;
  previewS_ = Made(new OrvelFolderListbox(sidebar_), "MPreviewS", QRect(0, 193, 125, 100), false);
  sideSep_ = Separator(content, "MSideSep", QRect(132, 78, 10, 392));
  for (QWidget* member : std::initializer_list<QWidget*>{previewM_, sidebarSepV_, dirList_, previewS_})
    anchors.Anchor(member, ControlAnchors::Left | ControlAnchors::Right);
  anchors.Anchor(sideSep_, ControlAnchors::Top | ControlAnchors::Bottom);
}

void FolderWindowSidebar::AttachHandlers() {
  sidebarSepV_->Open = [this] { MSidebarSepV_Open(); };
  sidebarSepV_->MouseDown = [this](int64_t x, int64_t y) { return MSidebarSepV_MouseDown(x, y); };
  sidebarSepV_->MouseDrag = [this](int64_t x, int64_t y) { MSidebarSepV_MouseDrag(x, y); };
  sideSep_->Open = [this] { MSideSep_Open(); };
  sideSep_->MouseDown = [this](int64_t x, int64_t y) { return MSideSep_MouseDown(x, y); };
  sideSep_->MouseDrag = [this](int64_t x, int64_t y) { MSideSep_MouseDrag(x, y); };
  sideSep_->MouseUp = [this](int64_t x, int64_t y) { MSideSep_MouseUp(x, y); };
  dirList_->Open = [this] { MDirList_Open(); };
  dirList_->Change = [this](const MivoFolderTreeListItem::Ptr& item) { MDirList_Change(item); };
  dirList_->DropObject = [this](const QMimeData* item, int64_t row, Qt::DropAction action) {
    MDirList_DropObject(item, row, action);
  };
  previewS_->FileChanged = [this] { MPreviewS_FileChanged(); };
  previewS_->Change = [this] { MPreviewS_Change(); };
}

QWidget* FolderWindowSidebar::Sidebar() const { return Present(sidebar_, "MSidebar"); }
SideFilePreview* FolderWindowSidebar::PreviewM() const { return Present(previewM_, "MPreviewM"); }
FolderViewerSep* FolderWindowSidebar::SidebarSepV() const { return Present(sidebarSepV_, "MSidebarSepV"); }
FolderViewerDirTree* FolderWindowSidebar::DirList() const { return Present(dirList_, "MDirList"); }
OrvelFolderListbox* FolderWindowSidebar::PreviewS() const { return Present(previewS_, "MPreviewS"); }
FolderViewerSep* FolderWindowSidebar::SideSep() const { return Present(sideSep_, "MSideSep"); }

// A null status counts as grid mode. The pointers are read directly instead of through PreviewM
// and PreviewS, so a widget that has gone is skipped, and null is returned rather than an
// exception thrown.
SidePreviewIF* FolderWindowSidebar::GetPreview(const std::shared_ptr<ViewerStatus>& status) {
  const bool single = status && status->SingleView;
  SidePreviewIF* shown = single ? static_cast<SidePreviewIF*>(previewS_.data()) : previewM_.data();
  SidePreviewIF* hidden = single ? static_cast<SidePreviewIF*>(previewM_.data()) : previewS_.data();
  if (hidden) hidden->ViewObject()->hide();
  if (shown) shown->ViewObject()->show();
  return shown;
}

// The preview takes its height first, the tree gets what is left, and the splitter goes under the
// tree. With a sidebar 380 high, PreviewboxSize 163 and a splitter 10 high, the preview starts 217
// below the sidebar's top and the tree is 380 - 163 - 10 = 207 high. With the tree at the
// sidebar's top, the splitter then fills 207 to 217 and meets the preview.
void FolderWindowSidebar::MUpdateSidebar(const std::shared_ptr<ViewerWindowStatus>& status, bool sidebarChanged,
                                     const std::shared_ptr<OrvelFile>& focus) {
  const std::shared_ptr<ViewerStatus> current = status->GetStatus();
  SidePreviewIF* preview = GetPreview(current);
  QWidget* box = preview->ViewObject();
  bool force = sidebarChanged;
  // Tops are the content area's, whatever the control's parent.
  const int sidebarTop = ContentTop(sidebar_);
  const int sidebarHeight = sidebar_->height();
  // At least 100 pixels stay for the tree and the splitter: a stored 350 in a sidebar 380 high
  // gives 280. The inner max keeps the upper bound from falling below 0, which std::clamp does not
  // permit.
  const int boxHeight = static_cast<int>(std::clamp<int64_t>(status->PreviewboxSize, 0, std::max(0, sidebarHeight - 100)));
  if (box->height() != boxHeight) {
    box->resize(box->width(), boxHeight);
    box->setVisible(boxHeight > 0);
    force = true;
  }
  // Read back from the widget, since Qt bounds a resize by the widget's minimum and maximum sizes.
  const int boxTop = sidebarTop + sidebarHeight - box->height();
  if (ContentTop(box) != boxTop) SetContentTop(box, boxTop);
  const int treeHeight = sidebarHeight - box->height() - sidebarSepV_->height();
  if (dirList_->height() != treeHeight) dirList_->resize(dirList_->width(), treeHeight);
  const int sepTop = ContentTop(dirList_) + treeHeight;
  if (ContentTop(sidebarSepV_) != sepTop) SetContentTop(sidebarSepV_, sepTop);
  const Coordinates::sRect r = status->GetSidebarRect();
  if (sideSep_->x() != r.x + r.w) sideSep_->move(static_cast<int>(r.x + r.w), sideSep_->y());
  if (ContentTop(sideSep_) != r.y || sideSep_->height() != r.h) {
    SetContentTop(sideSep_, static_cast<int>(r.y));
    sideSep_->resize(sideSep_->width(), static_cast<int>(r.h));
  }

  const std::shared_ptr<OrvelFolder> folder = current ? current->Folder : nullptr;
  if (!folder) return;
  // The tree follows the folder shown; paths compare exactly ("Photos" and "photos" are two
  // folders). A shown folder that is gone leaves a selected row where it is.
  const std::filesystem::path selected = dirList_->GetFolderItem();
  if (selected.empty() || (folder->Exists() && selected != folder->FolderItem())) {
    dirList_->UpdateList();
    dirList_->SetFolderItem(folder->FolderItem());
  }
  // Compared as objects, not as paths: a new OrvelFolder for the same path is handed over as a new
  // folder.
  if (preview->GetFolder() == folder)
    preview->UpdateFolder();
  else
    preview->SetFolder(folder);
  // A file rewritten in place stays the same item: a change its item found asks for its new
  // picture.
  const uint64_t changes = focus ? focus->Changes() : 0;
  // The same file object going from 3 changes to 4 still equals the target, but 4 differs from the
  // stored 3, so SetFile runs again. A null focus counts as 0 changes and is handed over while the
  // preview has a target.
  if (preview->GetTarget() != focus || force || changes != previewChanges_) {
    previewChanges_ = changes;
    preview->SetFile(focus);
  }
}

void FolderWindowSidebar::MDirList_Change(const std::shared_ptr<MivoFolderTreeListItem>& item) {
  const QString sender = QStringLiteral("WinTabFolderView.MDirList");
  if (!item || item->FolderItem().empty()) {
    ErrMng::LogError(sender, QStringLiteral("Invalid Folder : Item = Nil"));
    return;
  }
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  const std::shared_ptr<OrvelFolder> folder = OrvelFolderMng::NewOrvelFolderForMainView(item->FolderItem());
  if (!folder || folder->FolderItem().empty()) {
    ErrMng::LogError(sender, QStringLiteral("Invalid Folder : OF.FolderItem = Nil"));
    return;
  }
  const std::shared_ptr<ViewerStatus> current = viewer->Status()->GetStatus();
  const std::shared_ptr<OrvelFolder> shown = current ? current->Folder : nullptr;
  // Selecting the row of the folder already shown ends here, so a selection that merely follows
  // the viewer opens nothing. A shown folder that no longer exists does not stop the change, even
  // at the same path.
  if (shown && shown->Exists() && shown->FolderItem() == folder->FolderItem()) {
    ErrMng::LogError(sender, QStringLiteral("Skip Change : F = ") + folder->DisplayName());
    return;
  }
  viewer->Open(folder);
  viewer->Redraw();
}

// A direct child of the content needs no conversion. For the others the parent's offset is added:
// y 193 in a sidebar 90 below the content's top gives 283. Qt's mapTo requires content_ to be an
// ancestor of the parent.
int FolderWindowSidebar::ContentTop(const QWidget* control) const {
  const QWidget* parent = control->parentWidget();
  return control->y() + (parent && parent != content_ ? parent->mapTo(content_, QPoint(0, 0)).y() : 0);
}

// ContentTop less y is the parent's offset, so a wanted top of 300 with an offset of 90 moves the
// control to y 210.
void FolderWindowSidebar::SetContentTop(QWidget* control, int top) {
  control->move(control->x(), top - (ContentTop(control) - control->y()));
}

void FolderWindowSidebar::MDirList_Open() {
  // A refused drag answers true.
  dirList_->DragEnter = [](const QMimeData* item, Qt::DropAction) { return !CarriesLocalFiles(item); };
  dirList_->setAcceptDrops(true);
  dirList_->Init(false);
}

void FolderWindowSidebar::MDirList_DropObject(const QMimeData* item, int64_t row, Qt::DropAction action) {
  const auto node = std::dynamic_pointer_cast<MivoFolderTreeListItem>(dirList_->GetItemForRow(row));
  if (!node) return;
  const std::vector<std::filesystem::path> files = DraggedLocalFiles(item);
  const std::filesystem::path dest = node->FolderItem();
  if (!FileFacts::IsFolder(dest)) return;
  // Nothing of ours to move: no failure to report either.
  if (files.empty()) return;
  // Captures dest by value and leaves this out: the completion callback can run after this handler
  // has returned, when a reference to its locals would dangle.
  const auto logFailure = [dest](const QString& reason) {
    ErrMng::LogError(QStringLiteral("WinTabFolderView.MDirList.DropObject"),
                     QStringLiteral("ファイルの移動に失敗しました(to=") + QFile::decodeName(dest.c_str()) +
                         QStringLiteral(")") + reason);
  };
  // An exception while the run is being started is caught here; a failure of the run itself
  // arrives later as a non-zero code.
  try {
    // An action other than a copy is carried out as a move, without renaming. For a copy, the
    // first file's folder decides for the whole drop: /a/x dropped on /a asks for free names,
    // dropped on /b it does not.
    const bool copy = action == Qt::CopyAction;
    // Copies into the folder they already lie in get free names.
    const bool rename = copy && PathIdentity::Same(files.front().parent_path(), dest);
    // The run goes on on a worker; a failure is logged once it is over.
    CopyMoveExecutor::CopyMove(files, dest, copy, rename, true, [logFailure](int code) {
      if (code != 0) logFailure(QString());
    });
  } catch (const std::exception& e) {
    logFailure(QStringLiteral(": ") + ErrMng::ExceptionText(e));
  }
}

// With item 3 focused this selects row 2. If the list then reports a change, MPreviewS_Change
// turns row 2 back into item 3, finds it focused and stops.
void FolderWindowSidebar::MPreviewS_FileChanged() {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  // The list's rows are the folder's items in order: row n - 1 is item n.
  previewS_->SetListIndex(viewer->Folder()->GetFocusedNum() - 1);
}

void FolderWindowSidebar::MPreviewS_Change() {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  const int64_t n = previewS_->ListIndex() + 1;
  // The row the list was just moved to: the echo of MPreviewS_FileChanged ends here.
  if (viewer->Folder()->GetFocusedNum() == n) return;
  if (viewer->SelectAtNum(n, false, true)) viewer->Redraw();
}

void FolderWindowSidebar::MSidebarSepV_Open() {
  sidebarSepV_->IsLockX = true;
  sidebarSepV_->DragMinY = 100 - (ContentTop(sidebarSepV_) - sidebarSepV_->y());
}

bool FolderWindowSidebar::MSidebarSepV_MouseDown(int64_t, int64_t) {
  // Before the viewer opens there is nowhere to store a size: no drag.
  if (!window_.VIF()) return false;
  // The canvas moves in its parent's coordinates; the limits are the content's.
  const int parentTop = ContentTop(sidebarSepV_) - sidebarSepV_->y();
  sidebarSepV_->DragMinY = 100 - parentTop;
  sidebarSepV_->DragMaxY = sidebar_->height() - 100 - parentTop;
  return true;
}

// The preview gets the space from the splitter's lower edge to the content's bottom. In a content
// 470 high, a splitter 10 high at 283 gives 177. For a sidebar from 90 to 470, MUpdateSidebar then
// makes the tree 380 - 177 - 10 = 193 high and puts the splitter back at 283. The viewer is not
// checked because the press is refused without one.
void FolderWindowSidebar::MSidebarSepV_MouseDrag(int64_t, int64_t) {
  const std::shared_ptr<ViewerWindowStatus> status = window_.VIF()->Status();
  const int64_t h = content_->height() - (ContentTop(sidebarSepV_) + sidebarSepV_->height());
  if (h == status->PreviewboxSize) return;
  status->PreviewboxSize = h;
  window_.VIF()->Redraw();
}

void FolderWindowSidebar::MSideSep_Open() {
  sideSep_->IsLockY = true;
  sideSep_->DragMinX = 0;
}

bool FolderWindowSidebar::MSideSep_MouseDown(int64_t, int64_t) {
  // The separator shows before the viewer opens, with nowhere to store a width: no drag.
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return false;
  sideSep_->DragMaxX = content_->width() - 80;
  const std::shared_ptr<ViewerWindowStatus> status = viewer->Status();
  // Kept in case this drag ends in hiding. A hidden sidebar, or one of width 69 or less, has no
  // width worth returning to, so the default stands in.
  sidebarWidthAtPress_ = status->SidebarVisible && status->SidebarWidth > kSidebarHideLeft
                             ? status->SidebarWidth
                             : ViewerWindowStatus::DefaultSidebarWidth;
  return true;
}

// A drag can start from a hidden sidebar, so visibility is part of the no-change test. Widths
// under the hiding limit are stored too while the drag lasts; MSideSep_MouseUp settles them.
void FolderWindowSidebar::MSideSep_MouseDrag(int64_t, int64_t) {
  const std::shared_ptr<ViewerWindowStatus> status = window_.VIF()->Status();
  const int64_t left = sideSep_->x();
  if (status->SidebarVisible && status->SidebarWidth == left) return;
  status->SidebarVisible = true;
  status->SidebarWidth = left;
  window_.VIF()->Redraw();
}

// Pressed at width 125 and let go at 40, the drag has already stored 40, so the release hides the
// sidebar and puts 125 back. At 69 it hides, at 70 it stays.
void FolderWindowSidebar::MSideSep_MouseUp(int64_t, int64_t) {
  if (sideSep_->x() > kSidebarHideLeft) return;
  // Hidden, not narrowed to nothing: the View menu's Show Sidebar brings back the width the
  // sidebar had before this drag.
  const std::shared_ptr<ViewerWindowStatus> status = window_.VIF()->Status();
  status->SidebarVisible = false;
  status->SidebarWidth = sidebarWidthAtPress_;
  window_.VIF()->Redraw();
}
