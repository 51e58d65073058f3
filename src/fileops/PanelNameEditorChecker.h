#pragma once
// The slow click on an item's name in the thumbnail grid: made by the panel on a mouse-down on
// a name, it opens the rename sheet (ViewerOptionalFuncsInterface::ViewerOFI_EditName, no head)
// once the pointer has rested for more than 0.7 s or moved more than 3 pixels on either axis.
// A closed viewer stops it with nothing opened. It opens at most once.
//
// The panel holds it and drops it on the next mouse-down, a double click or a drag: destroying
// it stops its timer, so a dropped checker never fires. Time comes from Clock, the pointer from
// InputState. Main thread.
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <memory>

class OrvelFile;
class ViewerWindowIF;

class PanelNameEditorChecker {
 public:
  // Records the pointer and the clock now and starts checking every 100 ms.
  PanelNameEditorChecker(std::shared_ptr<ViewerWindowIF> viewer, std::shared_ptr<OrvelFile> item);
  PanelNameEditorChecker(const PanelNameEditorChecker&) = delete;
  PanelNameEditorChecker& operator=(const PanelNameEditorChecker&) = delete;

  // The timer's tick; the timer calls it, tests call it directly. Does nothing once done.
  void Event_Action();

  // Still checking (the timer runs).
  bool IsWaiting() const { return timer_.isActive(); }

 private:
  void OpenEditor();
  void Stop();

  std::shared_ptr<ViewerWindowIF> Viewer;
  std::shared_ptr<OrvelFile> TargetOF;
  int FX = 0;
  int FY = 0;
  int64_t StartTimeMS = 0;  // Clock microseconds at the click
  QTimer timer_;
};
