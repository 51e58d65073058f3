#pragma once
// The small floating window that shows what a task manager is doing: one row per running task
// (name, state text, progress bar, stop button) and a line with the number of waiting tasks.
// The manager makes it, places and shows it, feeds it on every tick and closes it when nothing
// runs or waits. Rows are added as needed and never removed, only hidden.
//
// Main thread only. The window reads the tasks' names, flags, states and progress; its stop
// button asks a task to cancel.
#include "core/FadingWindow.h"
#include "tasks/Task.h"

#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class WinTaskViewer : public FadingWindow {
 public:
  explicit WinTaskViewer(QWidget* parent = nullptr);

  // The row controls of a row; null when the row does not exist.
  QLabel* STTaskName(int row) const;
  QLabel* STTaskInfo(int row) const;
  QProgressBar* PBarTaskProgress(int row) const;
  QPushButton* PBCancel(int row) const;
  QFrame* Separator1() const { return separator_; }
  QLabel* STWait() const { return wait_; }

  // The tasks of the rows, row i showing element i.
  const std::vector<std::shared_ptr<Task>>& ActiveTasks() const { return activeTasks_; }

  // Shows the running tasks and the number of waiting ones. An empty list, or a closed window,
  // changes nothing; a failure is logged and closes the window.
  void Update(const std::vector<std::shared_ptr<Task>>& tasks, int64_t waitingCount);
  // Fills one row; progress 0 shows a bar without a known end. A missing row is ignored.
  void SetMsg(int row, const QString& name, const QString& info, int progress, bool cancelEnabled);
  // Shows exactly that many rows: the height becomes rows x 120 + 24, missing rows are added,
  // surplus rows hidden.
  void ChangeCount(int rows);
  // The number of rows that exist.
  int GetCrCount() const;
  // The user's stop request for a row: asks its task to cancel and shows the row waiting for
  // the stop. A row without a task changes nothing.
  void CancelTask(int row);
  void SetTitle(const QString& title);

  // The manager lets go of the window: it closes (fading out when shown) and is deleted once
  // closed.
  void CloseAndRelease();

 protected:
  bool CancelClose() override { return false; }

 private:
  void AddRow(int row);
  void LayOutBottom();

  std::vector<QLabel*> names_;
  std::vector<QLabel*> infos_;
  std::vector<QProgressBar*> bars_;
  std::vector<QPushButton*> buttons_;
  QFrame* separator_ = nullptr;
  QLabel* wait_ = nullptr;
  std::vector<std::shared_ptr<Task>> activeTasks_;
};
