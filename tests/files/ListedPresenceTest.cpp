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

#include <sys/stat.h>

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

}  // namespace
