#pragma once
// The base of the picture viewer window: binds the window to its controller, applies the
// window-level part of the state (frame, title, the file information window's target), raises
// the controller's requests as events for its subclass, writes the user's resizes and moves
// back into the state, and asks the controller before the window closes.
//
// A top-level window deleted on close whose central widget is an EventProvideWindow, so that
// presses and wheel turns that no control takes reach the marked controls. The controller holds
// it by QPointer; it holds the controller strongly until it closes. Main thread.
//
// It answers the shared menu bar while it is in front (MenuWindowIF): the concrete window fills
// the handler table (AddMenuHandlers), and its part of the enabling pass sets the items from the
// current tab's picture, file, lock, edits, selection and zoom.
#include "core/Coordinates.h"
#include "viewer/InfoTargetIF.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class EventProvideWindow;
class ItemStatusStack;
class MivoImgViewEdit;
class Object;
class PicEditTask;
class PictureViewerInterface;
class PictureViewerStatus;
class PictureWindowStatus;

class PictureViewerBaseWindow : public QMainWindow, public MenuWindowIF, public InfoTargetIF {
 public:
  // The subclass's handlers; an unset one does nothing and answers null or false.
  struct Events {
    std::function<void(const std::shared_ptr<PictureWindowStatus>&)> ViewerStatusChanged;
    std::function<void(const std::shared_ptr<PictureWindowStatus>&)> ViewerRedrawReqired;
    std::function<void(const std::shared_ptr<PictureViewerInterface>&)> ViewerOpen;
    // The tab / entry that was current before the change.
    std::function<void(const std::shared_ptr<ItemStatusStack>&)> CurrentStackSwitched;
    std::function<void(const std::shared_ptr<PictureViewerStatus>&)> CurrentStatusSwitched;
    std::function<MivoImgViewEdit*()> RequestViewEditor;
    // True keeps the tab / the window open.
    std::function<bool(const std::shared_ptr<ItemStatusStack>&)> ViewerCancelCloseTab;
    std::function<bool()> ViewerCancelCloseAllTabs;
  };

  explicit PictureViewerBaseWindow(QWidget* parent = nullptr);
  // Logs "Closed" under "PictureViewerBaseWindow".
  ~PictureViewerBaseWindow() override;

  // Stores the controller, shows the window (full screen when asked, at its place and size out
  // of it) and raises ViewerOpen.
  void Init(const std::shared_ptr<PictureViewerInterface>& vif, bool fullScreen = false);
  // Marks the window as updating, raises the switch events for the tab and entry that were
  // current at the last change, applies frame and title, raises ViewerStatusChanged and shows
  // the window. Failures of the handlers reach the caller (the flag is reset first).
  void ViewerStatusChanged(const std::shared_ptr<PictureWindowStatus>& st);
  void ViewerRedrawRequired(const std::shared_ptr<PictureWindowStatus>& st);
  // Frame, title, represented file and the file information target from the state. Never
  // throws: a failure is logged under "PictureViewerBaseWindow".
  void MUpdateWindow(const std::shared_ptr<PictureWindowStatus>& st);
  // The current tab's current entry; a new blank one (never null) without controller or entry.
  std::shared_ptr<PictureViewerStatus> CurrentStatus() const;
  // The current entry's file, for the file information window.
  std::shared_ptr<OrvelFile> FileForInfo() override;
  bool IsUpdating() const { return _IsUpdating; }
  // True once the window's close was accepted.
  bool IsClosed() const { return closed_; }
  bool ViewerCancelCloseTab(const std::shared_ptr<ItemStatusStack>& stack);
  bool ViewerCancelCloseAllTabs();
  MivoImgViewEdit* RequestViewEditor();
  // The selection size dialog over this window, focused on that member; nothing without a
  // view or picture.
  void OpenSelectionInput(Coordinates::RectMember member);

  std::shared_ptr<PictureViewerInterface> VIF() const { return vif_; }
  EventProvideWindow* Content() const { return content_; }

  Events events;

  // ---- Menus (PictureViewerBaseWindowMenus.cpp) ----
  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  // Enables, checks, shows and recaptions the items for the current tab; nothing without a
  // controller. A missing item of the menu bar throws (to the pass's caller).
  void EnableMenuItems() override;

 protected:
  // Binds the 51 menu items to this window's command handlers, in their fixed order.
  void AddMenuHandlers();

  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Writes left, top and the content's size into the controller's state (full screen, it keeps
  // those it will come back to); false while the state is applied or without a controller.
  bool RecordFrame();

  std::shared_ptr<PictureViewerInterface> vif_;
  std::shared_ptr<ItemStatusStack> LastStack;
  std::shared_ptr<PictureViewerStatus> LastStatus;
  bool _IsUpdating = false;
  bool closed_ = false;
  EventProvideWindow* content_ = nullptr;
  MenuHandlerTable menuHandlers_;
  // Qt reports no end of a live resize: the full redraw follows once resizing has paused.
  QTimer resizeEnd_;

 public:
  // ---- The picture edit commands, one per menu item (PictureViewerBaseWindowEdits.cpp) ----
  // Each edits the current tab's picture and does nothing, silently, when what it needs is
  // missing (a controller, a picture, a maker, a filter, a selection) or its dialog is
  // cancelled. Edits run on the viewers' worker through the tab's editor; the posted edit's
  // copy becomes the last action (the tag of "MPicLastAction"). Main thread.
  void MPicColorHSV_Action();
  void MPicFilterItem_Action(int64_t index);
  void MPicFilterEdit_Action();
  void MPicRefH_Action();
  void MPicRefV_Action();
  void MPicTurnL_Action();
  void MPicTurnR_Action();
  void MPicRotateWithAngle_Action();
  void MPicResize_Action();
  // Cuts the selection out at once, under the window's own lock; the selection then covers the
  // whole new picture. Leaves the last action alone.
  void MPicClop_Action();
  // Posts a copy of the last action on the current tab without a dialog; the tag stays as it
  // is, so each repeat starts from the confirmed parameters.
  void MPicLastAction_Action();
  // The filter engine's item of that name ("MPicCIBloom", ...): a new filter of its class
  // through ExecCIFilter. False when nothing was posted.
  bool MPicCI_Action(const QString& item);
  // Filters the current picture inside the current selection (the whole picture without one)
  // after the filter's dialog has previewed it in the view. The posted edit no longer refers to
  // the view. False when nothing was posted.
  bool ExecCIFilter(const std::shared_ptr<Object>& filter);

 public:
  // ---- The view, selection, file and window commands (PictureViewerBaseWindowCommands.cpp) ----
  // Each works on the current tab and ends silently when what it needs is missing (controller,
  // picture view, file, a confirmed dialog); a command that changes the state redraws. Main thread.
  void ViewOrgsize_Action();
  void ViewLarge_Action();
  // Copies the view's selection, else its whole picture, to the clipboard as a picture; tells
  // the user when there is no picture.
  void EditCopy_Action();
  void EditSelectAll_Action();
  void ViewReSize_Action();
  // Asks the zoom in percent and applies it between 20 % and 1200 %.
  void ViewInputSize_Action();
  void FileClose_Action();
  void FileCloseAll_Action();
  // Saves into the tab's own file (Save As when that is refused) / under a new name; redraws
  // when saved. Asked while an edit runs, the save waits for the edit to land. Nothing without a
  // controller or for a tab without a file.
  void FileSaveSeve_Action();
  void FileSaveSeveAs_Action();
  // Prints the current edit state, saved or not, on one page; tells the user without a picture.
  void FilePrintPic_Action();
  void EditUndo_Action();
  void EditRedo_Action();
  void FileInfo_Action();
  // Registers the tab's file in the favourites pickup (the file stays where it is).
  void FileAddtoFavorite_Action();
  // A slideshow of every tab's file, from the first tab.
  void SlideStart_Action();
  void WindowFullScreen_Action();
  void ViewToolbar_Action();
  void ViewGuide_Action();
  void EditSelectNone_Action();
  void ViewSmall_Action();
  void EditSelectInput_Action();
  // One zoom step from scale: 0.2 apart below 1, 0.5 up to 3, 1 above; snapped to that grid
  // first. A result of 0 or less means fit.
  static double ZoomInStep(double scale);
  static double ZoomOutStep(double scale);

 private:
  // Sets the current tab's zoom and redraws; nothing without a controller.
  void SetScale(double scale);
  // One undo (or redo) step on the current tab's picture and a redraw; nothing when there is
  // no step to take.
  void StepHistory(bool undo);
  // The edit commands' helpers (PictureViewerBaseWindowEdits.cpp).
  // The current tab's picture; null without controller, file or picture.
  QImage CurrentPicture() const;
  // The same for the edit (or print) named job: a picture still on its way (from a volume that
  // may not answer, never waited for here) is told under job, so that it is not dropped unsaid.
  QImage PictureToEdit(const QString& job) const;
  // Shows the task's dialog when asked (stops on Cancel), posts it on the current tab and keeps
  // its copy as the last action. Nothing for a null task.
  void PostEdit(const std::shared_ptr<PicEditTask>& task, bool withSettingWindow);
  // The owner of the edit lock while the window crops.
  const std::shared_ptr<int> clopToken_ = std::make_shared<int>(0);
};
