#include <gtest/gtest.h>

#include "OsbridgeTestSupport.h"
#include "osbridge/FileFacts.h"
#include "support/ImmutableFlag.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;
using OsbridgeTest::MakeFile;

using TestSupport::SetImmutable;

TEST(FileFacts, VisibilityFollowsDotNamesAndTheHiddenList) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path();
  MakeFile(root / ".hidden", "listed.jpg\r\nother\n");
  struct Case {
    const char* name;
    bool visible;
  };
  for (const Case& c : {Case{"plain.jpg", true}, Case{".dotfile", false}, Case{"listed.jpg", false},
                        Case{"other", false}, Case{"listed.jpg.bak", true}}) {
    const fs::path item = MakeFile(root / c.name);
    EXPECT_EQ(FileFacts::IsVisible(item), c.visible) << c.name;
  }
  EXPECT_FALSE(FileFacts::IsVisible(root / ".hidden"));
  EXPECT_FALSE(FileFacts::IsVisible(fs::path()));
}

TEST(FileFacts, KindsOfItemsWithoutFollowingLinks) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path();
  const fs::path file = MakeFile(root / "f.jpg", "12345");
  const fs::path folder = root / "dir";
  fs::create_directory(folder);
  fs::create_directory_symlink(folder, root / "dir-link");
  fs::create_symlink(root / "gone", root / "dangling");

  struct Case {
    fs::path item;
    bool exists, directory, alias;
    int64_t length;
  };
  const Case cases[] = {
      {file, true, false, false, 5},
      {folder, true, true, false, 0},
      {root / "dir-link", true, false, true, static_cast<int64_t>(folder.native().size())},
      {root / "dangling", true, false, true, static_cast<int64_t>((root / "gone").native().size())},
      {root / "missing", false, false, false, 0},
      {fs::path(), false, false, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileFacts::Exists(c.item), c.exists) << c.item;
    EXPECT_EQ(FileFacts::IsDirectory(c.item), c.directory) << c.item;
    EXPECT_EQ(FileFacts::IsAlias(c.item), c.alias) << c.item;
    EXPECT_EQ(FileFacts::Length(c.item), c.length) << c.item;
    // One look tells the same.
    const auto look = FileFacts::Look(c.item);
    ASSERT_EQ(look.has_value(), c.exists) << c.item;
    if (look) {
      EXPECT_EQ(look->isDirectory, c.directory) << c.item;
      EXPECT_EQ(look->isAlias, c.alias) << c.item;
    }
  }
}

TEST(FileFacts, ALookSeesAWriteAndAReplacedItem) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = MakeFile(temp.Path() / "f", "1");
  const auto first = FileFacts::Look(file);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(FileFacts::Look(file), first);
  EXPECT_EQ(first->modification, FileFacts::ModificationDate(file));

  MakeFile(file, "12");  // written again, whatever the clock's granularity: the size moved
  const auto written = FileFacts::Look(file);
  EXPECT_NE(written, first);

  fs::remove(file);
  fs::create_directory(file);  // a folder in its place, perhaps on the freed inode number
  const auto replaced = FileFacts::Look(file);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_TRUE(replaced->isDirectory);
  EXPECT_NE(replaced, written);
}

TEST(FileFacts, ModificationTimeKeepsItsNanoseconds) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = MakeFile(temp.Path() / "f");
  const struct timespec times[2] = {{1700000000, 5}, {1700000123, 456789123}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const auto modified = FileFacts::ModificationDate(file);
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(modified->time_since_epoch().count(), 1700000123456789123LL);
  // Without a birth time the creation date is the modification time; with one it is older.
  const auto created = FileFacts::CreationDate(file);
  ASSERT_TRUE(created.has_value());
  EXPECT_GT(created->time_since_epoch().count(), 0);
  EXPECT_FALSE(FileFacts::ModificationDate(temp.Path() / "missing").has_value());
  EXPECT_FALSE(FileFacts::CreationDate(fs::path()).has_value());
}

TEST(FileFacts, ImmutableFileIsLocked) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = MakeFile(temp.Path() / "f");
  EXPECT_FALSE(FileFacts::IsLocked(file));
  if (!SetImmutable(file, true)) GTEST_SKIP() << "this process may not set the immutable flag";
  const bool locked = FileFacts::IsLocked(file);
  SetImmutable(file, false);  // else the folder cannot be removed
  EXPECT_TRUE(locked);
  EXPECT_FALSE(FileFacts::IsLocked(file));
}

TEST(FileFacts, UrlPathKeepsEveryByte) {
  TestSupport::ScopedTempDir temp;
  const fs::path odd = MakeFile(temp.Path() / "a\xFF b#%.png");
  EXPECT_TRUE(FileFacts::Exists(odd));
  const QString url = FileFacts::URLPath(odd);
  EXPECT_TRUE(url.startsWith(QStringLiteral("file:///")));
  EXPECT_TRUE(url.endsWith(QStringLiteral("/a%FF%20b%23%25.png"))) << url.toStdString();
  fs::remove(odd);  // QTemporaryDir cannot remove a name that is not UTF-8

  EXPECT_EQ(FileFacts::URLPath("/x/写-._~"), QStringLiteral("file:///x/%E5%86%99-._~"));
  EXPECT_EQ(FileFacts::URLPath(fs::path()), QString());
  // A relative path is made absolute.
  EXPECT_EQ(FileFacts::URLPath("rel"), FileFacts::URLPath(fs::current_path() / "rel"));
}

TEST(FileFacts, NamesAndDisplayNames) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = MakeFile(temp.Path() / "写真.jpg");
  EXPECT_EQ(FileFacts::Name(file), QStringLiteral("写真.jpg"));
  EXPECT_EQ(FileFacts::DisplayName(file), QStringLiteral("写真.jpg"));
  EXPECT_EQ(FileFacts::Name(temp.Path() / "sub/"), QStringLiteral("sub"));
  EXPECT_EQ(FileFacts::Name(fs::path()), QString());
  // The root is a volume: it shows the volume's name.
  EXPECT_FALSE(FileFacts::DisplayName("/").isEmpty());
  // Given a look, the same names; a look that could not tell a mount root asks the disk.
  for (const fs::path& item : {file, fs::path("/")}) {
    const std::optional<FileFacts::Snapshot> facts = FileFacts::Look(item);
    ASSERT_TRUE(facts) << item;
    FileFacts::Snapshot untold = *facts;
    untold.isMountRoot.reset();
    for (const FileFacts::Snapshot& f : {*facts, untold})
      EXPECT_EQ(FileFacts::DisplayName(item, f), FileFacts::DisplayName(item)) << item;
  }
  EXPECT_NE(FileFacts::Look("/")->isMountRoot, std::optional<bool>(false));
  EXPECT_NE(FileFacts::Look(file)->isMountRoot, std::optional<bool>(true));
  // A mount root without a label shows its own name, as every other folder does, not its path.
  for (const char* root : {"/proc", "/sys"}) {
    const std::optional<FileFacts::Snapshot> facts = FileFacts::Look(root);
    if (facts && facts->isMountRoot == std::optional<bool>(true)) {
      EXPECT_EQ(FileFacts::DisplayName(root), QString::fromLatin1(root + 1));
    }
  }
}

TEST(FileFactsDeathTest, ARootThatNoVolumeNamesShowsAsSlash) {
  // In a chroot the root is no mount root and no mount table is readable, as in a minimal
  // build root or a container. A forked child runs the check there; the folder is this
  // process's, removed when the test ends.
  TestSupport::ScopedTempDir jail;
  constexpr int kCannotChroot = 77;
  int status = -1;
  EXPECT_EXIT(
      {
        if (::chroot(jail.Path().c_str()) != 0 || ::chdir("/") != 0) std::_Exit(kCannotChroot);
        std::_Exit(FileFacts::DisplayName("/") == QStringLiteral("/") && FileFacts::DisplayName("///") == QStringLiteral("/")
                       ? 0
                       : 1);
      },
      [&status](int exitStatus) {
        status = exitStatus;
        return WIFEXITED(exitStatus) && (WEXITSTATUS(exitStatus) == 0 || WEXITSTATUS(exitStatus) == kCannotChroot);
      },
      "");
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotChroot) GTEST_SKIP() << "this process may not chroot";
}
