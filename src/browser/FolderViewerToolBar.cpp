/*
 * Connects the toolbar view's events to the folder window: on opening, it collects and styles the
 * window's controls and attaches the shared store; on a click, it chooses between the window's own
 * viewer and the program's general way of opening. The viewer is held weakly, so a click may also
 * come when there is none.
 */
#include "browser/FolderViewerToolBar.h"

#include "browser/FolderViewerMngToolBar.h"

#include "files/OrvelFile.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "osbridge/FileFacts.h"
#include "themes/OrvelStyle.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"
#include "widgets/MonoColorButton.h"

#include <QLabel>

#include <filesystem>

namespace {

const QString kToolStyle = QStringLiteral("app.folderView.tool");

}  // namespace

FolderViewerToolBar::FolderViewerToolBar(QWidget* parent) : ToolBarView(parent) {
  Events.Open = [this] { Event_Open(); };
  Events.ItemSelected = [this](const std::shared_ptr<OrvelFile>& file) { Event_ItemSelected(file); };
}

void FolderViewerToolBar::SetInterface(const std::shared_ptr<ViewerInterface>& viewer) { viewer_ = viewer; }

void FolderViewerToolBar::Event_Open() {
  // Goes first, so that controls the window adds in this handler are still collected and styled
  // below.
  if (Open) Open();
  // Cleared so that a second opening does not list the controls twice.
  ChildConts.clear();
  // children() gives direct children only; controls nested in another widget are neither collected
  // nor styled.
  for (QObject* child : children())
    if (child->isWidgetType()) ChildConts.emplace_back(static_cast<QWidget*>(child));
  StyleChildren();
  SetTargetDB(FolderViewerMng::ToolBarDB());
  Redraw();
}

void FolderViewerToolBar::StyleChildren() {
  const std::shared_ptr<OrvelStyle> style = OrvelStyle::StyleForPackage(kToolStyle);
  const QColor color = style->PropColor(QStringLiteral("textColor"));
  const QString family = style->PropString(QStringLiteral("textFont"));
  const int64_t size = style->PropInteger(QStringLiteral("textSize"));
  for (const QPointer<QWidget>& child : ChildConts) {
    // A control deleted since it was collected gives a null pointer here, fails both casts and is
    // skipped.
    if (auto* label = qobject_cast<QLabel*>(child.data())) {
      label->setTextFormat(Qt::PlainText);  // never markup, whatever text comes here later
      QFont font = label->font();
      // An empty family or a size below 1 in the theme leaves that part of the label's font as it
      // is.
      if (!family.isEmpty()) font.setFamily(family);
      if (size > 0) font.setPixelSize(static_cast<int>(size));
      label->setFont(font);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, color);
      label->setPalette(palette);
    } else if (auto* button = qobject_cast<MonoColorButton*>(child.data())) {
      button->SetMainColor(color);
    }
  }
}

void FolderViewerToolBar::Event_ItemSelected(const std::shared_ptr<OrvelFile>& file) {
  // A place may have been removed from the disk since it was put on the toolbar; the click then
  // does nothing.
  if (!file || !file->Exists()) return;
  const std::filesystem::path item = file->FolderItem();
  const bool isFolder = FileFacts::IsFolder(item);
  const std::shared_ptr<ViewerInterface> viewer = viewer_.lock();
  // All three conditions are needed: a folder that ViewerMng_IsFolderCanOpenViewer refuses goes to
  // OpenFolderItem too, just like a file.
  if (isFolder && viewer && FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(item));
    return;
  }
  // Pictures, pickups, other files, and folders before the window has its viewer: the way the
  // program opens a document.
  OrvelViewersMng::OpenFolderItem(item);
}
