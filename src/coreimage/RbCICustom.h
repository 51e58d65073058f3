#pragma once
// Composite filters: RbCICustom is a chain of plain filters (its sub-filters) that acts as one
// filter: its input goes to the first, each further one takes the previous one's output, and its
// output is the last one's. Parameters go to a sub-filter by index (index 0 without one); each
// sub-filter records its own, and the composite's archive holds the sub-filters ("Filters.0",
// "Filters.1", ...). Reading an archive appends the archived sub-filters after those already
// there. RbCustomCIHSVAdjust is hue, saturation and brightness in one edit.
//
// One thread at a time, like every filter.
#include "coreimage/RbCIFilter.h"

#include <memory>
#include <vector>

class RbCICustom : public RbCoreImage::RbCIFilter {
 public:
  // No sub-filters, empty display name (the archive service's form).
  RbCICustom();
  explicit RbCICustom(const QString& displayName);
  QString FullTypeName() const override { return QStringLiteral("RbCICustom"); }

  QByteArray Archive() override;
  // Appends the sub-filters of an archive of this class; anything else changes nothing.
  void InitWithArchive(const QByteArray& archive) override;

  // The same as AppendWithFilterName (name).
  void InitWithFilterName(const QString& name);
  using RbCoreImage::RbCIFilter::InitWithFilterName;
  // A plain filter of the engine name, named after it, appended. KeyNotFoundException for an
  // unknown name, with nothing appended.
  void AppendWithFilterName(const QString& name);

  // To sub-filter index (OutOfBoundsException outside the chain).
  void SetValueForKey(double value, const QString& key, int64_t index);
  void SetValueForKey(const QColor& value, const QString& key, int64_t index);
  void SetValueForKey(const QString& value, const QString& key, int64_t index);
  void SetValueForKey(const fx::Value& value, const QString& key, int64_t index);
  void SetValueForKey(const std::shared_ptr<RbCoreImage::PointVector>& point, const QString& key, int64_t index);
  // To sub-filter 0.
  void SetValueForKey(double value, const QString& key) override;
  void SetValueForKey(const QColor& value, const QString& key) override;
  void SetValueForKey(const QString& value, const QString& key) override;
  void SetValueForKey(const fx::Value& value, const QString& key) override;
  void SetValueForKey(const std::shared_ptr<RbCoreImage::PointVector>& point, const QString& key) override;

  // NilObjectException for a null image, OutOfBoundsException without sub-filters.
  void SetInputCIImage(const fx::Image& image) override;
  // The last sub-filter's output; OutOfBoundsException without sub-filters.
  fx::Image GetOutputCIImage() override;

  const std::vector<std::shared_ptr<RbCoreImage::RbCIFilter>>& Filters() const { return filters_; }

 protected:
  void AppendFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter);
  // Links the sub-filters to the input; nothing without an input or sub-filters.
  void UpdateFilterChain();

 private:
  RbCoreImage::RbCIFilter& At(int64_t index) const;

  std::vector<std::shared_ptr<RbCoreImage::RbCIFilter>> filters_;
};

class RbCustomCIHSVAdjust : public RbCICustom {
 public:
  // A hue and a colour-controls sub-filter, both at defaults that leave a picture unchanged.
  RbCustomCIHSVAdjust();
  QString FullTypeName() const override { return QStringLiteral("RbCustomCIHSVAdjust"); }

  // Hue rotation in radians.
  void InputHue(double value);
  // Saturation factor, 1 unchanged.
  void InputSat(double value);
  // Brightness offset, 0 unchanged.
  void InputVal(double value);
};
