/*
 * Tests membership with a linear scan that stops at the first match, ignoring letter case.
 */
#include "core/ArrayUtil.h"

#include "core/StringUtil.h"

#include <algorithm>

namespace ArrayUtil {

bool Includes(const std::vector<QString>& list, const QString& text) {
  return std::any_of(list.begin(), list.end(), [&](const QString& item) { return StringUtil::Equals(item, text); });
}

}  // namespace ArrayUtil
