/*
 * Holds a filter's parameter values and turns them into an image. Each definition has a table of
 * parameter rows, and the values form a parallel list in the same order, so an index found in one
 * is used in the other. OutputImage passes a copy of the values to the definition's build function
 * and attaches them to the result as a recipe, from which BuildScaled can later make the same
 * filter at another scale.
 */
#include "coreimage/Filter.h"

#include "core/Exceptions.h"
#include "core/LogMng.h"

#include <cassert>

namespace fx {

// Each kind reads as many leading numbers of def as it needs: one for a double, two for a vector,
// four for a colour (red, green, blue, alpha) or a rectangle (x, y, width, height).
Value ParamInfo::Default() const {
  switch (kind) {
    case fx::Kind::Double: return def[0];
    case fx::Kind::Vector: return QPointF(def[0], def[1]);
    case fx::Kind::Color: return QColor::fromRgbF(float(def[0]), float(def[1]), float(def[2]), float(def[3]));
    case fx::Kind::Rectangle: return QRectF(def[0], def[1], def[2], def[3]);
    case fx::Kind::Transform: return QTransform();
    case fx::Kind::Text: return QString();
    case fx::Kind::Image: return fx::Image();
  }
  return {};
}

const ParamInfo* FindParam(std::span<const ParamInfo> table, std::string_view key) {
  for (const ParamInfo& row : table)
    if (row.key == key) return &row;
  return nullptr;
}

Params::Params(std::span<const ParamInfo> table, std::vector<Value> values)
    : table_(table), values_(std::move(values)) {}

const Value& Params::Find(std::string_view key) const {
  for (size_t i = 0; i < table_.size(); ++i)
    if (table_[i].key == key) return values_[i];
  // With asserts compiled out, the kernel gets the empty value; it is static because a reference
  // is returned.
  assert(!"a kernel read a parameter without a row in its table");
  static const Value kEmpty;
  return kEmpty;
}

const FilterDef* FindFilter(const QString& name) {
  for (const FilterDef* def : RegisteredFilters())
    if (name == QLatin1String(def->name)) return def;
  return nullptr;
}

Filter::Filter(const FilterDef* def) : def_(def) { SetDefaults(); }

Filter Filter::Make(const QString& name) {
  const FilterDef* def = FindFilter(name);
  if (!def) throw KeyNotFoundException(QStringLiteral("No filter named ") + name);
  return Filter(def);
}

std::span<const ParamInfo> Filter::Parameters(const QString& name) {
  const FilterDef* def = FindFilter(name);
  return def ? def->params : std::span<const ParamInfo>();
}

QStringList Filter::Names() {
  QStringList names;
  for (const FilterDef* def : RegisteredFilters()) names << QLatin1String(def->name);
  return names;
}

QString Filter::Name() const { return QLatin1String(def_->name); }

// Gives every row a value, which is what makes the indexing in SetValue, GetValue and Build valid.
void Filter::SetDefaults() {
  values_.clear();
  for (const ParamInfo& row : def_->params) values_.push_back(row.Default());
}

// Nothing is converted: an empty value or one of another kind leaves the old value in place. Each
// rejected key is logged once per filter object, however often it is set.
void Filter::SetValue(const QString& key, const Value& value) {
  const QByteArray utf8 = key.toUtf8();
  const std::string_view k(utf8.constData(), size_t(utf8.size()));
  for (size_t i = 0; i < def_->params.size(); ++i) {
    if (def_->params[i].key != k) continue;
    if (!value.IsEmpty() && value.Kind() == def_->params[i].kind) {
      values_[i] = value;
      return;
    }
    if (!loggedKeys_.contains(key)) {
      loggedKeys_.insert(key);
      LogMng::AddToLog(QStringLiteral("fx"), Name() + QStringLiteral(": a value of another kind for ") + key +
                                                 QStringLiteral(" was ignored"));
    }
    return;
  }
  if (!loggedKeys_.contains(key)) {
    loggedKeys_.insert(key);
    LogMng::AddToLog(QStringLiteral("fx"), Name() + QStringLiteral(" has no parameter ") + key);
  }
}

Value Filter::GetValue(const QString& key) const {
  const QByteArray utf8 = key.toUtf8();
  const std::string_view k(utf8.constData(), size_t(utf8.size()));
  for (size_t i = 0; i < def_->params.size(); ++i)
    if (def_->params[i].key == k) return values_[i];
  return {};
}

namespace {

fx::Image Build(const FilterDef* def, std::vector<Value> values) {
  // One missing image input makes the whole output null, so a null source carries through a chain
  // of filters.
  for (size_t i = 0; i < def->params.size(); ++i)
    if (def->params[i].kind == fx::Kind::Image && values[i].ToImage().IsNull()) return {};
  // The recipe copies the values here because the next line moves them away.
  auto recipe = std::make_shared<Recipe>(Recipe{def, values});
  fx::Image output = def->build(Params(def->params, std::move(values)));
  return output.IsNull() ? output : output.WithRecipe(std::move(recipe));
}

}  // namespace

fx::Image Filter::OutputImage() const { return Build(def_, values_); }

fx::Image BuildScaled(const Recipe& recipe, double scale, const std::function<fx::Image(const fx::Image&)>& inputs) {
  std::vector<Value> values = recipe.values;
  const std::span<const ParamInfo> table = recipe.def->params;
  const QTransform s = QTransform::fromScale(scale, scale);
  for (size_t i = 0; i < table.size(); ++i) {
    Value& v = values[i];
    switch (table[i].kind) {
      case fx::Kind::Image: v = inputs(v.ToImage()); break;
      // At scale 0.5 a length of 10 becomes 5, while values with any other unit stay as they are.
      case fx::Kind::Double:
        if (table[i].unit == Unit::Length || table[i].unit == Unit::Position) v = v.ToDouble() * scale;
        break;
      case fx::Kind::Vector:
        if (table[i].unit == Unit::Length || table[i].unit == Unit::Position) v = v.ToVector() * scale;
        break;
      case fx::Kind::Rectangle:
        if (table[i].unit == Unit::Length || table[i].unit == Unit::Position) v = s.mapRect(v.ToRect());
        break;
      // Qt applies the left factor first. At scale 0.5 a shift by 100 takes x 50 to 100, then 200,
      // then back to 100, which is a shift by 50; a pure rotation comes out unchanged. The scale
      // must not be 0, since it is inverted.
      case fx::Kind::Transform:
        // A transform of positions acts on the scaled plane as scale-back, transform, scale.
        if (table[i].unit == Unit::Position) v = s.inverted() * v.ToTransform() * s;
        break;
      default: break;
    }
  }
  return Build(recipe.def, std::move(values));
}

}  // namespace fx
