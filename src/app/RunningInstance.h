#pragma once
// One running program for each settings home. The program listens on a local socket in its
// private runtime folder (0700), named after its settings folder, so that runs with another
// home never meet. A later start with the same home hands its documents over to the running
// program and ends; a socket that a crashed run left behind refuses connections and is replaced.
//
// The message is a 4-byte big-endian length, then every document's absolute path as bytes, each
// followed by a NUL (a path never holds one). No documents asks the running program to come
// forward. A message longer than a command line can carry (kMaxMessage) is refused unread. Once
// it has the whole message the running program answers one byte: "taken", or "not taken" while
// it quits. "Taken" is an offer: the later start confirms it with one byte, and the running
// program answers a last byte, "taken" once more as it opens the documents, or "not taken" when a
// quit began since its offer (the start then runs on its own). A start that gave up waiting closes
// instead of confirming, and its documents are not opened: they are opened by the running
// program exactly when the start ends with 0.
//
// HandOver needs no event loop and may run on any thread; a Listener lives on the main thread.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace RunningInstance {

using Documents = std::vector<std::filesystem::path>;

// The socket of the program running on the settings folder settingsHome, in TempDir::Private().
// Throws IOException when there is no private folder.
std::filesystem::path SocketPath(const std::filesystem::path& settingsHome);

enum class HandOverResult {
  Taken,        // the running program has the documents
  NoneRunning,  // nothing listens (no socket, or one left behind by a crash)
  NotTaken,     // the running program quits, refused the message, or closed before answering
  NoAnswer,     // something took the connection but did not answer in time
};

// The longest message a running program reads: what a command line can carry (the arguments and
// environment of an exec with the default 8 MB stack).
inline constexpr uint32_t kMaxMessage = 2u << 20;

// Offers documents to the program listening on socket, waiting at most answerMillis for the
// whole exchange.
HandOverResult HandOver(const std::filesystem::path& socket, const Documents& documents, int answerMillis = 10000);

// Listens on a socket and hands every message received, whole and confirmed, to its receiver
// (main thread). While takes() says no, each message is answered "not taken".
class Listener : public QObject {
 public:
  using Receiver = std::function<void(const Documents&)>;
  using Takes = std::function<bool()>;
  Listener(std::filesystem::path socket, Receiver receive, Takes takes = {}, QObject* parent = nullptr);
  ~Listener() override;  // stops listening and removes the socket

  // Listens unless another program does already; a socket left behind by a crash is replaced.
  // False when another program listens, or the socket cannot be made (the reason is logged).
  bool Listen();
  // Stops listening and removes the socket, so that a later start runs on its own at once;
  // messages already there are answered "not taken".
  void StopTaking();
  // Connections not ended yet (tests wait for none).
  int OpenExchanges() const { return exchanges_; }

 private:
  struct Exchange;
  void TakeConnection();
  void Read(QLocalSocket* connection, Exchange& exchange);
  void End(QLocalSocket* connection, Exchange& exchange);

  std::filesystem::path socket_;
  Receiver receive_;
  Takes takes_;
  bool stopped_ = false;
  int exchanges_ = 0;
  QLocalServer* server_ = nullptr;
};

// The start-up step: hands documents to a program already running on settingsHome and gives the
// exit status this run ends with (1 when that program does not answer, told on stderr); else
// makes this program the running one, its listener owned by the application, its messages going
// to receive while takes() says yes, and gives nothing. When neither can be done (the running
// program quits) the program runs on alone.
std::optional<int> HandOverOrListen(const std::filesystem::path& settingsHome, const Documents& documents,
                                    Listener::Receiver receive, Listener::Takes takes = {});

// The quit has begun: the listener HandOverOrListen made stops taking (Listener::StopTaking).
// Nothing when there is none.
void StopTaking();

}  // namespace RunningInstance
