// One running program for each settings home: the listener and the hand-over in this process,
// then the built program started twice.
#include "app/RunningInstance.h"
#include "messages/MC.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/SyslogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <cstdint>
#include <cstdio>
#include <string>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using RunningInstance::Documents;
using RunningInstance::HandOverResult;
using RunningInstance::Listening;

namespace {

class RunningInstanceTest : public testing::Test {
 protected:
  fs::path Socket() const { return RunningInstance::SocketPath(runtime_.Path() / "settings"); }

  // A listener on Socket() that keeps what it receives.
  std::unique_ptr<RunningInstance::Listener> NewListener() {
    return std::make_unique<RunningInstance::Listener>(Socket(), [this](const Documents& documents) {
      received_.push_back(documents);
    });
  }

  // The hand-over runs on another thread while this one runs the listener's events; documents
  // taken have arrived when it returns (they arrive with the start's confirmation, after its end).
  HandOverResult HandOverWhileListening(const fs::path& socket, const Documents& documents) {
    const size_t before = received_.size();
    auto result = std::async(std::launch::async, [socket, documents] {
      return RunningInstance::HandOver(socket, documents);
    });
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    const HandOverResult handOver = result.get();
    if (handOver == HandOverResult::Taken) {
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return received_.size() > before; }, 60000));
    }
    return handOver;
  }

  sockaddr_un Address() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket().c_str());
    return address;
  }

  // A client connected to Socket(), as a start is before it sends; -1 when it cannot be made.
  int ConnectedClient() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_un address = Address();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
  }

  // A socket bound to Socket(), not listening yet; -1 when it cannot be made.
  int BoundSocket() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const sockaddr_un address = Address();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
  }

  // A socket file that nothing listens on, as a run that crashed leaves it.
  void LeaveSocketBehind() const {
    const int fd = BoundSocket();
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(Socket()));
  }

  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  std::vector<Documents> received_;
};

TEST_F(RunningInstanceTest, TheSocketIsPrivateAndOneForEachSettingsHome) {
  const fs::path home = runtime_.Path() / "settings";
  EXPECT_EQ(Socket().parent_path(), runtime_.Path() / "orvel");
  EXPECT_EQ(fs::status(Socket().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(RunningInstance::SocketPath(runtime_.Path() / "x" / ".." / "settings"), Socket());
  EXPECT_NE(RunningInstance::SocketPath(runtime_.Path() / "other"), Socket());
}

TEST_F(RunningInstanceTest, WhatListensDecidesWhetherAStartHandsOverOrListensItself) {
  enum class Before { Nothing, LeftByACrash, AProgramThatQuit, AProgramRunning };
  struct Case {
    const char* name;
    Before before;
    HandOverResult handOver;
    bool listens;  // a new listener takes the socket
  };
  const Case cases[] = {
      {"nothing there", Before::Nothing, HandOverResult::NoneRunning, true},
      {"a socket left by a crash", Before::LeftByACrash, HandOverResult::NoneRunning, true},
      {"a program that quit", Before::AProgramThatQuit, HandOverResult::NoneRunning, true},
      {"a program running", Before::AProgramRunning, HandOverResult::Taken, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    std::unique_ptr<RunningInstance::Listener> running;
    if (c.before == Before::LeftByACrash) LeaveSocketBehind();
    if (c.before == Before::AProgramThatQuit || c.before == Before::AProgramRunning) {
      running = NewListener();
      ASSERT_EQ(running->Listen(), Listening::Yes);
      if (c.before == Before::AProgramThatQuit) running.reset();
    }
    EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), c.handOver);
    EXPECT_EQ(received_.size(), c.handOver == HandOverResult::Taken ? 1u : 0u);

    auto second = NewListener();
    EXPECT_EQ(second->Listen() == Listening::Yes, c.listens);
    // Whichever listens takes the next start's documents.
    received_.clear();
    EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/b.jpg"}), HandOverResult::Taken);
    EXPECT_EQ(received_, std::vector<Documents>{{"/pictures/b.jpg"}});
    second.reset();
    running.reset();
    EXPECT_FALSE(fs::exists(Socket()));  // a program that ends takes its socket with it
  }
}

TEST_F(RunningInstanceTest, DocumentsCrossAsTheirBytes) {
  auto listener = NewListener();
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  const Documents cases[] = {
      {},  // come forward
      {"/p/a.jpg", "/p/b.png"},
      {"/p/\xff\xfe not UTF-8.jpg", "/p/line\nbreak.jpg", "/p/\xe5\x86\x99\xe7\x9c\x9f.jpg"},
  };
  for (const Documents& documents : cases) {
    received_.clear();
    ASSERT_EQ(HandOverWhileListening(Socket(), documents), HandOverResult::Taken);
    EXPECT_EQ(received_, std::vector<Documents>{documents});
  }
}

// A start ends with 0 only when the running program will open its documents, and they are
// opened exactly then: not while that program quits, not after the start gave up waiting, not
// from a message longer than a command line can carry. Each time the next start is taken.
TEST_F(RunningInstanceTest, DocumentsAreOpenedExactlyWhenTheStartWasToldTheyWereTaken) {
  const std::string huge = "/" + std::string(RunningInstance::kMaxMessage, 'p');
  // Within the old bound, far beyond a command line.
  const std::string large = "/" + std::string((16u << 20) - 64, 'q');
  struct Case {
    const char* name;
    bool quitting;       // the running program has let a quit through
    bool quitsAfterOffer;  // it lets one through between its offer and the start's confirmation
    bool stopped;        // it runs no events until the start has given up waiting
    std::string document;
    HandOverResult result;
  };
  const Case cases[] = {
      {"running", false, false, false, "/pictures/a.jpg", HandOverResult::Taken},
      {"quitting", true, false, false, "/pictures/a.jpg", HandOverResult::NotTaken},
      {"a quit begun between the offer and the confirmation", false, true, false, "/pictures/a.jpg",
       HandOverResult::NotTaken},
      {"stopped, resumed after the start gave up", false, false, true, "/pictures/a.jpg", HandOverResult::NoAnswer},
      // The start does not send what the running program would refuse unread.
      {"a message longer than a command line", false, false, false, huge, HandOverResult::TooLong},
      {"a message of 16 MB", false, false, false, large, HandOverResult::TooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    bool quitting = c.quitting;
    bool quitsAfterOffer = c.quitsAfterOffer;
    RunningInstance::Listener listener(
        Socket(), [this](const Documents& documents) { received_.push_back(documents); },
        [&quitting, &quitsAfterOffer] {
          const bool takes = !quitting;
          if (std::exchange(quitsAfterOffer, false)) quitting = true;
          return takes ? RunningInstance::Taking::Yes : RunningInstance::Taking::No;
        });
    ASSERT_EQ(listener.Listen(), Listening::Yes);
    // A stopped program runs no events: the start waits on this thread, the listener does not run.
    const HandOverResult result = c.stopped ? RunningInstance::HandOver(Socket(), {c.document}, 200)
                                            : HandOverWhileListening(Socket(), {c.document});
    EXPECT_EQ(result, c.result);
    quitting = false;
    EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/next.jpg"}), HandOverResult::Taken);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.OpenExchanges() == 0; }, 60000));
    std::vector<Documents> expected;
    if (c.result == HandOverResult::Taken) expected.push_back({c.document});
    expected.push_back({"/pictures/next.jpg"});
    EXPECT_EQ(received_.size(), expected.size());
    EXPECT_TRUE(received_ == expected);
  }
}

// A message announced longer than a command line can carry (from something other than a start)
// is refused unread, and the next start is taken.
TEST_F(RunningInstanceTest, AMessageLongerThanACommandLineIsRefusedUnread) {
  auto listener = NewListener();
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  const int client = ConnectedClient();
  ASSERT_GE(client, 0);
  const uint32_t size = RunningInstance::kMaxMessage + 1;
  const char header[] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size), '/', 'p'};
  ASSERT_EQ(::send(client, header, sizeof header, MSG_NOSIGNAL), ssize_t(sizeof header));
  // Ended without an answer: the end of the connection, or its reset.
  char answer = 0;
  ssize_t n = -1;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        n = ::recv(client, &answer, 1, MSG_DONTWAIT);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      },
      60000));
  EXPECT_LE(n, 0);
  ::close(client);
  EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), HandOverResult::Taken);
  EXPECT_EQ(received_, std::vector<Documents>{{"/pictures/a.jpg"}});
}

// What a start does after its offer: it runs on its own once the running program that does not
// take its documents has gone, and ends with 1 only when that program took the message and says
// nothing, which the user is told in an alert as well (a start from the desktop has no terminal).
TEST_F(RunningInstanceTest, AStartThatIsNotTakenRunsOnItsOwn) {
  enum class Peer { AnswersNotTaken, ClosesUnanswered, SaysNothing };
  struct Case {
    const char* name;
    Peer peer;
    std::optional<int> status;
  };
  const Case cases[] = {{"answers not taken", Peer::AnswersNotTaken, std::nullopt},
                        {"closes unanswered", Peer::ClosesUnanswered, std::nullopt},
                        {"says nothing", Peer::SaysNothing, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::ScopedDialogs dialogs;
    fs::remove(Socket());
    // A running program as a bare socket and its run lock, on a thread of its own: it reads one
    // message whole.
    const int lock = ::open(RunningInstance::LockPath(Socket()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const int server = BoundSocket();
    ASSERT_GE(server, 0);
    ASSERT_EQ(::listen(server, 8), 0);
    auto peer = std::async(std::launch::async, [server, lock, &c] {
      const int connection = ::accept(server, nullptr, nullptr);
      if (connection < 0) return false;
      char header[4];
      bool read = ::recv(connection, header, 4, MSG_WAITALL) == 4;
      const uint32_t size = (uint32_t(uint8_t(header[0])) << 24) | (uint32_t(uint8_t(header[1])) << 16) |
                            (uint32_t(uint8_t(header[2])) << 8) | uint32_t(uint8_t(header[3]));
      std::string body(size, '\0');
      read = read && ::recv(connection, body.data(), size, MSG_WAITALL) == ssize_t(size);
      if (c.peer == Peer::AnswersNotTaken) read = read && ::send(connection, "n", 1, MSG_NOSIGNAL) == 1;
      // Silent until the start gives up and closes.
      char end = 0;
      if (c.peer == Peer::SaysNothing) read = read && ::recv(connection, &end, 1, 0) == 0;
      ::close(connection);
      // The program has gone: its socket file stays, as after a crash, but nothing listens, and
      // its lock is free.
      ::close(server);
      ::close(lock);
      return read && body == "/pictures/a.jpg" + std::string(1, '\0');
    });
    bool received = false;
    const std::optional<int> status = RunningInstance::HandOverOrListen(
        runtime_.Path() / "settings", {"/pictures/a.jpg"}, [&received](const Documents&) { received = true; });
    EXPECT_TRUE(peer.get());
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(received);
    if (c.status) {
      EXPECT_EQ(RunningInstance::Current(), nullptr);
      ASSERT_EQ(dialogs->alerts.size(), 1u);
      EXPECT_EQ(dialogs->alerts[0].message, MC::Msg_App_RunningDoesNotAnswer());
    } else {
      EXPECT_EQ(dialogs->alerts.size(), 0u);
      EXPECT_NE(RunningInstance::Current(), nullptr);  // runs on
      delete RunningInstance::Current();               // and ends, with its lock
    }
  }
}

// Two starts over a socket left behind by a crash, the second made while the first is stopped
// between its decision and making its socket: only one of them becomes the running program.
TEST_F(RunningInstanceTest, AStartStoppedBeforeMakingItsSocketIsTheOnlyProgram) {
  LeaveSocketBehind();
  auto first = NewListener();
  auto second = NewListener();
  std::optional<Listening> secondListens;
  RunningInstance::SetBeforeBindForTesting([&] {
    if (!secondListens) secondListens = second->Listen();
  });
  const Listening firstListens = first->Listen();
  RunningInstance::SetBeforeBindForTesting({});
  ASSERT_TRUE(secondListens.has_value());
  EXPECT_EQ(firstListens, Listening::Yes);
  EXPECT_EQ(*secondListens, Listening::AnotherRuns);
  EXPECT_TRUE(first->IsListening());
  EXPECT_FALSE(second->IsListening());
  EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), HandOverResult::Taken);
  EXPECT_EQ(received_, std::vector<Documents>{{"/pictures/a.jpg"}});
  // The lock goes with the program: the next start is the running one.
  first.reset();
  EXPECT_EQ(second->Listen(), Listening::Yes);
}

// A start that confirmed the offer and closed before the last word came (it gave up waiting
// while the running program was busy, and ended with 1) does not get its documents opened when
// that program comes to them.
TEST_F(RunningInstanceTest, AStartThatClosedAfterConfirmingIsNotOpened) {
  auto listener = NewListener();
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  const int start = ConnectedClient();
  ASSERT_GE(start, 0);
  const std::string body = std::string("/pictures/a.jpg") + '\0';
  const std::string message = std::string{'\0', '\0', '\0', static_cast<char>(body.size())} + body;
  ASSERT_EQ(::send(start, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
  char offer = 0;
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return ::recv(start, &offer, 1, MSG_DONTWAIT) == 1; }, 60000));
  EXPECT_EQ(offer, 'y');
  // The listener runs no events while the start confirms, gives up and closes.
  ASSERT_EQ(::send(start, "k", 1, MSG_NOSIGNAL), 1);
  ::close(start);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener->OpenExchanges() == 0; }, 60000));
  EXPECT_EQ(received_, std::vector<Documents>{});
  EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/b.jpg"}), HandOverResult::Taken);
  EXPECT_EQ(received_, std::vector<Documents>{{"/pictures/b.jpg"}});
}

// A start made while the running program asked its user whether to quit ran a second program on
// the same settings. It waits for the answer, however long the user takes (the running program
// keeps it waiting far beyond its silence limit): a cancelled quit takes its documents, one that
// goes ahead does not.
TEST_F(RunningInstanceTest, AStartWaitsWhileTheUserIsAskedWhetherToQuit) {
  using RunningInstance::Taking;
  struct Case {
    const char* name;
    Taking answer;
    HandOverResult result;
  };
  const Case cases[] = {
      {"the quit is cancelled", Taking::Yes, HandOverResult::Taken},
      {"the quit goes ahead", Taking::No, HandOverResult::NotTaken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    Taking taking = Taking::Later;
    int asked = 0;
    RunningInstance::Listener listener(
        Socket(), [this](const Documents& documents) { received_.push_back(documents); },
        [&] {
          ++asked;
          return taking;
        },
        nullptr, {.tickMillis = 50});
    ASSERT_EQ(listener.Listen(), Listening::Yes);
    // Seconds: a loaded machine may not run the listener for a good part of one.
    constexpr int kSilenceMillis = 2000;
    auto result = std::async(std::launch::async, [socket = Socket()] {
      return RunningInstance::HandOver(socket, {"/pictures/a.jpg"}, kSilenceMillis);
    });
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.HeldExchanges() == 1; }, 60000));
    // Asked fifty times, fifty milliseconds apart (a coarse timer may come 5% early): longer
    // than the start waits for a word.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return asked >= 50; }, 60000));
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    taking = c.answer;
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(result.get(), c.result);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.OpenExchanges() == 0; }, 60000));
    EXPECT_EQ(received_, c.result == HandOverResult::Taken ? std::vector<Documents>{{"/pictures/a.jpg"}}
                                                          : std::vector<Documents>{});
  }
}

// A start told to wait while the running program asks whether to quit, which then runs no events
// far longer than the start's silence limit (the user has let the quit through and its work keeps
// the program busy): the start waits on, and is told "not taken" once the program comes back.
TEST_F(RunningInstanceTest, AStartToldToWaitWaitsThroughTheProgramsSilence) {
  RunningInstance::Taking taking = RunningInstance::Taking::Later;
  RunningInstance::Listener listener(
      Socket(), [this](const Documents& documents) { received_.push_back(documents); }, [&taking] { return taking; },
      nullptr, {.tickMillis = 50});
  ASSERT_EQ(listener.Listen(), Listening::Yes);
  std::mutex mutex;
  std::condition_variable changed;
  int waited = 0;
  constexpr int kSilenceMillis = 200;
  auto result = std::async(std::launch::async, [&, socket = Socket()] {
    return RunningInstance::HandOver(socket, {"/pictures/a.jpg"}, kSilenceMillis, [&] {
      {
        const std::lock_guard hold(mutex);
        ++waited;
      }
      changed.notify_all();
    });
  });
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener.HeldExchanges() == 1; }, 60000));
  {
    // No events run here now. The start hears from itself every quarter of a second: ten times is
    // ten times its limit of silence.
    std::unique_lock hold(mutex);
    const int before = waited;
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return waited >= before + 10; }));
  }
  EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  taking = RunningInstance::Taking::No;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
  EXPECT_EQ(result.get(), HandOverResult::NotTaken);
  EXPECT_TRUE(received_.empty());
}

// Connections that send nothing are ended after a while, and never more than a bound of them are
// kept: a start among them is still taken.
TEST_F(RunningInstanceTest, IdleConnectionsAreEndedAndBounded) {
  auto listener = std::make_unique<RunningInstance::Listener>(
      Socket(), [this](const Documents& documents) { received_.push_back(documents); },
      RunningInstance::Listener::Takes{}, nullptr,
      // Idle for seconds: a start's thread may wait that long to send its message on a loaded
      // machine, and is not idle.
      RunningInstance::Listener::Limits{.maxConnections = 4, .idleMillis = 3000, .tickMillis = 50});
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  std::vector<int> idle;
  for (int i = 0; i < 8; ++i) {
    const int fd = ConnectedClient();
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
    QCoreApplication::processEvents();
    EXPECT_LE(listener->OpenExchanges(), 4);
  }
  EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), HandOverResult::Taken);
  EXPECT_EQ(received_, std::vector<Documents>{{"/pictures/a.jpg"}});
  // The idle ones are ended though their clients stay.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return listener->OpenExchanges() == 0; }, 60000));
  for (const int fd : idle) ::close(fd);
}

// Run out of descriptors, the listener closed and removed its socket without a word, and every
// later start ran a program of its own. A failed accept is logged and the listener listens on.
TEST_F(RunningInstanceTest, RunningOutOfDescriptorsStopsNoListening) {
  const TestSupport::SyslogCapture logged;
  auto listener = NewListener();
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  // A start taken first: the sanitizer build checks an object's type once per type, through a
  // pipe it could not open later with every descriptor in use.
  ASSERT_EQ(HandOverWhileListening(Socket(), {"/pictures/first.jpg"}), HandOverResult::Taken);
  // Made before the limit is lowered: connecting them takes no descriptor of this process.
  std::vector<int> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(clients.back(), 0);
  }
  const sockaddr_un address = Address();
  {
    // Room for two descriptors past the highest open now (open ones may leave no gap below it),
    // then none for the listener's accepts.
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    TestSupport::ScopedLimit limit(RLIMIT_NOFILE, rlim_t(highest + 3));
    // Every free descriptor below the limit taken: the listener can take no connection (with one
    // it would end the oldest for each new one). A client's is copied, not standard input's,
    // which a run may have closed.
    std::vector<int> taken;
    for (int fd = ::dup(clients.front()); fd >= 0; fd = ::dup(clients.front())) taken.push_back(fd);
    ASSERT_GE(taken.size(), 2u);
    for (const int fd : clients) {
      ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      const QStringList lines = logged.Lines();
      return !lines.filter(QStringLiteral("sender=RunningInstance")).filter(QStringLiteral("cannot be taken")).isEmpty();
    }, 60000));
    EXPECT_TRUE(listener->IsListening());
    EXPECT_TRUE(fs::exists(Socket()));
    for (const int fd : clients) ::close(fd);
    for (const int fd : taken) ::close(fd);
  }
  EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), HandOverResult::Taken);
  EXPECT_EQ(received_, (std::vector<Documents>{{"/pictures/first.jpg"}, {"/pictures/a.jpg"}}));
}

// Idle clients of another process, far more than this process may open descriptors for: the
// listener leaves the program a reserve of its own (it once took every descriptor, and the next
// pipe the program needed ended it), and a start among them is still taken.
TEST_F(RunningInstanceTest, IdleClientsLeaveTheProgramDescriptorsOfItsOwn) {
  auto listener = NewListener();
  ASSERT_EQ(listener->Listen(), Listening::Yes);
  // A start taken first: the sanitizer build checks an object's type once per type, through a
  // pipe.
  ASSERT_EQ(HandOverWhileListening(Socket(), {"/pictures/first.jpg"}), HandOverResult::Taken);
  // The clients are made by a child process, forked before the limit is lowered; it calls only
  // what is safe after a fork, tells when every client is connected, and holds them until this
  // process closes its end of the pipe.
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const sockaddr_un address = Address();
  constexpr int kClients = 120;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    char connected = 0;
    for (int i = 0; i < kClients; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) ++connected;
    }
    if (::write(ready[1], &connected, 1) != 1) ::_exit(1);
    char end = 0;
    while (::read(hold[0], &end, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char connected = 0;
  EXPECT_EQ(::read(ready[0], &connected, 1), 1);
  EXPECT_EQ(connected, kClients);
  {
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    const TestSupport::ScopedLimit limit(RLIMIT_NOFILE, rlim_t(highest + 25));
    // Every free descriptor below the limit taken but 24 (open ones may leave gaps below the
    // highest): room for fewer connections than the listener's bound.
    std::vector<int> taken;
    for (int fd = ::dup(ready[0]); fd >= 0; fd = ::dup(ready[0])) taken.push_back(fd);
    ASSERT_GE(taken.size(), 24u);
    for (int i = 0; i < 24; ++i) {
      ::close(taken.back());
      taken.pop_back();
    }
    // The start connects after every client: when it is taken, the listener has met them all.
    EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), HandOverResult::Taken);
    // The program can still open what it needs.
    std::vector<int> opened;
    for (int i = 0; i < 8; ++i) {
      const int fd = ::dup(ready[0]);
      if (fd >= 0) opened.push_back(fd);
    }
    EXPECT_EQ(opened.size(), 8u);
    for (const int fd : opened) ::close(fd);
    for (const int fd : taken) ::close(fd);
  }
  ::close(hold[1]);
  ::close(ready[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received_, (std::vector<Documents>{{"/pictures/first.jpg"}, {"/pictures/a.jpg"}}));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return listener->OpenExchanges() == 0; }, 60000));
}

// ---- the built program

class TwoStartsTest : public testing::Test {
 protected:
  TwoStartsTest() {
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture_ = QFile::decodeName(QByteArray((home_.Path() / "photo.png").c_str()));
    EXPECT_TRUE(picture.save(picture_, "PNG"));
  }
  ~TwoStartsTest() override {
    for (auto& run : runs_) {
      run->kill();
      run->waitForFinished(60000);
    }
  }

  // Starts the program with ORVEL_SHOWN_MARK set, so that each viewer window it shows writes a line.
  QProcess& Start(const QStringList& arguments) { return Start(QStringLiteral(ORVEL_EXECUTABLE_PATH), arguments); }
  QProcess& Start(const QString& program, const QStringList& arguments) {
    auto run = std::make_unique<QProcess>();
    QProcessEnvironment environment = TestSupport::ProgramEnvironment();
    environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
    run->setProcessEnvironment(environment);
    run->start(program, arguments);
    EXPECT_TRUE(run->waitForStarted());
    runs_.push_back(std::move(run));
    return *runs_.back();
  }
  // Starts the program through the shell with one argument given as bytes, which a QString
  // argument could not carry: printf writes each byte from its octal escape.
  QProcess& StartWithBytes(const std::string& argument) {
    QString format;
    for (const unsigned char byte : argument) format += QString::asprintf("\\%03o", byte);
    return Start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%1')\"").arg(format),
                  QStringLiteral(ORVEL_EXECUTABLE_PATH)});
  }
  fs::path Socket() const { return RunningInstance::SocketPath(config_.Path() / "com.vantelo.orvel5"); }
  // Waits until the run showed the picture in a viewer.
  static bool Shows(QProcess& run) {
    QByteArray written;
    return TestSupport::PumpUntil(
        [&] {
          written += run.readAllStandardError();
          return written.contains("picture shown 37x23");
        },
        60000);
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir home_{"HOME"};
  QString picture_;
  std::vector<std::unique_ptr<QProcess>> runs_;
};

TEST_F(TwoStartsTest, ASecondStartHandsItsPictureToTheRunningProgramAndEnds) {
  QProcess& first = Start({});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(Socket()); }, 60000));
  QProcess& second = Start({picture_});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(Shows(first));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(fs::exists(Socket()));
}

// A picture whose name is not valid UTF-8 opens from the command line, and when a second start
// hands it over: its bytes reach the open unchanged (a changed name is not there to open).
TEST_F(TwoStartsTest, ANameThatIsNotUtf8OpensFromTheCommandLineAndWhenHandedOver) {
  const fs::path named = home_.Path() / "bad-\377\376-name.png";
  {
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    std::ofstream out(named, std::ios::binary);
    out.write(png.constData(), png.size());
    ASSERT_TRUE(out.good());
  }
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over" : "command line");
    QProcess* shows = nullptr;
    if (handedOver) {
      shows = &Start({});
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(Socket()); }, 60000));
      QProcess& second = StartWithBytes(named.native());
      ASSERT_TRUE(second.waitForFinished(60000));
      EXPECT_EQ(second.exitCode(), 0);
    } else {
      shows = &StartWithBytes(named.native());
    }
    EXPECT_TRUE(Shows(*shows));
    EXPECT_EQ(shows->state(), QProcess::Running);
    shows->terminate();
    ASSERT_TRUE(shows->waitForFinished(60000));
    EXPECT_FALSE(fs::exists(Socket()));
  }
}

// A start made while the running program asks its user whether to quit waits for the answer;
// when the quit goes ahead and its work takes long, the start waits on, saying so, until that
// program has ended, and runs on its own then with its picture.
TEST_F(TwoStartsTest, AStartNotTakenByAQuitWaitsForItsEndAndRunsOnItsOwn) {
  RunningInstance::Taking taking = RunningInstance::Taking::Later;
  bool received = false;
  auto running = std::make_unique<RunningInstance::Listener>(
      Socket(), [&received](const Documents&) { received = true; }, [&taking] { return taking; }, nullptr,
      RunningInstance::ListenerLimits{.tickMillis = 50});
  ASSERT_EQ(running->Listen(), Listening::Yes);
  QProcess& start = Start({picture_});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return running->HeldExchanges() == 1; }, 60000));
  // The user lets the quit through; its work keeps the program (and its lock) a while.
  taking = RunningInstance::Taking::No;
  running->StopTaking();
  EXPECT_FALSE(fs::exists(Socket()));
  QByteArray written;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        written += start.readAllStandardError();
        return written.contains("waiting for the Orvel already running to end") || start.state() != QProcess::Running;
      },
      60000));
  EXPECT_EQ(start.state(), QProcess::Running);
  EXPECT_FALSE(fs::exists(Socket()));  // it does not run meanwhile
  running.reset();                     // the program has ended
  EXPECT_TRUE(Shows(start));
  EXPECT_EQ(start.state(), QProcess::Running);
  EXPECT_FALSE(received);
}

// A start made while the running program asks its user whether to quit; the quit is let through,
// and its work stops the program (here by a signal) far longer than a start waits for an answer:
// the start waits on, saying so after 3 s, and runs on its own with its picture once that program
// has said "not taken" and ended.
TEST_F(TwoStartsTest, AStartWaitsForAQuittingProgramThatGoesQuietThenRunsOnItsOwn) {
  // The running program, a child process that calls only what is safe after a fork: it holds the
  // run lock and the socket, reads the start's message, says "wait" and tells this process so;
  // after the go-ahead it says "not taken", removes its socket and ends.
  int said[2];
  int go[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const std::string socket = Socket().native();
  const std::string lockPath = RunningInstance::LockPath(Socket()).native();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || server < 0 ||
        ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 8) != 0 ||
        ::write(said[1], "l", 1) != 1)
      ::_exit(2);
    const int connection = ::accept(server, nullptr, nullptr);
    unsigned char header[4];
    if (connection < 0 || ::recv(connection, header, 4, MSG_WAITALL) != 4) ::_exit(3);
    const uint32_t size = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) |
                          uint32_t(header[3]);
    char byte = 0;
    for (uint32_t i = 0; i < size; ++i)
      if (::recv(connection, &byte, 1, MSG_WAITALL) != 1) ::_exit(4);
    if (::send(connection, "w", 1, MSG_NOSIGNAL) != 1 || ::write(said[1], "w", 1) != 1 || ::read(go[0], &byte, 1) != 1 ||
        ::send(connection, "n", 1, MSG_NOSIGNAL) != 1)
      ::_exit(5);
    ::unlink(socket.c_str());
    ::_exit(0);  // the lock goes with the process
  }
  ::close(said[1]);
  ::close(go[0]);
  TestSupport::OnExit end([child, &said, &go] {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(said[0]);
    ::close(go[1]);
  });
  const auto word = [&said] {
    pollfd ready{said[0], POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 60000) == 1 && ::read(said[0], &byte, 1) == 1 ? byte : '\0';
  };
  ASSERT_EQ(word(), 'l');
  QProcess& start = Start({picture_});
  ASSERT_EQ(word(), 'w');
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  int state = 0;
  ASSERT_EQ(::waitpid(child, &state, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(state));
  ASSERT_EQ(::write(go[1], "g", 1), 1);  // read once it runs again
  QByteArray written;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        written += start.readAllStandardError();
        return written.contains("waiting for the Orvel already running to end") || start.state() != QProcess::Running;
      },
      60000))
      << written.constData();
  EXPECT_EQ(start.state(), QProcess::Running);
  // Twice the start's limit of silence: it still waits.
  EXPECT_FALSE(TestSupport::PumpUntil([&] { return start.state() != QProcess::Running; }, 20000));
  written += start.readAllStandardError();
  EXPECT_FALSE(written.contains("does not answer")) << written.constData();
  ASSERT_EQ(::kill(child, SIGCONT), 0);
  ASSERT_EQ(::waitpid(child, &state, 0), child);
  EXPECT_TRUE(WIFEXITED(state) && WEXITSTATUS(state) == 0) << state;
  EXPECT_TRUE(Shows(start));
  EXPECT_EQ(start.state(), QProcess::Running);
}

// Two starts over a socket left behind by a crash, the second a real program made while the
// first is stopped between its decision and making its socket: the second does not run, and
// hands its picture over once the first listens.
TEST_F(TwoStartsTest, AStartWhileAnotherMakesItsSocketHandsOverToIt) {
  QProcess& crashed = Start({});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(Socket()); }, 60000));
  crashed.kill();
  ASSERT_TRUE(crashed.waitForFinished(60000));
  ASSERT_TRUE(fs::exists(Socket()));  // left behind
  std::vector<Documents> received;
  RunningInstance::Listener first(Socket(), [&received](const Documents& documents) { received.push_back(documents); });
  QProcess* second = nullptr;
  QByteArray written;
  RunningInstance::SetBeforeBindForTesting([&] {
    if (second) return;
    second = &Start({picture_});
    // It has met the socket nobody listens on more than once by then.
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] {
          written += second->readAllStandardError();
          return written.contains("waiting for the Orvel already running") || second->state() != QProcess::Running;
        },
        60000));
  });
  const Listening listens = first.Listen();
  RunningInstance::SetBeforeBindForTesting({});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(listens, Listening::Yes);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return second->state() != QProcess::Running; }, 60000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !received.empty(); }, 60000));
  const fs::path picture(QFile::encodeName(picture_).toStdString());
  EXPECT_EQ(received, std::vector<Documents>{{picture}});
}

TEST_F(TwoStartsTest, AStartAfterACrashRunsByItself) {
  QProcess& crashed = Start({});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(Socket()); }, 60000));
  crashed.kill();
  ASSERT_TRUE(crashed.waitForFinished(60000));
  ASSERT_TRUE(fs::exists(Socket()));  // left behind
  QProcess& next = Start({picture_});
  EXPECT_TRUE(Shows(next));
  EXPECT_EQ(next.state(), QProcess::Running);
}

}  // namespace
