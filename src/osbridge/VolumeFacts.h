#pragma once
// What the program needs to know of items on volumes that may not answer, looked up without
// holding the caller up.
//
// A call that reaches a network share or a FUSE volume waits in the kernel for as long as its
// server does not answer: for ever when the server is gone. Which volume holds an item is told
// by the mount table alone (FileSystemType::OfName), which never asks a volume. A worker thread
// may wait, and an item on a disk of this machine answers: both are looked at directly, on the
// caller's thread. An item on a volume that may not answer, asked by the main thread, is looked
// at on that volume's own thread: the caller waits for the answer at most kAnswerWait (for a
// question never answered, where going on means going on with nothing, a longer first wait),
// and not at all while an earlier look at the volume has been out longer than kAnswerWait or
// a caller already went on without it.
// Without the answer the caller gets what the last answer said (none before the first); the
// answer, once it comes, is kept for the next call, and when it differs from the one given
// every Listener hears of it on the main thread.
//
// One thread per volume waits on it; the questions asked meanwhile queue behind it, each once.
// A volume is one mount: a volume mounted again at the same place while a look into the one
// before is stuck is another volume, with a thread and answers of its own. A thread stays
// kLinger after its last question for the next one (a window on a share asks at every tick),
// a few threads at most; the main thread is woken only by the answer it waits for, or told
// when an answer differs from the one its caller went on with. The first waits of one pass
// over many volumes share one budget (kPassBudget in each kPass): a window opened while many
// shares hang waits for them once, not once each.
// The answers kept are bounded (kKeptAnswers, kKeptAnswerBytes): the one used longest ago goes
// first, and is asked again when it is wanted again.
// Any thread may ask; listeners run on the main thread.
//
// A change the main thread makes to such a volume (Write) goes the same way, queued behind what
// was asked before: the caller goes on at once and hears how it ended on the main thread. A
// change that has not begun kWriteWait after it was asked (the volume has not answered what
// was queued before it) is withdrawn, and its caller hears that it was not made.
#include "core/MainThread.h"
#include "osbridge/VolumeMng.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <any>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace VolumeFacts {

inline constexpr std::chrono::milliseconds kAnswerWait{30};
inline constexpr std::chrono::milliseconds kFirstAnswerWait{60};
// A folder's listing, without which a window shows nothing, is waited for a little longer; the
// window lists again when a later answer comes. Every wait stays under what a user sees as a
// stall (a tenth of a second).
inline constexpr std::chrono::milliseconds kListingWait{80};
// A change the volume has not begun after this is withdrawn (see Write).
inline constexpr std::chrono::milliseconds kWriteWait{10000};
// How long a volume's thread waits for its next question, and how many may wait at once.
inline constexpr std::chrono::seconds kLinger{5};
inline constexpr int kMaxLingering = 8;
// The waits for answers that do not come, in one pass of the main thread.
inline constexpr std::chrono::milliseconds kPass{250};
inline constexpr std::chrono::milliseconds kPassBudget = kListingWait;
// The answers kept: a listing of a big folder and a page of tab thumbnails fit many times.
inline constexpr size_t kKeptAnswers = 8192;
inline constexpr size_t kKeptAnswerBytes = size_t{64} << 20;

// The mount table as it stands: read again only when the system says that it changed.
class MountTable {
 public:
  struct Snapshot;  // the table as read, shared by the tables made until it changes
  MountTable();
  // The mount point of the volume that holds item when that volume may not answer; empty when
  // it always answers. Links on the way are followed while they lie on volumes that answer
  // (a link on a local disk can lead onto a share).
  std::filesystem::path SlowVolumeOf(const std::filesystem::path& item) const;
  bool MayNotAnswer(const std::filesystem::path& item) const { return !SlowVolumeOf(item).empty(); }
  // Whether path is where a volume that may not answer is mounted; asks no disk.
  bool IsSlowMountPoint(const std::filesystem::path& path) const;
  // The id of the mount on top at mountPoint (the mount table's); 0 when nothing is mounted there.
  int64_t MountIdOf(const std::filesystem::path& mountPoint) const;
  // Whether any volume that may not answer is mounted.
  bool AnySlow() const;

 private:
  // The mount point of the volume that may not answer and holds path by the table (the longest
  // mount point above it, links not followed); empty when one that answers holds it.
  std::filesystem::path SlowMountOf(const std::filesystem::path& path) const;
  std::shared_ptr<const Snapshot> mounts_;
};

// With the table read anew.
bool MayNotAnswer(const std::filesystem::path& item);

// What stat(2) tells of an item, links followed.
struct Facts {
  bool exists = false;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds since the epoch
  int64_t changed = 0;   // nanoseconds since the epoch
  bool IsFolder() const;
  bool operator==(const Facts&) const = default;
};
// Looked at now, on the caller's thread: for a look that runs where waiting does no harm.
Facts StatNow(const std::filesystem::path& item);

// statx(2) of item (AT_FDCWD, flags, at least mask) as the main thread may ask it: on a volume
// that may not answer, through Ask, every fact at once; none when it failed or while no answer
// has come. Off the main thread, now.
std::optional<struct statx> Statx(const std::filesystem::path& item, int flags, unsigned mask);

// Whether item is there by statx(2) with flags, as Statx asks it: Unknown while a volume that
// may not answer has given no answer, which is neither.
enum class Presence { Present, Missing, Unknown };
Presence PresenceOf(const std::filesystem::path& item, int flags);

// The facts of item as this service knows them; none while no answer has come.
std::optional<Facts> Stat(const std::filesystem::path& item, const MountTable& table = MountTable());

// The answer of look to question about item, as this service knows it (see above); none while
// no answer has come. question names what look finds out: two looks with the same question and
// item must find out the same. Where look runs on the caller's thread, what it throws reaches
// the caller; on a volume's own thread an exception counts as the answer "none".
// firstWait: how long a question never answered is waited for where the volume is not known to
// hang (a folder's listing, without which a window shows nothing, is waited for longer).
template <typename T>
std::optional<T> Ask(const std::filesystem::path& item, std::string_view question, std::function<T()> look,
                     const MountTable& table = MountTable(), std::chrono::milliseconds firstWait = kFirstAnswerWait);

// Whether the volume mounted at slowVolume is known to hang: a look there has been out longer
// than kAnswerWait, or a caller went on without it. Asks no disk.
bool Hangs(const std::filesystem::path& slowVolume);

// Makes a change to item (what it holds, its name, its attributes): on the main thread, for an
// item on a volume that may not answer, on that volume's own thread once what was asked of it
// before is answered; else now, on the caller's thread. landed runs on the main thread, once,
// with write's result, or with none when the change was withdrawn unbegun (see above; timed by
// the program's clock). Where write runs on the caller's thread, landed runs before Write
// returns and what write throws reaches the caller; on a volume's thread landed runs later, and
// a throw is logged and lands as none. A change that has begun always ends and lands: it is
// never cut off by the caller, and holds nothing of the main thread while it runs.
template <typename T>
void Write(const std::filesystem::path& item, std::function<T()> write, std::function<void(std::optional<T>)> landed,
           const MountTable& table = MountTable());

// The program ends: from now on nothing is looked at on a volume's thread (Ask gives what was
// answered before, or none), the questions queued are dropped, and the changes queued still run.
// Waits at most bound for every volume's thread to end; false when one still runs then (held by
// a volume that does not answer): what it may use must not be torn down, and the process ends
// without its static objects' end. Reopen undoes it (a later run in the same process). Main
// thread.
bool Close(std::chrono::milliseconds bound);
void Reopen();

// How many answers are kept, and about how many bytes they hold. Any thread.
struct Kept {
  size_t answers = 0;
  size_t bytes = 0;
};
Kept KeptAnswers();

// Hears, on the main thread, that answers came after their callers went on. Main thread.
class Listener {
 public:
  explicit Listener(std::function<void()> answersCame);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  uint64_t id_;
};

// An ask of the user that needs answers not come yet (whether an item on such a volume is a
// folder, a picture): act runs once answered() holds, checked each time late answers come; if it
// does not hold within giveUpAfter, giveUp runs instead (the user is told). One wait for each key:
// one asked again while it waits is already on its way. Main thread.
inline constexpr std::chrono::seconds kUserAskGivenUp{20};
void WhenAnswered(std::string key, std::function<bool()> answered, std::function<void()> act,
                  std::function<void()> giveUp, std::chrono::milliseconds giveUpAfter = kUserAskGivenUp);

// About how many bytes value holds: what a type says (ApproxBytes(), a picture's sizeInBytes()),
// else its elements', else its own size.
template <typename T>
size_t ApproxBytes(const T& value) {
  if constexpr (requires { value.ApproxBytes(); }) {
    return sizeof(T) + size_t(value.ApproxBytes());
  } else if constexpr (requires { value.sizeInBytes(); }) {
    return sizeof(T) + size_t(value.sizeInBytes());
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return sizeof(T) + value.native().size();
  } else if constexpr (requires { value.first; value.second; }) {
    return ApproxBytes(value.first) + ApproxBytes(value.second);
  } else if constexpr (requires {
                         value.size();
                         requires std::is_trivially_copyable_v<std::remove_cvref_t<decltype(*value.data())>>;
                       }) {
    return sizeof(T) + size_t(value.size()) * sizeof(*value.data());
  } else if constexpr (requires { value.begin(); value.end(); }) {
    size_t bytes = sizeof(T);
    for (const auto& element : value) bytes += ApproxBytes(element);
    return bytes;
  } else if constexpr (requires { value.get(); bool(value); }) {
    return sizeof(T) + (value ? ApproxBytes(*value) : 0);
  } else {
    return sizeof(T);
  }
}

// The core of Ask: looks on the thread of the mount mountId at slowVolume; the answer as
// std::any, none while none came. same tells two answers apart; bytes says about how many bytes
// one holds.
using SameAnswer = bool (*)(const std::any&, const std::any&);
using AnswerBytes = size_t (*)(const std::any&);
std::optional<std::any> AskVolume(const std::filesystem::path& slowVolume, int64_t mountId, std::string key,
                                  std::function<std::any()> look, SameAnswer same, AnswerBytes bytes,
                                  std::chrono::milliseconds firstWait);

// The core of Write: queues write on the thread of the mount mountId at slowVolume; landed as
// Write's.
void WriteOnVolume(const std::filesystem::path& slowVolume, int64_t mountId, std::function<std::any()> write,
                   std::function<void(std::optional<std::any>)> landed);

template <typename T>
void Write(const std::filesystem::path& item, std::function<T()> write, std::function<void(std::optional<T>)> landed,
           const MountTable& table) {
  const std::filesystem::path volume = MainThread::IsMainThread() ? table.SlowVolumeOf(item) : std::filesystem::path();
  if (volume.empty()) {
    landed(write());
    return;
  }
  WriteOnVolume(
      volume, table.MountIdOf(volume), [write = std::move(write)]() -> std::any { return write(); },
      [landed = std::move(landed)](std::optional<std::any> result) {
        landed(result && result->has_value() ? std::optional<T>(std::any_cast<T>(std::move(*result))) : std::nullopt);
      });
}

template <typename T>
std::optional<T> Ask(const std::filesystem::path& item, std::string_view question, std::function<T()> look,
                     const MountTable& table, std::chrono::milliseconds firstWait) {
  if (!MainThread::IsMainThread()) return look();
  const std::filesystem::path volume = table.SlowVolumeOf(item);
  if (volume.empty()) return look();
  std::string key(question);
  key.push_back('\0');
  key += item.native();
  const SameAnswer same = [](const std::any& a, const std::any& b) {
    if constexpr (std::equality_comparable<T>)
      return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    else
      return false;
  };
  const AnswerBytes bytes = [](const std::any& a) -> size_t { return ApproxBytes(std::any_cast<const T&>(a)); };
  const std::optional<std::any> answer =
      AskVolume(volume, table.MountIdOf(volume), std::move(key),
                [look = std::move(look)]() -> std::any { return look(); }, same, bytes, firstWait);
  if (!answer || !answer->has_value()) return std::nullopt;
  return std::any_cast<T>(*answer);
}

}  // namespace VolumeFacts
