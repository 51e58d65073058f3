#pragma once
// What a menu item that handles itself offers to the menus' enabling pass and dispatch: the
// item sets its own enabled state, check mark or caption, and runs its own command. Items are
// QActions that also implement this interface; the menus find it with dynamic_cast.
// Main thread only.
class MenuItemIF {
 public:
  virtual ~MenuItemIF() = default;

  // Sets the item's state for the menu about to show.
  virtual void EnableMenu() = 0;
  // Runs the item's command; true when the command is done, false to let the handler of the
  // item's name run.
  virtual bool Action() = 0;

 protected:
  MenuItemIF() = default;
};
