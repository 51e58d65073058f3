/*
 * Keeps one process-wide table of changes from the moment they are asked until they end, so that a
 * quit can withdraw the waiting ones and report the rest. An id from Note is passed to Begin and
 * then to Ended; one mutex guards the table throughout.
 */
#include "fileops/VolumeWrite.h"

#include "core/TextFileIO.h"
#include "tasks/AppQuitLocker.h"
#include "tasks/JobFailures.h"
#include "tasks/TaskOutcome.h"

#include "core/LogMng.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace VolumeWrite {
namespace {

struct Asked {
  QString job;
  std::filesystem::path item;
  bool begun = false;
  bool told = false;  // by a quit: one not begun then never begins
};

// The changes asked and not ended; outlives the program's static objects, which may still ask.
struct Registry {
  std::mutex mutex;
  uint64_t next = 0;
  std::map<uint64_t, Asked> asked;
};
Registry& Changes() {
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

uint64_t Note(const QString& job, const std::filesystem::path& item) {
  Registry& changes = Changes();
  std::lock_guard lock(changes.mutex);
  // Incremented first, so ids start at 1.
  const uint64_t id = ++changes.next;
  changes.asked[id] = Asked{job, item};
  return id;
}

bool Begin(uint64_t asked) {
  Registry& changes = Changes();
  std::lock_guard lock(changes.mutex);
  const auto found = changes.asked.find(asked);
  // The shared lock settles a race with the quit: either begun is set first and the change is told
  // as cut, or told is set first and the change must not run.
  if (found == changes.asked.end() || found->second.told) return false;
  found->second.begun = true;
  return true;
}

void Ended(uint64_t asked) {
  Registry& changes = Changes();
  std::lock_guard lock(changes.mutex);
  // Erasing an id already gone does nothing, so Run may call this both when the write ends and
  // when its result lands.
  changes.asked.erase(asked);
}

int TellLeftAtQuit() {
  std::vector<Asked> left;
  {
    Registry& changes = Changes();
    std::lock_guard lock(changes.mutex);
    for (auto& [id, change] : changes.asked) {
      // A second call tells just the changes noted since the first.
      if (change.told) continue;
      change.told = true;
      // Copied, so the texts are written after the lock is released and an entry erased meanwhile
      // does no harm.
      left.push_back(change);
    }
  }
  for (const Asked& change : left) {
    const QString text = (change.begun ? QStringLiteral("The quit cut a change that had begun and did not end: ")
                                       : QStringLiteral("The quit withdrew a change its volume never began: ")) +
                         change.job + QStringLiteral(": ") + TextFileIO::PathText(change.item);
    std::fprintf(stderr, "orvel: %s\n", qPrintable(text));
    LogMng::AddToLog(QStringLiteral("VolumeWrite"), text);
  }
  return int(left.size());
}

std::shared_ptr<AppQuitLocker> HoldQuit(const QString& job) { return AppQuitLocker::Create(job); }

void TellNotAnswered(const QString& job, const std::filesystem::path& item) {
  JobFailures::Tell(job, {TaskOutcome::SystemError(ETIMEDOUT, TextFileIO::PathText(item))});
}

}  // namespace VolumeWrite
