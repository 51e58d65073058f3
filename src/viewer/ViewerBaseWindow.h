#pragma once
// The base of every folder browser window: binds the window to its viewer, owns the contents
// updater, records the window's frame in the viewer's state, and hands the viewer's requests to
// the protected Event_ hooks of its subclass. It also answers its panels' requests
// (PanelRequestsIF) with the viewer commands. A top-level window deleted on close; the viewer
// holds it by QPointer, it holds the viewer strongly until its close handling lets go. Main
// thread.
//
// It answers the folder browser's menu commands (MenuWindowIF): its handlers forward to the
// viewer or to the viewer commands, and its part of the enabling pass is
// ViewerOptionalFuncsInterface::ViewerOFI_SetMenu of its viewer.
#include "viewer/PanelRequestsIF.h"

#include "core/Coordinates.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class MivoImgEditor;
class PicEditTask;
class ViewerContentsUpdater;
class ViewerInterface;
class ViewerWindowStatus;

class ViewerBaseWindow : public QMainWindow, public MenuWindowIF, public PanelRequestsIF {
 public:
  explicit ViewerBaseWindow(QWidget* parent = nullptr);
  // Logs "Closed" under "ViewerBaseWindow".
  ~ViewerBaseWindow() override;

  // Binds the window to its viewer, makes its updater and calls Event_ViewerOpen.
  void Init(const std::shared_ptr<ViewerInterface>& vif);
  // Calls Event_ViewerStatusChanged, shows the window, restarts the updater. Never throws: a
  // failure is logged under "ViewerBaseWindow".
  void ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status);
  // Calls Event_ViewerRedrawReqired; its failures reach the caller.
  void ViewerRedrawRequired(const std::shared_ptr<ViewerWindowStatus>& status);
  Coordinates::sRange RequestViewRange() { return Event_RequestViewRange(); }
  Coordinates::sSize RequestViewCount() { return Event_RequestViewCount(); }
  MivoImgEditor* RequestViewEditor() { return Event_RequestViewEditor(); }
  void RequestFileViewRedraw(int64_t index) { Event_RequestPanelRedraw(index); }
  // True once the window's close was accepted.
  bool IsClosed() const { return closed_; }
  // The updater's next pass reloads the visible previews.
  void ForeceUpdateContents();

  // Posts the edit on the viewer's selection (ViewerOFI_PostPicEditTask); false without a
  // viewer or task, or with nothing selected.
  bool EditPictureWithTask(const std::shared_ptr<PicEditTask>& task, bool withSettingWindow);

  // Select All and Select None of the Edit menu; the table binds them as virtual calls, so a
  // subclass's override is what both commands run. Here: every item of the folder, answering
  // false / no item, answering true; without a viewer false / true.
  virtual bool _EditSelectAll_Action();
  virtual bool _EditSelectNone_Action();

  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  // ViewerOFI_SetMenu of the viewer; nothing without one.
  void EnableMenuItems() override;

  // The panels' requests, each the viewer command of its name: ViewerOFI_Open (the selection,
  // in place), ViewerOFI_TrashAll, ViewerOFI_EditName, ViewerOFI_QuickLook,
  // ViewerOFI_SetViewType to the grid followed by a status pass, ViewerOFI_CreateImgFile.
  void PanelRequest_Open() override;
  void PanelRequest_Trash() override;
  void PanelRequest_Rename(const std::shared_ptr<OrvelFile>& item) override;
  void PanelRequest_QuickLook() override;
  void PanelRequest_ShowGrid() override;
  void PanelRequest_NewPicture(const QImage& picture) override;

  std::shared_ptr<ViewerInterface> VIF() const { return vif_; }
  ViewerContentsUpdater* Updater() const { return updater_.get(); }
  // No pass of the window's own is on its way: no resize waits for its full redraw and the
  // updater's last tick found nothing to do (or there is no updater).
  bool IsSettled() const;

 protected:
  // The subclass's hooks; the base's own answers are stated beside them.
  // The window got its viewer. Here: nothing.
  virtual void Event_ViewerOpen(const std::shared_ptr<ViewerInterface>&) {}
  // Bring the window up to date with the state. Here: nothing.
  virtual void Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>&) {}
  // Redraw the contents. Here: nothing.
  virtual void Event_ViewerRedrawReqired(const std::shared_ptr<ViewerWindowStatus>&) {}
  // The visible item positions (first, count). Here: (0, 0).
  virtual Coordinates::sRange Event_RequestViewRange() { return {0, 0}; }
  // Columns and rows of the grid. Here: (0, 0).
  virtual Coordinates::sSize Event_RequestViewCount() { return {0, 0}; }
  // The picture editor shown in the main panel. Here: none.
  virtual MivoImgEditor* Event_RequestViewEditor() { return nullptr; }
  // Repaint the cell of the item at that position. Here: nothing.
  virtual void Event_RequestPanelRedraw(int64_t /*index*/) {}

  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Writes the content area's width, height (the central widget's, when there is one: the menu
  // bar is no content), left and top into the viewer's state.
  void RecordFrame();
  // Fills menuHandlers_ (ViewerBaseWindowMenus.cpp).
  void AddMenuHandlers();
  void AddFileCommandHandlers();
  void AddViewCommandHandlers();
  void AddPictureCommandHandlers();

  std::shared_ptr<ViewerInterface> vif_;
  std::unique_ptr<ViewerContentsUpdater> updater_;
  // Qt reports no end of a live resize: the full redraw follows once resizing has paused.
  QTimer resizeEnd_;
  bool closed_ = false;
  MenuHandlerTable menuHandlers_;
};
