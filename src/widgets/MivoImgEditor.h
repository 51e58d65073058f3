#pragma once
// The way edit tasks and commands reach the picture view that shows the picture they edit: the
// picture and the selection, and a live preview of a filter over the part it would change.
//
// A filter dialog's preview runs as GetPreviewSource, GetPreviewOut, any number of
// OnPreviewUpdate, then OnPreviewEnd; the task itself later reads GetImage and
// GetSelectionRect. GetImage and GetSelectionRect may be called from a task's worker thread;
// every other operation is for the main thread only.
#include "core/Coordinates.h"

#include <QImage>

#include <memory>

class MivoImgEditor {
 public:
  virtual ~MivoImgEditor() = default;

  // The picture the caller draws the preview into, sized to the previewed part as it shows on
  // screen (one pixel per view point). The editor keeps this very object and shows it over the
  // part from the next repaint until OnPreviewEnd. Null when there is nothing to preview.
  virtual std::shared_ptr<QImage> GetPreviewOut() = 0;
  // A new picture with the previewed part at full resolution, the preview's input; a null
  // picture without a picture or a visible part.
  virtual QImage GetPreviewSource() = 0;
  // The caller has drawn into the preview output: shows it before returning.
  virtual void OnPreviewUpdate(bool flag) = 0;
  // Shows pic as the picture from now on; any preview ends.
  virtual void OnImageUpdate(const QImage& pic) = 0;
  // The picture edits apply to (the one shown), or a null picture. Any thread.
  virtual QImage GetImage() = 0;
  // The selection in picture pixels; w or h below 1 means none. Any thread.
  virtual Coordinates::sRect GetSelectionRect() = 0;
  // The preview is over: stops showing the output and releases it.
  virtual void OnPreviewEnd() = 0;
};
