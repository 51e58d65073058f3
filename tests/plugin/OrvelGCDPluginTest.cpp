// The thumbnail plug-in library: its exports, its registration with the host and its two
// thumbnail methods, loaded from the built libOrvelGCD.so.
#include "PluginFixture.h"
#include "files/ThumbnailMaker.h"
#include "ThumbQueue.h"
#include "core/DecodeStop.h"

#include <QLibrary>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using PluginFixture::Callbacks;
namespace fs = std::filesystem;

// The test binary also links the plug-in's objects; these are their (hidden) entry points.
extern "C" void OrvelPluginMain(OrvelHostResolver resolver);
extern "C" void OrvelPluginShutdown(void);

namespace {

QLibrary& Library() {
  static QLibrary library(QStringLiteral(ORVEL_GCD_PLUGIN_PATH));
  return library;
}

PluginFixture::Registration LoadLibrary() {
  EXPECT_TRUE(Library().load()) << Library().errorString().toStdString();
  auto main = reinterpret_cast<OrvelPluginMainFn>(Library().resolve("OrvelPluginMain"));
  if (!main) return {};
  return PluginFixture::Load(main);
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it with external linkage.
class OrvelGCDPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Callbacks::Reset();
    registration_ = LoadLibrary();
    ASSERT_NE(registration_.WithCb(), nullptr);
  }
  PluginFixture::Environment env_;
  PluginFixture::Registration registration_;
};

TEST(OrvelGCDPluginExports, OnlyTheThreeEntryPoints) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(ORVEL_GCD_PLUGIN_PATH)});
  ASSERT_TRUE(nm.waitForFinished(20000));
  ASSERT_EQ(nm.exitCode(), 0);
  std::set<std::string> names;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 3) names.insert(fields.last().toStdString());
  }
  // The linker's own markers are not ours.
  for (const char* linker : {"_init", "_fini", "__bss_start", "_edata", "_end"}) names.erase(linker);
  EXPECT_EQ(names, (std::set<std::string>{"OrvelPluginMain", "OrvelPluginShutdown", "PluginEntry"}));
}

TEST_F(OrvelGCDPluginTest, RegistersVersionThenTheModule) {
  const PluginFixture::Registration& r = registration_;
  ASSERT_GE(r.askedEntries.size(), 2u);
  EXPECT_EQ(r.askedEntries[0], "RegisterPluginVersion");
  EXPECT_EQ(r.askedEntries[1], "PluginRegisterModule");
  EXPECT_EQ(r.versions, std::vector<int32_t>{14});
  EXPECT_EQ(r.modules, 1);
  EXPECT_EQ(r.moduleVersion, 14);
  EXPECT_EQ(r.moduleName, "orvelGCD");
  ASSERT_EQ(r.methods.size(), 3u);
  EXPECT_EQ(r.methods[0].declaration, "bgQLThumbnailImageCreate( url as Ptr , size as Integer ) as Ptr");
  EXPECT_EQ(r.methods[1].declaration,
            "bgQLThumbnailImageCreateWithCb( url as Ptr , width as Integer, height as Integer, id as Integer, "
            "callback as Ptr )");
  EXPECT_EQ(r.methods[2].declaration, "bgQLThumbnailCancel( id as Integer )");
  for (const auto& m : r.methods) {
    EXPECT_NE(m.function, nullptr);
    EXPECT_EQ(m.setter, nullptr);
    EXPECT_EQ(m.flags, 16u);
    EXPECT_EQ(m.attributes, nullptr);
  }
  EXPECT_EQ(r.otherMembers, 0u);
  EXPECT_TRUE(r.otherListsNull);
}

TEST_F(OrvelGCDPluginTest, AsynchronousCallbacks) {
  const auto withCb = registration_.WithCb();
  const fs::path wide = env_.Picture("wide.png", 800, 400);
  const fs::path noise = env_.Folder() / "noise.orvelunknown";
  {
    std::ofstream out(noise);
    out << std::string(3000, '\0');
  }

  // No path: never a callback. The request after it is the only one that calls back.
  withCb(nullptr, 100, 100, 1, &Callbacks::Receive);
  withCb("", 100, 100, 2, &Callbacks::Receive);
  withCb(wide.c_str(), 320, 240, 3, &Callbacks::Receive);
  ASSERT_EQ(Callbacks::WaitFor(1), 1u);
  std::this_thread::sleep_for(200ms);
  auto calls = Callbacks::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 3);
  ASSERT_TRUE(calls[0].image);
  EXPECT_EQ(calls[0].image->size(), QSize(320, 160));
  EXPECT_EQ(calls[0].image->format(), QImage::Format_ARGB32_Premultiplied);

  // A file nothing can render: exactly one callback, with its id and no image.
  Callbacks::Reset();
  withCb(noise.c_str(), 128, 128, 4, &Callbacks::Receive);
  ASSERT_EQ(Callbacks::WaitFor(1), 1u);
  std::this_thread::sleep_for(200ms);
  calls = Callbacks::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 4);
  EXPECT_FALSE(calls[0].image);
}

TEST_F(OrvelGCDPluginTest, CallbacksComeInCompletionOrder) {
  const auto withCb = registration_.WithCb();
  const fs::path slow = env_.TextFile("slow.txt");  // the fixture thumbnailer pauses a second
  const fs::path quick = env_.Picture("quick.png", 200, 100);
  withCb(slow.c_str(), 128, 128, 5, &Callbacks::Receive);
  withCb(quick.c_str(), 128, 128, 6, &Callbacks::Receive);
  ASSERT_EQ(Callbacks::WaitFor(2), 2u);
  const auto calls = Callbacks::Calls();
  EXPECT_EQ(calls[0].id, 6);
  EXPECT_EQ(calls[1].id, 5);
  ASSERT_TRUE(calls[1].image);
  EXPECT_EQ(calls[1].image->size(), QSize(64, 48));
}

TEST_F(OrvelGCDPluginTest, BlockingMethodFitsASquare) {
  const auto blocking = registration_.Blocking();
  ASSERT_NE(blocking, nullptr);
  const fs::path tall = env_.Picture("tall.jpg", 300, 600, "JPEG");
  std::unique_ptr<QImage> image(static_cast<QImage*>(blocking(tall.c_str(), 256)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(128, 256));
  EXPECT_EQ(blocking(nullptr, 256), nullptr);
  EXPECT_EQ(blocking("", 256), nullptr);
}

// The objects linked into this binary. The thumbnailer time-out a test shortens comes back
// however the test ends. Outside the anonymous namespace, as the fixture above.
class OrvelGCDPluginObjects : public ::testing::Test {
 protected:
  void SetUp() override { Callbacks::Reset(); }
  void TearDown() override { ThumbnailMaker::SetThumbnailerTimeout(10s); }
  PluginFixture::Environment env;
};

TEST_F(OrvelGCDPluginObjects, HangingThumbnailerEndsInOneEmptyCallback) {
  const PluginFixture::Registration r = PluginFixture::Load(&OrvelPluginMain);
  ASSERT_NE(r.WithCb(), nullptr);
  ThumbnailMaker::SetThumbnailerTimeout(300ms);
  const fs::path hanging = env.Folder() / "hang.csv";
  {
    std::ofstream out(hanging);
    out << "a,b\n1,2\n";
  }
  const auto started = std::chrono::steady_clock::now();
  r.WithCb()(hanging.c_str(), 128, 128, 9, &Callbacks::Receive);
  ASSERT_EQ(Callbacks::WaitFor(1, 5s), 1u);
  // The thumbnailer ran until the time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  std::this_thread::sleep_for(200ms);
  const auto calls = Callbacks::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 9);
  EXPECT_FALSE(calls[0].image);
}

TEST_F(OrvelGCDPluginObjects, ShutdownDropsQueuedJobsAndStopsCallbacks) {
  const PluginFixture::Registration r = PluginFixture::Load(&OrvelPluginMain);
  ASSERT_NE(r.WithCb(), nullptr);
  const fs::path hanging = env.Folder() / "hang.csv";
  {
    std::ofstream out(hanging);
    out << "a,b\n";
  }
  // More hanging jobs than threads: some run, the rest wait in the queue.
  const unsigned count = 2 * std::max(2u, std::thread::hardware_concurrency()) + 2;
  for (unsigned i = 0; i < count; ++i) r.WithCb()(hanging.c_str(), 128, 128, static_cast<int32_t>(i), &Callbacks::Receive);
  // Every queue has at least two threads.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (env.HangsStarted() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_GE(env.HangsStarted(), 2);
  const auto started = std::chrono::steady_clock::now();
  OrvelPluginShutdown();
  // The running thumbnailers were stopped, not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(Callbacks::Calls().empty());
  // A request after the shutdown is dropped too.
  const fs::path picture = env.Picture("after.png", 10, 10);
  r.WithCb()(picture.c_str(), 128, 128, 99, &Callbacks::Receive);
  EXPECT_EQ(Callbacks::WaitFor(1, 300ms), 0u);
}

// The plug-in's queue with more jobs than threads: a cancel drops a job still queued and stops
// the decode of the running job of its key, and no other. Each job "decodes" until its stop
// flag is raised or the test lets it end, as a decoder looks at the flag between rows.
TEST(ThumbQueueCancel, DropsTheQueuedJobAndStopsOnlyTheRunningOneOfItsKey) {
  ThumbQueue queue;
  const int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> started;
  std::vector<int> stopped;
  std::vector<int> ended;
  bool letEnd = false;
  const auto job = [&](int key) {
    return [&, key] {
      {
        std::lock_guard lock(mutex);
        started.insert(key);
      }
      changed.notify_all();
      bool wasStopped = false;
      for (;;) {
        std::unique_lock lock(mutex);
        if (letEnd) break;
        if (DecodeStop::Requested()) {
          wasStopped = true;
          break;
        }
        changed.wait_for(lock, 2ms);
      }
      {
        std::lock_guard lock(mutex);
        (wasStopped ? stopped : ended).push_back(key);
      }
      changed.notify_all();
    };
  };
  for (int key = 0; key < threads; ++key) ASSERT_TRUE(queue.Submit(job(key), key));
  const int queuedKey = threads;
  ASSERT_TRUE(queue.Submit(job(queuedKey), queuedKey));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return static_cast<int>(started.size()) == threads; }));
  }
  queue.Cancel(queuedKey);
  queue.Cancel(1);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return !stopped.empty(); }));
    EXPECT_EQ(stopped, std::vector<int>{1});
    EXPECT_TRUE(ended.empty());
    letEnd = true;
  }
  changed.notify_all();
  {
    // The freed thread would have taken the queued job at once, had it stayed queued.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return static_cast<int>(ended.size()) == threads - 1; }));
  }
  queue.Stop();
  EXPECT_EQ(started.count(queuedKey), 0u);
  EXPECT_EQ(stopped, std::vector<int>{1});
  // A key nobody has changes nothing.
  queue.Cancel(12345);
}
