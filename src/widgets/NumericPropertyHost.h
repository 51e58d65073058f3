#pragma once
// An object whose numeric properties can be read and written by name, so that a tween can move
// any of them without knowing the class. There is no reflection: each class publishes a table
// of {name, getter, setter}, its base's entries first (Extend), then its own in declaration
// order. A lookup walks the table in that order and takes the first name that matches in any
// letter case.
//
// Values travel as doubles. A setter of an integer property cuts the double toward zero and
// saturates (Numbers::ToInt32/ToInt64). Getters and setters may throw; callers decide what a
// failure means.
#include <QString>

#include <initializer_list>
#include <vector>

class NumericPropertyHost {
 public:
  using Getter = double (*)(NumericPropertyHost& self);
  using Setter = void (*)(NumericPropertyHost& self, double value);

  struct Property {
    QString Name;
    Getter Get = nullptr;
    Setter Set = nullptr;
  };
  using PropertyTable = std::vector<Property>;

  virtual ~NumericPropertyHost() = default;

  // The table of the object's dynamic class; it must live as long as the program (a function
  // static is the usual home).
  virtual const PropertyTable& NumericProperties() const = 0;

  // The first property of that name in any letter case, or null.
  const Property* FindNumericProperty(const QString& name) const;

  // The base table followed by the class's own entries.
  static PropertyTable Extend(const PropertyTable& base, std::initializer_list<Property> own);

  // "Left", "Top", "Width" and "Height" of a window's content area (QWidget::geometry), written
  // through setGeometry. For classes that are both a QWidget and a host; on any other class the
  // getters and setters throw UnsupportedOperationException.
  static const PropertyTable& WindowGeometryProperties();

  // The getter's or setter's object as its class; UnsupportedOperationException for an object
  // of another class.
  template <class T>
  static T& Self(NumericPropertyHost& host) {
    if (T* self = dynamic_cast<T*>(&host)) return *self;
    ThrowWrongClass();
  }

 protected:
  NumericPropertyHost() = default;
  NumericPropertyHost(const NumericPropertyHost&) = default;
  NumericPropertyHost& operator=(const NumericPropertyHost&) = default;

 private:
  [[noreturn]] static void ThrowWrongClass();
};
