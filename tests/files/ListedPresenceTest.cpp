#include "files/ListedPresence.h"

#include "core/Clock.h"

#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ListedPresenceTest : public FilesTest::FilesFixture {
 protected:
  // count files named f0 .. under the work folder's "d", as native paths.
  std::vector<std::string> MakeFiles(int count) {
    fs::create_directories(Work("d"));
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back((Work("d") / ("f" + std::to_string(i))).native());
      std::ofstream(paths.back()) << i;
    }
    return paths;
  }
  // Lets the folder's last change fall well behind the clock, as a folder's usually has.
  void Settle() { clock_->Advance(std::chrono::microseconds(1min).count()); }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>();
  Clock::ScopedClock scopedClock_{clock_};
};

TEST_F(ListedPresenceTest, AnUnchangedFolderIsAnsweredFromItsRememberedListing) {
  std::vector<std::string> paths = MakeFiles(10);
  Settle();
  ListedPresence presence;
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(10, true));
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(10, true));
  paths.pop_back();  // fewer names of the same folder: still answered from memory
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(9, true));
  EXPECT_EQ(presence.FoldersRead(), 1);

  // A name never sought before needs the folder read again.
  paths.push_back((Work("d") / "f9").native());
  paths.push_back((Work("d") / "absent").native());
  std::vector<bool> expected(11, true);
  expected.back() = false;
  EXPECT_EQ(presence.Present(paths), expected);
  EXPECT_EQ(presence.FoldersRead(), 2);
}

TEST_F(ListedPresenceTest, AnyChangeOfTheFolderIsSeen) {
  const std::vector<std::string> paths = MakeFiles(10);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<bool> expected;
  };
  std::vector<bool> allButThird(10, true);
  allButThird[3] = false;
  const std::vector<Case> cases = {
      {"a file renamed", [&] { fs::rename(paths[3], Work("d") / "moved"); }, allButThird},
      {"the file back", [&] { fs::rename(Work("d") / "moved", paths[3]); }, std::vector<bool>(10, true)},
      // While every name sought is remembered, only the folder's times tell of these.
      {"another file made", [&] { std::ofstream(Work("d") / "other") << 1; }, std::vector<bool>(10, true)},
      {"the folder's permissions changed", [&] { ::chmod(Work("d").c_str(), 0750); }, std::vector<bool>(10, true)},
      {"a file removed", [&] { fs::remove(paths[3]); }, allButThird},
  };
  ListedPresence presence;
  Settle();
  ASSERT_EQ(presence.Present(paths), std::vector<bool>(10, true));
  int read = presence.FoldersRead();
  for (const Case& c : cases) {
    c.change();
    Settle();
    EXPECT_EQ(presence.Present(paths), c.expected) << c.what;
    EXPECT_EQ(presence.FoldersRead(), ++read) << c.what << ": the folder was not read again";
  }
}

TEST_F(ListedPresenceTest, AFolderChangedJustBeforeItIsReadIsReadAgainNextTime) {
  const std::vector<std::string> paths = MakeFiles(10);
  ListedPresence presence;  // the clock stands: the folder counts as just changed
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(10, true));
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(10, true));
  EXPECT_EQ(presence.FoldersRead(), 2);
}

TEST_F(ListedPresenceTest, AFewNamesOfAFolderAreLeftToTheCaller) {
  const std::vector<std::string> paths = MakeFiles(3);
  ListedPresence presence;
  EXPECT_EQ(presence.Present(paths), std::vector<bool>(3, false));
  EXPECT_EQ(presence.FoldersRead(), 0);
}

// Names of many folders, as a hand-over gives them: each answer is the error a lookup of the path
// gives (stat, the truth), or 0 where that is left to the caller.
TEST_F(ListedPresenceTest, MissingNamesAreToldWithTheErrorTheirLookupGives) {
  MakeFiles(5);
  fs::create_directories(Work("d") / "sub");
  fs::create_symlink("nowhere", Work("d") / "dangling");
  std::ofstream(Work("file.txt")) << "not a folder";
  fs::create_symlink(Work("gone"), Work("link"));
  fs::create_directories(Work("closed"));
  std::ofstream(Work("closed") / "f0") << 0;
  ::chmod(Work("closed").c_str(), 0644);  // listed, not searched

  std::vector<std::string> items;
  std::vector<int> expected;
  const auto add = [&](const fs::path& item, int error) {
    items.push_back(item.native());
    expected.push_back(error);
  };
  // Interleaved, as the names of a hand-over may come.
  for (int i = 0; i < 8; ++i) {
    add(Work("d") / ("f" + std::to_string(i % 5)), 0);
    add(Work("d") / ("absent" + std::to_string(i)), ENOENT);
    add(Work("gone") / ("f" + std::to_string(i)), ENOENT);
    add(Work("file.txt") / ("f" + std::to_string(i)), ENOTDIR);
    add(Work("link") / ("f" + std::to_string(i)), ENOENT);
    // Without the right to search it, only a process that may do anything finds its names.
    add(Work("closed") / ("f" + std::to_string(i)), ::geteuid() == 0 ? (i == 0 ? 0 : ENOENT) : EACCES);
  }
  add(Work("d") / "sub", 0);
  add(Work("d") / "dangling", 0);  // listed: its lookup is the caller's
  add(Work("d") / std::string(NAME_MAX + 1, 'x'), 0);
  for (int i = 0; i < 3; ++i) add(Work("few") / ("f" + std::to_string(i)), 0);  // too few to read for

  EXPECT_EQ(ListedPresence::Missing(items), expected);
  for (size_t i = 0; i < items.size(); ++i) {
    struct stat st {};
    if (expected[i] != 0) EXPECT_EQ(::stat(items[i].c_str(), &st) != 0 ? errno : 0, expected[i]) << items[i];
  }
  ::chmod(Work("closed").c_str(), 0755);
}

// A folder far larger than the names sought in it is not read whole: its names are looked up one
// by one, with the same answers.
TEST_F(ListedPresenceTest, MissingNamesOfALargeFolderAreLookedUpEach) {
  const std::vector<std::string> present = MakeFiles(600);
  std::vector<std::string> items;
  std::vector<int> expected;
  for (int i = 0; i < 8; ++i) {
    items.push_back(i % 2 ? present[i * 70] : (Work("d") / ("absent" + std::to_string(i))).native());
    expected.push_back(i % 2 ? 0 : ENOENT);
  }
  EXPECT_EQ(ListedPresence::Missing(items), expected);
}

}  // namespace
