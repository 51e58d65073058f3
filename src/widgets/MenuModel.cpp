#include "widgets/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include <algorithm>

namespace {

constexpr const char* kAutoEnable = "autoEnable";
constexpr const char* kTag = "Tag";
constexpr const char* kIndex = "index";

// The shared model's menus, Qt objects, are deleted while the application still exists, by a
// routine that each application runs as it ends.
bool clearAtExit = false;

void ClearAtExit() {
  clearAtExit = false;
  MenuModel::Shared().Clear();
}

bool SameName(const QAction* item, const QString& name) {
  return item && item->objectName().compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

MenuModel& MenuModel::Shared() {
  // Never destroyed: a process ended inside the event loop (Qt calls exit when the display goes)
  // runs the exit handlers with the application alive but Qt's own state gone, when deleting a
  // menu crashes. The menus go with the application instead.
  static MenuModel* const model = new MenuModel;
  return *model;
}

MenuModel::~MenuModel() {
  if (qApp) Clear();
}

QMenu* MenuModel::AddMenu(const QString& name, const QString& caption) {
  auto* menu = new QMenu(caption);  // the model's own, deleted by Clear
  if (!clearAtExit) {
    qAddPostRoutine(&ClearAtExit);
    clearAtExit = true;
  }
  menu->menuAction()->setObjectName(name);
  SetAutoEnable(menu->menuAction(), true);
  menus_.emplace_back(menu);
  items_.emplace_back(menu->menuAction());
  return menu;
}

QMenu* MenuModel::AddSubmenu(QMenu* parent, const QString& name, const QString& caption) {
  auto* menu = new QMenu(caption, parent);
  menu->menuAction()->setObjectName(name);
  SetAutoEnable(menu->menuAction(), true);
  parent->addMenu(menu);
  items_.emplace_back(menu->menuAction());
  return menu;
}

QAction* MenuModel::AddItem(QMenu* menu, const QString& name, const QString& caption, bool autoEnable) {
  auto* item = new QAction(caption, menu);
  item->setObjectName(name);
  SetAutoEnable(item, autoEnable);
  menu->addAction(item);
  items_.emplace_back(item);
  return item;
}

QAction* MenuModel::AddArrayItem(QMenu* menu, const QString& name, int64_t index, const QString& caption,
                                 bool autoEnable) {
  QAction* item = AddItem(menu, name, caption, autoEnable);
  SetIndex(item, index);
  return item;
}

void MenuModel::Register(QAction* item) {
  if (!item || item->objectName().isEmpty()) return;
  items_.emplace_back(item);
}

void MenuModel::InstallClone(const QAction* templ, QAction* item) {
  if (!templ || !item) return;
  QMenu* menu = nullptr;
  for (QObject* holder : templ->associatedObjects())
    if ((menu = qobject_cast<QMenu*>(holder))) break;
  if (!menu) return;
  const QString name = templ->objectName();
  int64_t highest = -1;
  for (const QPointer<QAction>& element : items_)
    if (SameName(element, name)) highest = std::max(highest, Index(element));
  // The array's elements stand together; the new one goes after the last of them.
  const QList<QAction*> actions = menu->actions();
  qsizetype last = actions.indexOf(const_cast<QAction*>(templ));
  for (qsizetype i = 0; i < actions.size(); ++i)
    if (SameName(actions[i], name)) last = i;

  item->setObjectName(name);
  SetAutoEnable(item, AutoEnable(templ));
  SetIndex(item, highest + 1);
  item->setText(templ->text());
  item->setVisible(true);  // the template may have hidden itself in a pass
  item->setShortcut(templ->shortcut());
  item->setParent(menu);
  menu->insertAction(actions.value(last + 1), item);  // null: appended
  items_.emplace_back(item);
}

QAction* MenuModel::Item(const QString& name) const {
  QAction* first = nullptr;
  for (const QPointer<QAction>& item : items_) {
    if (!SameName(item, name)) continue;
    if (Index(item) <= 0) return item;
    if (!first) first = item;
  }
  return first;
}

QAction* MenuModel::Item(const QString& name, int64_t index) const {
  for (const QPointer<QAction>& item : items_)
    if (SameName(item, name) && Index(item) == index) return item;
  return nullptr;
}

QMenu* MenuModel::Submenu(const QString& name) const {
  QAction* item = Item(name);
  return item ? item->menu() : nullptr;
}

std::vector<QMenu*> MenuModel::Menus() const {
  std::vector<QMenu*> menus;
  for (const QPointer<QMenu>& menu : menus_)
    if (menu) menus.push_back(menu);
  return menus;
}

void MenuModel::FillMenuBar(QMenuBar* bar) const {
  if (!bar) return;
  for (QMenu* menu : Menus()) bar->addMenu(menu);
}

void MenuModel::Clear() {
  items_.clear();
  for (const QPointer<QMenu>& menu : menus_) delete menu.data();
  menus_.clear();
}

bool MenuModel::AutoEnable(const QAction* item) {
  if (!item) return false;
  // An item that an item class made in code (a theme row) was never given the flag: like any
  // new item, it is enabled when it has a command.
  const QVariant flag = item->property(kAutoEnable);
  return !flag.isValid() || flag.toBool();
}

void MenuModel::SetAutoEnable(QAction* item, bool on) {
  if (item) item->setProperty(kAutoEnable, on);
}

Variant MenuModel::Tag(const QAction* item) {
  if (!item) return Variant();
  const QVariant tag = item->property(kTag);
  return tag.canConvert<Variant>() ? tag.value<Variant>() : Variant();
}

void MenuModel::SetTag(QAction* item, const Variant& tag) {
  if (item) item->setProperty(kTag, QVariant::fromValue(tag));
}

void MenuModel::SetIndex(QAction* item, int64_t index) {
  if (item) item->setProperty(kIndex, QVariant::fromValue<qlonglong>(index));
}

int64_t MenuModel::Index(const QAction* item) {
  if (!item) return -1;
  const QVariant index = item->property(kIndex);
  return index.isValid() ? index.toLongLong() : -1;
}
