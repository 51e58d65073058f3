/*
 * Finds numeric properties by name in per-class tables and supplies the table for window geometry.
 * Table entries are plain function pointers that receive the host and cast it to their class with
 * Self, which ends in ThrowWrongClass when the object is of another class. The geometry setters
 * share ChangeGeometry, which reads the whole rectangle, alters one part and writes it back.
 */
#include "widgets/NumericPropertyHost.h"

#include "core/Exceptions.h"
#include "core/Numbers.h"

#include <QRect>
#include <QWidget>

namespace {

// Changes one edge or extent of the content area and keeps the rest.
template <class Change>
void ChangeGeometry(NumericPropertyHost& host, Change change) {
  QWidget& window = NumericPropertyHost::Self<QWidget>(host);
  // Read afresh for every write, so tweens that move Left and Width of one window at the same time
  // keep each other's progress.
  QRect area = window.geometry();
  change(area);
  window.setGeometry(area);
}

}  // namespace

const NumericPropertyHost::Property* NumericPropertyHost::FindNumericProperty(
    const QString& name) const {
  // The result points into the table, hence the table's long life. As base entries come first, a
  // derived entry that repeats a base name is not found.
  for (const Property& property : NumericProperties())
    if (property.Name.compare(name, Qt::CaseInsensitive) == 0) return &property;
  return nullptr;
}

NumericPropertyHost::PropertyTable NumericPropertyHost::Extend(const PropertyTable& base,
                                                               std::initializer_list<Property> own) {
  PropertyTable table = base;
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

const NumericPropertyHost::PropertyTable& NumericPropertyHost::WindowGeometryProperties() {
  static const PropertyTable table = {
      {"Left", [](NumericPropertyHost& h) -> double { return Self<QWidget>(h).geometry().x(); },
       [](NumericPropertyHost& h, double v) {
         // moveLeft shifts the whole rectangle: from x 10 and width 100, a value of 30 gives x 30
         // and still width 100, where setLeft would shrink it to 80.
         ChangeGeometry(h, [v](QRect& r) { r.moveLeft(Numbers::ToInt32(v)); });
       }},
      {"Top", [](NumericPropertyHost& h) -> double { return Self<QWidget>(h).geometry().y(); },
       [](NumericPropertyHost& h, double v) {
         ChangeGeometry(h, [v](QRect& r) { r.moveTop(Numbers::ToInt32(v)); });
       }},
      {"Width", [](NumericPropertyHost& h) -> double { return Self<QWidget>(h).geometry().width(); },
       [](NumericPropertyHost& h, double v) {
         // The left edge stays in place; a value of 120.9 gives a width of 120.
         ChangeGeometry(h, [v](QRect& r) { r.setWidth(Numbers::ToInt32(v)); });
       }},
      {"Height", [](NumericPropertyHost& h) -> double { return Self<QWidget>(h).geometry().height(); },
       [](NumericPropertyHost& h, double v) {
         ChangeGeometry(h, [v](QRect& r) { r.setHeight(Numbers::ToInt32(v)); });
       }},
  };
  return table;
}

void NumericPropertyHost::ThrowWrongClass() {
  throw UnsupportedOperationException(
      QStringLiteral("The property does not belong to the object's class"));
}
