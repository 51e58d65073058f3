#pragma once
// Runs the shared menu model (MenuModel::Shared()): the dispatch of a chosen item and the
// enabling pass that prepares the items before a menu shows or a shortcut fires.
//
// Dispatch: an item that handles itself (MenuItemIF) runs its own Action first; when that
// answers false, or the item has none, the item's name goes to the handlers of the floating
// window the user activated (the active window, when it takes no part in WindowOrder and is a
// MenuWindowIF: the information window closes itself), then to the front window's (the first
// of WindowOrder::FrontToBack(), when it is a MenuWindowIF), then, when neither has one or
// their handlers answer false, to the application's table.
//
// Enabling pass: an item whose automatic enabling is off starts disabled; one whose automatic
// enabling is on starts enabled when the activated floating window, the front window or the
// application has an available handler (or the item handles itself; a submenu counts as
// handled). Check marks and captions are never reset. Then each self-handling item's EnableMenu
// runs, then the application's pass, then the front window's, then the activated floating
// window's; last, every item whose only handler is unavailable is disabled again, so that no
// command silently does nothing. A pass may give a disabled item its refusal: what tells the
// user why the command cannot run there; when the item's shortcut is pressed and the pass
// leaves every item of that shortcut disabled, the refusal is told instead of nothing (a
// disabled item is never run). At the very end a submenu's item is enabled
// whenever one of its items is, so that no enabled command is out of reach (nor its shortcut
// lost). The top-level menus are not touched.
//
// Main thread only.
#include "widgets/MenuHandlerTable.h"

#include <functional>

class QAction;
class MenuWindowIF;

namespace MenuDispatch {

// The application's handlers; the application shell fills it.
MenuHandlerTable& ApplicationTable();
// The application's part of the enabling pass; empty for none.
using EnablePass = std::function<void()>;
void SetApplicationEnablePass(EnablePass pass);

// Connects the model's menus (their aboutToShow to the pass, their items to the dispatch), makes
// their items' shortcuts work from every window of the program (also one without a menu bar of
// its own; a modal window blocks them) and installs the application-wide filter that runs the
// pass before a menu shortcut fires. Menus and submenus added later are connected at the next
// pass. Later calls connect new menus only.
void Install();

// The front window when it answers menu commands; null otherwise.
MenuWindowIF* FrontWindow();

// Runs the chosen item's command; true when something took it.
bool Dispatch(QAction* item);
// The same without the item's own Action: the front window's handler of its name, then the
// application's. This is what a triggered item of the menus runs; an item that handles itself
// runs its own Action from its triggered signal and passes an unhandled command here.
bool DispatchByName(QAction* item);
// Runs the enabling pass over every menu of the model.
void EnableMenuItems();
// What tells why item, disabled by the running pass, cannot run; each pass forgets the
// refusals of the one before.
using Refusal = std::function<void()>;
void SetRefusal(QAction* item, Refusal tell);

}  // namespace MenuDispatch
