#pragma once
// fx::Value: one parameter value of a filter, of one of the parameter kinds. Numbers are doubles
// (an int given is widened), vectors are QPointF, colours QColor, rectangles QRectF, transforms
// QTransform, texts QString and images fx::Image. A default-made value is empty (no kind).
//
// A plain value type: safe on any thread as long as each object has one writer.
#include "coreimage/Image.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <variant>

namespace fx {

enum class Kind { Double, Color, Vector, Rectangle, Transform, Text, Image };

class Value {
 public:
  Value() = default;
  Value(double number) : v_(number) {}
  Value(int number) : v_(double(number)) {}
  Value(const QColor& color) : v_(color) {}
  Value(const QPointF& vector) : v_(vector) {}
  Value(const QRectF& rect) : v_(rect) {}
  Value(const QTransform& transform) : v_(transform) {}
  Value(const QString& text) : v_(text) {}
  Value(const fx::Image& image) : v_(image) {}

  bool IsEmpty() const { return v_.index() == 0; }
  // The kind held; meaningless for an empty value.
  fx::Kind Kind() const { return fx::Kind(v_.index() - 1); }

  double ToDouble() const { return Get<double>(); }
  QColor ToColor() const { return Get<QColor>(); }
  QPointF ToVector() const { return Get<QPointF>(); }
  QRectF ToRect() const { return Get<QRectF>(); }
  QTransform ToTransform() const { return Get<QTransform>(); }
  QString ToText() const { return Get<QString>(); }
  fx::Image ToImage() const { return Get<fx::Image>(); }

 private:
  // The value, or a default one of that type when another kind is held.
  template <class T>
  T Get() const {
    const T* held = std::get_if<T>(&v_);
    return held ? *held : T();
  }

  // In the order of Kind, after the empty state.
  std::variant<std::monostate, double, QColor, QPointF, QRectF, QTransform, QString, fx::Image> v_;
};

}  // namespace fx
