#pragma once
// The changes the user asks of files and folders from a window (a new folder, a duplicate, a
// new name, a label, a comment), made where they cannot hold the windows up: an item on a volume
// that may not answer is changed on that volume's own thread (VolumeFacts::Write), any other
// now. While a change runs it holds the quit (an AppQuitLocker token), which waits for it no
// longer than its bound: a change on a volume that stopped answering is left to the process's
// end. A change withdrawn before it began, its volume not answering, is told to the user under
// the job's name, with the system's words for a time-out, and its landing does not run. At the
// program's end a change not begun is withdrawn, and told with those still running
// (TellLeftAtQuit): none is dropped without a word.
//
// Main thread (elsewhere the change runs now). landed runs on the main thread: before Run
// returns where the change runs now, later otherwise.
#include "osbridge/VolumeFacts.h"

#include <QString>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class AppQuitLocker;

namespace VolumeWrite {

// Holds the quit while the change named job runs.
std::shared_ptr<AppQuitLocker> HoldQuit(const QString& job);
// Tells that job could not be made on item: its volume did not answer.
void TellNotAnswered(const QString& job, const std::filesystem::path& item);

// The changes asked and not yet ended, for the quit: each is noted when asked (Note), marked
// when it begins (Begin, false once the quit withdrew it: it must not run) and let go when it
// has ended (Ended). Any thread.
uint64_t Note(const QString& job, const std::filesystem::path& item);
bool Begin(uint64_t asked);
void Ended(uint64_t asked);
// The program ends: every change asked that has not begun is withdrawn (it never runs), and it
// and every change begun that has not ended (held by a volume that does not answer) are told on
// standard error and in the log, by the job's name and its item. Gives how many were told.
int TellLeftAtQuit();

// Makes write, a change named job to item (or inside the folder item), then runs landed with
// its result.
template <typename T>
void Run(const QString& job, const std::filesystem::path& item, std::function<T()> write,
         std::function<void(T)> landed) {
  const uint64_t asked = Note(job, item);
  VolumeFacts::Write<std::optional<T>>(
      item,
      [job, asked, write = std::move(write)]() -> std::optional<T> {
        if (!Begin(asked)) return std::nullopt;
        struct End {
          uint64_t asked;
          ~End() { Ended(asked); }
        } end{asked};
        const std::shared_ptr<AppQuitLocker> token = HoldQuit(job);
        return write();
      },
      [job, item, asked, landed = std::move(landed)](std::optional<std::optional<T>> result) {
        Ended(asked);
        if (!result || !*result) {
          TellNotAnswered(job, item);
          return;
        }
        landed(std::move(**result));
      });
}

}  // namespace VolumeWrite
