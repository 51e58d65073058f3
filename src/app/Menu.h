#pragma once
// The menu bar: the eight top menus File, Edit, View, Move, Picture, Option, Window and Help
// with every item of MenuBarTable, built into the shared menu model (MenuModel::Shared()) and
// shown by every window that installs it. Every part of the program reaches an item by its
// name (and index in an array) through the model; a chosen item goes through the menus'
// dispatch (MenuDispatch).
//
// Each row makes an item of its class and sets, in this order, its name, automatic enabling,
// index (array elements), caption (a catalogue key is looked up at that moment; "&" is doubled
// so no mnemonic is made), visibility and shortcut, then appends it to its parent. A row
// captioned "-" is a named separator (QAction::isSeparator, no text). The bar is
// built once per process, at start-up, so its captions are in the language of that moment.
//
// Main thread only.
#include <QKeySequence>
#include <QString>

#include <functional>

class MenuModel;
class QMainWindow;
class QMenuBar;

namespace Menu {

// The shared model holding the bar, built by the first call. A build that fails keeps nothing
// (the model is emptied) and throws to the caller; the next call starts again from an empty
// model. Also connects the menus' dispatch.
MenuModel& Menu();

// Shows the shared top menus (the same QMenu objects, not copies) in the window's menu bar,
// building the bar first when needed. A window that never calls it has no menu bar.
void InstallIn(QMainWindow* window);
void InstallIn(QMenuBar* bar);

// The application's own bar (the menu-bar provider of OrvelApp): a bar of no window holding
// the shared menus, made on the first call and deleted when the application is about to quit.
QMenuBar* ApplicationMenuBar();

// A shortcut of the table's notation as keys: "Cmd" is Ctrl, "Option" Alt, "Shift" Shift, in
// the order Cmd, Shift, Option, each followed by "+", then the key (an upper-case letter, a
// digit or one of , - = + * [ ] /). "Cmd++" is Ctrl with the plus key. An empty text gives no
// keys; any other text is a fault of the table: RuntimeException.
QKeySequence KeySequenceOf(const QString& shortcut);

// Sees the number (0 File ... 7 Help) of each top menu's builder just before it runs; an
// exception it throws fails the build there (tests). nullptr removes it.
using BuilderWatcher = std::function<void(int builder)>;
void SetBuilderWatcher(BuilderWatcher watcher);

}  // namespace Menu
