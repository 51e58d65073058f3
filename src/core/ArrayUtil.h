#pragma once
// Argument lists as array variants, and membership in lists of texts. Stateless; any thread.
#include "core/Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace ArrayUtil {

// One array variant holding the arguments (each made a Variant), in order; none gives an
// empty array.
template <typename... Args>
Variant ToArray(Args&&... args) {
  VariantArray items;
  items.reserve(sizeof...(args));
  (items.emplace_back(std::forward<Args>(args)), ...);
  return Variant::FromArray(std::move(items));
}

// True when some element equals text with letter case ignored; false for an empty list.
bool Includes(const std::vector<QString>& list, const QString& text);

}  // namespace ArrayUtil
