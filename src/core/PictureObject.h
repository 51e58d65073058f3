#pragma once
// A picture handed around as a value: what a task gives the next member of its group when its
// result is a picture (a file opened, a picture edited). The picture is fixed at construction;
// QImage shares its pixels implicitly, so handing it on copies nothing. A subclass may carry
// more beside the picture (how the file it came from stored it); an edit hands that on with
// its result (Passed). Any thread.
#include "core/Object.h"
#include "core/Variant.h"

#include <QImage>

#include <memory>

class PictureObject : public Object {
 public:
  explicit PictureObject(QImage picture) : picture_(std::move(picture)) {}

  QString FullTypeName() const override { return QStringLiteral("Picture"); }
  const QImage& Picture() const { return picture_; }
  // The same value, with whatever else it carries, holding picture instead: this value's picture
  // edited, turned by quarterTurns clockwise.
  virtual std::shared_ptr<PictureObject> WithPicture(QImage picture, int quarterTurns = 0) const;

  // A variant holding the picture; nil for a null picture.
  static Variant ToVariant(const QImage& picture);
  // The picture a variant holds; a null picture for any value that is not one.
  static QImage FromVariant(const Variant& value);
  // A variant holding picture with what value carried beside its picture (an edit's result
  // keeps what came with its input, and the quarter turns, clockwise, the edit gave it); as
  // ToVariant when value holds no picture. Nil for a null picture.
  static Variant Passed(const Variant& value, QImage picture, int quarterTurns = 0);

 private:
  QImage picture_;
};
