// The guard that finds a forgotten call into a volume that may not answer: each layer's way of
// reaching an item is recorded when the main thread makes it on a watched volume, and only then.
#include "support/MainThreadFsGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace Guard = TestSupport::MainThreadFsGuard;

// Each layer's way of reaching an item is recorded on the main thread, on the watched volume
// only; the same calls elsewhere, or on another thread, are not.
TEST(MainThreadFsGuardTest, RecordsEveryLayersCallOnAWatchedVolumeFromTheMainThreadOnly) {
  TestSupport::ScopedTempDir watched, other;
  for (const fs::path& folder : {watched.Path(), other.Path()}) std::ofstream(folder / "a.txt") << "a";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> call;
  };
  const Case cases[] = {
      {"std::filesystem::is_directory", [](const fs::path& p) { std::error_code e; (void)fs::is_directory(p, e); }},
      {"std::filesystem::symlink_status", [](const fs::path& p) { std::error_code e; (void)fs::symlink_status(p, e); }},
      {"a folder listed by std::filesystem",
       [](const fs::path& p) { std::error_code e; (void)fs::directory_iterator(p.parent_path(), e); }},
      {"a stream read", [](const fs::path& p) { std::ifstream in(p); }},
      {"QFileInfo", [](const fs::path& p) { (void)QFileInfo::exists(QString::fromStdString(p.native())); }},
      {"QFile opened", [](const fs::path& p) { QFile(QString::fromStdString(p.native())).open(QIODevice::ReadOnly); }},
      {"QDir listed", [](const fs::path& p) { (void)QDir(QString::fromStdString(p.parent_path().native())).entryList(); }},
      {"QStorageInfo", [](const fs::path& p) { (void)QStorageInfo(QString::fromStdString(p.native())).bytesFree(); }},
      {"access with the folder's own path doubled", [](const fs::path& p) { (void)::access(("/" + p.native()).c_str(), R_OK); }},
      {"realpath", [](const fs::path& p) { std::free(::realpath(p.c_str(), nullptr)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guard::Watch({watched.Path()});
    std::thread([&] { c.call(watched.Path() / "a.txt"); }).join();
    c.call(other.Path() / "a.txt");
    const size_t elsewhere = Guard::Calls().size();
    c.call(watched.Path() / "a.txt");
    Guard::Stop();
    c.call(watched.Path() / "a.txt");
    const std::vector<Guard::Call> calls = Guard::Calls();
    EXPECT_EQ(elsewhere, 0u) << Guard::Report(Guard::Calls());
    ASSERT_FALSE(calls.empty());
    for (const Guard::Call& call : calls) {
      EXPECT_TRUE(call.path == watched.Path().native() || call.path.starts_with(watched.Path().native() + "/")) << call.path;
      EXPECT_FALSE(call.stack.empty());
    }
  }
}

}  // namespace
