#pragma once
// One running program for each settings home. The program that holds the run lock (a file lock
// on a file beside the socket, in the private runtime folder, held until the program ends) is
// the running one: the lock, not the socket, decides, so two starts over a socket left behind by
// a crash never both run. The running program listens on a local socket named after its
// settings folder, so that runs with another home never meet; it replaces whatever socket file
// is there, which only a run that has ended can have left. A later start with the same home
// hands its documents over to the running program and ends.
//
// The message is a 4-byte big-endian length, then every document's absolute path as bytes, each
// followed by a NUL (a path never holds one). No documents asks the running program to come
// forward. A message longer than a command line can carry (kMaxMessage) is refused unread. Once
// it has the whole message the running program answers one byte: "taken", or "not taken" while
// it quits. While it asks the user whether to quit it holds the start, sending "wait" bytes that
// keep the start waiting, until the answer: "taken" when the quit was cancelled, "not taken" when
// it goes ahead. "Taken" is an offer: the later start confirms it with one byte, and the running
// program answers a last byte, "taken" once more as it opens the documents, or "not taken" when a
// quit began since its offer. A start that gave up waiting closes instead of confirming, or
// closes after confirming; either way its documents are not opened: they are opened by the
// running program exactly when the start ends with 0. A start that is not taken (the program
// quits, or its connection was cut) asks again until the running program has ended and its lock
// is free, however long its quit takes, and runs on its own then.
//
// Once its quit has begun the program takes no connection: its socket goes at once, and the
// starts it was talking to are told "not taken". The listener never stops for a failed accept
// (out of descriptors: logged, and tried again a moment later); it keeps at most a bound of
// connections at once, and leaves a reserve of descriptors below the process's limit for the
// program itself (ending the oldest unfinished connection for a new one when either is reached),
// and ends a connection that sends nothing for a while.
//
// HandOver needs no event loop and may run on any thread; a Listener lives on the main thread.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace RunningInstance {

using Documents = std::vector<std::filesystem::path>;

// The socket of the program running on the settings folder settingsHome, in TempDir::Private().
// Throws IOException when there is no private folder.
std::filesystem::path SocketPath(const std::filesystem::path& settingsHome);
// The run lock of the program listening on socket: a file beside it, never removed (a lock file
// removed while another start opens it would let two starts hold a lock each).
std::filesystem::path LockPath(const std::filesystem::path& socket);

enum class HandOverResult {
  Taken,        // the running program has the documents
  NoneRunning,  // nothing listens (no socket, or one left behind by a crash)
  NotTaken,     // the running program quits, refused the message, or closed before answering
  TooLong,      // the documents' names are more than a message carries: nothing was sent
  NoAnswer,     // something took the connection but did not answer in time
};

// The longest message a running program reads: what a command line can carry (the arguments and
// environment of an exec with the default 8 MB stack).
inline constexpr uint32_t kMaxMessage = 2u << 20;

// Offers documents to the program listening on socket, waiting at most answerMillis for each
// word of it, until it says "wait" (it asks its user whether to quit): the answer is then waited
// for however long it takes, the user's and the quit's work (the program answers, or its
// connection ends with it). waiting, when given, is called while the start is kept so: at each
// "wait" and every quarter of a second after.
HandOverResult HandOver(const std::filesystem::path& socket, const Documents& documents, int answerMillis = 10000,
                        const std::function<void()>& waiting = {});

// What the running program does with a later start's documents.
enum class Taking {
  Yes,    // takes them
  Later,  // asks the user whether to quit: the start waits for the answer
  No,     // quits: not taken
};

// What Listen found.
enum class Listening {
  Yes,          // this program holds the run lock and listens
  AnotherRuns,  // another program holds the run lock: it runs, starts or ends
  Fails,        // the lock or the socket cannot be made (the reason is logged); no lock is held
};

// What a listener keeps to.
struct ListenerLimits {
  int maxConnections = 32;  // at once; a new one ends the oldest unfinished
  int idleMillis = 10000;   // a connection that sends nothing this long is ended
  int tickMillis = 1000;    // how often a held start is told to wait, and idle ones are looked for
};

// Listens on a socket and hands every message received, whole and confirmed, to its receiver
// (main thread). What takes() answers decides each message; while it says Later, the message is
// held and asked about again at every tick until it says otherwise.
class Listener : public QObject {
 public:
  using Receiver = std::function<void(Documents)>;  // given the message's own, moved
  using Takes = std::function<Taking()>;
  using Limits = ListenerLimits;
  Listener(std::filesystem::path socket, Receiver receive, Takes takes = {}, QObject* parent = nullptr,
           Limits limits = {});
  ~Listener() override;  // stops listening and removes the socket

  // Takes the run lock and listens, unless another program holds the lock; a socket left behind
  // by a run that ended is replaced. The lock is held until this listener is destroyed.
  Listening Listen();
  bool IsListening() const { return fd_ >= 0; }
  // The quit has begun: every start connected, held ones included, is told "not taken" (one
  // still sending its message sees its connection end), and the socket is closed and removed. A
  // later start waits for the run lock, held until this listener goes with the program.
  void StopTaking();
  // Closes and removes the socket; the lock stays held.
  void StopListening();
  // Connections not ended yet, and those of them held for the answer (tests wait for these).
  int OpenExchanges() const { return static_cast<int>(exchanges_.size()); }
  int HeldExchanges() const;

 private:
  struct Exchange;
  void Accept();
  void Tick();
  void Read(Exchange& exchange);
  void Answer(Exchange& exchange);
  void End(Exchange& exchange);
  bool EndOldestUnfinished();
  Taking Decide() const;
  bool TakeSpare();
  void ReleaseSpare();

  std::filesystem::path socket_;
  Receiver receive_;
  Takes takes_;
  Limits limits_;
  bool stopped_ = false;
  bool acceptFailing_ = false;
  int fd_ = -1;
  int lock_ = -1;  // the run lock's file, locked
  // Two descriptors held while listening and given back when an accept fails for want of them:
  // what that failure itself takes (its log line; the sanitizer build checks a type through a
  // pipe) then has room.
  int spare_[2] = {-1, -1};
  ino_t inode_ = 0;  // of the socket file this listener made
  QSocketNotifier* notifier_ = nullptr;
  QTimer* tick_ = nullptr;
  QTimer* retry_ = nullptr;
  std::vector<std::shared_ptr<Exchange>> exchanges_;
};

// The start-up step: hands documents to a program already running on settingsHome and gives the
// exit status this run ends with (1 when that program does not answer, told on stderr and in an
// alert, or the documents are more than a message carries, told on stderr); else makes this
// program the running one, its listener owned by the application, its messages going to receive
// as takes() says, and gives nothing. Once the running program has said that it asks whether to
// quit, or quits, this start waits for it however long that takes, saying so on stderr once it
// has waited 3 s, and becomes the running one when that program has ended. When neither can be
// done (the lock or the socket cannot be made) the program runs on alone.
std::optional<int> HandOverOrListen(const std::filesystem::path& settingsHome, const Documents& documents,
                                    Listener::Receiver receive, Listener::Takes takes = {});

// Tests stop a start here: it holds the run lock and is about to replace the socket. Empty for
// none; set on the main thread, not while a start runs.
void SetBeforeBindForTesting(std::function<void()> hook);

// The listener HandOverOrListen made; null when there is none.
const Listener* Current();

// The quit has begun: the listener HandOverOrListen made answers "not taken" (Listener::StopTaking).
// Nothing when there is none.
void StopTaking();
// The quit has done its work: that listener's socket goes (Listener::StopListening).
void StopListening();
// The process is about to end with its settings written: that listener goes now, its socket and
// its lock with it. A thread of the program waiting in the kernel on a volume that does not answer
// keeps the process's descriptors open past its end, and with them the lock, so a later start
// would wait for it as long as the volume does not answer.
void Release();

}  // namespace RunningInstance
