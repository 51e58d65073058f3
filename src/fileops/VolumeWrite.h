#pragma once
// The changes the user asks of files and folders from a window (a new folder, a duplicate, a
// new name, a label, a comment), made where they cannot hold the windows up: an item on a volume
// that may not answer is changed on that volume's own thread (VolumeFacts::Write), any other
// now. While a change runs it holds the quit (an AppQuitLocker token), which waits for it no
// longer than its bound: a change on a volume that stopped answering is left to the process's
// end. A change withdrawn before it began, its volume not answering, is told to the user under
// the job's name, with the system's words for a time-out, and its landing does not run.
//
// Main thread (elsewhere the change runs now). landed runs on the main thread: before Run
// returns where the change runs now, later otherwise.
#include "osbridge/VolumeFacts.h"

#include <QString>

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

// Makes write, a change named job to item (or inside the folder item), then runs landed with
// its result.
template <typename T>
void Run(const QString& job, const std::filesystem::path& item, std::function<T()> write,
         std::function<void(T)> landed) {
  VolumeFacts::Write<T>(
      item,
      [job, write = std::move(write)]() -> T {
        const std::shared_ptr<AppQuitLocker> token = HoldQuit(job);
        return write();
      },
      [job, item, landed = std::move(landed)](std::optional<T> result) {
        if (!result) {
          TellNotAnswered(job, item);
          return;
        }
        landed(std::move(*result));
      });
}

}  // namespace VolumeWrite
