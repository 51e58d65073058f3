#include "widgets/MenuDispatch.h"

#include "widgets/MenuModel.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/WindowOrder.h"

#include "core/MenuItemIF.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>
#include <utility>

namespace {

constexpr const char* kDispatchConnected = "orvelMenuDispatch";

struct DispatchState {
  MenuHandlerTable application;
  MenuDispatch::EnablePass applicationPass;
  // The running pass's refusals of its disabled items.
  std::vector<std::pair<QPointer<QAction>, MenuDispatch::Refusal>> refusals;
};

DispatchState& State() {
  static DispatchState state;
  return state;
}

// Every menu of the model, submenus after their parents.
std::vector<QMenu*> AllMenus() {
  std::vector<QMenu*> menus = MenuModel::Shared().Menus();
  for (size_t i = 0; i < menus.size(); ++i) {
    for (QAction* action : menus[i]->actions())
      if (QMenu* sub = action->menu()) menus.push_back(sub);
  }
  return menus;
}

// The floating window the user activated, when it answers menu commands (the information
// window): it takes no part in the front-to-back order, yet the commands it answers (Close) are
// meant for it, not for the front window under it. Null otherwise.
MenuWindowIF* ActiveFloatingWindow() {
  QWidget* active = QApplication::activeWindow();
  if (!active || !active->isVisible() || WindowOrder::TakesPart(active)) return nullptr;
  return dynamic_cast<MenuWindowIF*>(active);
}

bool HasHandler(MenuWindowIF* window, const QString& name) { return window && window->MenuHandlers().Has(name); }

bool HasHandler(MenuWindowIF* floating, MenuWindowIF* front, const QString& name) {
  return HasHandler(floating, name) || HasHandler(front, name) || State().application.Has(name);
}

// The name's only handlers are unavailable: the command would do nothing.
bool OnlyUnavailable(MenuWindowIF* floating, MenuWindowIF* front, const QString& name) {
  if (HasHandler(floating, front, name)) return false;
  const auto unavailable = [&name](MenuWindowIF* window) {
    return window && window->MenuHandlers().IsUnavailable(name);
  };
  return unavailable(floating) || unavailable(front) || State().application.IsUnavailable(name);
}

void ConnectMenus();

// A disabled submenu hides its items and swallows their shortcuts, so its item is enabled
// whenever one of its own is. Deepest submenus first, so that the rule climbs; the top-level
// menus are left alone.
void EnableHoldersOfEnabledItems() {
  const std::vector<QMenu*> menus = AllMenus();
  const size_t topLevel = MenuModel::Shared().Menus().size();
  for (size_t i = menus.size(); i-- > topLevel;) {
    QAction* holder = menus[i]->menuAction();
    if (holder->isEnabled()) continue;
    const QList<QAction*> actions = menus[i]->actions();
    if (std::any_of(actions.begin(), actions.end(), [](QAction* a) { return !a->isSeparator() && a->isEnabled(); }))
      holder->setEnabled(true);
  }
}

// Runs the pass before a key press that is the shortcut of an item of the model. Qt delivers
// the same override event to the focus widget and then up its parents: it is handled once.
class MenuShortcutWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      const Seen seen{event, key->timestamp(), key->key(), key->modifiers()};
      if (!(seen == last_)) {
        last_ = seen;
        const QKeySequence pressed(key->keyCombination());
        if (!ItemsOf(pressed).empty()) {
          MenuDispatch::EnableMenuItems();
          TellRefusal(pressed);
        }
      }
    }
    return QObject::eventFilter(watched, event);  // never accepted: the shortcut still fires
  }

 private:
  struct Seen {
    const QEvent* event = nullptr;
    quint64 timestamp = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const Seen&) const = default;
  };

  // The items of the model whose shortcut the key is.
  static std::vector<QAction*> ItemsOf(const QKeySequence& pressed) {
    std::vector<QAction*> items;
    for (QMenu* menu : AllMenus())
      for (QAction* action : menu->actions())
        for (const QKeySequence& shortcut : action->shortcuts())
          if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
            items.push_back(action);
            break;
          }
    return items;
  }

  // The shortcut fires nothing when the pass left all its items disabled: the first refusal the
  // pass gave one of them is told instead. The pass may have rebuilt items: only those still
  // in the model count.
  static void TellRefusal(const QKeySequence& pressed) {
    const std::vector<QAction*> items = ItemsOf(pressed);
    if (items.empty() || std::any_of(items.begin(), items.end(), [](QAction* a) { return a->isEnabled(); })) return;
    for (const auto& [item, tell] : State().refusals) {
      if (item && std::find(items.begin(), items.end(), item.data()) != items.end()) {
        const MenuDispatch::Refusal told = tell;  // the telling may run a pass of its own
        told();
        return;
      }
    }
  }

  Seen last_;
};

// The items' shortcuts work from every window of the program, not only from those whose bar shows
// them: the information window, floating windows and the other windows without a menu bar of their
// own. A modal window still blocks them, as it blocks the bars.
void ReachFromEveryWindow() {
  for (QMenu* menu : AllMenus())
    for (QAction* action : menu->actions())
      if (action->shortcutContext() != Qt::ApplicationShortcut) action->setShortcutContext(Qt::ApplicationShortcut);
}

void ConnectMenus() {
  ReachFromEveryWindow();
  for (QMenu* menu : AllMenus()) {
    if (menu->property(kDispatchConnected).toBool()) continue;
    menu->setProperty(kDispatchConnected, true);
    const std::vector<QMenu*> top = MenuModel::Shared().Menus();
    if (std::find(top.begin(), top.end(), menu) != top.end())
      QObject::connect(menu, &QMenu::aboutToShow, menu, [] { MenuDispatch::EnableMenuItems(); });
    // Qt also reports an item of a submenu to the menus above it; only its own menu runs it.
    // An item that handles itself runs its own command from its triggered signal.
    QObject::connect(menu, &QMenu::triggered, menu, [menu](QAction* item) {
      if (menu->actions().contains(item) && !dynamic_cast<MenuItemIF*>(item)) MenuDispatch::DispatchByName(item);
    });
  }
}

}  // namespace

MenuHandlerTable& MenuDispatch::ApplicationTable() { return State().application; }

void MenuDispatch::SetApplicationEnablePass(EnablePass pass) { State().applicationPass = std::move(pass); }

void MenuDispatch::Install() {
  static QPointer<MenuShortcutWatcher> watcher;
  if (!watcher && qApp) {
    watcher = new MenuShortcutWatcher(qApp);
    qApp->installEventFilter(watcher);
  }
  ConnectMenus();
}

MenuWindowIF* MenuDispatch::FrontWindow() {
  const std::vector<QWidget*> windows = WindowOrder::FrontToBack();
  return windows.empty() ? nullptr : dynamic_cast<MenuWindowIF*>(windows.front());
}

bool MenuDispatch::Dispatch(QAction* item) {
  if (!item) return false;
  const QPointer<QAction> guard(item);
  if (auto* own = dynamic_cast<MenuItemIF*>(item); own && own->Action()) return true;
  if (!guard) return true;  // the item's own command removed it
  return DispatchByName(item);
}

bool MenuDispatch::DispatchByName(QAction* item) {
  if (!item) return false;
  const QString name = item->objectName();
  if (name.isEmpty()) return false;
  const int64_t index = MenuModel::Index(item);
  for (MenuWindowIF* window : {ActiveFloatingWindow(), FrontWindow()}) {
    if (!window) continue;
    if (const auto handler = window->MenuHandlers().FindIndexed(name); handler && handler(index)) return true;
  }
  const auto handler = State().application.FindIndexed(name);
  return handler ? handler(index) : false;
}

void MenuDispatch::SetRefusal(QAction* item, Refusal tell) {
  if (item && tell) State().refusals.emplace_back(item, std::move(tell));
}

void MenuDispatch::EnableMenuItems() {
  ConnectMenus();
  State().refusals.clear();
  MenuWindowIF* front = FrontWindow();
  MenuWindowIF* floating = ActiveFloatingWindow();
  const std::vector<QMenu*> menus = AllMenus();
  std::vector<QPointer<QAction>> items;
  for (QMenu* menu : menus)
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items.emplace_back(action);

  for (QAction* item : items) {
    const bool handled = item->menu() || dynamic_cast<MenuItemIF*>(item) || HasHandler(floating, front, item->objectName());
    item->setEnabled(MenuModel::AutoEnable(item) && handled);
  }
  for (const QPointer<QAction>& item : items)
    if (auto* own = dynamic_cast<MenuItemIF*>(item.data())) own->EnableMenu();
  if (const EnablePass pass = State().applicationPass) pass();
  // The passes may have deleted and rebuilt items, or closed the front window. The activated
  // floating window's part comes last: its own commands are enabled for it.
  front = FrontWindow();
  if (front) front->EnableMenuItems();
  if ((floating = ActiveFloatingWindow())) floating->EnableMenuItems();
  front = FrontWindow();
  floating = ActiveFloatingWindow();
  for (QMenu* menu : AllMenus()) {
    for (QAction* action : menu->actions()) {
      const QString name = action->objectName();
      if (!name.isEmpty() && !action->menu() && OnlyUnavailable(floating, front, name)) action->setEnabled(false);
    }
  }
  EnableHoldersOfEnabledItems();
  // Items the passes made anew.
  ReachFromEveryWindow();
}
