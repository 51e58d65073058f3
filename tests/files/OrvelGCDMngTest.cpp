// The thumbnail bridge against fake plug-in methods: ids, matching callbacks to their waiting
// workers, the bounded wait, a requester that gives up, and clean tables after every kind of
// ending.
#include "files/OrvelGCDMng.h"

#include "core/DecodeStop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Requests the fake plug-in took; the test answers them when and in which order it likes.
struct Request {
  std::string path;
  int32_t width, height, id;
  OrvelThumbnailCallback callback;
};
std::mutex requestMutex;
std::condition_variable requestArrived;
std::vector<Request> requests;

void RecordingMethod(const char* path, int32_t width, int32_t height, int32_t id, OrvelThumbnailCallback callback) {
  {
    std::lock_guard lock(requestMutex);
    requests.push_back({path, width, height, id, callback});
  }
  requestArrived.notify_all();
}

// Answers before the call returns, so the result is stored before the requester waits.
void ImmediateMethod(const char*, int32_t width, int32_t height, int32_t id, OrvelThumbnailCallback callback) {
  auto* image = new QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::green);
  callback(id, image);
}

void ThrowingMethod(const char*, int32_t, int32_t, int32_t, OrvelThumbnailCallback) {
  throw std::runtime_error("plug-in failed");
}

std::vector<Request> WaitForRequests(std::size_t count) {
  std::unique_lock lock(requestMutex);
  requestArrived.wait_for(lock, 10s, [&] { return requests.size() >= count; });
  return requests;
}

QImage* Picture(int width, QColor color) {
  auto* image = new QImage(width, 10, QImage::Format_ARGB32_Premultiplied);
  image->fill(color);
  return image;
}

class OrvelGCDMngTest : public ::testing::Test {
 protected:
  OrvelGCDMngTest() {
    OrvelGCDMng::InitOrvelGCDMng();
    std::lock_guard lock(requestMutex);
    requests.clear();
  }
  ~OrvelGCDMngTest() override {
    OrvelGCDMng::SetWaitLimit(20s);
    OrvelGCDMng::BindPlugin(nullptr, nullptr);
  }

  void ExpectTablesEmpty() {
    EXPECT_EQ(OrvelGCDMng::ReqThreadCount(), 0u);
    EXPECT_EQ(OrvelGCDMng::ReqResultCount(), 0u);
  }
};

// CTest runs every case in a process of its own, so this one sees the run's first id.
TEST_F(OrvelGCDMngTest, IdsCountFromZeroAndResultsStoredEarlyEndTheWait) {
  OrvelGCDMng::BindPlugin(&ImmediateMethod, nullptr);
  ASSERT_TRUE(OrvelGCDMng::HasFire());
  EXPECT_EQ(OrvelGCDMng::ReqCount(), 0);
  for (int i = 0; i < 3; ++i) {
    const QImage image = OrvelGCDMng::OrvelGCDFire("/some/file.jpg", 30 + i, 20);
    EXPECT_EQ(image.size(), QSize(30 + i, 20));
    EXPECT_EQ(OrvelGCDMng::ReqCount(), i + 1);
    ExpectTablesEmpty();
  }
}

TEST_F(OrvelGCDMngTest, EachWorkerGetsItsOwnImageWhateverTheOrder) {
  QImage first, second;
  const int64_t base = OrvelGCDMng::ReqCount();
  std::thread a([&] { first = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/a.jpg", 64, 48); });
  WaitForRequests(1);
  std::thread b([&] { second = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/b.jpg", 128, 96); });
  const std::vector<Request> taken = WaitForRequests(2);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].path, "/a.jpg");
  EXPECT_EQ(taken[0].id, base);
  EXPECT_EQ(taken[1].id, base + 1);
  EXPECT_EQ(taken[1].width, 128);
  EXPECT_EQ(taken[1].height, 96);
  // The second finishes first.
  taken[1].callback(taken[1].id, Picture(2, Qt::blue));
  b.join();
  taken[0].callback(taken[0].id, Picture(1, Qt::red));
  a.join();
  EXPECT_EQ(first.pixel(0, 0), QColor(Qt::red).rgba());
  EXPECT_EQ(second.pixel(0, 0), QColor(Qt::blue).rgba());
  ExpectTablesEmpty();
}

TEST_F(OrvelGCDMngTest, NoImageThrowingPluginAndNoPathLeaveNothingBehind) {
  // A callback without an image: nothing, entries gone.
  QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
  std::thread worker([&] { none = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/x.raw", 64, 64); });
  const auto taken = WaitForRequests(1);
  taken[0].callback(taken[0].id, nullptr);
  worker.join();
  EXPECT_TRUE(none.isNull());
  ExpectTablesEmpty();

  EXPECT_THROW(OrvelGCDMng::RequestThroughPlugin(&ThrowingMethod, "/x.jpg", 64, 64), std::runtime_error);
  ExpectTablesEmpty();

  // No path: nothing at once, the plug-in not called, no id taken.
  const int64_t before = OrvelGCDMng::ReqCount();
  EXPECT_TRUE(OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, fs::path(), 64, 64).isNull());
  EXPECT_EQ(WaitForRequests(0).size(), 1u);
  EXPECT_EQ(OrvelGCDMng::ReqCount(), before);
}

TEST_F(OrvelGCDMngTest, SilentPluginEndsAfterTheBoundAndItsLateImageIsFreed) {
  OrvelGCDMng::SetWaitLimit(200ms);
  const auto start = std::chrono::steady_clock::now();
  const QImage image = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/never.jpg", 64, 64);
  EXPECT_TRUE(image.isNull());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  ExpectTablesEmpty();
  // The late image finds no one waiting; it is deleted (AddressSanitizer reports a leak if not).
  const auto taken = WaitForRequests(1);
  taken[0].callback(taken[0].id, Picture(4, Qt::red));
  ExpectTablesEmpty();
}

TEST_F(OrvelGCDMngTest, TerminateWakesWaitersAndRefusesNewRequests) {
  QImage result(1, 1, QImage::Format_ARGB32_Premultiplied);
  std::thread worker([&] { result = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/w.jpg", 64, 64); });
  const auto taken = WaitForRequests(1);
  const auto start = std::chrono::steady_clock::now();
  OrvelGCDMng::TerminateOrvelGCDMng();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(result.isNull());
  ExpectTablesEmpty();
  taken[0].callback(taken[0].id, Picture(4, Qt::red));  // late: deleted
  EXPECT_TRUE(OrvelGCDMng::RequestThroughPlugin(&ImmediateMethod, "/n.jpg", 64, 64).isNull());
  EXPECT_EQ(WaitForRequests(0).size(), 1u);
}

// The cells a worker was loading scrolled away: the loader cancels its task, whose decode stop
// flag the request looks at. The worker is free at once and the plug-in drops the job, instead
// of both serving a picture nobody will show until the plug-in is done with it.
std::vector<int32_t> cancelled;

void RecordingCancel(int32_t id) {
  std::lock_guard lock(requestMutex);
  cancelled.push_back(id);
}

TEST_F(OrvelGCDMngTest, ARequesterWhoseDecodeIsStoppedLeavesAtOnceAndTheJobIsCancelled) {
  {
    std::lock_guard lock(requestMutex);
    cancelled.clear();
  }
  std::atomic<bool> stop{false};
  QImage result(1, 1, QImage::Format_ARGB32_Premultiplied);
  std::thread worker([&] {
    const DecodeStop::Scope stoppable(stop);
    result = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/scrolled.jpg", 64, 64, &RecordingCancel);
  });
  const auto taken = WaitForRequests(1);
  // Another worker's request, still wanted, is left alone.
  QImage shown;
  std::thread other([&] { shown = OrvelGCDMng::RequestThroughPlugin(&RecordingMethod, "/shown.jpg", 64, 64, &RecordingCancel); });
  const auto both = WaitForRequests(2);
  stop.store(true);
  worker.join();
  EXPECT_TRUE(result.isNull());
  {
    std::lock_guard lock(requestMutex);
    EXPECT_EQ(cancelled, std::vector<int32_t>{taken[0].id});
  }
  EXPECT_EQ(OrvelGCDMng::ReqThreadCount(), 1u);
  // A picture the plug-in made anyway finds nobody waiting and is freed; the other request still
  // gets its own.
  taken[0].callback(taken[0].id, Picture(4, Qt::red));
  both[1].callback(both[1].id, Picture(8, Qt::blue));
  other.join();
  EXPECT_EQ(shown.width(), 8);
  ExpectTablesEmpty();
  std::lock_guard lock(requestMutex);
  EXPECT_EQ(cancelled.size(), 1u);
}

}  // namespace
