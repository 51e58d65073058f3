// One running program for each settings home: the listener and the hand-over in this process,
// then the built program started twice.
#include "app/RunningInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using RunningInstance::Documents;
using RunningInstance::HandOverResult;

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

  // The hand-over runs on another thread while this one runs the listener's events.
  static HandOverResult HandOverWhileListening(const fs::path& socket, const Documents& documents) {
    auto result = std::async(std::launch::async, [socket, documents] {
      return RunningInstance::HandOver(socket, documents);
    });
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    return result.get();
  }

  // A socket file that nothing listens on, as a run that crashed leaves it.
  void LeaveSocketBehind() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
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
      ASSERT_TRUE(running->Listen());
      if (c.before == Before::AProgramThatQuit) running.reset();
    }
    EXPECT_EQ(HandOverWhileListening(Socket(), {"/pictures/a.jpg"}), c.handOver);
    EXPECT_EQ(received_.size(), c.handOver == HandOverResult::Taken ? 1u : 0u);

    auto second = NewListener();
    EXPECT_EQ(second->Listen(), c.listens);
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
  ASSERT_TRUE(listener->Listen());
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
  QProcess& Start(const QStringList& arguments) {
    auto run = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
    run->setProcessEnvironment(environment);
    run->start(QStringLiteral(ORVEL_EXECUTABLE_PATH), arguments);
    EXPECT_TRUE(run->waitForStarted());
    runs_.push_back(std::move(run));
    return *runs_.back();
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
