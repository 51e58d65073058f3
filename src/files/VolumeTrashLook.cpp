#include "files/VolumeTrashLook.h"

#include "files/OrvelFolderLoader.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeFacts.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace VolumeTrashLook {
namespace {

// One look at a mount point; the thread that runs it and the caller share it.
struct Job {
  Path mountPoint;
  std::optional<Known> known;
  bool done = false;  // guarded by the board's mutex
  Found found;
};

// The mount points being looked at, shared with the looks' threads, which may outlive the caller
// (and the program's static objects) while they wait on a volume.
struct Board {
  std::mutex mutex;
  std::condition_variable answered;
  std::set<std::string> looking;
};

std::shared_ptr<Board> SharedBoard() {
  static const std::shared_ptr<Board> board = std::make_shared<Board>();
  return board;
}

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Runs on the look's own thread: everything here may wait on the volume.
void Run(Job& job) {
  job.found.mountPoint = job.mountPoint;
  const Path trash = TrashPlaces::TrashOfMountPoint(job.mountPoint, false);
  if (trash.empty()) return;
  const Path files = trash / "files";
  struct stat st {};
  if (::stat(files.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  job.found.files = files;
  job.found.stamp = Stamp{st.st_dev, st.st_ino, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  if (job.known && job.known->stamp == job.found.stamp) return;
  const std::shared_ptr<OrvelFolderLoader> loader = OrvelFolderLoader::CreateDefault();
  OrvelFolder::FileList listed =
      job.known ? loader->ReloadAsOrvelFile(files, job.known->contents) : loader->LoadAsOrvelFile(files);
  if (listed.empty()) listed.push_back(nullptr);
  job.found.contents = std::move(listed);
}

// The thread of one look: the look, then the answer on the board.
void LookAndTell(std::shared_ptr<Board> board, std::shared_ptr<Job> job) {
  try {
    Run(*job);
  } catch (...) {
    job->found = Found{job->mountPoint, {}, {}, std::nullopt};  // not looked at in full: nothing to show
  }
  {
    std::lock_guard lock(board->mutex);
    job->done = true;
    board->looking.erase(job->mountPoint.native());
  }
  board->answered.notify_all();
}

}  // namespace

std::vector<Found> Look(const std::vector<Path>& mountPoints, const std::map<std::string, Known>& known) {
  const std::shared_ptr<Board> board = SharedBoard();
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  std::vector<std::shared_ptr<Job>> jobs;
  for (const Path& mountPoint : mountPoints) {
    {
      std::lock_guard lock(board->mutex);
      // Still waiting on the volume since an earlier look.
      if (!board->looking.insert(mountPoint.native()).second) continue;
    }
    auto job = std::make_shared<Job>();
    job->mountPoint = mountPoint;
    if (const auto entry = known.find(mountPoint.native()); entry != known.end()) job->known = entry->second;
    try {
      std::thread(LookAndTell, board, job).detach();
    } catch (const std::system_error&) {
      // No thread to spare: not looked at this time.
      std::lock_guard lock(board->mutex);
      board->looking.erase(mountPoint.native());
      continue;
    }
    jobs.push_back(job);
  }
  // A volume that may not answer is waited for no longer than the service that looks at such
  // volumes waits for a listing, and not at all once it is known to hang: the caller is the main
  // thread. One that did not answer last time is not looked at again until it has.
  const VolumeFacts::MountTable table;
  const auto slowDeadline = std::min(deadline, std::chrono::steady_clock::now() + VolumeFacts::kListingWait);
  std::vector<std::shared_ptr<Job>> quick, waited;
  for (const auto& job : jobs) {
    const std::filesystem::path volume = table.SlowVolumeOf(job->mountPoint);
    if (volume.empty()) quick.push_back(job);
    if (volume.empty() || !VolumeFacts::Hangs(volume)) waited.push_back(job);
  }
  const auto allDone = [](const std::vector<std::shared_ptr<Job>>& some) {
    return std::all_of(some.begin(), some.end(), [](const auto& job) { return job->done; });
  };
  std::vector<Found> found;
  std::unique_lock lock(board->mutex);
  board->answered.wait_until(lock, slowDeadline, [&] { return allDone(waited); });
  board->answered.wait_until(lock, deadline, [&] { return allDone(quick); });
  for (const auto& job : jobs)
    if (job->done) found.push_back(std::move(job->found));
  return found;
}

}  // namespace VolumeTrashLook
