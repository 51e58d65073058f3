#pragma once
// One running program for each settings home. The program listens on a local socket in its
// private runtime folder (0700), named after its settings folder, so that runs with another
// home never meet. A later start with the same home hands its documents over to the running
// program and ends; a socket that a crashed run left behind refuses connections and is replaced.
//
// The message is a 4-byte big-endian length, then every document's absolute path as bytes, each
// followed by a NUL (a path never holds one); the running program answers one byte once it has
// the whole message. No documents asks the running program to come forward.
//
// HandOver needs no event loop and may run on any thread; a Listener lives on the main thread.
#include <QObject>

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
  Taken,       // the running program has the documents
  NoneRunning, // nothing listens (no socket, or one left behind by a crash)
  NoAnswer,    // something took the connection but did not answer in time
};

// Offers documents to the program listening on socket, waiting at most answerMillis for the
// whole exchange.
HandOverResult HandOver(const std::filesystem::path& socket, const Documents& documents, int answerMillis = 10000);

// Listens on a socket and hands every message received, whole, to its receiver (main thread).
class Listener : public QObject {
 public:
  using Receiver = std::function<void(const Documents&)>;
  Listener(std::filesystem::path socket, Receiver receive, QObject* parent = nullptr);
  ~Listener() override;  // stops listening and removes the socket

  // Listens unless another program does already; a socket left behind by a crash is replaced.
  // False when another program listens, or the socket cannot be made (the reason is logged).
  bool Listen();

 private:
  void TakeConnection();
  void Read(QLocalSocket* connection);

  std::filesystem::path socket_;
  Receiver receive_;
  QLocalServer* server_ = nullptr;
};

// The start-up step: hands documents to a program already running on settingsHome and gives the
// exit status this run ends with (1 when that program does not answer, told on stderr); else
// makes this program the running one, its listener owned by the application and its messages
// going to receive, and gives nothing. When neither can be done the program runs on alone.
std::optional<int> HandOverOrListen(const std::filesystem::path& settingsHome, const Documents& documents,
                                    Listener::Receiver receive);

}  // namespace RunningInstance
