#pragma once
// The program's own front-to-back order of its top-level windows (Qt has no z-order API). A
// window comes to the front when it is activated, shown or raised; the application-wide watcher
// that sees these events is installed once by Install. Only ordinary windows and dialogs take
// part: tool windows, popups, tooltips and splash screens (floating helpers such as a dragged
// tab) never do, so they are never "the front window".
//
// The same watcher keeps every window it sees wholly on the screen (KeepOnScreen), so that one
// rule places them all, wherever their place came from: as it is shown, as the program moves or
// sizes it before it is on the screen (once those steps are done), and where the window manager
// first puts it. It also keeps the windows the user opens above the program's always-on-top
// windows (the information window, a progress window): while one of those shows, a window that
// takes part, or a floating tool window with a title bar (a quick preview), is put on top too as
// it is shown or activated (a modal one always; another unless the floating windows float over
// it, see SetFloatedOver), and given its hint back once hidden or once no always-on-top window
// shows. An always-on-top window coming up lifts the modal windows and the active one. Only the
// window the user opens or activates is so lifted: activating another (a folder window clicked)
// gives the others their hint back, modal ones aside, so that the activated one comes above them;
// a menu, tooltip or alert showing lifts no other window, and the watcher's own raises move
// nothing in the front-to-back order.
//
// An alert or question that no window owns (a message box, or a modal dialog, made without a
// parent or transient parent) is given the window it is about as it is shown: the one its alert
// request named (QtDialogService::AlertAbout) while that one shows, else the floating tool window
// with a title bar the user works in (the active one: the information window), else the front
// window. It is
// made transient for it, so that the window manager keeps it above that window, and centred on it
// where the program gave it no place of its own (on its screen when no window shows), its frame
// counted (a frame not yet known is taken to be as wide as the usual ones), and kept so while it
// shows, as it takes its size and as its owner moves or changes its size (a window just made, as
// the window system places it); on its screen for an owner being made full screen.
//
// Qt sends the same event for raise() and lower(); the program never lowers a top-level window,
// so the watcher takes that event as a raise.
//
// Main thread only.
#include <QPointer>
#include <QRect>

#include <vector>

class QWidget;

namespace WindowOrder {

// Installs the watcher on the application; later calls do nothing. Needs a QApplication.
void Install();

// Puts the window at the front; nothing for a null window, a child widget or a window that does
// not take part.
void BringToFront(QWidget* window);

// Marks a window that the always-on-top windows float over (a folder or picture window, which the
// information window describes): it is never put on top to come above them, unless it is modal.
void SetFloatedOver(QWidget* window);

// Shows, raises and activates the window and puts it at the front at once, without waiting for
// the watcher to see those events; nothing for null.
void ShowInFront(QWidget* window);

// The visible windows that take part, frontmost first: those seen coming to the front in that
// order, then any shown before the watcher was installed, in Qt's order of top-level widgets.
std::vector<QWidget*> FrontToBack();
// The same order with the hidden windows kept where they were when last shown (a window never
// shown is left out).
std::vector<QWidget*> FrontToBackAll();

// Whether the widget is a top-level window of an ordinary kind (window, dialog, sheet).
bool TakesPart(const QWidget* widget);

// When the window's frame (title bar and borders included) reaches outside the available area
// (ScreenInfo) of the screen that holds its parent window (its own screen when it has no shown
// parent), moves it, and shrinks it where it is larger (never below its minimum size), so that
// its frame lies wholly inside that area. A window the program never placed is only shrunk: its
// place is the window manager's, which the watcher checks once it is given. Floating tool
// windows with a title bar are kept on the screen too; nothing for any other window that does not
// take part, or for a maximised or full-screen one. Before a window was first shown its frame is
// taken as its geometry grown by the frame of another shown window with a title bar, else by the
// frame the window manager last gave a window of the run (none shows: the only window, made again
// after a theme change), or where no frame is known yet by one as wide as the usual window
// managers' (the first window of a run).
void KeepOnScreen(QWidget* window);

// Gives the window geometry: its own area, without the frame, which the window manager puts
// around it. The one way the program places a top-level window, the same before it shows and
// after (QWidget::move places the frame once Qt has read it, and the window itself before).
// Nothing for null.
void SetPlace(QWidget* window, const QRect& geometry);

// Keeps the front-to-back order and the active window across a rebuild that replaces windows by
// new ones (every window made again after a theme change). While one lives, StandsIn tells which
// new window takes an old one's place. When it ends, and once every one of them is on the screen
// (a window the window system maps comes on top), the windows shown at its start, or those
// standing in for them, are raised again from the back to the front, each given the focus in turn
// (the next once the one before has it), the one that was active at its start (or stands in for
// it) last; with none active, the front one. A window manager that stacks a full-screen window
// anew as it loses the focus (openbox) so puts it right under the window that stood in front of
// it.
class KeptOrder {
 public:
  KeptOrder();
  ~KeptOrder();
  KeptOrder(const KeptOrder&) = delete;
  KeptOrder& operator=(const KeptOrder&) = delete;

  // replacement takes old's place; old is only compared, never used (it may be gone). Nothing
  // outside a KeptOrder or for null.
  static void StandsIn(QWidget* replacement, const QWidget* old);

 private:
  struct Slot {
    const QWidget* key;
    QPointer<QWidget> window;
    QPointer<QWidget> replacement;
  };
  std::vector<Slot> slots_;  // frontmost first
  const QWidget* active_ = nullptr;
  KeptOrder* outer_ = nullptr;
};

}  // namespace WindowOrder
