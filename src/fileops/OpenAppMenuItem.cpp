/*
 * Holds one application and a shared list of files as a menu action, and on a trigger launches the
 * application once with those files it can open. The entry starts disabled; aboutToShow of an
 * owning menu recomputes that state from the application and the list. A trigger runs Action first
 * and passes the command on only when that returns false. SetAppFolderItem changes the file
 * object, icon and text together, so the three keep describing the same application.
 */
#include "fileops/OpenAppMenuItem.h"

#include "core/TextFileIO.h"
#include "fileops/DesktopApp.h"
#include "fileops/OpenApp.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "tasks/JobFailures.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {

// The application's name as menu text: a "&" in it is shown, not taken for a shortcut mark.
QString MenuText(const std::filesystem::path& app) {
  return DesktopApp::DisplayName(app).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon IconAt(const std::filesystem::path& app, int size) {
  const QIcon icon = DesktopApp::Icon(app);
  return icon.isNull() ? QIcon() : QIcon(icon.pixmap(QSize(size, size)));
}

}  // namespace

// Files_ starts as an empty list, not null, and the public constructor replaces it only with a
// non-null one; Clone relies on this when it dereferences Files_ unchecked.
OpenAppMenuItem::OpenAppMenuItem(QObject* owner)
    : QAction(owner), Files_(std::make_shared<const std::vector<Path>>()) {
  Attach(owner);
}

OpenAppMenuItem::OpenAppMenuItem(const Path& app, FileArray files, bool isDefault, QObject* owner)
    : OpenAppMenuItem(owner) {
  if (!DesktopApp::IsApplicationEntry(app)) {
    setText(QStringLiteral("App Not Found."));
    return;
  }
  OFApp_ = MakeFile<OrvelFile>(app);
  QString caption = MenuText(app);
  if (isDefault) caption += QStringLiteral(" (") + MC::Default() + QLatin1Char(')');
  setText(caption);
  setIcon(IconAt(app, 16));
  if (files) Files_ = std::move(files);
}

void OpenAppMenuItem::Attach(QObject* owner) {
  // Nothing enables itself until its menu's enabling pass says so.
  setEnabled(false);
  // An owner that is no menu gets no such connection, so its entry stays disabled until EnableMenu
  // or setEnabled is called on it.
  if (auto* menu = qobject_cast<QMenu*>(owner)) connect(menu, &QMenu::aboutToShow, this, &OpenAppMenuItem::EnableMenu);
  connect(this, &QAction::triggered, this, [this] {
    if (!Action()) CommandFallbackService::Get()->PassOn(this);
  });
}

OpenAppMenuItem* OpenAppMenuItem::Clone(QObject* owner) const {
  auto* copy = new OpenAppMenuItem(owner);
  copy->setText(text());
  copy->setIcon(icon());
  copy->setEnabled(isEnabled());
  copy->setObjectName(objectName());
  if (OFApp_) copy->OFApp_ = MakeFile<OrvelFile>(OFApp_->TrueFolderItem());
  // When the copy already holds the same application this returns early, which keeps the copied
  // text with its default mark. Without an application it clears the icon and text copied above.
  copy->SetAppFolderItem(AppFolderItem());
  copy->Files_ = std::make_shared<const std::vector<Path>>(*Files_);
  return copy;
}

OpenAppMenuItem::Path OpenAppMenuItem::AppFolderItem() const { return OFApp_ ? OFApp_->TrueFolderItem() : Path(); }

void OpenAppMenuItem::SetAppFolderItem(const Path& item) {
  if (!DesktopApp::IsApplicationEntry(item)) {
    Clear();
    return;
  }
  if (OFApp_ && OFApp_->Equals(item)) return;
  OFApp_ = MakeFile<OrvelFile>(item);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The cast drops the fraction: a scale of 1.3 gives 20.8, so 20 pixels.
  const int size = static_cast<int>(16 * (screen ? screen->devicePixelRatio() : 1.0));
  setIcon(IconAt(item, size));
  setText(MenuText(item));
}

void OpenAppMenuItem::Clear() {
  OFApp_.reset();
  setIcon(QIcon());
  setText(QString());
}

void OpenAppMenuItem::EnableMenu() { setEnabled(!AppFolderItem().empty() && Files_ && !Files_->empty()); }

bool OpenAppMenuItem::Action() {
  const Path app = AppFolderItem();
  if (app.empty() || !Files_) return false;
  std::vector<Path> openable;
  for (const Path& file : *Files_)
    if (OpenApp::IsOpenable(file, app)) openable.push_back(file);
  QString whyNot;
  if (!openable.empty() && !OpenApp::OpenWith(app, openable, &whyNot)) {
    if (whyNot.isEmpty()) whyNot = MC::Msg_NoProgramCouldOpen();
    std::vector<TaskOutcome> failures;
    // The launch covers all files at once, so each of them is told with the same reason.
    for (const Path& file : openable) failures.push_back(TaskOutcome::Failed(whyNot, TextFileIO::PathText(file)));
    JobFailures::Tell(MC::Act_OpenFile(), failures);
  }
  return true;
}

