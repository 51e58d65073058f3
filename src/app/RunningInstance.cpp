#include "app/RunningInstance.h"

#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace RunningInstance {
namespace {

const QString kSender = QStringLiteral("RunningInstance");
constexpr char kTaken = 'y';
constexpr char kNotTaken = 'n';
// The later start's confirmation of "taken": it still waits, and will end with 0.
constexpr char kConfirmed = 'k';
// The running program asks the user whether to quit: the answer is still to come.
constexpr char kWait = 'w';
// Descriptors a listener leaves to the program itself (its windows, files, threads' wakeups):
// an eighth of the process's limit, at least this many.
constexpr int kLeastReserve = 16;

QByteArray Encode(const Documents& documents) {
  QByteArray body;
  for (const std::filesystem::path& document : documents) {
    body.append(document.native().data(), static_cast<qsizetype>(document.native().size()));
    body.append('\0');
  }
  const auto size = static_cast<uint32_t>(body.size());
  QByteArray message;
  for (int shift = 24; shift >= 0; shift -= 8) message.append(static_cast<char>((size >> shift) & 0xff));
  return message + body;
}

// The length that a message's first four bytes announce.
uint32_t AnnouncedSize(const QByteArray& message) {
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<uint8_t>(message[i]);
  return size;
}

Documents Decode(const QByteArray& body) {
  Documents documents;
  qsizetype start = 0;
  while (start < body.size()) {
    qsizetype end = body.indexOf('\0', start);
    if (end < 0) end = body.size();
    if (end > start) documents.emplace_back(std::string(body.constData() + start, static_cast<size_t>(end - start)));
    start = end + 1;
  }
  return documents;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool SetTimeOut(int fd, int option, int millis) {
  timeval limit{};
  limit.tv_sec = millis / 1000;
  limit.tv_usec = (millis % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) == 0;
}

QString SocketName(const std::filesystem::path& socket) { return QFile::decodeName(QByteArray(socket.c_str())); }

// The address of socket; false when its name is too long for one.
bool Address(const std::filesystem::path& socket, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (socket.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  return true;
}

// A connection to socket whose sends (into a full backlog, a full buffer) end after millis; -1 with
// the reason in failure when there is none.
int Connect(const std::filesystem::path& socket, int millis, HandOverResult& failure) {
  failure = HandOverResult::NoneRunning;
  sockaddr_un address;
  if (!Address(socket, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int connected = -1;
  if (SetTimeOut(fd, SO_SNDTIMEO, millis)) {
    do {
      connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0 && errno == EAGAIN) failure = HandOverResult::NoAnswer;
  }
  if (connected == 0) return fd;
  ::close(fd);
  return -1;
}

// The descriptors this process may still open, and how many of them connections leave to the
// rest of the program; as many as may be wanted when the process has no limit.
struct DescriptorRoom {
  long free = 0;
  long reserve = 0;
};

DescriptorRoom Room() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {1L << 30, 0};
  const auto most = static_cast<long>(limit.rlim_cur);
  // The listing takes a descriptor of its own, counted with the rest.
  long open = 0;
  std::error_code failed;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", failed), end; !failed && entry != end;
       entry.increment(failed))
    ++open;
  if (failed) open = most;  // not even the listing could be opened: no room at all
  return {most - open, std::max<long>(kLeastReserve, most / 8)};
}

// Whether the start on connection has closed its end: its confirmation may have come with its
// end, before this program saw it go.
bool PeerClosed(const QLocalSocket& connection) {
  if (connection.state() != QLocalSocket::ConnectedState) return true;
  char byte = 0;
  ssize_t n = 0;
  do {
    n = ::recv(static_cast<int>(connection.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Tests stop a start between taking the run lock and replacing the socket.
std::function<void()>& BeforeBind() {
  static std::function<void()> hook;
  return hook;
}

// What a failed send or receive says: a wait that ran out, or a program that closed on us.
HandOverResult Failure(int error) {
  return error == EAGAIN || error == EWOULDBLOCK ? HandOverResult::NoAnswer : HandOverResult::NotTaken;
}

// How often a start kept waiting without a limit hears from itself (HandOver's waiting).
constexpr int kWaitingTickMillis = 250;

// One byte from the running program on fd: 1, 0 when it closed, or -1 with errno (EAGAIN when it
// stayed silent for silenceMillis). A negative silenceMillis waits however long it takes, calling
// waiting every tick meanwhile.
ssize_t ReceiveByte(int fd, char& byte, int silenceMillis, const std::function<void()>& waiting) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int slice = kWaitingTickMillis;
    if (silenceMillis >= 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      const auto left = silenceMillis - waited.count();
      if (left <= 0) {
        errno = EAGAIN;
        return -1;
      }
      slice = static_cast<int>(left);
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, slice);
    if (polled < 0 && errno != EINTR) return -1;
    if (polled == 0 && silenceMillis < 0 && waiting) waiting();
    if (polled <= 0) continue;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return n;
  }
}

}  // namespace

std::filesystem::path SocketPath(const std::filesystem::path& settingsHome) {
  const QByteArray home(settingsHome.lexically_normal().c_str());
  const QByteArray key = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(24);
  return TempDir::Private() / ("running-" + key.toStdString());
}

std::filesystem::path LockPath(const std::filesystem::path& socket) {
  std::filesystem::path lock = socket;
  lock += ".lock";
  return lock;
}

void SetBeforeBindForTesting(std::function<void()> hook) { BeforeBind() = std::move(hook); }

HandOverResult HandOver(const std::filesystem::path& socket, const Documents& documents, int answerMillis,
                        const std::function<void()>& waiting) {
  const QByteArray message = Encode(documents);
  // The running program would refuse it unread.
  if (message.size() - 4 > static_cast<qsizetype>(kMaxMessage)) return HandOverResult::TooLong;
  HandOverResult failure = HandOverResult::NoneRunning;
  const Descriptor fd(Connect(socket, answerMillis, failure));
  if (fd.Get() < 0) return failure;
  qsizetype sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd.Get(), message.constData() + sent, static_cast<size_t>(message.size() - sent),
                             MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) return HandOverResult::NotTaken;
    sent += n;
  }
  char answer = 0;
  ssize_t n = 0;
  // A "wait" comes from a program that asks its user whether to quit: from then on its silence
  // is the user's answer, or the quit's work, and no reason to give up however long it lasts.
  bool quitAsked = false;
  for (;;) {
    n = ReceiveByte(fd.Get(), answer, quitAsked ? -1 : answerMillis, waiting);
    if (n != 1 || answer != kWait) break;
    quitAsked = true;
    if (waiting) waiting();
  }
  if (n < 0) return Failure(errno);
  if (n == 0 || answer != kTaken) return HandOverResult::NotTaken;
  // Without the confirmation the running program drops the documents.
  do {
    n = ::send(fd.Get(), &kConfirmed, 1, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return HandOverResult::NotTaken;
  // The last word: taken, or not taken after all (a quit began since the offer).
  n = ReceiveByte(fd.Get(), answer, answerMillis, waiting);
  if (n < 0) return Failure(errno);
  return n == 1 && answer == kTaken ? HandOverResult::Taken : HandOverResult::NotTaken;
}

struct Listener::Exchange {
  QLocalSocket* connection = nullptr;  // the listener's child until the exchange ends
  Documents documents;
  bool offered = false;  // answered "taken", waiting for the confirmation
  bool held = false;     // the message is read, its answer waits for the user's
  bool ended = false;
  std::chrono::steady_clock::time_point lastHeard;
};

Listener::Listener(std::filesystem::path socket, Receiver receive, Takes takes, QObject* parent, Limits limits)
    : QObject(parent),
      socket_(std::move(socket)),
      receive_(std::move(receive)),
      takes_(std::move(takes)),
      limits_(limits),
      tick_(new QTimer(this)),
      retry_(new QTimer(this)) {
  tick_->setInterval(limits_.tickMillis);
  connect(tick_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { Tick(); }); });
  // After a failed accept: soon, not at once, or a listener out of descriptors would spin.
  retry_->setSingleShot(true);
  retry_->setInterval(200);
  connect(retry_, &QTimer::timeout, this, [this] {
    ErrMng::Guarded([this] {
      if (!notifier_) return;
      // The reserve first: while it cannot be taken back, descriptors are still short.
      if (!TakeSpare()) {
        retry_->start();
        return;
      }
      notifier_->setEnabled(true);
      Accept();
    });
  });
}

Listener::~Listener() {
  StopListening();
  // The kernel would free the lock with the process; a listener destroyed before frees it now.
  if (lock_ >= 0) ::close(std::exchange(lock_, -1));
}

Listening Listener::Listen() {
  if (fd_ >= 0) return Listening::Yes;
  const QString name = SocketName(socket_);
  sockaddr_un address;
  if (!Address(socket_, address)) {
    ErrMng::LogError(kSender, name + QStringLiteral(": the name is too long for a socket"));
    return Listening::Fails;
  }
  if (lock_ < 0) {
    const std::filesystem::path lockPath = LockPath(socket_);
    Descriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    int locked = -1;
    if (lock.Get() >= 0) {
      do {
        locked = ::flock(lock.Get(), LOCK_EX | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
      if (lock.Get() >= 0 && errno == EWOULDBLOCK) return Listening::AnotherRuns;
      ErrMng::LogError(kSender, SocketName(lockPath) + QStringLiteral(": ") + TextFileIO::ErrnoText(errno));
      return Listening::Fails;
    }
    lock_ = lock.Release();
  }
  if (BeforeBind()) BeforeBind()();
  // This program holds the lock: a socket file there was left by a run that has ended.
  if (::unlink(socket_.c_str()) != 0 && errno != ENOENT) {
    ErrMng::LogError(kSender, name + QStringLiteral(": ") + TextFileIO::ErrnoText(errno));
  }
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0 || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), SOMAXCONN) != 0) {
    ErrMng::LogError(kSender, name + QStringLiteral(": ") + TextFileIO::ErrnoText(errno));
    // A program nobody can reach keeps no lock: a later start would wait for it in vain.
    ::close(std::exchange(lock_, -1));
    return Listening::Fails;
  }
  struct stat made{};
  if (::stat(socket_.c_str(), &made) == 0) inode_ = made.st_ino;
  fd_ = fd.Release();
  TakeSpare();  // without it a failed accept is still told when it can be
  notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ErrMng::Guarded([this] { Accept(); }); });
  return Listening::Yes;
}

void Listener::StopTaking() {
  stopped_ = true;
  // Every start learns it now: the quit's work may keep this program from its events for long.
  // One whose message is read is told; one still sending finds its connection ended.
  const auto exchanges = exchanges_;
  for (const std::shared_ptr<Exchange>& exchange : exchanges) {
    if (exchange->ended) continue;
    QLocalSocket* connection = exchange->connection;
    if (exchange->held || exchange->offered) {
      connection->write(&kNotTaken, 1);
      connection->flush();
    }
    connection->abort();
    End(*exchange);
  }
  // Those not accepted yet find their connection refused; later ones find no socket.
  StopListening();
}

void Listener::StopListening() {
  if (fd_ < 0) return;
  delete notifier_;
  notifier_ = nullptr;
  retry_->stop();
  ReleaseSpare();
  ::close(std::exchange(fd_, -1));
  // Only the socket this listener made is removed: another may be there by now.
  struct stat there{};
  if (::stat(socket_.c_str(), &there) == 0 && there.st_ino == inode_) ::unlink(socket_.c_str());
}

int Listener::HeldExchanges() const {
  return static_cast<int>(std::count_if(exchanges_.begin(), exchanges_.end(),
                                        [](const std::shared_ptr<Exchange>& exchange) { return exchange->held; }));
}

Taking Listener::Decide() const { return stopped_ ? Taking::No : takes_ ? takes_() : Taking::Yes; }

void Listener::Accept() {
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) return;
      // Out of descriptors, most likely: the start waits in the backlog until one is free (an
      // idle connection ends, or the program closes a file). Told once for each run of failures,
      // with the reserve given back first.
      ReleaseSpare();
      if (!std::exchange(acceptFailing_, true))
        ErrMng::LogError(kSender, SocketName(socket_) + QStringLiteral(": a connection cannot be taken (") +
                                      TextFileIO::ErrnoText(error) + QStringLiteral("); listening on"));
      notifier_->setEnabled(false);
      retry_->start();
      return;
    }
    if (std::exchange(acceptFailing_, false))
      ErrMng::LogError(kSender, SocketName(socket_) + QStringLiteral(": connections are taken again"));
    // Past the bound, or when connections would leave the program fewer descriptors than its
    // reserve, the oldest unfinished ones end for the new one (which always gets its turn).
    const auto full = [this] {
      if (exchanges_.empty()) return false;
      if (exchanges_.size() >= static_cast<size_t>(std::max(1, limits_.maxConnections))) return true;
      const DescriptorRoom room = Room();
      return room.free < room.reserve;
    };
    while (full() && EndOldestUnfinished()) {
    }
    auto* connection = new QLocalSocket(this);
    if (!connection->setSocketDescriptor(fd)) {
      ::close(fd);
      delete connection;
      continue;
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->connection = connection;
    exchange->lastHeard = std::chrono::steady_clock::now();
    exchanges_.push_back(exchange);
    if (!tick_->isActive()) tick_->start();
    // What came with the end is read first: a confirmation, or a message of one that gave up.
    connect(connection, &QLocalSocket::disconnected, this, [this, exchange] {
      ErrMng::Guarded([&] { Read(*exchange); });
      End(*exchange);
    });
    connect(connection, &QLocalSocket::readyRead, this, [this, exchange] {
      exchange->lastHeard = std::chrono::steady_clock::now();
      ErrMng::Guarded([&] { Read(*exchange); });
    });
    Read(*exchange);
  }
}

bool Listener::TakeSpare() {
  if (spare_[0] < 0 && ::pipe2(spare_, O_CLOEXEC) != 0) spare_[0] = spare_[1] = -1;
  return spare_[0] >= 0;
}

void Listener::ReleaseSpare() {
  for (int& fd : spare_)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

bool Listener::EndOldestUnfinished() {
  // Held ones are finished on the start's side: they wait for this program's answer.
  const auto oldest = std::find_if(exchanges_.begin(), exchanges_.end(),
                                   [](const std::shared_ptr<Exchange>& exchange) { return !exchange->held; });
  if (oldest == exchanges_.end()) return false;
  const std::shared_ptr<Exchange> exchange = *oldest;
  exchange->connection->abort();  // its descriptor is closed now
  End(*exchange);
  return true;
}

void Listener::Tick() {
  const auto now = std::chrono::steady_clock::now();
  const auto exchanges = exchanges_;
  for (const std::shared_ptr<Exchange>& exchange : exchanges) {
    if (exchange->ended) continue;
    if (exchange->held) {
      Answer(*exchange);  // the answer, or another "wait"
    } else if (now - exchange->lastHeard >= std::chrono::milliseconds(limits_.idleMillis)) {
      exchange->connection->abort();
      End(*exchange);
    }
  }
  if (exchanges_.empty()) tick_->stop();
}

void Listener::Read(Exchange& exchange) {
  QLocalSocket* connection = exchange.connection;
  if (exchange.ended || exchange.held) return;
  if (exchange.offered) {
    if (connection->bytesAvailable() < 1) return;
    const bool confirmed = connection->read(1) == QByteArray(1, kConfirmed);
    exchange.offered = false;
    // A start that gave up has closed, maybe after confirming (its confirmation came with its
    // end): not taken. One that confirms after a quit began, or while the user is asked about
    // one, is told so and waits for this program to go, or asks again.
    const bool connected = !PeerClosed(*connection);
    const bool takes = confirmed && connected && Decide() == Taking::Yes;
    if (connected) {
      connection->write(takes ? &kTaken : &kNotTaken, 1);
      connection->flush();
    }
    connection->disconnectFromServer();
    if (takes) receive_(std::exchange(exchange.documents, {}));
    return;
  }
  if (connection->bytesAvailable() < 4) return;
  const uint32_t size = AnnouncedSize(connection->peek(4));
  if (size > kMaxMessage) {
    // Not read: nothing a command line gives is that long.
    connection->abort();
    End(exchange);
    return;
  }
  if (connection->bytesAvailable() < 4 + static_cast<qint64>(size)) return;
  connection->read(4);
  exchange.documents = Decode(connection->read(size));
  // A start that has gone gets no answer, and its documents are not taken.
  if (connection->state() != QLocalSocket::ConnectedState) return;
  Answer(exchange);
}

void Listener::Answer(Exchange& exchange) {
  QLocalSocket* connection = exchange.connection;
  const Taking taking = Decide();
  if (taking == Taking::Later) {
    // The start keeps waiting as long as this program says so, however long the user takes.
    exchange.held = true;
    connection->write(&kWait, 1);
    connection->flush();
    return;
  }
  exchange.held = false;
  exchange.lastHeard = std::chrono::steady_clock::now();
  connection->write(taking == Taking::Yes ? &kTaken : &kNotTaken, 1);
  connection->flush();
  if (taking != Taking::Yes) {
    connection->disconnectFromServer();
    return;
  }
  exchange.offered = true;
  if (connection->bytesAvailable() > 0) Read(exchange);
}

void Listener::End(Exchange& exchange) {
  if (std::exchange(exchange.ended, true)) return;
  // The connection's handlers keep the exchange alive until the connection is deleted.
  exchange.connection->deleteLater();
  std::erase_if(exchanges_, [&exchange](const std::shared_ptr<Exchange>& kept) { return kept.get() == &exchange; });
}

namespace {
// The listener that HandOverOrListen made, for StopTaking.
QPointer<Listener> gListener;
}  // namespace

const Listener* Current() { return gListener; }

void StopTaking() {
  if (gListener) gListener->StopTaking();
}

void StopListening() {
  if (gListener) gListener->StopListening();
}

void Release() { delete gListener.data(); }

std::optional<int> HandOverOrListen(const std::filesystem::path& settingsHome, const Documents& documents,
                                    Listener::Receiver receive, Listener::Takes takes) {
  std::filesystem::path socket;
  try {
    socket = SocketPath(settingsHome);
  } catch (const std::exception& e) {
    ErrMng::LogError(kSender, e);
    return std::nullopt;
  }
  auto listener = std::make_unique<Listener>(socket, std::move(receive), std::move(takes));
  // How long a program that took the message may stay silent, until it says that it quits.
  constexpr int kAnswerMillis = 10000;
  // A program that quits holds its lock until it has gone, however long its quit's work takes:
  // this start asks again now and then, and says why it waits once that takes a while.
  constexpr auto kTellAfter = std::chrono::seconds(3);
  std::optional<std::chrono::steady_clock::time_point> waitingSince;
  bool told = false;
  const auto waiting = [&waitingSince, &told, kTellAfter] {
    const auto now = std::chrono::steady_clock::now();
    if (!waitingSince) waitingSince = now;
    if (!told && now - *waitingSince >= kTellAfter) {
      told = true;
      std::fprintf(stderr, "orvel: waiting for the Orvel already running to end\n");
    }
  };
  for (;;) {
    switch (listener->Listen()) {
      case Listening::Yes:
        listener->setParent(QCoreApplication::instance());
        gListener = listener.release();
        return std::nullopt;
      case Listening::Fails:
        return std::nullopt;  // runs on alone (the reason is logged)
      case Listening::AnotherRuns:
        break;
    }
    switch (HandOver(socket, documents, kAnswerMillis, waiting)) {
      case HandOverResult::Taken:
        return 0;
      case HandOverResult::NoAnswer:
        std::fprintf(stderr, "orvel: the Orvel already running does not answer\n");
        // A start from the desktop has no terminal to read.
        ModMessage::Msg_ShowMessage(MC::Msg_App_RunningDoesNotAnswer(), MC::Msg_App_RunningDoesNotAnswerDet(),
                                    MC::OK(), QString(), ModMessage::kWarningIcon);
        return 1;
      case HandOverResult::TooLong:
        std::fprintf(stderr, "orvel: the documents' names are more than the Orvel already running takes at once\n");
        return 1;
      case HandOverResult::NotTaken:     // it quits, or cut the connection
      case HandOverResult::NoneRunning:  // it is about to listen, or has stopped for its quit
        break;
    }
    waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace RunningInstance
