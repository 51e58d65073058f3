// Loading the thumbnail plug-in: binding its method, refusing what is not it, and file items'
// thumbnails going through the real library end to end.
#include "files/OrvelPluginHost.h"

#include "FilesTestSupport.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "files/ThumbnailMaker.h"
#include "support/LoggedRows.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace FilesTest;
using namespace std::chrono_literals;

const fs::path kPlugin = ORVEL_GCD_PLUGIN_PATH;
// A library that does load but does not offer the thumbnail method, so it gets past loading and
// fails at binding.
const fs::path kOtherModule = ORVEL_PLUGIN_FIXTURE_PATH;

// OrvelGCDMng keeps its binding and request tables in static state, so each test starts from a
// fresh Init and has to leave the manager usable.
class OrvelPluginHostTest : public FilesFixture {
 protected:
  OrvelPluginHostTest() { OrvelGCDMng::InitOrvelGCDMng(); }
  ~OrvelPluginHostTest() override {
    // Terminating comes first so that waiting workers are released before the method is unbound.
    // The closing Init is needed because a terminated manager answers requests with nothing.
    OrvelGCDMng::TerminateOrvelGCDMng();
    OrvelGCDMng::BindPlugin(nullptr, nullptr);
    OrvelGCDMng::InitOrvelGCDMng();
  }

  // Runs f on a worker thread, as preview loaders do.
  template <typename F>
  static auto OnWorker(F f) {
    decltype(f()) result{};
    // The join ends within the same statement, so the worker has finished writing the result
    // before it is returned, and capturing locals by reference holds.
    std::thread([&] { result = f(); }).join();
    return result;
  }

  // The system's MIME database and thumbnailers stay reachable; the data home comes first.
  ScopedEnv dataDirs_{"XDG_DATA_DIRS", "/usr/local/share:/usr/share"};
};

TEST_F(OrvelPluginHostTest, WhatIsNotThePluginIsLoggedAndLeftUnbound) {
  struct Case {
    const char* name;
    fs::path library;
    const char* logged;
  };
  // Each case fails at a later stage: checking the path, loading the file, finding the method. The
  // texts are compared as prefixes, because more detail may follow them.
  const Case cases[] = {
      {"relative path", "libOrvelGCD.so", "Plug-in path is not absolute: libOrvelGCD.so"},
      {"missing file", work_.Path() / "lib" / "libOrvelGCD.so", "Cannot load plug-in: "},
      {"other module", kOtherModule, "Plug-in method not bound: orvelGCD.bgQLThumbnailImageCreateWithCb("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::LoggedRows rows;
    EXPECT_FALSE(OrvelPluginHost::LoadOrvelGCDPlugin(c.library));
    EXPECT_FALSE(OrvelGCDMng::HasFire());
    const QStringList logged = rows.Take();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("!OrvelPluginHost|") + c.logged)) << logged[0].toStdString();
  }
}

TEST_F(OrvelPluginHostTest, RealLibraryRegistersItsModuleAndIsBound) {
  // LoadPlugin reports the modules that the library registers; LoadOrvelGCDPlugin further down is
  // what binds the method and makes HasFire true.
  const OrvelPluginHost::LoadResult result = OrvelPluginHost::LoadPlugin(kPlugin);
  ASSERT_TRUE(result.loaded);
  EXPECT_EQ(result.pluginVersion, 14);
  ASSERT_EQ(result.modules.size(), 1u);
  EXPECT_EQ(result.modules[0].name, "orvelGCD");
  EXPECT_NE(OrvelPluginHost::FindMethod(result.modules, OrvelPluginHost::ThumbnailMethodDeclaration()), nullptr);
  EXPECT_NE(OrvelPluginHost::FindMethod(result.modules, OrvelPluginHost::CancelMethodDeclaration()), nullptr);
  // The declaration must match to the letter.
  EXPECT_EQ(OrvelPluginHost::FindMethod(result.modules, "orvelGCD.bgQLThumbnailImageCreateWithCb(url as Ptr)"),
            nullptr);

  ASSERT_TRUE(OrvelPluginHost::LoadOrvelGCDPlugin(kPlugin));
  EXPECT_TRUE(OrvelGCDMng::HasFire());
  // An unreadable file: nothing, and no entry left behind.
  const fs::path noise = Work("noise.orvelunknown");
  // 5000 zero bytes under an unknown extension give a thumbnailer nothing to work with. The failed
  // request must still clear its entries in both tables.
  WriteText(noise, std::string(5000, '\0'));
  EXPECT_TRUE(OnWorker([&] { return OrvelGCDMng::OrvelGCDFire(noise, 128, 128); }).isNull());
  EXPECT_EQ(OrvelGCDMng::ReqThreadCount(), 0u);
  EXPECT_EQ(OrvelGCDMng::ReqResultCount(), 0u);
}

TEST_F(OrvelPluginHostTest, LargeJpegOnAWorkerGoesThroughThePlugin) {
  ASSERT_TRUE(OrvelPluginHost::LoadOrvelGCDPlugin(kPlugin));
  OrvelFolderMng::SetLoadPreviewWithGCD(true);
  // The file has to reach this size for the preview to go through the plug-in, which is why its
  // size is asserted below.
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(32768);
  const fs::path jpeg = Work("large.jpg");
  QImage noisy(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) & 255));
  ASSERT_TRUE(noisy.save(QString::fromStdString(jpeg.native()), "JPEG", 95));
  ASSERT_GE(fs::file_size(jpeg), 32768u);

  // A valid cache entry whose pixels differ from the file comes back as it is.
  const QString url = ThumbnailMaker::FileUrl(jpeg);
  const fs::path entry = ThumbnailMaker::CacheEntry(url, 256);
  fs::create_directories(entry.parent_path());
  // 640 x 480 fitted into 256 gives a height of 256 * 480 / 640 = 192.
  QImage cached = Solid(256, 192, Qt::magenta);
  cached.setText("Thumb::URI", url);
  struct stat st {};
  ASSERT_EQ(::stat(jpeg.c_str(), &st), 0);
  // A cache entry is valid only while its stored time equals the file's modification time in whole
  // seconds, so it is read from the finished JPEG.
  cached.setText("Thumb::MTime", QString::number(static_cast<qint64>(st.st_mtim.tv_sec)));
  ASSERT_TRUE(cached.save(QString::fromStdString(entry.native()), "PNG"));

  auto file = MakeFile<OrvelFile>(jpeg);
  // The counter runs on across requests, so only the difference is checked.
  const int64_t requestsBefore = OrvelGCDMng::ReqCount();
  TestSupport::LoggedRows rows;
  const QImage thumbnail = OnWorker([&] { return file->Preview(256, 256, false); });
  ASSERT_EQ(thumbnail.size(), QSize(256, 192));
  // Magenta appears nowhere but in the cache entry, so the pixels cannot come from decoding the
  // JPEG.
  EXPECT_EQ(thumbnail.pixel(100, 100), QColor(Qt::magenta).rgba());
  const QStringList logged = rows.Take();
  ASSERT_EQ(logged.size(), 2);
  EXPECT_EQ(logged[0], "OrvelFile|GCD start: large.jpg");
  EXPECT_TRUE(logged[1].startsWith("OrvelFile|GCD end : ") && logged[1].endsWith("ms")) << logged[1].toStdString();
  EXPECT_EQ(OrvelGCDMng::ReqCount(), requestsBefore + 1);
}

// Quitting with 50 requests outstanding: every worker returns nothing, promptly.
TEST_F(OrvelPluginHostTest, TerminateReleasesFiftyWaitingWorkers) {
  ASSERT_TRUE(OrvelPluginHost::LoadOrvelGCDPlugin(kPlugin));
  fs::create_directories(dataHome_.Path() / "thumbnailers");
  // With exec the sleep takes the place of the shell, so ending that one process ends the wait and
  // leaves no child behind.
  WriteText(work_.Path() / "hang.sh", "exec sleep 30\n");
  WriteText(dataHome_.Path() / "thumbnailers" / "hang.thumbnailer",
            "[Thumbnailer Entry]\nExec=/bin/sh " + (work_.Path() / "hang.sh").native() + " %i %o\nMimeType=text/csv;\n");
  const fs::path slow = Work("slow.csv");
  WriteText(slow, "a,b\n1,2\n");

  constexpr int kWorkers = 50;
  // Filled with real images, so a null result proves that the worker stored one. The vector has
  // its full size from the start and each thread writes only its own slot, so no lock is needed.
  std::vector<QImage> results(kWorkers, Solid(1, 1, Qt::red));
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.emplace_back([&, i] { results[i] = OrvelGCDMng::OrvelGCDFire(slow, 128, 128); });
  // Waits up to 200 * 10 ms = 2 s for all workers to be registered; terminating earlier would test
  // fewer than 50 waiting requests.
  for (int tries = 0; tries < 200 && OrvelGCDMng::ReqThreadCount() < kWorkers; ++tries)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(OrvelGCDMng::ReqThreadCount(), static_cast<std::size_t>(kWorkers));

  const auto start = std::chrono::steady_clock::now();
  OrvelGCDMng::TerminateOrvelGCDMng();
  for (std::thread& t : workers) t.join();
  // Far below the 30 seconds of the sleeping script, so the workers must have been released and
  // cannot have waited it out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  for (const QImage& r : results) EXPECT_TRUE(r.isNull());
  EXPECT_EQ(OrvelGCDMng::ReqThreadCount(), 0u);
  EXPECT_EQ(OrvelGCDMng::ReqResultCount(), 0u);
  // A request made after termination comes back empty as well, even though the plug-in is still
  // bound.
  EXPECT_TRUE(OrvelGCDMng::OrvelGCDFire(slow, 128, 128).isNull());
}

}  // namespace
