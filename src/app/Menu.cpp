#include "app/Menu.h"

#include "app/MIAutoHidden.h"
#include "app/MenuBarTable.h"
#include "app/QuitMenuItem.h"

#include "core/Exceptions.h"
#include "themes/MITheme.h"
#include "themes/ThemeAppHooks.h"
#include "viewer/FileMenuItem.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/PictureFilterMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace Menu {
namespace {

using MenuBarTable::ItemClass;
using MenuBarTable::Row;

struct BarState {
  // The first top menu of a complete build; gone when the model was emptied since.
  QPointer<QMenu> built;
  BuilderWatcher watcher;
  QPointer<QMenuBar> applicationBar;
};

BarState& Bar() {
  static BarState state;
  return state;
}

QString Escaped(QString caption) { return caption.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The settings every item class takes, in the order of construction, then its place at the
// end of its parent.
void Adopt(QMenu* parent, QAction* item, const Row& row, const QString& caption) {
  item->setObjectName(QString::fromLatin1(row.name));
  MenuModel::SetAutoEnable(item, row.autoEnabled);
  if (row.index >= 0) MenuModel::SetIndex(item, row.index);
  item->setText(caption);
  item->setVisible(true);
  parent->addAction(item);
  MenuModel::Shared().Register(item);
}

void BuildRow(const Row& row) {
  MenuModel& model = MenuModel::Shared();
  const QString name = QString::fromLatin1(row.name);
  const QString caption = Escaped(row.caption.Text());
  if (!row.parent) {
    QMenu* top = model.AddMenu(name, caption);
    MenuModel::SetAutoEnable(top->menuAction(), row.autoEnabled);
    return;
  }
  // Top menus and submenus are found by name; each was added before its own items.
  QMenu* parent = model.Submenu(QString::fromLatin1(row.parent));
  if (!parent) throw NilObjectException(QStringLiteral("menu ") + QString::fromLatin1(row.parent));

  QAction* item = nullptr;
  bool takesShortcut = !row.caption.IsSeparator();
  switch (row.itemClass) {
    case ItemClass::Plain: {
      // A separator shows no caption: Qt would draw its "-" as a section title.
      const QString text = row.caption.IsSeparator() ? QString() : caption;
      item = row.index >= 0 ? model.AddArrayItem(parent, name, row.index, text, row.autoEnabled)
                            : model.AddItem(parent, name, text, row.autoEnabled);
      item->setVisible(true);
      item->setSeparator(row.caption.IsSeparator());
      break;
    }
    case ItemClass::Submenu: {
      QMenu* submenu = model.AddSubmenu(parent, name, caption);
      item = submenu->menuAction();
      MenuModel::SetAutoEnable(item, row.autoEnabled);
      item->setVisible(true);
      takesShortcut = false;
      break;
    }
    case ItemClass::Theme: {
      auto* theme = new MITheme(parent);
      Adopt(parent, theme, row, caption);
      // The hook keeps a QPointer, which lets go by itself when the item goes with its menu; a
      // handler on the item's destruction could run after that static pointer is gone.
      App::SetViewTheme(theme);
      item = theme;
      takesShortcut = false;
      break;
    }
    case ItemClass::AutoHidden: {
      auto* hidden = new MIAutoHidden(QString(), parent);
      Adopt(parent, hidden, row, caption);
      // Left to the window that shows it.
      hidden->DefaultText = QString();
      item = hidden;
      break;
    }
    case ItemClass::File:
      item = new FileMenuItem(parent);
      Adopt(parent, item, row, caption);
      break;
    case ItemClass::PictureFilter:
      item = PictureFilterMenu::Make(parent);
      Adopt(parent, item, row, caption);
      break;
    case ItemClass::About:
    case ItemClass::Prefs:
      item = model.AddItem(parent, name, caption, row.autoEnabled);
      item->setVisible(true);
      // Linux desktops keep them where they are; the role serves desktops with an application menu.
      item->setMenuRole(row.itemClass == ItemClass::About ? QAction::AboutRole : QAction::PreferencesRole);
      break;
    case ItemClass::Quit:
      item = new QuitMenuItem(parent);
      Adopt(parent, item, row, caption);
      break;
  }
  if (takesShortcut) item->setShortcut(KeySequenceOf(QString::fromLatin1(row.shortcut)));
}

// Builds the top menu of that number and its items: the table's rows from its top row to the
// next one.
void Untitled(int builder) {
  int top = -1;
  for (const Row& row : MenuBarTable::Rows()) {
    if (!row.parent) ++top;
    if (top == builder) BuildRow(row);
    if (top > builder) break;
  }
}

void Build() {
  // File, Edit, View, Move, Picture, Option, Window, Help.
  for (int builder = 0; builder < 8; ++builder) {
    if (Bar().watcher) Bar().watcher(builder);
    Untitled(builder);
  }
}

int KeyOf(QChar c) {
  if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return Qt::Key_A + (c.unicode() - 'A');
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return Qt::Key_0 + (c.unicode() - '0');
  switch (c.unicode()) {
    case ',': return Qt::Key_Comma;
    case '-': return Qt::Key_Minus;
    case '=': return Qt::Key_Equal;
    case '+': return Qt::Key_Plus;
    case '*': return Qt::Key_Asterisk;
    case '[': return Qt::Key_BracketLeft;
    case ']': return Qt::Key_BracketRight;
    case '/': return Qt::Key_Slash;
    default: return 0;
  }
}

}  // namespace

MenuModel& Menu() {
  MenuModel& model = MenuModel::Shared();
  if (Bar().built) return model;
  model.Clear();
  try {
    Build();
  } catch (...) {
    // A partly built bar is not kept; the next call starts from an empty model.
    model.Clear();
    throw;
  }
  Bar().built = model.Menus().front();
  MenuDispatch::Install();
  return model;
}

void InstallIn(QMenuBar* bar) {
  if (!bar) return;
  Menu().FillMenuBar(bar);
}

void InstallIn(QMainWindow* window) {
  if (window) InstallIn(window->menuBar());
}

QMenuBar* ApplicationMenuBar() {
  BarState& state = Bar();
  if (!state.applicationBar) {
    auto* bar = new QMenuBar;  // no window's: deleted before the application ends
    InstallIn(bar);
    state.applicationBar = bar;
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, bar, [] { delete Bar().applicationBar.data(); });
  }
  return state.applicationBar;
}

QKeySequence KeySequenceOf(const QString& shortcut) {
  if (shortcut.isEmpty()) return QKeySequence();
  QStringView rest(shortcut);
  Qt::KeyboardModifiers modifiers;
  const struct {
    QLatin1StringView prefix;
    Qt::KeyboardModifier modifier;
  } order[] = {{QLatin1StringView("Cmd+"), Qt::ControlModifier},
               {QLatin1StringView("Shift+"), Qt::ShiftModifier},
               {QLatin1StringView("Option+"), Qt::AltModifier}};
  for (const auto& step : order) {
    if (rest.size() > step.prefix.size() && rest.startsWith(step.prefix)) {
      modifiers |= step.modifier;
      rest = rest.mid(step.prefix.size());
    }
  }
  const int key = rest.size() == 1 ? KeyOf(rest.front()) : 0;
  if (!key) throw RuntimeException(QStringLiteral("Unknown menu shortcut: ") + shortcut);
  return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

void SetBuilderWatcher(BuilderWatcher watcher) { Bar().watcher = std::move(watcher); }

}  // namespace Menu
