#pragma once
// The slideshow's transitions by name: the names the settings store and the settings dialog
// offers, a new transition for a name, and the name of a transition. Six names stand for a
// dissolve with a sub-filter that swells towards the middle of the change.
//
// Main thread only, like the transitions.
#include "coreimage/RbCITransition.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace MivoSlideshowMng {

// The nine names the settings dialog offers, in its order; a new list on every call. The page
// curl is not among them, though TransitionForName takes its name.
QStringList TransitionNames();

// A new transition at the engine's defaults for name, compared in any letter case; null for an
// empty or unknown name. The engine's failure to make a filter goes to the caller.
std::shared_ptr<RbCoreImage::RbCITransition> TransitionForName(const QString& name);

// The name under which TransitionForName makes the transition again: its sub-filter's filter
// name when it has a sub-filter, else its own filter name; "" for null.
QString NameForTransition(const std::shared_ptr<RbCoreImage::RbCITransition>& transition);

}  // namespace MivoSlideshowMng
