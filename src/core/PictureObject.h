#pragma once
// A picture handed around as a value: what a task gives the next member of its group when its
// result is a picture (a file opened, a picture edited). The picture is fixed at construction;
// QImage shares its pixels implicitly, so handing it on copies nothing. Any thread.
#include "core/Object.h"
#include "core/Variant.h"

#include <QImage>

class PictureObject : public Object {
 public:
  explicit PictureObject(QImage picture) : picture_(std::move(picture)) {}

  QString FullTypeName() const override { return QStringLiteral("Picture"); }
  const QImage& Picture() const { return picture_; }

  // A variant holding the picture; nil for a null picture.
  static Variant ToVariant(const QImage& picture);
  // The picture a variant holds; a null picture for any value that is not one.
  static QImage FromVariant(const Variant& value);

 private:
  QImage picture_;
};
