#pragma once
// The controller of one picture viewer window: it owns the window's state (PictureWindowStatus)
// and the window (a WinPictureViewer), opens files in the current or a new tab, closes tabs and
// the viewer, and hands every change of the state to the window through Redraw.
//
// Ownership: made by Create as a std::shared_ptr; PictureViewerMng's register holds it from
// creation until Close, the window holds it until the window closes. The controller holds its
// window by QPointer and lets go of it before it tells the window to close.
//
// Threads: main thread, except Redraw, which a worker may call: it then hands a callback that
// holds the controller weakly to the main thread and returns at once.
#include "core/Dictionary.h"
#include "core/Object.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class ItemStatusStack;
class OrvelFile;
class PictureViewerBaseWindow;
class PictureWindowStatus;
class TaskMng;

class PictureViewerInterface : public Object, public std::enable_shared_from_this<PictureViewerInterface> {
 public:
  // A new viewer: its state with one empty tab, its window (shown), registered; then the file,
  // when there is one, in its tab. Logs "Open:Viewer初期化開始" and "Open:Viewer初期化完了"
  // under "PictureViewer_Interface".
  static std::shared_ptr<PictureViewerInterface> Create(const std::shared_ptr<OrvelFile>& file);
  // Logs "VIF Closed" under "PVIF".
  ~PictureViewerInterface() override;
  PictureViewerInterface(const PictureViewerInterface&) = delete;
  PictureViewerInterface& operator=(const PictureViewerInterface&) = delete;

  QString FullTypeName() const override { return QStringLiteral("PictureViewerInterface"); }

  // The file in the current tab's entry, which keeps its zoom, scroll and selection; true.
  bool Open(const std::shared_ptr<OrvelFile>& file);
  // The file (the home folder for null) in a new last tab that becomes current; true.
  bool OpenTab(std::shared_ptr<OrvelFile> file);
  // Closes tab i (negative: the current one) unless the window keeps it; the last tab closes
  // the viewer. The tab asked about closes, wherever it stands once a save asked for was written.
  // False for i past the tabs or a kept tab.
  bool CloseTab(int64_t i);
  // With confirm the window and every tab, last to first (then those that came meanwhile), may
  // refuse (false; the tabs closed before the refusal stay closed). Otherwise, or once all tabs
  // are gone: unregisters, stops the edits, lets go of the window and closes it, drops the tabs;
  // true.
  bool Close(bool confirm);
  bool IsClosed();
  // Shows the window when there is one; always false.
  bool Show();
  PictureViewerBaseWindow* ViewerWindow() const { return View.data(); }
  std::shared_ptr<PictureWindowStatus> Status() const { return _Status; }

  // The current tab's file; a file without target (never null) when it has none.
  std::shared_ptr<OrvelFile> File();
  // The file of every tab's current entry, in tab order, tabs without a file left out.
  std::vector<std::shared_ptr<OrvelFile>> Files();

  std::shared_ptr<Dictionary> GetArchiveViewer(bool withTable);
  // Restores the state; true (and redrawn) when the window is open.
  bool SetArchiveViewer(const std::shared_ptr<Dictionary>& archive);

  // Brings the window up to date with the state; with redrawRequired also the picture area.
  // Timed in the log under "PVI" (an error row above 100 ms). Any thread; never throws.
  void Redraw(bool redrawRequired);
  void Redraw() { Redraw(false); }

  // Replaces the open window by a new one showing the same state.
  void Reflesh();

  // Edit tasks of this viewer; cancelled when it closes.
  std::shared_ptr<TaskMng> Background;
  // True while the window's picture-area redraw runs.
  bool IsRedrawNow = false;

 private:
  PictureViewerInterface() = default;
  // A new window bound to this viewer and shown, full screen when asked.
  void MakeWindow(bool fullScreen = false);
  // Closes the tab unless the window keeps it (false); true also when it went meanwhile.
  bool CloseStack(const std::shared_ptr<ItemStatusStack>& stack);
  // Closes tab i unasked; the last tab closes the viewer. True.
  bool CloseStackAt(int64_t i);

  std::shared_ptr<PictureWindowStatus> _Status;
  QPointer<PictureViewerBaseWindow> View;
};
