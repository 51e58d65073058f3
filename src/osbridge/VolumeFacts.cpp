#include "osbridge/VolumeFacts.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "osbridge/FileSystemType.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace VolumeFacts {
namespace {

fs::path Normal(const fs::path& item) {
  fs::path n = fs::absolute(item).lexically_normal();
  if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();  // drop a trailing "/"
  return n;
}

// The questions of one volume and the thread that answers them. A change to make (Write) is
// a question without same: nobody asks for its answer.
struct Question {
  std::string key;
  std::function<std::any()> look;
  SameAnswer same;
  AnswerBytes bytes;
};

// A volume is one mount: its place and the mount table's id of it.
struct VolumeKey {
  fs::path at;
  int64_t mountId = 0;
  auto operator<=>(const VolumeKey&) const = default;
};

struct Volume {
  std::deque<Question> queue;
  bool answering = false;          // its thread runs
  bool lingering = false;          // its thread waits for the next question
  std::condition_variable asked;   // wakes the lingering thread
  std::optional<Steady::time_point> lookSince;  // the look under way began then
  bool outwaited = false;  // a caller stopped waiting since the last look came back
};

struct Answer {
  std::any value;
  uint64_t number = 0;  // counts the answers to the question
  size_t bytes = 0;
  std::list<std::string>::iterator recent;  // its place in Board::recent
};

// Shared with the volumes' threads, which may outlive every caller (and the program's static
// objects) while they wait on a volume.
struct Board {
  std::mutex mutex;
  std::condition_variable answered;
  // Held by the volume's thread too: a volume whose thread ended at rest is let go.
  std::map<VolumeKey, std::shared_ptr<Volume>> volumes;
  std::map<std::string, Answer> answers;
  std::list<std::string> recent;  // the answers' keys, the one used last first
  size_t keptBytes = 0;
  std::set<std::string> asked;  // queued or being looked at
  std::map<std::string, uint64_t> late;  // a caller went on with the answer of this number
  std::multiset<std::string> awaited;    // a caller waits for this answer now
  int lingering = 0;  // threads waiting for a next question
  Steady::time_point passBegan;  // the pass whose waits in vain share kPassBudget
  Steady::duration passWaited{};
  bool tellingPosted = false;
  bool closed = false;  // the program ends: nothing more is looked at (Close)
};

// The service's state is never destroyed: objects destroyed at the program's exit still ask.
std::shared_ptr<Board> SharedBoard() {
  static const auto* board = new std::shared_ptr<Board>(std::make_shared<Board>());
  return *board;
}

// The listeners, main thread only.
std::map<uint64_t, std::function<void()>>& Listeners() {
  static auto* listeners = new std::map<uint64_t, std::function<void()>>;
  return *listeners;
}

void TellListeners() {
  // Copied: a listener may end another.
  const auto listeners = Listeners();
  for (const auto& [id, answersCame] : listeners)
    if (Listeners().count(id)) answersCame();
}

// The answer of key was used now (board's mutex held).
void Used(Board& board, Answer& answer) { board.recent.splice(board.recent.begin(), board.recent, answer.recent); }

// Keeps value as the answer to key, and lets the answers used longest ago go beyond the bounds
// (board's mutex held). Their values go after the lock: a value may be large.
Answer& Keep(Board& board, const std::string& key, std::any value, size_t bytes, std::vector<std::any>& gone) {
  const auto [found, fresh] = board.answers.try_emplace(key);
  Answer& answer = found->second;
  if (fresh) {
    board.recent.push_front(key);
    answer.recent = board.recent.begin();
  } else {
    Used(board, answer);
    board.keptBytes -= answer.bytes;
    gone.push_back(std::move(answer.value));
  }
  answer.value = std::move(value);
  answer.bytes = bytes;
  board.keptBytes += bytes;
  ++answer.number;
  while (board.recent.size() > 1 && (board.answers.size() > kKeptAnswers || board.keptBytes > kKeptAnswerBytes)) {
    const auto oldest = board.answers.find(board.recent.back());
    board.keptBytes -= oldest->second.bytes;
    gone.push_back(std::move(oldest->second.value));
    board.answers.erase(oldest);
    board.recent.pop_back();
  }
  return answer;
}

// The thread of one volume: answers its questions, and waits kLinger for more once none is left.
void AnswerQuestions(std::shared_ptr<Board> board, VolumeKey key, std::shared_ptr<Volume> volume) {
  std::unique_lock lock(board->mutex);
  for (;;) {
    while (!volume->queue.empty()) {
      Question question = std::move(volume->queue.front());
      volume->queue.pop_front();
      volume->lookSince = Steady::now();
      lock.unlock();
      std::any value;
      try {
        value = question.look();
      } catch (...) {
        value.reset();  // no answer to give
      }
      question.look = nullptr;  // what it holds goes on this thread, unlocked
      const size_t bytes = value.has_value() && question.bytes ? question.bytes(value) : 0;
      std::vector<std::any> gone;
      lock.lock();
      volume->lookSince.reset();
      volume->outwaited = false;
      if (!question.same) {
        board->asked.erase(question.key);
        continue;
      }
      // A caller that went on with another answer than this one is told.
      bool news = false;
      if (const auto late = board->late.find(question.key); late != board->late.end()) {
        const auto known = board->answers.find(question.key);
        const bool kept = known != board->answers.end();
        const bool same = late->second == (kept ? known->second.number : 0) &&
                          (kept && known->second.value.has_value()) == value.has_value() &&
                          (!value.has_value() || question.same(known->second.value, value));
        news = !same;
        board->late.erase(late);
      }
      Keep(*board, question.key, std::move(value), bytes, gone);
      board->asked.erase(question.key);
      if (news && !board->tellingPosted) {
        board->tellingPosted = MainThread::Post([board] {
          {
            std::lock_guard told(board->mutex);
            board->tellingPosted = false;
          }
          TellListeners();
        });
      }
      if (board->awaited.count(question.key)) board->answered.notify_all();
      lock.unlock();
      gone.clear();
      lock.lock();
    }
    if (board->closed || board->lingering >= kMaxLingering) break;
    ++board->lingering;
    volume->lingering = true;
    volume->asked.wait_for(lock, kLinger, [&] { return !volume->queue.empty() || board->closed; });
    volume->lingering = false;
    --board->lingering;
    if (volume->queue.empty()) break;
  }
  volume->answering = false;
  if (const auto found = board->volumes.find(key);
      found != board->volumes.end() && found->second == volume && !volume->outwaited)
    board->volumes.erase(found);
  board->answered.notify_all();  // Close waits for this
}

// The volume of key, made when it has none (board's mutex held).
std::shared_ptr<Volume> VolumeOf(Board& board, const VolumeKey& key) {
  std::shared_ptr<Volume>& volume = board.volumes[key];
  if (!volume) volume = std::make_shared<Volume>();
  return volume;
}

// Starts the thread of the volume unless it runs, and wakes it when it waits for questions
// (board's mutex held); false when no thread could be made.
bool StartAnswering(const std::shared_ptr<Board>& board, const VolumeKey& key, const std::shared_ptr<Volume>& volume) {
  if (volume->answering) {
    if (volume->lingering) volume->asked.notify_one();
    return true;
  }
  try {
    std::thread(AnswerQuestions, board, key, volume).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to spare: each caller says what happens then
  }
  volume->answering = true;
  return true;
}

}  // namespace

// Each mount point as bytes and whether its volume may not answer, in table order.
struct MountTable::Snapshot {
  struct Mounted {
    std::string at;
    bool slow = false;
    int64_t id = 0;
  };
  std::vector<Mounted> mounts;
  bool anySlow = false;
  explicit Snapshot(const std::vector<VolumeMng::Mount>& table) {
    for (const VolumeMng::Mount& mount : table) {
      const bool slow = !FileSystemType::OfName(mount.type).alwaysAnswers;
      mounts.push_back({mount.mountPoint.native(), slow, mount.id});
      anySlow = anySlow || slow;
    }
  }
};

namespace {

// The table read last, and an open handle on the system's table that tells when it changed.
struct TableCache {
  std::mutex mutex;
  int changes = -1;
  std::shared_ptr<const MountTable::Snapshot> mounts;
};

}  // namespace

MountTable::MountTable() {
  static TableCache& cache = *new TableCache;  // asked by objects destroyed at the exit too
  std::lock_guard lock(cache.mutex);
  // A test's own table is read at every call.
  if (!VolumeMng::MountTableOverride().empty()) {
    mounts_ = std::make_shared<const Snapshot>(VolumeMng::Mounts());
    return;
  }
  if (cache.changes < 0) cache.changes = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  bool changed = !cache.mounts || cache.changes < 0;
  if (cache.changes >= 0) {
    // The system marks the handle at each mount and unmount, and a poll that sees the mark
    // clears it.
    struct pollfd poll {cache.changes, POLLPRI, 0};
    if (::poll(&poll, 1, 0) > 0 && (poll.revents & (POLLPRI | POLLERR))) changed = true;
  }
  if (changed) cache.mounts = std::make_shared<const Snapshot>(VolumeMng::Mounts());
  mounts_ = cache.mounts;
}

bool MountTable::AnySlow() const { return mounts_->anySlow; }

fs::path MountTable::SlowMountOf(const fs::path& path) const {
  const std::string& p = path.native();
  const Snapshot::Mounted* found = nullptr;
  // The last of equal mount points is the one on top.
  for (const auto& mount : mounts_->mounts) {
    const std::string& m = mount.at;
    const bool holds = p.compare(0, m.size(), m) == 0 &&
                       (p.size() == m.size() || m.back() == '/' || p[m.size()] == '/');
    if (holds && (!found || m.size() >= found->at.size())) found = &mount;
  }
  return found && found->slow ? fs::path(found->at) : fs::path();
}

int64_t MountTable::MountIdOf(const fs::path& mountPoint) const {
  int64_t id = 0;
  for (const auto& mount : mounts_->mounts)
    if (mount.at == mountPoint.native()) id = mount.id;  // the last is the one on top
  return id;
}

fs::path MountTable::SlowVolumeOf(const fs::path& item) const {
  if (item.empty() || !AnySlow()) return {};
  fs::path rest = Normal(item);
  // Followed component by component: a prefix is asked of the disk (lstat) only once the table
  // says that the volume holding it answers.
  for (int links = 0; links < 40; ++links) {
    const fs::path relative = rest.relative_path();
    const std::vector<fs::path> parts(relative.begin(), relative.end());
    fs::path done = rest.root_path();
    std::optional<fs::path> resolved;
    for (size_t i = 0; i < parts.size() && !resolved; ++i) {
      const fs::path next = done / parts[i];
      if (fs::path volume = SlowMountOf(next); !volume.empty()) return volume;
      struct stat st {};
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                                 ? ::readlink(next.c_str(), target.data(), target.size())
                                 : -1;
      if (length <= 0) {
        done = next;
        continue;
      }
      target.resize(static_cast<size_t>(length));
      fs::path to = fs::path(target).is_absolute() ? fs::path(target) : done / target;
      for (size_t j = i + 1; j < parts.size(); ++j) to /= parts[j];
      resolved = Normal(to);
    }
    if (!resolved) return SlowMountOf(rest);
    rest = *resolved;
  }
  return {};  // a loop of links: nothing is reached through it
}

bool MountTable::IsSlowMountPoint(const fs::path& path) const {
  if (!AnySlow()) return false;
  const fs::path normal = Normal(path);
  return SlowMountOf(normal) == normal;
}

bool MayNotAnswer(const fs::path& item) { return MountTable().MayNotAnswer(item); }

bool Facts::IsFolder() const { return exists && S_ISDIR(mode); }

Facts StatNow(const fs::path& item) {
  struct stat st {};
  if (item.empty() || ::stat(item.c_str(), &st) != 0) return {};
  const auto ns = [](const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return Facts{true, st.st_mode, st.st_dev, st.st_ino, int64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

namespace {

// One statx answer; equal answers tell the same.
struct Looked {
  std::optional<struct statx> st;
  bool operator==(const Looked& other) const {
    return st.has_value() == other.st.has_value() && (!st || std::memcmp(&*st, &*other.st, sizeof *st) == 0);
  }
};

// statx(2) of item with flags and at least mask: on the main thread through Ask (none while no
// answer has come), every fact at once, so that one answer serves every question of the item.
std::optional<Looked> LookStatx(const fs::path& item, int flags, unsigned mask) {
  const auto look = [item, flags](unsigned asked) {
    struct statx st {};
    if (::statx(AT_FDCWD, item.c_str(), flags, asked, &st) != 0) return Looked{};
    return Looked{st};
  };
  if (!MainThread::IsMainThread()) return look(mask);
  return Ask<Looked>(item, "statx " + std::to_string(flags), [look] { return look(STATX_BASIC_STATS | STATX_BTIME); });
}

}  // namespace

std::optional<struct statx> Statx(const fs::path& item, int flags, unsigned mask) {
  const std::optional<Looked> looked = LookStatx(item, flags, mask);
  return looked ? looked->st : std::nullopt;
}

Presence PresenceOf(const fs::path& item, int flags) {
  const std::optional<Looked> looked = LookStatx(item, flags, 0);
  if (!looked) return Presence::Unknown;
  return looked->st ? Presence::Present : Presence::Missing;
}

std::optional<Facts> Stat(const fs::path& item, const MountTable& table) {
  return Ask<Facts>(item, "stat", [item] { return StatNow(item); }, table);
}

std::optional<std::any> AskVolume(const fs::path& slowVolume, int64_t mountId, std::string question,
                                  std::function<std::any()> look, SameAnswer same, AnswerBytes bytes,
                                  std::chrono::milliseconds firstWait) {
  const std::shared_ptr<Board> board = SharedBoard();
  // An answer is the mount's: the one mounted again at the same place is asked anew.
  std::string key = std::to_string(mountId);
  key.push_back('\0');
  key += question;
  std::unique_lock lock(board->mutex);
  const auto now = Steady::now();
  const auto known = board->answers.find(key);
  const uint64_t before = known == board->answers.end() ? 0 : known->second.number;
  if (known != board->answers.end()) Used(*board, known->second);

  if (board->closed) {
    if (known == board->answers.end()) return std::nullopt;
    return known->second.value;
  }
  const VolumeKey volumeKey{slowVolume, mountId};
  const std::shared_ptr<Volume> volume = VolumeOf(*board, volumeKey);
  if (board->asked.insert(key).second) volume->queue.push_back({key, std::move(look), same, bytes});
  if (!StartAnswering(board, volumeKey, volume)) {
    // No thread to spare: asked again at the next call.
    for (const Question& queued : volume->queue) board->asked.erase(queued.key);
    volume->queue.clear();
  }
  // Once one caller went on without the look under way, the next go on at once: the waits of
  // the questions asked in one pass do not add up.
  const auto stalled = [&] {
    return volume->outwaited || (volume->lookSince && Steady::now() - *volume->lookSince > kAnswerWait);
  };
  const auto answered = [&] {
    const auto found = board->answers.find(key);
    return found != board->answers.end() && found->second.number > before;
  };
  // Nor do the first waits of one pass over many volumes: those in vain share one budget.
  if (now - board->passBegan > kPass) {
    board->passBegan = now;
    board->passWaited = {};
  }
  const Steady::duration wait =
      std::min<Steady::duration>(before ? kAnswerWait : firstWait,
                                 std::max<Steady::duration>(Steady::duration::zero(), kPassBudget - board->passWaited));
  bool got = answered();
  if (!got && !stalled() && wait > Steady::duration::zero()) {
    const auto awaiting = board->awaited.insert(key);
    got = board->answered.wait_until(lock, now + wait, answered);
    board->awaited.erase(awaiting);
  }
  const auto found = board->answers.find(key);
  if (!got) {
    board->passWaited += Steady::now() - now;
    board->late.emplace(key, found == board->answers.end() ? 0 : found->second.number);
    volume->outwaited = true;
  }
  if (found == board->answers.end()) return std::nullopt;
  return found->second.value;
}

namespace {

// A change queued on a volume's thread; shared by that thread and the main thread.
struct WriteState {
  enum class Stage { Queued, Begun, Withdrawn };
  std::mutex mutex;
  Stage stage = Stage::Queued;
  int64_t askedAt = 0;  // the program's clock, microseconds
};

// The changes whose caller has not heard how they ended, main thread only.
struct PendingWrite {
  std::shared_ptr<WriteState> state;
  std::function<void(std::optional<std::any>)> landed;
};

std::map<uint64_t, PendingWrite>& PendingWrites() {
  static auto* pending = new std::map<uint64_t, PendingWrite>;
  return *pending;
}

void Land(uint64_t id, std::optional<std::any> result) {
  const auto found = PendingWrites().find(id);
  if (found == PendingWrites().end()) return;
  const std::function<void(std::optional<std::any>)> landed = std::move(found->second.landed);
  PendingWrites().erase(found);
  landed(std::move(result));
}

// Withdraws the changes that have waited too long to begin, and tells their callers.
void WithdrawStale() {
  const int64_t now = Clock::Microseconds();
  const int64_t bound = std::chrono::duration_cast<std::chrono::microseconds>(kWriteWait).count();
  std::vector<uint64_t> withdrawn;
  for (auto& [id, pending] : PendingWrites()) {
    std::lock_guard lock(pending.state->mutex);
    if (pending.state->stage != WriteState::Stage::Queued || now - pending.state->askedAt <= bound) continue;
    pending.state->stage = WriteState::Stage::Withdrawn;
    withdrawn.push_back(id);
  }
  for (const uint64_t id : withdrawn) Land(id, std::nullopt);
}

// Looks at the changes waiting to begin while there are any. The application's child: a timer
// outliving its application would be stopped through the next one's event loop.
QTimer& WithdrawTimer() {
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer.data(), &QTimer::timeout, [made = timer.data()] {
      WithdrawStale();
      if (PendingWrites().empty()) made->stop();
    });
  }
  return *timer;
}

}  // namespace

void WriteOnVolume(const fs::path& slowVolume, int64_t mountId, std::function<std::any()> write,
                   std::function<void(std::optional<std::any>)> landed) {
  static uint64_t next = 0;
  const uint64_t id = ++next;
  const auto state = std::make_shared<WriteState>();
  state->askedAt = Clock::Microseconds();
  PendingWrites()[id] = {state, std::move(landed)};
  const auto change = [id, state, write = std::move(write)]() -> std::any {
    {
      std::lock_guard lock(state->mutex);
      if (state->stage == WriteState::Stage::Withdrawn) return {};
      state->stage = WriteState::Stage::Begun;
    }
    std::optional<std::any> result;
    try {
      result = write();
    } catch (const std::exception& e) {
      ErrMng::LogError(QStringLiteral("VolumeFacts.Write"), e);
    } catch (...) {
      // Nothing more can be said of what was thrown: logged, the write lands as failed.
      ErrMng::LogError(QStringLiteral("VolumeFacts.Write"), QStringLiteral("unknown exception"));
    }
    MainThread::Post([id, result = std::move(result)]() mutable { Land(id, std::move(result)); });
    return {};
  };

  const std::shared_ptr<Board> board = SharedBoard();
  {
    std::lock_guard lock(board->mutex);
    const VolumeKey volumeKey{slowVolume, mountId};
    const std::shared_ptr<Volume> volume = VolumeOf(*board, volumeKey);
    const std::string key = "write " + std::to_string(id);
    board->asked.insert(key);
    volume->queue.push_back({key, change, nullptr, nullptr});
    // Without a thread to spare, the change waits for the volume's next question, or is withdrawn.
    StartAnswering(board, volumeKey, volume);
  }
  if (!WithdrawTimer().isActive()) WithdrawTimer().start();
}

bool Close(std::chrono::milliseconds bound) {
  const std::shared_ptr<Board> board = SharedBoard();
  std::unique_lock lock(board->mutex);
  board->closed = true;
  // The questions nobody will read the answers of go; the changes asked still run.
  // The threads waiting for a next question end now.
  for (auto& [key, volume] : board->volumes) {
    std::erase_if(volume->queue, [&board](const Question& question) {
      if (!question.same) return false;
      board->asked.erase(question.key);
      return true;
    });
    volume->asked.notify_all();
  }
  return board->answered.wait_for(lock, bound, [&board] {
    return std::none_of(board->volumes.begin(), board->volumes.end(),
                        [](const auto& volume) { return volume.second->answering; });
  });
}

void Reopen() {
  const std::shared_ptr<Board> board = SharedBoard();
  std::lock_guard lock(board->mutex);
  board->closed = false;
}

bool Hangs(const fs::path& slowVolume) {
  const VolumeKey key{slowVolume, MountTable().MountIdOf(slowVolume)};
  const std::shared_ptr<Board> board = SharedBoard();
  std::lock_guard lock(board->mutex);
  const auto volume = board->volumes.find(key);
  return volume != board->volumes.end() &&
         (volume->second->outwaited ||
          (volume->second->lookSince && Steady::now() - *volume->second->lookSince > kAnswerWait));
}

Kept KeptAnswers() {
  const std::shared_ptr<Board> board = SharedBoard();
  std::lock_guard lock(board->mutex);
  return {board->answers.size(), board->keptBytes};
}

namespace {

struct Waiting {
  std::function<bool()> answered;
  std::function<void()> act;
  // Held while the wait lasts: the timer that gives up ends this wait, not a later one of its key.
  std::shared_ptr<const bool> alive = std::make_shared<const bool>();
};

// The waits of WhenAnswered by key, main thread only.
std::map<std::string, Waiting>& Waits() {
  static auto* waits = new std::map<std::string, Waiting>;
  return *waits;
}

void ActOnAnswered() {
  // By key, each looked up again: an act may open windows that ask and end other waits.
  std::vector<std::string> keys;
  for (const auto& [key, waiting] : Waits()) keys.push_back(key);
  for (const std::string& key : keys) {
    const auto waiting = Waits().find(key);
    if (waiting == Waits().end() || !waiting->second.answered()) continue;
    const Waiting done = std::move(waiting->second);
    Waits().erase(waiting);
    done.act();
  }
}

}  // namespace

void WhenAnswered(std::string key, std::function<bool()> answered, std::function<void()> act,
                  std::function<void()> giveUp, std::chrono::milliseconds giveUpAfter) {
  static const Listener answers([] { ErrMng::Guarded(&ActOnAnswered); });
  const auto [waiting, fresh] = Waits().try_emplace(key, Waiting{std::move(answered), std::move(act)});
  if (!fresh) return;
  QTimer::singleShot(giveUpAfter, QCoreApplication::instance(),
                     [key, alive = std::weak_ptr<const bool>(waiting->second.alive), giveUp = std::move(giveUp)] {
                       if (alive.expired()) return;
                       Waits().erase(key);
                       ErrMng::Guarded(giveUp);
                     });
}

Listener::Listener(std::function<void()> answersCame) {
  static uint64_t next = 0;
  id_ = ++next;
  Listeners()[id_] = std::move(answersCame);
}

Listener::~Listener() { Listeners().erase(id_); }

}  // namespace VolumeFacts
