#pragma once
// One entry of an open-with menu: an application and the files the menu was built for.
// Choosing it opens, with that application, those of the files the application can open.
// Entries of one menu share one files array; a Clone has its own.
//
// The entry enables itself in the menu's enabling pass (EnableMenu, run from aboutToShow of
// the menu that owns it). When Action does not handle the command, it goes on to the command
// fallback (CommandFallbackService: the viewer installs the menus' dispatch by item name).
// Main thread only.
#include "core/MenuItemIF.h"
#include "core/ServiceSlot.h"

#include <QAction>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class OrvelFile;

// Where an open-with entry's unhandled command goes (the viewer installs it).
class CommandFallbackService : public InstallableService<CommandFallbackService> {
 public:
  virtual ~CommandFallbackService() = default;
  virtual bool IsAvailable() const { return false; }
  // Default: the command is dropped.
  virtual void PassOn(QAction*) {}
};

class OpenAppMenuItem : public QAction, public MenuItemIF {
  Q_OBJECT

 public:
  using Path = std::filesystem::path;
  using FileArray = std::shared_ptr<const std::vector<Path>>;

  // An application that is nil, missing or no installed application entry gives the entry
  // "App Not Found.": no application, no files, no icon. A default entry reads
  // "<name> (<MC.Default>)". The owner, when a menu, runs EnableMenu before it shows.
  OpenAppMenuItem(const Path& app, FileArray files, bool isDefault, QObject* owner);

  // A copy owned by owner, with its own application item and files array. When the
  // application has gone, the copy has none, no icon and an empty text.
  OpenAppMenuItem* Clone(QObject* owner) const;

  // The application's entry file; nil without one or once it has gone.
  Path AppFolderItem() const;
  // Nil or no application entry clears the entry (no application, no icon, empty text); the
  // same application changes nothing; another one takes its name (without default mark) and
  // its icon at 16 pixels times the screen's scale.
  void SetAppFolderItem(const Path& item);
  const FileArray& Files() const { return Files_; }
  const std::shared_ptr<OrvelFile>& OFApp() const { return OFApp_; }

  // Enabled exactly when there is an application and at least one file.
  void EnableMenu() override;
  // Opens the openable files with the application; False (not handled) without an application
  // or files. A launch that fails is told (each file with the reason) and still counts as handled.
  bool Action() override;

 private:
  explicit OpenAppMenuItem(QObject* owner);
  void Attach(QObject* owner);
  void Clear();

  std::shared_ptr<OrvelFile> OFApp_;
  FileArray Files_;
};
