#pragma once
// One row of a filter's parameter table: the key (the published Core Image name), its kind and
// unit, the published default and slider range, and the identity value, if any, at which the
// filter leaves its input as it is. A filter's table is the one declaration of its parameters:
// SetDefaults, the kind check, the scaled render (lengths and positions), the setting dialogs'
// sliders and the tests all read it. Tables are constant data, safe on any thread.
#include "coreimage/Value.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace fx {

// How a scaled render treats a parameter: lengths in pixels and positions are multiplied by the
// scale; angles, factors and counts are kept.
enum class Unit { None, Length, Position, Angle, Factor, Count };

struct ParamInfo {
  std::string_view key;
  fx::Kind kind = fx::Kind::Double;
  fx::Unit unit = fx::Unit::None;
  // The published default: a number in [0]; a vector's x, y; a colour's red, green, blue and
  // alpha in 0..1 (sRGB); a rectangle's x, y, width, height. A transform's default is the
  // identity, an image's and a text's are empty.
  std::array<double, 4> def{};
  // The published slider range of a number (minimum == maximum when none is published).
  double minimum = 0;
  double maximum = 0;
  // The value at which the filter returns its input unchanged.
  std::optional<double> identity;

  // The default as a value of the row's kind.
  Value Default() const;
};

// The row of key in a table, or null.
const ParamInfo* FindParam(std::span<const ParamInfo> table, std::string_view key);

// The row every filter with one input image has.
inline constexpr ParamInfo kInputImage{.key = "inputImage", .kind = Kind::Image, .unit = Unit::None, .def = {},
                                        .minimum = 0, .maximum = 0, .identity = std::nullopt};

}  // namespace fx
