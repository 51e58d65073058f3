#pragma once
// The base of the picture viewer window: binds the window to its controller, applies the
// window-level part of the state (frame, title, the file information window's target), raises
// the controller's requests as events for its subclass, writes the user's resizes and moves
// back into the state, and asks the controller before the window closes.
//
// A top-level window deleted on close whose central widget is an EventProvideWindow, so that
// presses and wheel turns that no control takes reach the marked controls. The controller holds
// it by QPointer; it holds the controller strongly until it closes. Main thread.
#include "core/Coordinates.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class EventProvideWindow;
class ItemStatusStack;
class MivoImgViewEdit;
class PictureViewerInterface;
class PictureViewerStatus;
class PictureWindowStatus;

class PictureViewerBaseWindow : public QMainWindow {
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

  // Stores the controller, shows the window and raises ViewerOpen.
  void Init(const std::shared_ptr<PictureViewerInterface>& vif);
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

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Writes left, top and the content's size into the controller's state; false while the
  // state is applied or without a controller.
  bool RecordFrame();

  std::shared_ptr<PictureViewerInterface> vif_;
  std::shared_ptr<ItemStatusStack> LastStack;
  std::shared_ptr<PictureViewerStatus> LastStatus;
  bool _IsUpdating = false;
  bool closed_ = false;
  EventProvideWindow* content_ = nullptr;
  // Qt reports no end of a live resize: the full redraw follows once resizing has paused.
  QTimer resizeEnd_;
};
