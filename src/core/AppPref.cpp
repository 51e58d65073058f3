#include "core/AppPref.h"

namespace AppPref {

// No store can be set up yet, so every call sees the absent store.

QString AppPref_GetPref(const QString& /*key*/) { return {}; }

void AppPref_SetPref(const QString& /*key*/, const QString& /*value*/) {}

}  // namespace AppPref
