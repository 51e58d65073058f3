#pragma once
// A small HTTP server on 127.0.0.1 for the tests of code that talks to the maker's service: it
// answers every request with the scripted status and body, after a scripted delay (or never),
// and records each request it read in full. Header-only (test binaries that use it link
// Qt6::Network). Main thread; it answers while the test runs the event loop.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace TestSupport {

class LoopbackServer {
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };

  LoopbackServer() {
    server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) Serve(socket);
    });
  }

  bool IsListening() const { return server_.isListening(); }
  quint16 Port() const { return server_.serverPort(); }
  // "http://127.0.0.1:<port>"
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

  // The answer to every request: status, body and delay in ms; a negative delay never answers.
  int status = 200;
  QByteArray body = "OK";
  int delayMs = 0;

  const std::vector<Request>& Requests() const { return requests_; }
  // How many connections the client has closed.
  int ClosedByClient() const { return closedByClient_; }

 private:
  void Serve(QTcpSocket* socket) {
    socket->setParent(&server_);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
      if (headEnd < 0) return;
      Request request;
      const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      const qsizetype length = request.headers.value("content-length", "0").toLongLong();
      if (buffer->size() - headEnd - 4 < length) return;
      request.body = buffer->mid(headEnd + 4, length);
      buffer->clear();
      requests_.push_back(request);
      if (delayMs < 0) return;
      QTimer::singleShot(delayMs, socket, [this, socket] { Answer(socket); });
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      if (!socket->property(kAnswered).toBool()) ++closedByClient_;
      socket->deleteLater();
    });
  }

  void Answer(QTcpSocket* socket) {
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Type: text/plain\r\n" +
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->setProperty(kAnswered, true);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::vector<Request> requests_;
  // Marks a socket this server closes itself, after its answer.
  static constexpr const char* kAnswered = "loopbackAnswered";
  int closedByClient_ = 0;
};

}  // namespace TestSupport
