/*
 * The form travels inside the object a Variant holds: ToVariant puts it in, WithPicture passes it
 * on, turned, to an edited picture, and FormOf takes it out again.
 */
#include "osbridge/PictureWithForm.h"

std::shared_ptr<PictureObject> PictureWithForm::WithPicture(QImage picture, int quarterTurns) const {
  return std::make_shared<PictureWithForm>(std::move(picture), form_.Turned(quarterTurns));
}

Variant PictureWithForm::ToVariant(const QImage& picture, const PictureForm& form) {
  if (picture.isNull()) return Variant();
  return Variant(std::make_shared<PictureWithForm>(picture, form));
}

std::optional<PictureForm> PictureWithForm::FormOf(const Variant& value) {
  if (!value.IsObject()) return std::nullopt;
  // An object of another class gives no form.
  const auto held = value.ToObjectAs<PictureWithForm>();
  if (!held) return std::nullopt;
  return held->Form();
}
