/*
 * Binds an engine filter by name, feeds it parameters and an input image, and draws what comes
 * out. Most setters do two things with a value: pass it to the engine filter and record it in
 * Settings, from which an archive is written and later replayed through the same setters. Relative
 * points are recorded as fractions and sent again as pixels whenever the output is asked for, so
 * they follow the current input. A filter must be bound by InitWithFilterName or InitWithArchive
 * before it takes values.
 */
#include "coreimage/RbCIFilter.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace RbCoreImage {

namespace {
// Two doubles of 8 bytes and one flag byte: 8 + 8 + 1.
constexpr int kPointBytes = 17;
// An extent exactly this wide is still drawn.
constexpr double kMaxOutputWidth = 32000;
}  // namespace

QByteArray PointVector::Archive() {
  QByteArray bytes(kPointBytes, '\0');
  qToLittleEndian<double>(double(x), bytes.data());
  qToLittleEndian<double>(double(y), bytes.data() + 8);
  bytes[16] = IsRelative ? 1 : 0;
  return bytes;
}

void PointVector::InitWithArchive(const QByteArray& archive) {
  // The length is checked first because the reads below use fixed offsets up to byte 16.
  if (archive.size() != kPointBytes) {
    // Only 17-byte texts are written; anything else is damage, not a point.
    LogMng::AddToLog(QStringLiteral("RbCoreImage.PointVector"),
                     QStringLiteral("archive of %1 bytes ignored").arg(archive.size()));
    return;
  }
  // The text holds floats widened to double, so narrowing them again gives back the very values
  // that were archived.
  x = float(qFromLittleEndian<double>(archive.constData()));
  y = float(qFromLittleEndian<double>(archive.constData() + 8));
  IsRelative = archive[16] != 0;
}

RbCIFilter::RbCIFilter() { Sign(); }

// Makes a new dictionary, so whatever was recorded before is dropped; constructors call this
// before they record anything.
void RbCIFilter::Sign() { Settings = DictionaryServices::CreateSignedDict(*this); }

fx::Filter& RbCIFilter::Bound() {
  if (!Filter) throw NilObjectException();
  return *Filter;
}

QByteArray RbCIFilter::Archive() { return DictionaryServices::Dictionary_Description(Settings); }

void RbCIFilter::InitWithArchive(const QByteArray& archive) {
  const std::shared_ptr<Dictionary> d = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  if (!d || !DictionaryServices::CheckSignedDict(d, *this)) return;
  const QString filterKey = QStringLiteral("FilterName");
  const QString displayKey = QStringLiteral("DisplayName");
  const QString name = d->Value(filterKey).ToString();
  const QString display = d->Value(displayKey).ToString();
  // Binding comes before the values: it puts every parameter at its default, and the setters below
  // throw without an engine filter.
  InitWithFilterName(name, display);
  for (int64_t i = 0; i < d->Count(); ++i) {
    const Variant& keyValue = d->KeyRef(i);
    const QString key = keyValue.ToString();
    // Both names were applied by the binding above and are not engine parameters.
    if (key.isEmpty() || key == filterKey || key == displayKey) continue;
    const Variant& value = d->ValueRef(i);
    // The kind of the value picks the setter, which passes it to the engine and records it again
    // in this object's Settings.
    switch (value.Kind()) {
      case VarKind::Double:
        SetValueForKey(value.ToDouble(), key);
        break;
      case VarKind::Colour:
        SetValueForKey(value.ToQColor(), key);
        break;
      case VarKind::Text:
        SetValueForKey(value.ToString(), key);
        break;
      case VarKind::Object:
        if (auto point = value.ToObjectAs<PointVector>()) SetValueForKey(point, key);
        break;
      default:
        break;  // the signature, nested dictionaries, other objects
    }
  }
}

void RbCIFilter::InitWithFilterName(const QString& name, const QString& displayName) {
  FilterName = name;
  // Made and reset in a local, so that when Make throws, the engine filter bound earlier, Settings
  // and DisplayName stay as they were.
  auto filter = std::make_shared<fx::Filter>(fx::Filter::Make(name));
  filter->SetDefaults();
  Filter = std::move(filter);
  Settings->SetValue(QStringLiteral("FilterName"), name);
  Settings->SetValue(QStringLiteral("DisplayName"), displayName);
  DisplayName = displayName;
}

void RbCIFilter::Record(const Variant& value, const QString& key) { Settings->SetValue(key, value); }

void RbCIFilter::SetValueForKey(double value, const QString& key) {
  if (key.isEmpty()) return;
  // The engine comes first: on an unbound filter Bound() throws and nothing is recorded.
  Bound().SetValue(key, value);
  Record(value, key);
}

void RbCIFilter::SetValueForKey(const QColor& value, const QString& key) {
  if (key.isEmpty()) return;
  // The engine takes the colour's red, green and blue; the alpha is not passed.
  Bound().SetValue(key, QColor::fromRgbF(float(value.red() / 255.0), float(value.green() / 255.0),
                                         float(value.blue() / 255.0), 1.0f));
  // The record gets the colour as it came in, not the opaque one made for the engine.
  Record(value, key);
}

void RbCIFilter::SetValueForKey(const QString& value, const QString& key) {
  if (key.isEmpty()) return;
  Bound().SetValue(key, value);
  Record(value, key);
}

void RbCIFilter::SetValueForKey(const std::shared_ptr<PointVector>& point, const QString& key) {
  if (key.isEmpty()) return;
  const QPointF vector = PointVectorToCIVector(point);
  Bound().SetValue(key, vector);
  // The point itself is recorded, not its pixels, so that UpdatePointVector can work it out again
  // for another input.
  Record(Variant(point), key);
}

void RbCIFilter::SetValueForKey(const fx::Value& value, const QString& key) { Bound().SetValue(key, value); }

QPointF RbCIFilter::PointVectorToCIVector(const std::shared_ptr<PointVector>& point) {
  if (!point) throw NilObjectException();
  if (!point->IsRelative) return QPointF(point->x, point->y);
  // Without an input a fraction has no size to refer to, so (0, 0) stands in until
  // UpdatePointVector sends the point again. With an input of 400 by 200, the relative point (0.5,
  // 0.25) becomes (200, 50).
  if (InputCIImage.IsNull()) return QPointF(0, 0);
  // Fractions of the input's size; the extent's origin is not added.
  const QRectF extent = InputCIImage.extent();
  return QPointF(float(double(point->x) * extent.width()), float(double(point->y) * extent.height()));
}

void RbCIFilter::UpdatePointVector() {
  for (int64_t i = 0; i < Settings->Count(); ++i) {
    const Variant& value = Settings->ValueRef(i);
    if (!value.IsObject()) continue;
    // This is a reference of its own, so the point stays alive while SetValueForKey writes its
    // entry in Settings again. Absolute points are left alone, as their pixels do not depend on
    // the input.
    const auto point = value.ToObjectAs<PointVector>();
    if (point && point->IsRelative) SetValueForKey(point, Settings->KeyRef(i).ToString());
  }
}

void RbCIFilter::SetInputPicture(const QImage& picture) {
  if (picture.isNull()) return;
  const fx::Image image = fx::Image::FromPicture(picture);
  // SetInputCIImage throws on a null image, so a picture that could not be converted stops here
  // quietly.
  if (!image.IsNull()) SetInputCIImage(image);
}

void RbCIFilter::SetInputCIImage(const fx::Image& image) {
  if (image.IsNull()) throw NilObjectException();
  // Bound() may throw, so InputCIImage changes only after the engine has the image.
  Bound().SetValue(QStringLiteral("inputImage"), image);
  InputCIImage = image;
}

fx::Image RbCIFilter::GetOutputCIImage() {
  // The points must be in pixels of the current input before the engine makes its output.
  UpdatePointVector();
  return Bound().OutputImage();
}

QRectF RenderedExtent(const fx::Image& output, const fx::Image& input) {
  if (!output.IsInfinite()) return output.extent();
  return input.IsNull() ? QRectF() : input.extent();
}

void DrawOnto(const fx::Context& context, QImage& target, const fx::Image& image, const QRectF& rect,
              const QPointF& at) {
  // The shift leads from image to target coordinates; clipping is done on the target and then
  // carried back. A rect of 100 by 100 at (0, 0), sent to (20, 30) on a target of 110 by 110, is
  // clipped there to 90 by 80, so the image part (0, 0, 90, 80) is drawn at (20, 30).
  const QPointF shift = at - rect.topLeft();
  const QRectF onTarget = rect.translated(shift).intersected(QRectF(0, 0, target.width(), target.height()));
  if (onTarget.isEmpty()) return;
  context.Draw(target, image, onTarget.translated(-shift), onTarget.topLeft());
}

void RbCIFilter::PlotOutputAtPoint(const fx::Context& context, QImage& target, int64_t x, int64_t y) {
  const fx::Image image = GetOutputCIImage();
  if (image.IsNull()) return;
  const QRectF extent = RenderedExtent(image, InputCIImage);
  if (extent.width() > kMaxOutputWidth || extent.width() < 1 || extent.height() < 1) return;
  // Adding the extent's corner makes the shift in DrawOnto just (x, y). A blur whose extent begins
  // at (-10, -10), plotted at (0, 0), keeps its picture in place and loses the border outside the
  // target.
  const QPointF at(float(double(x) + extent.x()), float(double(y) + extent.y()));
  DrawOnto(context, target, image, extent, at);
}

QImage RbCIFilter::GetOutputPicture() {
  try {
    const fx::Image image = GetOutputCIImage();
    if (image.IsNull()) return {};
    const QRectF extent = RenderedExtent(image, InputCIImage);
    if (extent.width() > kMaxOutputWidth || extent.width() <= 0 || extent.height() <= 0) return {};
    // The cast drops fractions: an extent 100.6 wide gives a picture of 100 pixels.
    QImage picture = MPicMng::NewMPicture(int64_t(extent.width()), int64_t(extent.height()), 32, 1, 1);
    const fx::Context context;
    PlotOutputAtPoint(context, picture, 0, 0);
    return picture;
  } catch (...) {
    // Callers take a null picture as "no output"; nothing here may escape to them, so the
    // failure is written down here.
    ErrMng::LogError(QStringLiteral("RbCoreImage.RbCIFilter.GetOutputPicture"),
                     ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

void RbCIFilter::SetDefaults() {
  // The engine's reset clears the input image too; the input is not a setting, so it stays.
  Bound().SetDefaults();
  // Filter can be used directly, as Bound() above has already thrown if it is null.
  if (!InputCIImage.IsNull()) Filter->SetValue(QStringLiteral("inputImage"), InputCIImage);
}

}  // namespace RbCoreImage
