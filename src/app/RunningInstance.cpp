#include "app/RunningInstance.h"

#include "core/ErrMng.h"
#include "core/TempDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <utility>
#include <sys/socket.h>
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

// A connection to socket whose every wait (a full backlog, a full buffer, the answer) ends after
// millis; -1 with the reason in failure when there is none.
int Connect(const std::filesystem::path& socket, int millis, HandOverResult& failure) {
  failure = HandOverResult::NoneRunning;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.native().size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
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
  do {
    n = ::recv(fd.Get(), &answer, 1, 0);
  } while (n < 0 && errno == EINTR);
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
  Documents documents;
  bool offered = false;  // answered "taken", waiting for the confirmation
  bool ended = false;
};

Listener::Listener(std::filesystem::path socket, Receiver receive, Takes takes, QObject* parent)
    : QObject(parent), socket_(std::move(socket)), receive_(std::move(receive)), takes_(std::move(takes)) {}

Listener::~Listener() {
  if (server_ && server_->isListening()) server_->close();  // removes the socket file
}

bool Listener::Listen() {
  delete server_;
  server_ = new QLocalServer(this);
  connect(server_, &QLocalServer::newConnection, this, [this] { ErrMng::Guarded([this] { TakeConnection(); }); });
  const QString name = SocketName(socket_);
  if (server_->listen(name)) return true;
  HandOverResult failure = HandOverResult::NoneRunning;
  if (server_->serverError() == QAbstractSocket::AddressInUseError &&
      Descriptor(Connect(socket_, kProbeMillis, failure)).Get() < 0 && failure == HandOverResult::NoneRunning) {
    // Nothing answers there: a socket left behind by a run that crashed.
    QLocalServer::removeServer(name);
    if (server_->listen(name)) return true;
  }
  if (server_->serverError() != QAbstractSocket::AddressInUseError)
    ErrMng::LogError(kSender, name + QStringLiteral(": ") + server_->errorString());
  return false;
}

void Listener::StopTaking() {
  stopped_ = true;
  // Only a socket this listener made is removed: a later start may listen there by now.
  if (server_ && server_->isListening()) server_->close();
}

void Listener::TakeConnection() {
  while (QLocalSocket* connection = server_->nextPendingConnection()) {
    ++exchanges_;
    auto exchange = std::make_shared<Exchange>();
    // What came with the end is read first: a confirmation, or a message of one that gave up.
    connect(connection, &QLocalSocket::disconnected, this, [this, connection, exchange] {
      ErrMng::Guarded([&] { Read(connection, *exchange); });
      End(connection, *exchange);
    });
    connect(connection, &QLocalSocket::readyRead, this,
            [this, connection, exchange] { ErrMng::Guarded([&] { Read(connection, *exchange); }); });
    Read(connection, *exchange);
  }
}

void Listener::Read(QLocalSocket* connection, Exchange& exchange) {
  if (exchange.ended) return;
  if (exchange.offered) {
    if (connection->bytesAvailable() < 1) return;
    const bool confirmed = connection->read(1) == QByteArray(1, kConfirmed);
    exchange.offered = false;
    // A start that gave up has closed (its confirmation came with the end): not taken. One that
    // confirms after a quit began is told so, and runs on its own.
    const bool connected = connection->state() == QLocalSocket::ConnectedState;
    const bool takes = confirmed && connected && !stopped_ && (!takes_ || takes_());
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
    End(connection, exchange);
    return;
  }
  if (connection->bytesAvailable() < 4 + static_cast<qint64>(size)) return;
  connection->read(4);
  Documents documents = Decode(connection->read(size));
  // A start that has gone gets no answer, and its documents are not taken.
  if (connection->state() != QLocalSocket::ConnectedState) return;
  const bool takes = !stopped_ && (!takes_ || takes_());
  connection->write(takes ? &kTaken : &kNotTaken, 1);
  connection->flush();
  if (!takes) {
    connection->disconnectFromServer();
    return;
  }
  exchange.documents = std::move(documents);
  exchange.offered = true;
  if (connection->bytesAvailable() > 0) Read(connection, exchange);
}

void Listener::End(QLocalSocket* connection, Exchange& exchange) {
  if (std::exchange(exchange.ended, true)) return;
  --exchanges_;
  connection->deleteLater();
}

namespace {
// The listener that HandOverOrListen made, for StopTaking.
QPointer<Listener> gListener;
}  // namespace

void StopTaking() {
  if (gListener) gListener->StopTaking();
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
  // Twice: a program that started at the same moment may have begun listening in between.
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (HandOver(socket, documents)) {
      case HandOverResult::Taken:
        return 0;
      case HandOverResult::NoAnswer:
        std::fprintf(stderr, "orvel: the Orvel already running does not answer\n");
        return 1;
      case HandOverResult::NotTaken:
        // The running program quits: this one runs on its own, listening if that one has gone.
        attempt = 1;
        break;
      case HandOverResult::NoneRunning:
        break;
    }
    if (listener->Listen()) {
      listener->setParent(QCoreApplication::instance());
      gListener = listener.release();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace RunningInstance
