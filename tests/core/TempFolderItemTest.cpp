#include "CoreTestSupport.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempDir.h"
#include "core/TempFolderItem.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

mode_t Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode;
}

bool Logged(const TestSupport::SyslogCapture& log, int level, const QString& text) {
  const auto entries = log.Entries();
  return std::find(entries.begin(), entries.end(), std::make_pair(level, text)) != entries.end();
}

bool IsTempName(const fs::path& p) {
  static const QRegularExpression name(QStringLiteral("^tmp%1\\.[1-9][0-9]*\\.[1-9][0-9]*_(0|[1-9][0-9]{0,6})$").arg(::getpid()));
  return name.match(QString::fromStdString(p.filename().string())).hasMatch();
}

// A process that has ended, its id free now.
pid_t EndedProcess() {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  return ended;
}

// The mark of a writer with that process id in this namespace.
std::string MarkOf(pid_t pid) {
  TempFolderItem::Writer writer = TempFolderItem::Self();
  writer.pid = pid;
  return TempFolderItem::WriterMark(writer);
}


TEST(TempDir, PrivateFolderUnderTheRuntimeDir) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  const fs::path folder = TempDir::Private();
  EXPECT_EQ(folder, runtime.Path() / "orvel");
  EXPECT_EQ(Mode(folder), S_IFDIR | 0700);
}

TEST(TempDir, RefusesUnsafeFoldersAndFallsBackToTheCache) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  const fs::path elsewhere = runtime.Path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all);

  // A symbolic link, even to a private folder of ours.
  fs::create_directory_symlink(elsewhere, runtime.Path() / "orvel");
  EXPECT_EQ(TempDir::Private(), cache.Path() / "orvel" / "tmp");
  EXPECT_EQ(Mode(cache.Path() / "orvel" / "tmp"), S_IFDIR | 0700);

  // A folder open to others.
  fs::remove(runtime.Path() / "orvel");
  fs::create_directory(runtime.Path() / "orvel");
  fs::permissions(runtime.Path() / "orvel", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(TempDir::Private(), cache.Path() / "orvel" / "tmp");

  // Nothing usable at all.
  fs::remove_all(cache.Path() / "orvel");
  std::ofstream(cache.Path() / "orvel") << "a file";
  EXPECT_THROW(TempDir::Private(), IOException);
}

TEST(TempDir, RefusesAFolderOfAnotherUser) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  const fs::path theirs = runtime.Path() / "orvel";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all, fs::perm_options::replace);
  if (::chown(theirs.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "giving a folder away needs root";
  }
  EXPECT_EQ(TempDir::Private(), cache.Path() / "orvel" / "tmp");
}

TEST(TempDir, SwapFolderIsOnDiskUnderTheCacheNeverTheRuntimeDir) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  EXPECT_EQ(TempDir::Swap(), cache.Path() / "orvel" / "swap");
  EXPECT_EQ(Mode(cache.Path() / "orvel" / "swap"), S_IFDIR | 0700);
  EXPECT_TRUE(fs::is_empty(runtime.Path()));

  TempFolderItem item(TempDir::Swap(), QStringLiteral("cpicture"));
  EXPECT_EQ(item.Path().parent_path(), cache.Path() / "orvel" / "swap" / "cpicture");
  EXPECT_TRUE(IsTempName(item.Path())) << item.Path();
  EXPECT_EQ(Mode(item.Path()), S_IFREG | 0600);
}

TEST(TempDir, SwapFolderRefusesALinkAndAnOpenFolder) {
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  TestSupport::ScopedTempDir elsewhere;
  fs::permissions(elsewhere.Path(), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(cache.Path() / "orvel");
  fs::create_directory_symlink(elsewhere.Path(), cache.Path() / "orvel" / "swap");
  EXPECT_THROW(TempDir::Swap(), IOException);

  fs::remove(cache.Path() / "orvel" / "swap");
  fs::create_directory(cache.Path() / "orvel" / "swap");
  fs::permissions(cache.Path() / "orvel" / "swap", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  EXPECT_THROW(TempDir::Swap(), IOException);
}

TEST(TempFolderItem, CreatesAPrivateFileAndDeletesItWhenDropped) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  auto item = std::make_shared<TempFolderItem>(QStringLiteral("cpicture"));
  const fs::path path = item->Path();
  EXPECT_EQ(path.parent_path(), runtime.Path() / "orvel" / "cpicture");
  EXPECT_EQ(Mode(path.parent_path()), S_IFDIR | 0700);
  EXPECT_TRUE(IsTempName(path)) << path;
  EXPECT_EQ(Mode(path), S_IFREG | 0600);
  EXPECT_EQ(fs::file_size(path), 0u);

  auto plain = std::make_shared<TempFolderItem>();
  EXPECT_EQ(plain->Path().parent_path(), runtime.Path() / "orvel");
  EXPECT_TRUE(IsTempName(plain->Path()));

  item.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// A run that was killed leaves its swap files; the next start removes those of ended processes
// and leaves those of running ones and every other file.
TEST(TempFolderItem, SweepRemovesOnlyTheItemsOfEndedProcesses) {
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  const fs::path swap = TempDir::Swap();
  const auto live = std::make_shared<TempFolderItem>(swap, QStringLiteral("cpicture"));
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const std::string dead = "tmp" + MarkOf(ended) + "_1234";
  const fs::path stale[] = {swap / "cpicture" / dead, swap / dead};
  const fs::path kept[] = {swap / "cpicture" / "tmp1234", swap / "cpicture" / (dead + ".png"),
                           swap / "cpicture" / "notes.txt", swap / "deeper" / "more" / dead,
                           // the older form, whose writer's namespace is unknown
                           swap / "cpicture" / ("tmp" + std::to_string(ended) + "_1234")};
  for (const fs::path& file : stale) std::ofstream(file) << "x";
  for (const fs::path& file : kept) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }

  EXPECT_EQ(TempFolderItem::SweepStaleSwapFiles(), 2);
  for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(live->Path()));
}

// A job writing into a user's folder first clears what killed jobs left there. The user's own
// files may look like ours: only the exact hidden form of a write temporary, of a process that
// has ended, ever goes; the swap-file form never does outside the swap folder.
TEST(TempFolderItem, AUsersFolderLosesOnlyTheStaleWriteTemporaries) {
  TestSupport::ScopedTempDir folder;
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const std::string pid = MarkOf(ended);
  const std::string hex = "0123456789abcdef";
  const std::string stale = ".orvel-" + pid + "_" + hex + ".tmp";
  const std::string kept[] = {
      "tmp" + pid + "_2",                  // the swap-file form: a user's file here
      "tmp99999999_1", "tmp4194000_7",     // as a user reported them lost
      ".orvel-" + pid + "_zz.tmp",         // not hex
      ".orvel-" + pid + "_0123456789abcde.tmp",  // 15 digits
      ".orvel-" + pid + "_0123456789ABCDEF.tmp",  // not the case the writer uses
      stale + ".bak",
      ".orvel-" + MarkOf(::getpid()) + "_" + hex + ".tmp",  // a running job's
      ".orvel-" + std::to_string(ended) + "_" + hex + ".tmp",  // the older form without a namespace
  };
  std::ofstream(folder.Path() / stale) << "x";
  for (const std::string& name : kept) std::ofstream(folder.Path() / name) << "x";
  // A folder and a link named like a temporary stay too.
  const std::string staleToo = ".orvel-" + pid + "_fedcba9876543210.tmp";
  fs::create_directory(folder.Path() / staleToo);
  fs::create_symlink(folder.Path() / "tmp4194000_7", folder.Path() / (".orvel-" + pid + "_aaaaaaaaaaaaaaaa.tmp"));

  EXPECT_EQ(TempFolderItem::SweepStaleWriteTemporaries(folder.Path()), 1);
  EXPECT_FALSE(fs::exists(folder.Path() / stale));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder.Path() / staleToo));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / (".orvel-" + pid + "_aaaaaaaaaaaaaaaa.tmp")));
}

// A process id means something only in its own namespace and until it is used again: a
// temporary goes only when its writer is known to be gone.
TEST(TempFolderItem, ATemporaryGoesOnlyWhenItsWriterIsKnownToBeGone) {
  TestSupport::ScopedTempDir folder;
  const TempFolderItem::Writer self = TempFolderItem::Self();
  ASSERT_NE(self.pidNamespace, 0u);
  ASSERT_NE(self.start, 0u);
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  struct Case {
    const char* name;
    TempFolderItem::Writer writer;
    bool gone;
  } const cases[] = {
      {"ended, this namespace", {ended, self.start, self.pidNamespace}, true},
      {"running", self, false},
      {"its id taken by a later process", {self.pid, self.start + 1, self.pidNamespace}, true},
      {"its id running, its start unknown", {self.pid, 0, self.pidNamespace}, false},
      {"ended here, written in another namespace", {ended, self.start, self.pidNamespace + 1}, false},
      {"running here, written in another namespace", {self.pid, self.start + 1, self.pidNamespace + 1}, false},
  };
  std::vector<fs::path> files;
  for (const Case& c : cases) {
    EXPECT_EQ(TempFolderItem::HasEnded(c.writer), c.gone) << c.name;
    files.push_back(folder.Path() / (".orvel-" + TempFolderItem::WriterMark(c.writer) + "_0123456789abcdef.tmp"));
    std::ofstream(files.back()) << "x";
  }
  TempFolderItem::SweepStaleWriteTemporaries(folder.Path());
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(fs::exists(files[i]), !cases[i].gone) << cases[i].name;
}

// A folder copy builds its tree in a hidden folder beside its target; when the copy was killed,
// the next write into the folder removes the tree, and only a real folder of that exact form.
TEST(TempFolderItem, AKilledCopysTreeGoesWithEverythingInIt) {
  TestSupport::ScopedTempDir folder;
  TestSupport::ScopedTempDir elsewhere;
  const pid_t ended = EndedProcess();
  ASSERT_GT(ended, 0);
  const fs::path tree = folder.Path() / (".orvel-" + MarkOf(ended) + "_0123456789abcdef.copy");
  fs::create_directories(tree / "item" / "deeper");
  std::ofstream(tree / "item" / "deeper" / "photo.jpg") << "part of a photo";
  const fs::path running = folder.Path() / TempFolderItem::CopyTreeFolderName(7);
  fs::create_directories(running / "item");
  const fs::path asFile = folder.Path() / (".orvel-" + MarkOf(ended) + "_1111111111111111.copy");
  std::ofstream(asFile) << "x";
  // A link of that form keeps itself and what it points at.
  std::ofstream(elsewhere.Path() / "keep.jpg") << "x";
  const fs::path link = folder.Path() / (".orvel-" + MarkOf(ended) + "_2222222222222222.copy");
  fs::create_directory_symlink(elsewhere.Path(), link);

  EXPECT_EQ(TempFolderItem::SweepStaleWriteTemporaries(folder.Path()), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::is_directory(running / "item"));
  EXPECT_TRUE(fs::is_regular_file(asFile));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(elsewhere.Path() / "keep.jpg"));
}

TEST(TempFolderItem, SubfolderThatIsNotAFolderIsPassedOver) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir target;
  const fs::path base = TempDir::Private();
  std::ofstream(base / "cpicture") << "a file";
  EXPECT_EQ(TempFolderItem("cpicture").Path().parent_path(), base);

  fs::remove(base / "cpicture");
  fs::create_directory_symlink(target.Path(), base / "cpicture");
  TempFolderItem item("cpicture");
  EXPECT_EQ(item.Path().parent_path(), base);
  EXPECT_TRUE(fs::is_empty(target.Path()));
}

TEST(TempFolderItem, ConcurrentItemsNeverShareAFile) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  std::vector<std::shared_ptr<TempFolderItem>> items(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < 400; i += 4) items[i] = std::make_shared<TempFolderItem>(QStringLiteral("many"));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<fs::path> paths;
  for (const auto& item : items) paths.insert(item->Path());
  EXPECT_EQ(paths.size(), 400u);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(runtime.Path() / "orvel" / "many")) files += entry.is_regular_file();
  EXPECT_EQ(files, 400u);
}

TEST(TempFolderItem, DeleteFailureIsLogged) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::SyslogCapture log;
  fs::path path;
  {
    TempFolderItem::SetRemoverForTesting([](const fs::path&) {});
    TempFolderItem item;
    path = item.Path();
  }
  TempFolderItem::SetRemoverForTesting(nullptr);
  EXPECT_TRUE(Logged(log, 1006, "[err] sender=TempFolderItem,msg=Fail to delete : " + QFile::decodeName(path.c_str())));
  EXPECT_TRUE(fs::exists(path));
}

TEST(TempFolderItem, CreateFailureIsLoggedAndTheItemStillNamesTheFile) {
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TempDir::Private();
  TestSupport::SyslogCapture log;
  // No descriptor can be opened while the soft limit is 0.
  rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  auto item = std::make_unique<TempFolderItem>();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_TRUE(IsTempName(item->Path()));
  EXPECT_FALSE(fs::exists(item->Path()));
  EXPECT_TRUE(Logged(log, 1006, "[err] sender=TempFolderItem,msg=Fail to create tempfile : " +
                                QFile::decodeName(item->Path().c_str())));

}

}  // namespace
