#include "reports/AppVerCheckerSockert.h"

#include "reports/AppVerChecker.h"
#include "reports/ServiceEndpoints.h"
#include "reports/WinVerCheckChecking.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The sockets alive, for the cancel at quit.
std::vector<AppVerCheckerSockert*>& Live() {
  static std::vector<AppVerCheckerSockert*> sockets;
  return sockets;
}

}  // namespace

AppVerCheckerSockert::AppVerCheckerSockert(std::shared_ptr<AppVerChecker> checker, const QUrl& url,
                                           const QString& verDigits, bool showProgress)
    : parentChecker_(checker) {
  Live().push_back(this);
  // A request still in flight at the quit would hold its check past the end of the program.
  static const bool cancelAtQuit = [] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, &AppVerCheckerSockert::CancelAll);
    return true;
  }();
  (void)cancelAtQuit;
  if (showProgress) checkingWindow_ = std::make_unique<WinVerCheckChecking>();
  QUrl address = url;
  address.setQuery(QStringLiteral("ver=") + verDigits);
  QNetworkRequest request(address);
  // A server that stops sending must still end in the error path with a number to show.
  request.setTransferTimeout(30000);
  reply_ = ServiceEndpoints::Network()->get(request);
  handlers_[0] = QObject::connect(reply_.data(), &QNetworkReply::downloadProgress, reply_.data(),
                                  [this](qint64 received, qint64) {
                                    if (received <= kMaxReplyBytes || tooLarge_) return;
                                    tooLarge_ = true;
                                    reply_->abort();
                                  });
  // The connection holds the checker: it lives while the reply does, and no longer.
  handlers_[1] = QObject::connect(reply_.data(), &QNetworkReply::finished, reply_.data(),
                                  [this, keep = std::move(checker)] { Finished(); });
}

AppVerCheckerSockert::~AppVerCheckerSockert() {
  std::erase(Live(), this);
  QNetworkReply* reply = reply_.data();
  reply_.clear();
  if (reply) Abandon(reply, handlers_);
}

void AppVerCheckerSockert::Abandon(QNetworkReply* reply, std::array<QMetaObject::Connection, 2> handlers) {
  // Only this socket's handlers go: the reply's links to the manager's thread stay, so that the
  // abort reaches the request there and its connection closes now, not when the manager goes.
  for (QMetaObject::Connection& handler : handlers) QObject::disconnect(handler);
  reply->abort();
  delete reply;
}

void AppVerCheckerSockert::Finished() {
  QNetworkReply* reply = reply_.data();
  reply_.clear();
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply that was complete before its abort could take effect is cut off all the same.
  if (tooLarge_ || reply->bytesAvailable() > kMaxReplyBytes) {
    OnResp(true, QString::number(int(QNetworkReply::OperationCanceledError)), 0);
    return;
  }
  if (!status.isValid()) {
    OnResp(true, QString::number(int(reply->error())), 0);
    return;
  }
  OnResp(false, QString::fromUtf8(reply->readAll()), status.toInt());
}

void AppVerCheckerSockert::OnResp(bool isError, const QString& text, int httpStatus) {
  const std::shared_ptr<AppVerChecker> checker = std::exchange(parentChecker_, {}).lock();
  if (!checker) return;
  checker->SetResponse(isError, text, httpStatus);
  checkingWindow_.reset();
}

void AppVerCheckerSockert::CancelAll() {
  // Each cancel may delete its own socket (and only that one): a copy is walked.
  const std::vector<AppVerCheckerSockert*> sockets = Live();
  for (AppVerCheckerSockert* socket : sockets)
    if (std::find(Live().begin(), Live().end(), socket) != Live().end()) socket->Cancel();
}

void AppVerCheckerSockert::Cancel() {
  parentChecker_.reset();
  checkingWindow_.reset();
  QNetworkReply* reply = reply_.data();
  reply_.clear();
  if (!reply) return;
  // Disconnecting drops the hold on the check, which may take this socket with it: only locals
  // are used from here on.
  Abandon(reply, handlers_);
}
