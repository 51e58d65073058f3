#pragma once
// The filter model: RbCoreImage::RbCIFilter wraps one engine filter (fx::Filter) chosen by name,
// records every parameter it passes in a signed settings dictionary (so that it archives and
// rebuilds), keeps points given as fractions of the input and turns them into pixels of the
// input each time the output is asked for, and renders its output. RbCoreImage::PointVector is
// such a point parameter. Coordinates are the engine's: y up from the input's bottom edge.
//
// Filters are used by one thread at a time (an edit task's worker, or the main thread for the
// setting dialogs); they hold no locks.
#include "core/Archivable.h"
#include "core/Dictionary.h"
#include "core/Object.h"
#include "coreimage/Context.h"
#include "coreimage/Filter.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace RbCoreImage {

class PointVector : public Object, public Archivable {
 public:
  PointVector() = default;
  PointVector(float x, float y, bool relative) : x(x), y(y), IsRelative(relative) {}

  QString FullTypeName() const override { return QStringLiteral("RbCoreImage.PointVector"); }
  // 17 bytes: x and y as little-endian doubles, then 1 for a relative point, else 0.
  QByteArray Archive() override;
  // Another length than 17 bytes leaves the point unchanged and logs one row.
  void InitWithArchive(const QByteArray& archive) override;

  float x = 0;
  float y = 0;
  bool IsRelative = false;
};

class RbCIFilter : public Object, public Archivable {
 public:
  // Unbound: Settings holds only the signature of the object's class.
  RbCIFilter();
  ~RbCIFilter() override = default;

  QString FullTypeName() const override { return QStringLiteral("RbCoreImage.RbCIFilter"); }

  // The archive of Settings.
  QByteArray Archive() override;
  // Rebuilds from an archive of this class: binds its filter name again and applies its values.
  // Another class's archive (or no dictionary) changes nothing; KeyNotFoundException without
  // "FilterName" or "DisplayName", before anything changes.
  void InitWithArchive(const QByteArray& archive) override;

  // Binds the engine filter name at its defaults. KeyNotFoundException for an unknown name,
  // with only FilterName changed.
  virtual void InitWithFilterName(const QString& name, const QString& displayName);

  // Pass one parameter and record it under key (an empty key does nothing). NilObjectException
  // on an unbound filter.
  virtual void SetValueForKey(double value, const QString& key);
  virtual void SetValueForKey(const QColor& value, const QString& key);
  virtual void SetValueForKey(const QString& value, const QString& key);
  virtual void SetValueForKey(const std::shared_ptr<PointVector>& point, const QString& key);
  // Passes any engine value unchanged and records nothing (transforms, images).
  virtual void SetValueForKey(const fx::Value& value, const QString& key);

  // A null picture changes nothing.
  virtual void SetInputPicture(const QImage& picture);
  // NilObjectException for a null image or an unbound filter.
  virtual void SetInputCIImage(const fx::Image& image);
  // The output for the parameters now (relative points resolved against the input); null
  // without an input.
  virtual fx::Image GetOutputCIImage();
  // Draws the output source-over into target with its coordinate origin at (x, y) of target
  // (y up from target's bottom edge). Nothing for no output or an extent wider than 32000 or
  // below 1 pixel.
  virtual void PlotOutputAtPoint(const fx::Context& context, QImage& target, int64_t x, int64_t y);
  // The output in a new picture of its size, drawn at (0, 0); null on any failure (an exception
  // is logged with its text).
  virtual QImage GetOutputPicture();

  // Every engine parameter back to its default; Settings keeps what was recorded.
  virtual void SetDefaults();
  QString GetFilterName() const { return FilterName; }

  const std::shared_ptr<Dictionary>& GetSettings() const { return Settings; }
  const fx::Image& GetInputCIImage() const { return InputCIImage; }
  // The engine filter (null while unbound).
  const std::shared_ptr<fx::Filter>& GetFilter() const { return Filter; }

  QString DisplayName;

 protected:
  // The pixel vector of point against the input's extent.
  virtual QPointF PointVectorToCIVector(const std::shared_ptr<PointVector>& point);
  // Sends every relative point of Settings again.
  virtual void UpdatePointVector();
  // The engine filter, or NilObjectException.
  fx::Filter& Bound();
  // Settings anew, signed with the class of the object being made: each constructor calls it,
  // as a base constructor cannot know the final class.
  void Sign();

  QString FilterName;
  // Shared because a composite takes over its first sub-filter's.
  std::shared_ptr<fx::Filter> Filter;
  fx::Image InputCIImage;
  std::shared_ptr<Dictionary> Settings;

 private:
  void Record(const Variant& value, const QString& key);
};

// The extent a render of output covers: its own, or the input's for an infinite output.
QRectF RenderedExtent(const fx::Image& output, const fx::Image& input);
// Draws the part of rect of image that lands on target when rect's lower-left corner goes to at
// (target coordinates, y up): only that part is rendered.
void DrawOnto(const fx::Context& context, QImage& target, const fx::Image& image, const QRectF& rect,
              const QPointF& at);

}  // namespace RbCoreImage
