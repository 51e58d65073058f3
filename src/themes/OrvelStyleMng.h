#pragma once
// The style store: the current theme's style document "style.ppref" and typed lookups in it.
// For a dotted package path ("app.folderView.tab.active") and a property ("textColor") it
// answers the value that the longest package of the path defines (key
// "app.folderView.tab.active.*textColor"), read as the caller's type, falling back to shorter
// packages and finally to a few built-in defaults. Files that values name lie in the theme's
// folder: the folder named like the style inside the theme root.
//
// Any thread: the document, the style name and the theme root form one immutable snapshot that
// LoadStyle swaps; a lookup reads one snapshot throughout. Lookups keep no cache (see
// OrvelStyle).
#include "themes/StyleValue.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class PlanePrefs;

namespace OrvelStyleMng {

// The type codes of GetProp.
inline constexpr int64_t kTypeInteger = 2;
inline constexpr int64_t kTypeDouble = 5;
inline constexpr int64_t kTypeString = 8;
inline constexpr int64_t kTypeBoolean = 11;
inline constexpr int64_t kTypeColor = 16;
inline constexpr int64_t kTypePicture = 1000;
inline constexpr int64_t kTypePattern = 1002;
inline constexpr int64_t kTypeTemplate = 1003;

// One loaded style; never changed once made.
struct Style {
  std::shared_ptr<const PlanePrefs> Pref;  // null before the first LoadStyle
  QString Name;                            // the name of the folder that held the document
  std::filesystem::path Root;              // the theme root when the style was loaded
  uint64_t Generation = 0;                 // counts successful loads
};

// Reads file and makes it current when its document name is "Class:OrvelStyle" (any case);
// otherwise answers false and the current style stays. A failure while reading throws.
// Main thread.
bool LoadStyle(const std::filesystem::path& file);

// The current snapshot (never null) and its generation, which changes with every successful
// LoadStyle and is cheap to read.
std::shared_ptr<const Style> Current();
uint64_t Generation();

QString GetValueForKey(const QString& key);
QString GetStyleName();

// The existing item name in the current theme's folder (links followed); empty when the name is
// not one path component, or the folder or the item is missing.
std::filesystem::path GetFileForName(const QString& name);
std::filesystem::path GetFileForName(const Style& style, const QString& name);

// The typed value with package fallback and defaults. A value that fails to read (a short
// colour, a file that does not open) is logged under "OrvelStyleMng" and counts as missing.
StyleValue GetProp(const QString& package, const QString& property, int64_t type);
StyleValue GetProp(const Style& style, const QString& package, const QString& property, int64_t type);

// The folder holding the theme folders, taken by the next LoadStyle. SetThemeRoot with an empty
// path restores the application's own theme folder (tests set a temporary one). ThemeRoot may
// make the application's data folder: main thread.
void SetThemeRoot(const std::filesystem::path& root);
std::filesystem::path ThemeRoot();

// No style loaded, as at start (tests).
void ResetForTesting();

}  // namespace OrvelStyleMng
