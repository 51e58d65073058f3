#pragma once
// A top-level window that answers menu commands: the menu dispatch and the enabling pass find
// the front window (WindowOrder) and reach its handlers and its part of the pass through this
// interface. Main thread only.
class MenuHandlerTable;

class MenuWindowIF {
 public:
  virtual ~MenuWindowIF() = default;

  // The window's handlers by item name.
  virtual const MenuHandlerTable& MenuHandlers() const = 0;
  // The window's part of the enabling pass; it runs last, after the application's.
  virtual void EnableMenuItems() {}

 protected:
  MenuWindowIF() = default;
};
