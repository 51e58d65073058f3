#pragma once
// Where the program enters the slideshow: the transitions by name (the names the settings store
// and the settings dialog offers; six stand for a dissolve with a sub-filter that swells towards
// the middle of the change), the user's default settings kept in the preference store, their
// dialog, and the start of a show on a folder or a list of files.
//
// The default settings are one object for the whole run, read from the store on first use and
// edited in place by the dialog; every show runs on a clone of them with its own pictures.
//
// Main thread only, like the transitions.
#include "coreimage/RbCITransition.h"

#include <QString>
#include <QStringList>

#include <memory>

class MivoSlideshowSettings;
class OFList;
class OrvelFolder;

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

// The shared default settings: on first use from the store's archive ("DefaultSetting" in
// "Class:MivoSlideshowMng"), plain defaults when there is none or it cannot be read; never null.
std::shared_ptr<MivoSlideshowSettings> DefaultSetting();
// Replaces the shared default settings; null makes the next DefaultSetting read the store again
// (tests start over with it).
void SetDefaultSetting(std::shared_ptr<MivoSlideshowSettings> settings);

// Runs the settings dialog on the default settings and, on OK, stores their archive in the
// preference store (the file is written at quit). A failure is logged; always false.
bool OpenSettingWindow();

// A show of the folder's pictures from its first selected item (the first item when none is),
// through to the end and on from the top to the pictures before it. Null does nothing.
void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder);
// A show of the list from its first file, on a clone of the default settings; an empty or
// null list tells the user there is nothing to show.
void OpenSlideshow(const std::shared_ptr<OFList>& list);

}  // namespace MivoSlideshowMng
