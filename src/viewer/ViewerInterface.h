#pragma once
// One folder browser viewer as the rest of the program sees it: it owns the window's state
// (ViewerWindowStatus), the window (a ViewerBaseWindow) and, once used, a background task
// manager. Everybody opens folders and tabs, walks the history, selects items and asks for
// redraws through it.
//
// Ownership: made by Create as a std::shared_ptr; FolderViewerMng holds it from creation until
// Close, the window holds it until the window's close handling. The viewer holds its window by
// QPointer.
//
// Threads: everything runs on the main thread, except the two Redraw forms and
// RequestFileViewRedraw, which a worker may call: they then queue the call to the main thread,
// holding the viewer weakly, and return at once.
#include "viewer/ViewerBaseWindow.h"

#include "core/Coordinates.h"
#include "core/Dictionary.h"
#include "core/MivoRange.h"
#include "core/Object.h"
#include "fileops/ViewerWindowIF.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class OFList;
class OrvelFile;
class OrvelFolder;
class Task;
class TaskMng;
class ViewerWindowStatus;

class ViewerInterface : public Object,
                        public LiveObjects::Counted<ViewerInterface>,
                        public ViewerWindowIF,
                        public std::enable_shared_from_this<ViewerInterface> {
 public:
  // A new viewer with a fresh state and its window (not shown), registered with
  // FolderViewerMng. Opens no folder and does not redraw.
  static std::shared_ptr<ViewerInterface> Create();
  // Logs "VIF Closed" under "VIF".
  ~ViewerInterface() override;
  ViewerInterface(const ViewerInterface&) = delete;
  ViewerInterface& operator=(const ViewerInterface&) = delete;

  QString FullTypeName() const override { return QStringLiteral("ViewerInterface"); }

  // Shows the folder in the current tab (a new history entry when the current folder still
  // exists); with Alt held (the new-window setting inverted) and an existing current folder it
  // opens a new viewer instead and returns false. NilObjectException for null.
  bool Open(const std::shared_ptr<OrvelFolder>& folder);
  // The folder, or the home folder for null, in a new last tab that becomes current.
  bool OpenTab(std::shared_ptr<OrvelFolder> folder);
  // Closes the tab at position (negative: the current one); false for the last tab or a
  // position past the tabs.
  bool CloseTab(int64_t position);
  // Unregisters, stops the tasks, closes the window, drops the tabs. Safe to enter again from
  // the window's close handling.
  bool Close();
  bool IsClosed() override;
  // Shows the window when there is one; always false.
  bool Show();
  ViewerBaseWindow* ViewerWindow() override { return View.data(); }
  std::shared_ptr<ViewerWindowStatus> Status() const { return _Status; }

  // The current entry's folder; a new empty folder when it has none.
  std::shared_ptr<OrvelFolder> Folder();
  std::shared_ptr<OFList> Selection();
  // Whether the current folder changed since it was loaded.
  bool Update();

  // Selects, adds or removes item n (positions from 1); true when the selection changed.
  bool SelectAtNum(int64_t n, bool extend, bool focus);
  // Scrolls the current tab so that item n's row is visible; true when it scrolled.
  bool FocusAtNum(int64_t n);
  // The items visible in the window; (0, -1) without a window.
  std::shared_ptr<MivoRange> GetRange();
  // Columns and rows of the window's grid; (0, 0) without a window.
  Coordinates::sSize GetViewCount();

  // Brings the window up to date with the state; with entire also redraws its contents.
  // Any thread; never throws.
  void Redraw(bool entire);
  void Redraw() { Redraw(false); }
  // Repaints the cell of one item of the current folder. Any thread.
  void RequestFileViewRedraw(const std::shared_ptr<OrvelFile>& file);

  // One entry older / newer in the current tab, then a full redraw; always false.
  bool History_Back();
  bool History_Prev();
  void History_Enable(bool& back, bool& forward);

  std::shared_ptr<Dictionary> GetArchiveViewer(bool withTabs);
  // Restores the state; a current entry without folder gets the home folder. True when the
  // window is open (and then redrawn).
  bool SetArchiveViewer(const std::shared_ptr<Dictionary>& archive);

  // Queues a task on the viewer's own worker (made on first use); always 0.
  int64_t PostTask(std::shared_ptr<Task> task);
  std::shared_ptr<TaskMng> Background() const { return background_; }

  // Replaces the open window by a new one showing the same state.
  void Reflesh();

  // True while the window's full redraw runs.
  bool IsRedrawNow = false;

 private:
  ViewerInterface() = default;
  // The window, made and bound to this viewer.
  void MakeWindow();

  std::shared_ptr<ViewerWindowStatus> _Status;
  QPointer<ViewerBaseWindow> View;
  std::shared_ptr<TaskMng> background_;
};
