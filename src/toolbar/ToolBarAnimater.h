#pragma once
// The 200 ms glide of the toolbar's items to new places after a relayout. The store starts one
// for every animated relayout: it records every item's Left, lays the row out, records the new
// Left, and Run moves the items linearly in time from the first to the second, redrawing one
// view every 30 ms. While it runs the store's ShouldOrderAuto is false, so that drawing keeps
// the positions set here. A run closed early leaves the items where its last step put them, so
// the next run continues from there without a jump.
//
// It holds the store strongly only while it runs (Close lets it go), and the view weakly.
// Main thread only.
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class ToolBarDB;
class ToolBarItemView;
class ToolBarView;

class ToolBarAnimater {
 public:
  using Positions = std::map<std::shared_ptr<ToolBarItemView>, int64_t>;

  explicit ToolBarAnimater(std::weak_ptr<ToolBarDB> store);
  ToolBarAnimater(const ToolBarAnimater&) = delete;
  ToolBarAnimater& operator=(const ToolBarAnimater&) = delete;

  // Every item's current Left.
  void SetStart();
  void SetFinish();
  // Starts the run in view; nothing without a view, a store or both recordings.
  void Run(ToolBarView* view);
  // Stops where it is, gives the store its ShouldOrderAuto back and lets everything go.
  void Close();
  // One step; the timer calls it, tests call it directly.
  void Action();
  bool IsRunning() const { return timer_.isActive(); }

  std::optional<Positions> StartP;
  std::optional<Positions> FinishP;

 private:
  Positions Record() const;

  std::weak_ptr<ToolBarDB> store_;
  // Held while running.
  std::shared_ptr<ToolBarDB> DB;
  QPointer<ToolBarView> View;
  double StartMS = 0;
  double FinishMS = 0;
  QTimer timer_;
};
