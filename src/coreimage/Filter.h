#pragma once
// fx::Filter: a filter made by its Core Image name ("CIGaussianBlur") whose parameters are set
// by key ("inputRadius") and whose output is an fx::Image, rendered by fx::Context.
//
// Writing a filter: one file in filters/ defining a parameter table and a build function, and
// one row in the registration list (FilterList.cpp):
//
//   namespace fx::filters {
//   namespace {
//   constexpr ParamInfo kParams[] = {
//       kInputImage,
//       {.key = "inputRadius", .unit = Unit::Length, .def = {10}, .minimum = 0, .maximum = 100, .identity = 0},
//   };
//   Image Build(const Params& p) {
//     const double radius = p.Number("inputRadius");   // read through the table only
//     if (radius == 0) return p.Input();                // identity: the input node itself
//     return Area(p.Input(), margin, extent, [=](const Buffer& in, Buffer& out) { ... });
//   }
//   }  // namespace
//   extern const FilterDef CIExample{"CIExample", kParams, &Build};
//   }  // namespace fx::filters
//
// Build runs on the thread that asks for the output and must only make nodes (coreimage/Kernels.h:
// Point, Point2, Area, Warp, or other filters' outputs for a graph); the kernels run later on
// the engine's threads and may use only what their lambdas captured by value.
//
// A Filter object is a value used by one thread at a time; copies are independent. The
// registry and tables are constant and safe on any thread.
#include "coreimage/ParamInfo.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

namespace fx {

// The parameter values given to a build function, read by key through the filter's table.
// Reading a key without a row stops a debug build; a release build reads the kind's empty value.
class Params {
 public:
  Params(std::span<const ParamInfo> table, std::vector<Value> values);

  double Number(std::string_view key) const { return Find(key).ToDouble(); }
  QPointF Vector(std::string_view key) const { return Find(key).ToVector(); }
  QColor Color(std::string_view key) const { return Find(key).ToColor(); }
  QRectF Rect(std::string_view key) const { return Find(key).ToRect(); }
  QTransform Transform(std::string_view key) const { return Find(key).ToTransform(); }
  QString Text(std::string_view key) const { return Find(key).ToText(); }
  fx::Image Input(std::string_view key = "inputImage") const { return Find(key).ToImage(); }

  std::span<const ParamInfo> Table() const { return table_; }
  const std::vector<Value>& Values() const { return values_; }

 private:
  const Value& Find(std::string_view key) const;

  std::span<const ParamInfo> table_;
  std::vector<Value> values_;
};

struct FilterDef {
  const char* name;
  std::span<const ParamInfo> params;
  fx::Image (*build)(const Params& params);
};

// A filter's definition and its parameter values when its output was asked for.
struct Recipe {
  const FilterDef* def = nullptr;
  std::vector<Value> values;
};

// The registered filters, in the registration list's order (FilterList.cpp).
std::span<const FilterDef* const> RegisteredFilters();
// The definition of name, or null.
const FilterDef* FindFilter(const QString& name);

class Filter {
 public:
  // A filter at its defaults. Throws KeyNotFoundException for an unknown name.
  static Filter Make(const QString& name);
  // The parameter table of name; empty for an unknown name.
  static std::span<const ParamInfo> Parameters(const QString& name);
  // The registered names, in the registration order.
  static QStringList Names();

  QString Name() const;
  std::span<const ParamInfo> Parameters() const { return def_->params; }

  // Every parameter back to its table default (the input image too).
  void SetDefaults();
  // Sets the parameter key. An unknown key or a value of another kind changes nothing and logs
  // one row (sender "fx") per filter object and key; it never throws.
  void SetValue(const QString& key, const Value& value);
  // The value of key (empty for an unknown key).
  Value GetValue(const QString& key) const;

  // The output for the parameters as they are now (later changes do not reach it); a null image
  // while the input image is not set.
  fx::Image OutputImage() const;

 private:
  explicit Filter(const FilterDef* def);

  const FilterDef* def_;
  std::vector<Value> values_;
  QSet<QString> loggedKeys_;
};

// Makes an image from a recipe again, with its lengths and positions multiplied by scale and
// its input images replaced through inputs (the scaled render's rebuild).
fx::Image BuildScaled(const Recipe& recipe, double scale, const std::function<fx::Image(const fx::Image&)>& inputs);

}  // namespace fx
