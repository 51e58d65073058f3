#pragma once
// Keeping a settings or data file that could not be read (damaged, or not of its format)
// before its owner starts over with defaults and later saves over it, and telling the user
// once which files those were. CopyAside, SetAside and TakeNotes may be called from any
// thread; TellUser on the main thread only.
#include <QString>

#include <filesystem>
#include <vector>

namespace DamagedFile {

// Copies file byte for byte to "<name>.damaged-<yyyyMMddTHHmmss>" (local time) in folder (by
// default the file's own folder) and returns the copy's path. The copy is created exclusively
// and never overwrites anything: a taken name gets "-2", "-3", ... appended. Throws IOException
// when no copy could be made, leaving no partial copy behind.
std::filesystem::path CopyAside(const std::filesystem::path& file, const std::filesystem::path& folder = {});

// CopyAside with its outcome as one log text: where the copy went, or why there is none. The
// outcome is also kept as a note for TellUser; a file set aside since the last TakeNotes is not
// copied again. copyMade, when given, receives the copy's path (empty when there is none).
QString SetAside(const std::filesystem::path& file, const std::filesystem::path& folder = {},
                 std::filesystem::path* copyMade = nullptr);

// A file that SetAside handled; copy is empty when no copy could be made.
struct Note {
  std::filesystem::path file;
  std::filesystem::path copy;
};

// The notes kept since the last call, oldest first; the list is empty afterwards.
std::vector<Note> TakeNotes();

// Shows the notes kept so far, if any, in one notice that needs no answer: the settings could
// not be read, defaults are used, and where each damaged file's copy is. Returns whether a
// notice was shown.
bool TellUser();

// From on, each note kept queues a TellUser on the main thread (several notes of one moment
// make one notice). Off until the program's start-up has told what it found.
void TellAsTheyCome(bool on);

}  // namespace DamagedFile
