#pragma once
// The picture viewer's settings: one set of values for the whole program, read and written
// directly by the parts that use them, loaded from the preference store's dictionary
// "Class:PVTPref" at start-up and written back into it at quit.
//
// The values are atomics because worker threads read some of them (the picture reader choice
// is read by picture tasks while they run); every writer is on the main thread. There is no
// change notification: readers see a change the next time they read. Before the start-up step
// every Boolean is False and every integer 0.
#include "core/Dictionary.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace PictureViewerSettings {

// New pictures open as tabs of the front window; also the tab bar's visibility of every window.
inline std::atomic<bool> ShouldUseTab{false};
// The tab bar hides while a window holds exactly one tab.
inline std::atomic<bool> ShouldHidePanelWhenTabCountIs1{false};
// A front window with this many tabs or more gets no further tab.
inline std::atomic<int64_t> MaxTabCountPerWindow{0};
// Kept for the preferences window only.
inline std::atomic<bool> ShouldUseMultiThread{false};
// 0 large tabs, any other value small tabs.
inline std::atomic<int64_t> TabSize{0};
// Kept for the preferences window only.
inline std::atomic<bool> ShouldEnableEdit{false};
// Undo steps of a tab's picture, taken when the tab first opens it. Used as stored: a negative
// value is taken as 0 by the editable picture.
inline std::atomic<int64_t> MaxUndoCount{0};
// Kept for the preferences window only.
inline std::atomic<bool> ShouldEnableOverWriteExifPhoto{false};
inline std::atomic<bool> ShouldModifyExif{false};
// The size of the next new picture window; every window state's size change writes it.
inline std::atomic<int64_t> DefaultWindowWidth{0};
inline std::atomic<int64_t> DefaultWindowHeight{0};
// The toolbar and guide visibility of every picture window.
inline std::atomic<bool> ShouldUseToolbar{false};
// True: pictures open with the framework's reader (alpha kept); False: with the upright reader
// that draws them onto white.
inline std::atomic<bool> ShouldUseDefaultOpenAsPicture{false};
inline std::atomic<bool> ShouldShowGuide{false};

// The stored dictionary found at start-up (the store's own object), into which the quit step
// writes; null when none was taken. Main thread only.
inline std::shared_ptr<Dictionary> PrefDict;

// Sets the defaults, then reads the stored values of a compatible dictionary as far as its
// "Version" admits. Never throws: a failure is logged and leaves the values read so far.
void InitPictureViewerSettings();

// Writes the fourteen values into PrefDict, or into a new dictionary when it has no "Version",
// and stores that under "Class:PVTPref". Failures reach the caller.
void SavePictureViewerSettings();

}  // namespace PictureViewerSettings
