#pragma once
// The theme manager: lists the theme folders of the data folder's "Theme" folder, applies one
// by handing its "style.ppref" to the style store, remembers the applied theme's name in the
// preference "OrvelThemeMng:ThemeName", and swaps "default" and "DarkMode" when the desktop
// turns dark or light. A theme's index is its position in the list, from 0; names compare
// without regard to letter case. Main thread only.
#include <QString>

#include <cstdint>
#include <filesystem>

namespace OrvelThemeMng {

// Start-up: lists the themes, applies the remembered theme (else "default"), follows the
// desktop's appearance and fills the registered View > Theme item. Exceptions reach the caller.
void InitOrvelThemeMng();

// Appends each accepted theme of the theme root, in the order of their names' bytes. Folders
// only, links not followed; inside, "style.ppref" is followed. Accepted: the document name is
// "Class:OrvelStyle" (any case) and its compatibility version at most 100.
void LoadThemeFolder();

int64_t GetThemeCount();
// The theme's "style.ppref"; empty outside 0 .. count - 1.
std::filesystem::path GetThemeFileAtIndex(int64_t index);
// The name of the folder holding the theme's document; "" outside the range.
QString GetThemeNameAtIndex(int64_t index);
// The lowest index whose name matches (any case); -1 when none does.
int64_t GetThemeIndexForName(const QString& name);
// The index applied last; 0 before any theme was applied.
int64_t GetCrThemeIndex();

// Result codes of SetTheme.
inline constexpr int64_t kApplied = 0;
inline constexpr int64_t kNotFound = 1;
inline constexpr int64_t kInvalid = 2;

// Applies the theme at index and remembers its name: kApplied; kNotFound when the index is out
// of range or the document is gone; kInvalid when the style store refuses the document (the
// previous style stays). Neither repaints nor touches the menu.
int64_t SetTheme(int64_t index);

// Swaps "default" for "DarkMode" when the desktop is dark, and back when it is light, then
// repaints; any other theme stays. Connect it to SystemAppearance's AppearanceChanged.
void OnOSAppearanceChanged();

// Forgets the list and the current index (tests).
void ResetForTesting();

}  // namespace OrvelThemeMng
