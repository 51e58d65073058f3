#pragma once
// RbCoreImage::RbCIFilterApplier runs a chain of filters on one picture: the picture becomes the
// first filter's input, each further filter takes the previous one's output, and the last
// output is drawn into a picture (a given one, or a new one of the input's size) with its
// engine coordinates on the input's: a blur's grown border falls outside and is cut off.
// A scaled rendering serves the setting dialogs' previews.
//
// The applier holds its filters by reference: their makers keep changing them between
// renderings and ask for the chain to be linked again (update). One thread at a time.
#include "coreimage/Context.h"
#include "coreimage/RbCIFilter.h"

#include <QImage>

class QPainter;

#include <atomic>
#include <memory>
#include <vector>

namespace RbCoreImage {

class RbCIFilterApplier {
 public:
  RbCIFilterApplier() = default;
  // picture may be null (no input); null filters are left out. Links the chain once.
  RbCIFilterApplier(const QImage& picture, const std::vector<std::shared_ptr<RbCIFilter>>& filters);
  RbCIFilterApplier(const QImage& picture, const std::shared_ptr<RbCIFilter>& filter);

  // The chain itself: changes reach the applier.
  std::vector<std::shared_ptr<RbCIFilter>>& Filters() { return filters_; }

  // A new input (NilObjectException for a null picture, keeping the earlier one); links the chain.
  void SetInputPicture(const QImage& picture);
  // Read between the tiles of every render; once set, a render stops and draws nothing (an edit
  // task's cancel). Null: no cancel. The flag must outlive the applier's renders.
  void SetCancelFlag(const std::atomic<bool>* flag) { ctx_.SetCancelFlag(flag); }

  // The chain's output drawn source-over into *picture (which the answer shares), or into a new
  // opaque white picture of the input's size when picture is null; null without an input or
  // filters. update links the
  // chain first. NilObjectException when the last filter gives no output.
  QImage ExecuteFilter(QImage* picture, bool update);
  // The same pixels as the chain's output drawn source-over onto a copy of backdrop (the input's
  // size), answered as a new Format_ARGB32_Premultiplied picture at 72 dpi; backdrop stays as it
  // is. Where the output covers all of backdrop no copy of it is made: the output is rendered
  // first and backdrop laid under it, one pass over the pixels. Null without an input or
  // filters; after a cancel the answer is no result (the caller reads its own flag).
  QImage ExecuteFilterOver(const QImage& backdrop, bool update);
  // The same at scale (a preview): below 1 the engine renders the reduced input with the
  // filters' lengths scaled for this call only; from 1 up an affine scale filter is added
  // after the chain for this call. Filters and their settings are as found afterwards.
  QImage ExecuteFilter(double scale, QImage* picture, bool update);
  // The chain's output drawn straight onto a painter's device, source-over, its top edge at the
  // device's top and its x where the output's extent says; nothing without an input or
  // filters. update links the chain first. (A reference: a null painter has nothing to draw on.)
  void ExecuteFilter(QPainter& graphics, bool update);

 protected:
  // Links the chain and answers the last output; null without an input or filters.
  fx::Image UpdateFilterChain();
  // A new affine transform filter scaling by scale.
  std::shared_ptr<RbCIFilter> UpdatePreviewFilter(double scale) const;

 private:
  // The last filter's output (linked first when update); null without an input or filters,
  // NilObjectException when the last filter gives none.
  fx::Image ChainOutput(bool update);
  QImage NewTarget() const;

  std::vector<std::shared_ptr<RbCIFilter>> filters_;
  fx::Context ctx_;
  fx::Image inImg_;
};

}  // namespace RbCoreImage
