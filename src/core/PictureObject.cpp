#include "core/PictureObject.h"

Variant PictureObject::ToVariant(const QImage& picture) {
  if (picture.isNull()) return Variant();
  return Variant(std::make_shared<PictureObject>(picture));
}

QImage PictureObject::FromVariant(const Variant& value) {
  if (!value.IsObject()) return {};
  const auto held = value.ToObjectAs<PictureObject>();
  return held ? held->Picture() : QImage();
}
