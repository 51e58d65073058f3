#pragma once
// The toolbar strip of a folder browser window: the toolbar view of the shared store of places,
// and the parent of the window's own toolbar controls (labels, buttons, the icon-size slider,
// the search field). When it first opens it raises its own Open (the window sets the margins),
// styles its child labels and buttons from "app.folderView.tool" and attaches itself to the
// store. A clicked folder place opens in the window's viewer; anything else goes to the
// program's opening of documents (OrvelViewersMng::OpenFolderItem). Main thread only.
#include "toolbar/ToolBarView.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class OrvelFile;
class ViewerInterface;

class FolderViewerToolBar : public ToolBarView {
 public:
  explicit FolderViewerToolBar(QWidget* parent = nullptr);

  // The viewer of the window; the window sets it when its viewer opens it.
  void SetInterface(const std::shared_ptr<ViewerInterface>& viewer);
  std::shared_ptr<ViewerInterface> ViewerSelfInterface() const { return viewer_.lock(); }

  // Raised first when the toolbar opens.
  std::function<void()> Open;
  // The direct child controls, in creation order, collected when the toolbar opens.
  std::vector<QPointer<QWidget>> ChildConts;

  // The handlers of the toolbar view's events (public for the window's tests).
  void Event_Open();
  void Event_ItemSelected(const std::shared_ptr<OrvelFile>& file);

 private:
  void StyleChildren();

  // The viewer owns the window that owns this toolbar.
  std::weak_ptr<ViewerInterface> viewer_;
};
