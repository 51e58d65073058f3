#pragma once
// Marks the folder browser window's search field: the find command gives the focus to the
// first child widget of the window that implements it. The window also points the field at
// the folder shown and handles its two events. Main thread only.
#include <QString>

#include <functional>
#include <memory>

class OrvelFile;
class OrvelFolder;

class IncrementalFileSearchIF {
 public:
  virtual ~IncrementalFileSearchIF() = default;

  // A result: the file and where it was found, "crdir" for an item of TargetFolder, "history"
  // for a visited folder.
  using ResultEvent = std::function<void(const std::shared_ptr<OrvelFile>& file, const QString& type)>;

  // The folder whose items the field offers as "crdir" results.
  std::shared_ptr<OrvelFolder> TargetFolder;
  // Raised whenever the highlighted row of the result list changes.
  ResultEvent SearchFocused;
  // Raised when a row is chosen, after the field has let go of its list.
  ResultEvent SearchSelected;

 protected:
  IncrementalFileSearchIF() = default;
};
