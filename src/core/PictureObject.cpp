/*
 * Moves pictures in and out of Variants, with a null picture and nil standing for each other.
 */
#include "core/PictureObject.h"

std::shared_ptr<PictureObject> PictureObject::WithPicture(QImage picture, int /*quarterTurns*/) const {
  return std::make_shared<PictureObject>(std::move(picture));
}

Variant PictureObject::ToVariant(const QImage& picture) {
  if (picture.isNull()) return Variant();
  return Variant(std::make_shared<PictureObject>(picture));
}

QImage PictureObject::FromVariant(const Variant& value) {
  if (!value.IsObject()) return {};
  const auto held = value.ToObjectAs<PictureObject>();
  return held ? held->Picture() : QImage();
}

Variant PictureObject::Passed(const Variant& value, QImage picture, int quarterTurns) {
  if (picture.isNull()) return Variant();
  const auto held = value.IsObject() ? value.ToObjectAs<PictureObject>() : nullptr;
  if (!held) return ToVariant(picture);
  // The virtual WithPicture lets a subclass build the result and keep its extras; the base version
  // carries only the picture, so it ignores quarterTurns.
  return Variant(std::shared_ptr<Object>(held->WithPicture(std::move(picture), quarterTurns)));
}
