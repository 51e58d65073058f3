#pragma once
// Opens a viewer's selection later, as the grid's spring-loaded folders do for a drag that
// comes from outside the grids: the drag-over selects the folder under the pointer and arms a
// delayed run of this task (TaskWaitRun, no task manager), which opens what is then selected
// and redraws the viewer.
//
// Main thread: made there and run there by the waiter's timer. The viewer is held weakly: a
// viewer closed in the meantime opens nothing.
#include "tasks/Task.h"

#include <memory>

class ViewerInterface;

class TOpenSelection : public Task {
 public:
  // Use MakeTask.
  explicit TOpenSelection(const std::shared_ptr<ViewerInterface>& viewer);

  QString FullTypeName() const override { return QStringLiteral("TOpenSelection"); }

  std::weak_ptr<ViewerInterface> VIF;

 protected:
  // The viewer's window opens the selection (PanelRequest_Open: not in a new tab unless Alt is
  // held), then a full redraw; always nil.
  Variant RunTask(const Variant& param) override;
};
