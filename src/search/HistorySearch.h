#pragma once
// The folder history: every folder a file panel showed, newest first (position 0), kept across
// runs in "ViewerHistory.pref" in the application preference folder. Loaded by the first call
// that needs it, changed only in memory, written by SaveHistorySearch at quit.
//
// Paths are kept exactly as the file system gives them (raw bytes): two folders are the same
// entry only when their lexically normal absolute paths are byte-equal, so "/x/Foo" and "/x/foo"
// are two. Names and paths are matched against typed text in any letter case and composition
// through StringUtil::MatchKey keys kept beside the lists.
//
// State is process-wide. Main thread only.
#include "core/ServiceSlot.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace HistorySearch {

// Loads the stored history (done by the first call below that needs it). Never fails towards the
// caller: a damaged history is logged and what was read so far is kept.
void InitHistorySearch();
// Writes the whole history; nothing when it was never loaded in this run.
void SaveHistorySearch();

// Records a shown folder at position 0, removing its earlier entry. NilObjectException for nil.
void Add(const std::filesystem::path& folder);
// The paths of existing folders whose name (modes "name", "auto") or path ("path", or "auto"
// when no name matched) contains query, oldest first. Empty for an empty query or another mode.
std::vector<std::filesystem::path> Search(const QString& query, const QString& mode);
int64_t Count();
// Entry i's path; nil outside 0 .. Count() - 1.
std::filesystem::path GetPathAtIndex(int64_t i);

// The two forms of the go-to-folder dialog: a sheet on a window (with the base folder for
// relative paths) or a window of its own.
enum class SelectorForm { Sheet, Window };
using SelectorRunner =
    std::function<std::filesystem::path(SelectorForm form, QWidget* parent, const std::filesystem::path& base)>;
// The go-to-folder dialog's runner until the scope ends (nullptr: the default, which answers
// nil). The dialogs themselves belong to a later part of this library.
[[nodiscard]] ServiceScope SetSelectorRunner(SelectorRunner runner);
// Cuts the history to its 1001 newest entries, then runs the dialog: the sheet form on parent
// with base, or without a parent the window form (no base). The chosen folder, nil on cancel.
std::filesystem::path OpenSelector(QWidget* parent, const std::filesystem::path& base);

// Tests: back to "not loaded", with no entries and no document.
void ResetForTest();

}  // namespace HistorySearch
