#pragma once
// A picture handed from step to step of a picture job together with the form of the file it
// was read from (PictureForm), read once, where the picture is read: the write at the end of
// the job keeps that form, and asks it what the file held (its bits a channel), without
// reading the file again. An edit hands the form on with its result (PictureObject::Passed).
// Any thread; a value.
#include "core/PictureObject.h"
#include "osbridge/PictureForm.h"

#include <optional>

class PictureWithForm : public PictureObject {
 public:
  PictureWithForm(QImage picture, PictureForm form) : PictureObject(std::move(picture)), form_(std::move(form)) {}

  const PictureForm& Form() const { return form_; }
  // The form goes on with the turns counted.
  std::shared_ptr<PictureObject> WithPicture(QImage picture, int quarterTurns = 0) const override;

  // A variant holding picture and the form of its file; nil for a null picture.
  static Variant ToVariant(const QImage& picture, const PictureForm& form);
  // The form a variant carries with its picture; none for a value that carries none.
  static std::optional<PictureForm> FormOf(const Variant& value);

 private:
  PictureForm form_;
};
