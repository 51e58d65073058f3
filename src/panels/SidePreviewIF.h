#pragma once
// The contract of the views in the folder window's side preview box: the preview of one item
// (grid mode) and the list of the folder's items (single-picture mode). The window feeds the
// box through it on every change of the tab's state and never asks which view it holds.
// Main thread only.
#include <memory>

class OrvelFile;
class OrvelFolder;
class QWidget;

class SidePreviewIF {
 public:
  virtual ~SidePreviewIF() = default;

  // Whether the view takes the item as its subject; true when it did.
  virtual bool AcceptFile(const std::shared_ptr<OrvelFile>& file) = 0;
  // The item last given to SetFile; null for none.
  virtual std::shared_ptr<OrvelFile> GetTarget() = 0;
  // The window's current item (null for none).
  virtual void SetFile(const std::shared_ptr<OrvelFile>& file) = 0;
  virtual void SetFolder(const std::shared_ptr<OrvelFolder>& folder) = 0;
  // The view as a widget, for the window to place, size and show.
  virtual QWidget* ViewObject() = 0;
  virtual std::shared_ptr<OrvelFolder> GetFolder() = 0;
  // The folder may have changed on disk: brings the view up to date when it did.
  virtual void UpdateFolder() = 0;
};
