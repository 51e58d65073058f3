#pragma once
// Membership in lists of texts. Stateless; any thread.
#include <QString>
#include <vector>

namespace ArrayUtil {

// True when some element equals text with letter case ignored; false for an empty list.
bool Includes(const std::vector<QString>& list, const QString& text);

}  // namespace ArrayUtil
