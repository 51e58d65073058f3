#pragma once
// The base of every folder browser window: binds the window to its viewer, owns the contents
// updater, records the window's frame in the viewer's state, and raises the viewer's requests
// as events for its subclass. A top-level window deleted on close; the viewer holds it by
// QPointer, it holds the viewer strongly until its close handling lets go. Main thread.
//
// It answers the folder browser's menu commands (MenuWindowIF): its handlers forward to the
// viewer or to the viewer commands, and its part of the enabling pass is
// ViewerOptionalFuncsInterface::ViewerOFI_SetMenu of its viewer.
#include "core/Coordinates.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class MivoImgEditor;
class PicEditTask;
class ViewerContentsUpdater;
class ViewerInterface;
class ViewerWindowStatus;

class ViewerBaseWindow : public QMainWindow, public MenuWindowIF {
 public:
  // The subclass's handlers; an unset one has the default stated beside it.
  struct Events {
    // Bring the window up to date with the state. Default: nothing.
    std::function<void(const std::shared_ptr<ViewerWindowStatus>&)> ViewerStatusChanged;
    // Redraw the contents. Default: nothing.
    std::function<void(const std::shared_ptr<ViewerWindowStatus>&)> ViewerRedrawReqired;
    // The window got its viewer. Default: nothing.
    std::function<void(const std::shared_ptr<ViewerInterface>&)> ViewerOpen;
    // The visible item positions (first, count). Default: (0, 0).
    std::function<Coordinates::sRange()> RequestViewRange;
    // Columns and rows of the grid. Default: (0, 0).
    std::function<Coordinates::sSize()> RequestViewCount;
    // The picture editor shown in the main panel. Default: none.
    std::function<MivoImgEditor*()> RequestViewEditor;
    // Repaint the cell of the item at that position. Default: nothing.
    std::function<void(int64_t index)> RequestPanelRedraw;
  };

  explicit ViewerBaseWindow(QWidget* parent = nullptr);
  // Logs "Closed" under "ViewerBaseWindow".
  ~ViewerBaseWindow() override;

  // Binds the window to its viewer, makes its updater and raises ViewerOpen.
  void Init(const std::shared_ptr<ViewerInterface>& vif);
  // Raises ViewerStatusChanged, shows the window, restarts the updater. Never throws: a
  // failure is logged under "ViewerBaseWindow".
  void ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status);
  // Raises ViewerRedrawReqired; its failures reach the caller.
  void ViewerRedrawRequired(const std::shared_ptr<ViewerWindowStatus>& status);
  Coordinates::sRange RequestViewRange();
  Coordinates::sSize RequestViewCount();
  MivoImgEditor* RequestViewEditor();
  // Raises RequestPanelRedraw(index).
  void RequestFileViewRedraw(int64_t index);
  // True once the window's close was accepted.
  bool IsClosed() const { return closed_; }
  // The updater's next pass reloads the visible previews.
  void ForeceUpdateContents();
  // Whether the subclass handles the event of that name.
  bool IsEventImplemented(const QString& name) const;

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

  std::shared_ptr<ViewerInterface> VIF() const { return vif_; }
  ViewerContentsUpdater* Updater() const { return updater_.get(); }

  Events events;

 protected:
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
