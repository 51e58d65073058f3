/*
 * Checks which trash folder an item is sent to, working on real folders in temporary directories.
 * The tests take in turn the home trash, the states a volume's top folder can be in, the choice
 * between the two for a given item, and the folders that refuse new items. No second disk is
 * needed: device numbers come from a replaceable function, which a helper object swaps while it
 * lives. Paths are compared as text in that function, so the tree it is used on must have its
 * links resolved first.
 */
#include "osbridge/TrashPlaces.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using TestSupport::ScopedTempDir;

namespace {

const std::string kUid = std::to_string(::getuid());

// Makes every path at or below volume look like another device than the rest of the disk.
class FakeVolume {
 public:
  explicit FakeVolume(fs::path volume) : volume_(std::move(volume)) {
    // The lambda holds its own copy of the root, so it does not depend on this object's members.
    TrashPlaces::SetDeviceFunctionForTest([root = volume_](const fs::path& p) -> std::optional<dev_t> {
      struct stat st {};
      // lstat judges a link by where the link itself lies, not its target. A path that does not
      // exist has no device.
      if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
      const fs::path rel = p.lexically_relative(root);
      // With root /t/vol, /t/vol gives "." and /t/vol/a gives "a", both inside; /t/disk gives
      // "../disk", outside.
      const bool inside = !rel.empty() && *rel.begin() != "..";
      return inside ? dev_t(2) : dev_t(1);
    });
  }
  ~FakeVolume() { TrashPlaces::SetDeviceFunctionForTest(nullptr); }
  // A copy's destructor would take the replacement away while the other object still counts on it.
  FakeVolume(const FakeVolume&) = delete;
  FakeVolume& operator=(const FakeVolume&) = delete;

 private:
  fs::path volume_;
};

fs::perms Mode(const fs::path& p) { return fs::symlink_status(p).permissions(); }

// Links to folders do not count: symlink_status reports the link, not what it points at.
bool IsTrash(const fs::path& trash) {
  return fs::is_directory(fs::symlink_status(trash / "files")) && fs::is_directory(fs::symlink_status(trash / "info"));
}

}  // namespace

TEST(TrashPlaces, HomeTrashFollowsTheDataHome) {
  ScopedTempDir home("HOME");
  ScopedTempDir data("XDG_DATA_HOME");
  EXPECT_EQ(TrashPlaces::HomeTrash(), data.Path() / "Trash");
  qputenv("XDG_DATA_HOME", "relative/ignored");
  EXPECT_EQ(TrashPlaces::HomeTrash(), home.Path() / ".local" / "share" / "Trash");
}

TEST(TrashPlaces, VolumeTrashRules) {
  // Only root can give a folder to another user. For anyone else this is -1, the folder stays the
  // tester's own, and the two ownership cases expect it to be used.
  const int otherUid = ::getuid() == 0 ? 4321 : -1;
  struct Case {
    const char* name;
    std::function<void(const fs::path& top)> setUp;
    bool create;
    std::string expected;  // relative to the top folder; "" for none
  } cases[] = {
      {"nothing there, looking only", [](const fs::path&) {}, false, ""},
      {"nothing there, made", [](const fs::path&) {}, true, ".Trash-" + kUid},
      {"sticky shared trash",
       [](const fs::path& top) {
         fs::create_directory(top / ".Trash");
         ::chmod((top / ".Trash").c_str(), 01777);
       },
       true, ".Trash/" + kUid},
      {"shared trash without the sticky bit", [](const fs::path& top) { fs::create_directory(top / ".Trash"); },
       true, ".Trash-" + kUid},
      {"shared trash that is a link",
       [](const fs::path& top) {
         // The target gets the sticky mode of the accepted case, so being a link is the only
         // reason left to refuse it.
         fs::create_directory(top / "elsewhere");
         ::chmod((top / "elsewhere").c_str(), 01777);
         fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
       },
       true, ".Trash-" + kUid},
      {"own trash already there, looking only",
       [](const fs::path& top) {
         fs::create_directories(top / (".Trash-" + kUid) / "files");
         fs::create_directories(top / (".Trash-" + kUid) / "info");
       },
       false, ".Trash-" + kUid},
      {"own trash that is a link",
       [](const fs::path& top) {
         fs::create_directory(top / "elsewhere");
         fs::create_directory_symlink(top / "elsewhere", top / (".Trash-" + kUid));
       },
       true, ""},
      {"own trash of another user",
       [otherUid](const fs::path& top) {
         fs::create_directory(top / (".Trash-" + kUid));
         if (otherUid >= 0) {
           // A failed ASSERT leaves only this lambda; the case still runs on.
           ASSERT_EQ(::chown((top / (".Trash-" + kUid)).c_str(), otherUid, otherUid), 0);
         }
       },
       true, otherUid >= 0 ? "" : ".Trash-" + kUid},
      {"user folder of another user in the shared trash",
       [otherUid](const fs::path& top) {
         fs::create_directories(top / ".Trash" / kUid);
         ::chmod((top / ".Trash").c_str(), 01777);
         if (otherUid >= 0) {
           ASSERT_EQ(::chown((top / ".Trash" / kUid).c_str(), otherUid, otherUid), 0);
         }
       },
       true, otherUid >= 0 ? ".Trash-" + kUid : ".Trash/" + kUid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path top = dir.Path();
    c.setUp(top);
    const fs::path trash = TrashPlaces::TrashOfMountPoint(top, c.create);
    // An empty expectation needs its own branch, as top / "" is top with a trailing slash, not an
    // empty path.
    EXPECT_EQ(trash, c.expected.empty() ? fs::path() : top / c.expected);
    if (trash.empty()) continue;
    EXPECT_TRUE(IsTrash(trash));
    // Looking only must not be held to a mode, as setUp made that folder under the umask. With
    // create, a folder that was already there must end up 0700 too.
    if (c.create) {
      EXPECT_EQ(Mode(trash), fs::perms(0700));
    }
  }
}

TEST(TrashPlaces, TopFolderAndTheTrashOfAnItem) {
  ScopedTempDir data("XDG_DATA_HOME");
  ScopedTempDir dir;
  // The temporary directory may itself be reached through a link; resolved paths would then not
  // begin with the volume's text and would seem to be on device 1.
  const fs::path root = fs::canonical(dir.Path());
  const fs::path volume = root / "vol";
  fs::create_directories(volume / "a");
  fs::create_directories(root / "disk");
  std::ofstream(volume / "a" / "p.jpg") << "x";
  std::ofstream(root / "disk" / "q.jpg") << "x";
  fs::create_directory_symlink(volume / "a", root / "via");
  FakeVolume fake(volume);

  EXPECT_EQ(TrashPlaces::TopDirOf(volume / "a" / "p.jpg"), volume);
  // The folders above the item are followed to where the item really lies.
  EXPECT_EQ(TrashPlaces::TopDirOf(root / "via" / "p.jpg"), volume);
  // The item itself is not followed: the link lies on device 1, as does every folder above it, so
  // the top is the root folder.
  EXPECT_EQ(TrashPlaces::TopDirOf(root / "via"), root.root_path());
  EXPECT_EQ(TrashPlaces::TopDirOf(volume / "missing"), fs::path());

  // On the home trash's device: the home trash, made ready.
  const auto home = TrashPlaces::TrashOfItem(root / "disk" / "q.jpg");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->folder, data.Path() / "Trash");
  // An empty topdir marks the home trash; a volume's trash names its top folder.
  EXPECT_TRUE(home->topdir.empty());
  EXPECT_EQ(home->item, root / "disk" / "q.jpg");
  EXPECT_TRUE(IsTrash(home->folder));

  // On another volume: that volume's own trash.
  const auto onVolume = TrashPlaces::TrashOfItem(root / "via" / "p.jpg");
  ASSERT_TRUE(onVolume);
  EXPECT_EQ(onVolume->folder, volume / (".Trash-" + kUid));
  EXPECT_EQ(onVolume->topdir, volume);
  EXPECT_EQ(onVolume->item, volume / "a" / "p.jpg");

  // A volume whose trash cannot be used sends its items to the home trash.
  fs::remove_all(volume / (".Trash-" + kUid));
  // The trash made by the call above had to go first, or creating a link of that name would throw.
  fs::create_directory_symlink(root / "disk", volume / (".Trash-" + kUid));
  const auto fallback = TrashPlaces::TrashOfItem(volume / "a" / "p.jpg");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->folder, data.Path() / "Trash");
  // The fallback is for items that exist; a missing one gets no trash at all.
  EXPECT_FALSE(TrashPlaces::TrashOfItem(volume / "missing"));
}

// Nothing new goes into a trash but by a move to the Trash: its own folders and everything in its
// "files" take no item; a folder that only shares a name does.
TEST(TrashPlaces, WhatTakesNoNewItem) {
  ScopedTempDir data("XDG_DATA_HOME");
  ScopedTempDir disk;
  const fs::path home = TrashPlaces::HomeTrash();
  const fs::path volume = disk.Path() / (".Trash-" + kUid);
  // The last folder is the decoy: named "files", but in no trash.
  for (const fs::path& folder : {home / "files" / "dir" / "deeper", home / "info", volume / "files" / "d", disk.Path() / "files"})
    fs::create_directories(folder);
  const struct {
    fs::path folder;
    bool refused;
  } cases[] = {
      {home, true},          {home / "files", true},         {home / "info", true},
      {home / "files" / "dir", true}, {home / "files" / "dir" / "deeper", true}, {volume / "files", true},
      {volume / "files" / "d", true}, {data.Path(), false},  {disk.Path(), false},
      {disk.Path() / "files", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TrashPlaces::TakesNoNewItem(c.folder), c.refused) << c.folder;
}
