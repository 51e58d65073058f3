#pragma once
// What a panel of a folder window asks its window for when the user acts on it (a double click,
// a key, a button of the single view, a dropped picture). The panel only reports the request;
// the window decides what runs. The plain folder window (ViewerBaseWindow) answers each with
// the viewer's command of the same name, so panels never call viewer commands themselves.
// Main thread only.
#include <QImage>

#include <memory>

class OrvelFile;
class ViewerInterface;

class PanelRequestsIF {
 public:
  virtual ~PanelRequestsIF() = default;
  // Open the selected items, each by its kind.
  virtual void PanelRequest_Open() = 0;
  // Move the selected items to the Trash.
  virtual void PanelRequest_Trash() = 0;
  // Rename the item (its name editor opens).
  virtual void PanelRequest_Rename(const std::shared_ptr<OrvelFile>& item) = 0;
  // Show the quick preview of the selection, or close it when it shows.
  virtual void PanelRequest_QuickLook() = 0;
  // Leave the single picture for the grid; the window is brought up to date.
  virtual void PanelRequest_ShowGrid() = 0;
  // Keep a dropped picture as a new file in the folder shown.
  virtual void PanelRequest_NewPicture(const QImage& picture) = 0;
};

// Where the panels of a viewer report: its window; null without a viewer or window.
PanelRequestsIF* PanelRequestsOf(const std::shared_ptr<ViewerInterface>& viewer);
