#pragma once
// The contract between the folder window and its main panel (the thumbnail grid or the single
// picture). The window never asks which panel it holds: it hands the panel its folder, first
// item number and picture size, asks for the page geometry and the visible range, posts keys
// and asks for repaints, all through this interface. Item numbers run from 1 to Count; 0 is no
// item. Main thread only.
#include "core/Coordinates.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class OrvelFolder;
class QWidget;
class ViewerInterface;

class OrvelPanelBaseIF {
 public:
  virtual ~OrvelPanelBaseIF() = default;

  // The picture size in points; the window repaints afterwards.
  virtual void ChangeSize(int64_t size) = 0;
  virtual void ClosePanel() = 0;
  // Items of the folder shown (listing it first when needed); 0 without a folder.
  virtual int64_t Count() = 0;
  // The folder shown; never null.
  virtual std::shared_ptr<OrvelFolder> CrFolder() = 0;
  virtual int64_t GetImgSize() = 0;
  // Columns and rows of one page.
  virtual int64_t GetXCount() = 0;
  virtual int64_t GetYCount() = 0;
  // A key as a one-character string; true when the panel took it.
  virtual bool PostKeyEvent(const QString& key) = 0;
  virtual void Redraw() = 0;
  virtual void SetFolder(std::shared_ptr<OrvelFolder> folder) = 0;
  // (first visible item number, cells of one page).
  virtual Coordinates::sRange ViewRange() = 0;
  virtual std::shared_ptr<ViewerInterface> ViewerSelfInterface() = 0;
  virtual void SetViewerSelfInterface(const std::shared_ptr<ViewerInterface>& viewer) = 0;
  virtual int64_t FirstNum() = 0;
  virtual void SetFirstNum(int64_t n) = 0;
  // The panel as a widget, for the window to place and size.
  virtual QWidget* ViewObject() = 0;
  // A picture of what the panel shows, stored as the tab state's thumbnail; null when none.
  virtual QImage GetPreview() = 0;
};
