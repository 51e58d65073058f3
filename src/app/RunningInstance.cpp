#include "app/RunningInstance.h"

#include "core/ErrMng.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"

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
#include <thread>
#include <utility>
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
// A probe only connects: a program listening takes it at once, or its backlog is full.
constexpr int kProbeMillis = 1000;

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

// A connection to socket whose every wait (a full backlog, a full buffer, the answer) ends after
// millis; -1 with the reason in failure when there is none.
int Connect(const std::filesystem::path& socket, int millis, HandOverResult& failure) {
  failure = HandOverResult::NoneRunning;
  sockaddr_un address;
  if (!Address(socket, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int connected = -1;
  if (SetTimeOut(fd, SO_SNDTIMEO, millis) && SetTimeOut(fd, SO_RCVTIMEO, millis)) {
    do {
      connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0 && errno == EAGAIN) failure = HandOverResult::NoAnswer;
  }
  if (connected == 0) return fd;
  ::close(fd);
  return -1;
}

// What a failed send or receive says: a wait that ran out, or a program that closed on us.
HandOverResult Failure(int error) {
  return error == EAGAIN || error == EWOULDBLOCK ? HandOverResult::NoAnswer : HandOverResult::NotTaken;
}

}  // namespace

std::filesystem::path SocketPath(const std::filesystem::path& settingsHome) {
  const QByteArray home(settingsHome.lexically_normal().c_str());
  const QByteArray key = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(24);
  return TempDir::Private() / ("running-" + key.toStdString());
}

HandOverResult HandOver(const std::filesystem::path& socket, const Documents& documents, int answerMillis) {
  HandOverResult failure = HandOverResult::NoneRunning;
  const Descriptor fd(Connect(socket, answerMillis, failure));
  if (fd.Get() < 0) return failure;
  const QByteArray message = Encode(documents);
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
  // Each "wait" is a word from a program that asks its user: the wait starts anew.
  do {
    n = ::recv(fd.Get(), &answer, 1, 0);
  } while ((n < 0 && errno == EINTR) || (n == 1 && answer == kWait));
  if (n < 0) return Failure(errno);
  if (n == 0 || answer != kTaken) return HandOverResult::NotTaken;
  // Without the confirmation the running program drops the documents.
  do {
    n = ::send(fd.Get(), &kConfirmed, 1, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return HandOverResult::NotTaken;
  // The last word: taken, or not taken after all (a quit began since the offer).
  do {
    n = ::recv(fd.Get(), &answer, 1, 0);
  } while (n < 0 && errno == EINTR);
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
      notifier_->setEnabled(true);
      Accept();
    });
  });
}

Listener::~Listener() { StopListening(); }

bool Listener::Listen() {
  if (fd_ >= 0) return true;
  const QString name = SocketName(socket_);
  sockaddr_un address;
  if (!Address(socket_, address)) {
    ErrMng::LogError(kSender, name + QStringLiteral(": the name is too long for a socket"));
    return false;
  }
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const auto bind = [&] { return ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  bool bound = fd.Get() >= 0 && bind();
  if (!bound && fd.Get() >= 0 && errno == EADDRINUSE) {
    HandOverResult failure = HandOverResult::NoneRunning;
    if (Descriptor(Connect(socket_, kProbeMillis, failure)).Get() >= 0 || failure != HandOverResult::NoneRunning)
      return false;  // another program listens
    // Nothing answers there: a socket left behind by a run that crashed.
    ::unlink(socket_.c_str());
    bound = bind();
  }
  if (!bound || ::listen(fd.Get(), SOMAXCONN) != 0) {
    ErrMng::LogError(kSender, name + QStringLiteral(": ") + TextFileIO::ErrnoText(errno));
    return false;
  }
  struct stat made{};
  if (::stat(socket_.c_str(), &made) == 0) inode_ = made.st_ino;
  fd_ = fd.Release();
  notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ErrMng::Guarded([this] { Accept(); }); });
  return true;
}

void Listener::StopTaking() {
  stopped_ = true;
  // Held starts learn it now, not at the next tick.
  const auto exchanges = exchanges_;
  for (const std::shared_ptr<Exchange>& exchange : exchanges)
    if (exchange->held && !exchange->ended) Answer(*exchange);
}

void Listener::StopListening() {
  if (fd_ < 0) return;
  delete notifier_;
  notifier_ = nullptr;
  retry_->stop();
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
      // idle connection ends, or the program closes a file). Told once for each run of failures.
      if (!std::exchange(acceptFailing_, true))
        ErrMng::LogError(kSender, SocketName(socket_) + QStringLiteral(": a connection cannot be taken (") +
                                      TextFileIO::ErrnoText(error) + QStringLiteral("); listening on"));
      notifier_->setEnabled(false);
      retry_->start();
      return;
    }
    if (std::exchange(acceptFailing_, false))
      ErrMng::LogError(kSender, SocketName(socket_) + QStringLiteral(": connections are taken again"));
    if (exchanges_.size() >= static_cast<size_t>(std::max(1, limits_.maxConnections))) EndOldestUnfinished();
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

void Listener::EndOldestUnfinished() {
  // Held ones are finished on the start's side: they wait for this program's answer.
  const auto oldest = std::find_if(exchanges_.begin(), exchanges_.end(),
                                   [](const std::shared_ptr<Exchange>& exchange) { return !exchange->held; });
  if (oldest == exchanges_.end()) return;
  const std::shared_ptr<Exchange> exchange = *oldest;
  exchange->connection->abort();
  End(*exchange);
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
    // A start that gave up has closed (its confirmation came with the end): not taken. One that
    // confirms after a quit began, or while the user is asked about one, is told so and waits
    // for this program to go, or asks again.
    const bool connected = connection->state() == QLocalSocket::ConnectedState;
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
  // A program that quits answers "not taken" until it has gone with its socket: this one waits
  // for that as long as a silent program would be waited for, asking again now and then.
  constexpr int kAnswerMillis = 10000;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMillis);
  int unmade = 0;
  for (;;) {
    switch (HandOver(socket, documents, kAnswerMillis)) {
      case HandOverResult::Taken:
        return 0;
      case HandOverResult::NoAnswer:
        std::fprintf(stderr, "orvel: the Orvel already running does not answer\n");
        return 1;
      case HandOverResult::NotTaken:
        break;
      case HandOverResult::NoneRunning:
        if (listener->Listen()) {
          listener->setParent(QCoreApplication::instance());
          gListener = listener.release();
          return std::nullopt;
        }
        // Twice in a row nothing listens and no socket can be made (the reason is logged): this
        // program runs on alone. Once, a program that started at the same moment may have begun
        // listening in between.
        if (++unmade == 2) return std::nullopt;
        continue;
    }
    unmade = 0;
    if (std::chrono::steady_clock::now() >= giveUp) {
      std::fprintf(stderr, "orvel: the Orvel already running does not end its quit\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace RunningInstance
