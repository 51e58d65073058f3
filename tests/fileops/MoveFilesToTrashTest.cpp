#include "fileops/CopyMoveExecutor.h"

#include "CopyMoveTestSupport.h"
#include "fileops/FileAction.h"
#include "files/OrvelTrashFolder.h"
#include "osbridge/TrashPlaces.h"

#include "FileOpsTestSupport.h"
#include "core/TextFileIO.h"
#include "support/LoggedRows.h"
#include "support/OwnMountTable.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using FileOpsTest::Content;
using FileOpsTest::ScopedLock;
using FileOpsTest::Touch;
using TestSupport::LoggedRows;
using TestSupport::ScopedTempDir;

namespace {

const std::string kUid = std::to_string(::getuid());

// Paths at or below volume count as another device.
class FakeVolume {
 public:
  explicit FakeVolume(const fs::path& volume) {
    TrashPlaces::SetDeviceFunctionForTest([volume](const fs::path& p) -> std::optional<dev_t> {
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
      const fs::path rel = p.lexically_relative(volume);
      return !rel.empty() && *rel.begin() != ".." ? dev_t(2) : dev_t(1);
    });
  }
  ~FakeVolume() { TrashPlaces::SetDeviceFunctionForTest(nullptr); }
  FakeVolume(const FakeVolume&) = delete;
  FakeVolume& operator=(const FakeVolume&) = delete;
};

// The home trash and the work folder, both in fresh temporary folders.
struct TrashFixture {
  ScopedTempDir data{"XDG_DATA_HOME"};
  ScopedTempDir work;
  fs::path root = fs::canonical(work.Path());
  fs::path Trash() const { return data.Path() / "Trash"; }
};

// Checks a .trashinfo: the exact first two lines, and a local deletion time within the run.
void ExpectTrashInfo(const fs::path& info, const QByteArray& path, const QDateTime& before) {
  const QList<QByteArray> lines = QByteArray::fromStdString(Content(info)).split('\n');
  ASSERT_EQ(lines.size(), 4) << info;
  EXPECT_EQ(lines[0], "[Trash Info]");
  EXPECT_EQ(lines[1], "Path=" + path);
  ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
  const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
  ASSERT_TRUE(when.isValid()) << lines[2].constData();
  EXPECT_GE(when, before.addMSecs(-before.time().msec()));
  EXPECT_LE(when, QDateTime::currentDateTime());
  EXPECT_EQ(lines[3], "");
}

QString PathText(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

}  // namespace

TEST(MoveFilesToTrash, EmptyListNilAndMissingItems) {
  TrashFixture f;
  LoggedRows log;
  EXPECT_EQ(FileAction::MoveFilesToTrash({}), 2);
  EXPECT_EQ(FileAction::MoveFilesToTrash({fs::path(), f.root / "missing"}), 0);
  EXPECT_TRUE(log.Take().isEmpty());
}

TEST(MoveFilesToTrash, SameNamesTakeTheNextFreeNameWithTheirInfo) {
  TrashFixture f;
  fs::create_directories(f.root / "one");
  fs::create_directories(f.root / "caf\xe9 2");
  Touch(f.root / "one" / "photo.jpg", "first");
  Touch(f.root / "caf\xe9 2" / "photo.jpg", "second");
  fs::create_directories(f.root / "album");
  Touch(f.root / "album" / "inside");
  Touch(f.root / "notes.txt");
  // A name reserved by its info file alone is taken too.
  fs::create_directories(f.Trash() / "info");
  Touch(f.Trash() / "info" / "notes.txt.trashinfo", "someone else's");
  const QDateTime before = QDateTime::currentDateTime();

  EXPECT_EQ(FileAction::MoveFilesToTrash({f.root / "one" / "photo.jpg", f.root / "caf\xe9 2" / "photo.jpg",
                                          f.root / "album", f.root / "notes.txt"}),
            0);
  const fs::path files = f.Trash() / "files";
  const fs::path info = f.Trash() / "info";
  EXPECT_EQ(Content(files / "photo.jpg"), "first");
  EXPECT_EQ(Content(files / "photo_2.jpg"), "second");
  EXPECT_TRUE(fs::exists(files / "album" / "inside"));
  EXPECT_TRUE(fs::exists(files / "notes_2.txt"));
  EXPECT_FALSE(fs::exists(f.root / "one" / "photo.jpg"));
  EXPECT_FALSE(fs::exists(f.root / "album"));
  const QByteArray root = QByteArray::fromStdString(f.root.native()).toPercentEncoding("/");
  ExpectTrashInfo(info / "photo.jpg.trashinfo", root + "/one/photo.jpg", before);
  ExpectTrashInfo(info / "photo_2.jpg.trashinfo", root + "/caf%E9%202/photo.jpg", before);
  ExpectTrashInfo(info / "album.trashinfo", root + "/album", before);
  ExpectTrashInfo(info / "notes_2.txt.trashinfo", root + "/notes.txt", before);
  EXPECT_EQ(Content(info / "notes.txt.trashinfo"), "someone else's");
}

TEST(MoveFilesToTrash, ItemsOnAnotherVolumeGoToItsTrash) {
  TrashFixture f;
  const fs::path volume = f.root / "vol";
  fs::create_directories(volume / "sub");
  Touch(volume / "sub" / "p.jpg", "on the volume");
  // A shared trash without the sticky bit is not to be trusted.
  fs::create_directories(volume / ".Trash");
  ::chmod((volume / ".Trash").c_str(), 0777);
  FakeVolume fake(volume);
  const QDateTime before = QDateTime::currentDateTime();

  EXPECT_EQ(FileAction::MoveFilesToTrash({volume / "sub" / "p.jpg"}), 0);
  const fs::path trash = volume / (".Trash-" + kUid);
  EXPECT_EQ(Content(trash / "files" / "p.jpg"), "on the volume");
  ExpectTrashInfo(trash / "info" / "p.jpg.trashinfo", "sub/p.jpg", before);
  EXPECT_TRUE(fs::is_empty(volume / ".Trash"));
  EXPECT_FALSE(fs::exists(f.Trash() / "files" / "p.jpg"));
}

TEST(MoveFilesToTrash, RefusedItemsStayAreLoggedAndGiveTheirCode) {
  TrashFixture f;
  Touch(f.root / "locked.jpg");
  Touch(f.root / "free.jpg");
  fs::create_directories(f.root / "shut");
  Touch(f.root / "shut" / "inside.jpg");
  ScopedLock lockFile(f.root / "locked.jpg");
  ScopedLock lockFolder(f.root / "shut");
  if (!lockFile.Locked() || !lockFolder.Locked()) GTEST_SKIP() << "this process may not lock items";
  const QString failed = QStringLiteral("!FileAction|ゴミ箱への移動に失敗しました -- errcode=102,Path=");
  LoggedRows log;

  // Only locked items: nothing moves, and the failure is not reported as success.
  EXPECT_EQ(FileAction::MoveFilesToTrash({f.root / "locked.jpg"}), 6);
  EXPECT_TRUE(fs::exists(f.root / "locked.jpg"));
  EXPECT_EQ(log.Take(), QStringList({failed + PathText(f.root / "locked.jpg")}));

  // A mix: what can go goes; the refusal's code comes back. An item whose folder refuses the
  // move leaves no reserved name behind.
  EXPECT_EQ(FileAction::MoveFilesToTrash({f.root / "shut" / "inside.jpg", f.root / "free.jpg"}), 6);
  EXPECT_TRUE(fs::exists(f.root / "shut" / "inside.jpg"));
  EXPECT_FALSE(fs::exists(f.root / "free.jpg"));
  EXPECT_TRUE(fs::exists(f.Trash() / "files" / "free.jpg"));
  EXPECT_FALSE(fs::exists(f.Trash() / "info" / "inside.jpg.trashinfo"));
  EXPECT_EQ(log.Take(), QStringList({failed + PathText(f.root / "shut" / "inside.jpg")}));
}

TEST(MoveFilesToTrash, AnItemOnAReadOnlyVolumeStaysAndLeavesNothingInTheTrash) {
  TrashFixture f;
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path photo = volume.Path() / "photo.jpg";
  Touch(photo, "p");
  ASSERT_TRUE(volume.MakeReadOnly());
  LoggedRows log;
  // Every try fails the same way, and none adds a copy to the home trash.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(FileAction::MoveFilesToTrash({photo}), 6);
    EXPECT_EQ(Content(photo), "p");
    EXPECT_TRUE(fs::is_empty(f.Trash() / "files"));
    EXPECT_TRUE(fs::is_empty(f.Trash() / "info"));
    EXPECT_EQ(log.Take(), QStringList({QStringLiteral("!FileAction|ゴミ箱への移動に失敗しました -- errcode=102,Path=") +
                                       PathText(photo)}));
  }
}

TEST(MoveFilesToTrash, NoUsableTrashLeavesTheItem) {
  ScopedTempDir work;
  Touch(work.Path() / "blocker");
  Touch(work.Path() / "photo.jpg");
  // A data home below a plain file can never be made, not even by root.
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((work.Path() / "blocker" / "data").native()));
  LoggedRows log;
  EXPECT_EQ(FileAction::MoveFilesToTrash({work.Path() / "photo.jpg"}), 1000);
  if (oldData.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
  EXPECT_TRUE(fs::exists(work.Path() / "photo.jpg"));
  EXPECT_EQ(log.Take(), QStringList({QStringLiteral(
                            "!FileAction|ゴミ箱への移動に失敗しました -- err:can't get direction in the Trash:photo.jpg")}));
}

// The Trash as the user's command: every item that stays is told in one alert, each with the
// system's words (a read-only volume; a volume without a trash of its own whose items must be
// copied to the home trash, where a file-size limit stands in for a full disk), the others go,
// and nothing of the failed items is left in the trash.
TEST(MoveFilesToTrash, TheCommandTellsEveryItemThatStaysOnceWithTheSystemsReason) {
  struct Case {
    const char* name;
    bool readOnly;
    bool sizeLimit;
    int err;
  };
  const Case cases[] = {{"read-only volume", true, false, EROFS}, {"no room in the home trash", false, true, EFBIG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrashFixture f;
    TestSupport::ScopedTmpfs volume;
    if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    Touch(volume.Path() / "a.jpg", std::string(8192, 'a'));
    Touch(volume.Path() / "b.jpg", std::string(8192, 'b'));
    // A file where the volume's own trash would be: its items go to the home trash.
    Touch(volume.Path() / (".Trash-" + kUid));
    Touch(f.root / "free.jpg", "f");
    if (c.readOnly) { ASSERT_TRUE(volume.MakeReadOnly()); }
    TestSupport::ScopedDialogs dialogs;

    int code = 0;
    {
      std::optional<TestSupport::ScopedFileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(4096);
      code = FileAction::MoveFilesToTrashWithUI({volume.Path() / "a.jpg", f.root / "free.jpg", volume.Path() / "b.jpg"});
    }
    EXPECT_NE(code, 0);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("ゴミ箱への移動に失敗しました"));
    EXPECT_EQ(dialogs->alerts[0].explanation, QStringLiteral("2項目を処理できませんでした"));
    const QString reason = QStringLiteral(": ") + TextFileIO::ErrnoText(c.err);
    EXPECT_EQ(dialogs->alerts[0].items,
              QStringList({PathText(volume.Path() / "a.jpg") + reason, PathText(volume.Path() / "b.jpg") + reason}));
    EXPECT_EQ(Content(volume.Path() / "a.jpg"), std::string(8192, 'a'));
    EXPECT_EQ(Content(volume.Path() / "b.jpg"), std::string(8192, 'b'));
    EXPECT_FALSE(fs::exists(f.root / "free.jpg"));
    std::set<std::string> trashed;
    for (const auto& entry : fs::recursive_directory_iterator(f.Trash()))
      trashed.insert(entry.path().lexically_relative(f.Trash()).string());
    EXPECT_EQ(trashed, (std::set<std::string>{"files", "files/free.jpg", "info", "info/free.jpg.trashinfo"}));
  }
}

// A file system mounted outside the places where the desktop shows volumes (a tmpfs in a
// temporary folder): what is trashed there goes to its own trash, and the Trash folder lists it
// beside the home trash's items, also when made anew (a restart); taken back out or deleted
// there, it leaves the list; unmounted, its part of the list goes.
TEST(MoveFilesToTrash, TheTrashOfAnotherFileSystemIsListedWithTheHomeTrash) {
  TrashFixture f;
  std::optional<TestSupport::ScopedTmpfs> volume{std::in_place};
  if (!volume->Mounted()) GTEST_SKIP() << volume->WhyNot();
  const fs::path disk = volume->Path();
  // What else the machine has mounted, with trashes of its own, is no part of the test.
  TestSupport::OwnMountTable mounts({{disk, "tmpfs"}});
  Touch(f.root / "home.jpg", "h");
  for (const char* name : {"a.jpg", "b.jpg"}) Touch(disk / name, name);
  ASSERT_EQ(FileAction::MoveFilesToTrash({f.root / "home.jpg", disk / "a.jpg", disk / "b.jpg"}), 0);
  const fs::path diskTrash = disk / (".Trash-" + kUid) / "files";
  ASSERT_TRUE(fs::exists(diskTrash / "a.jpg"));

  const auto names = [](OrvelTrashFolder& trash) {
    std::vector<fs::path> items;
    for (int64_t i = 1; i <= trash.Count(); ++i) items.push_back(trash.GetContentsAtNum(i)->FolderItem());
    return items;
  };
  const fs::path homeItem = f.Trash() / "files" / "home.jpg";
  EXPECT_EQ(names(*MakeFile<OrvelTrashFolder>()), (std::vector<fs::path>{homeItem, diskTrash / "a.jpg", diskTrash / "b.jpg"}));

  auto trash = MakeFile<OrvelTrashFolder>();
  ASSERT_EQ(trash->Count(), 3);
  // Taken back to where it was, and the other one deleted for good.
  ASSERT_EQ(FileAction::MoveItem(diskTrash / "a.jpg", disk / "a.jpg"), 0);
  ASSERT_EQ(FileAction::DeleteFolder(diskTrash / "b.jpg", true), 0);
  EXPECT_TRUE(trash->Update());
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return names(*trash) == std::vector<fs::path>{homeItem}; }, 30000))
      << trash->Count();
  EXPECT_EQ(Content(disk / "a.jpg"), "a.jpg");

  Touch(disk / "c.jpg", "c");
  ASSERT_EQ(FileAction::MoveFilesToTrash({disk / "c.jpg"}), 0);
  EXPECT_TRUE(trash->Update());
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return trash->Count() == 2; }, 30000));
  volume.reset();
  mounts.Set({});
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(names(*trash), std::vector<fs::path>{homeItem});
}

// An item in a trash already (the home trash's, another volume's, or inside a trashed folder)
// stays where it is with its record, and the command tells why; the others still go.
TEST(MoveFilesToTrash, AnItemInATrashIsToldAndStaysWithItsRecord) {
  TrashFixture f;
  const fs::path volume = f.root / "vol";
  fs::create_directories(volume);
  FakeVolume fake(volume);
  Touch(f.root / "home.jpg", "h");
  fs::create_directories(f.root / "album");
  Touch(f.root / "album" / "inside.jpg", "i");
  Touch(volume / "disk.jpg", "d");
  ASSERT_EQ(FileAction::MoveFilesToTrash({f.root / "home.jpg", f.root / "album", volume / "disk.jpg"}), 0);
  const fs::path home = f.Trash();
  const fs::path disk = volume / (".Trash-" + kUid);
  const std::vector<fs::path> trashed = {home / "files" / "home.jpg", home / "files" / "album" / "inside.jpg",
                                         disk / "files" / "disk.jpg"};
  const auto records = [&] {
    std::set<std::string> found;
    for (const fs::path& info : {home / "info", disk / "info"})
      for (const auto& entry : fs::directory_iterator(info)) found.insert(entry.path().filename().native() + "=" + Content(entry.path()));
    return found;
  };
  const std::set<std::string> before = records();
  Touch(f.root / "free.jpg", "f");
  TestSupport::ScopedDialogs dialogs;
  LoggedRows log;

  std::vector<fs::path> asked = trashed;
  asked.push_back(f.root / "free.jpg");
  EXPECT_EQ(FileAction::MoveFilesToTrashWithUI(asked), 1000);
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  QStringList told;
  for (const fs::path& item : trashed) told << PathText(item) + QStringLiteral(": この項目は既にゴミ箱にあります");
  EXPECT_EQ(dialogs->alerts[0].items, told);
  const QStringList rows = log.Take().filter(QStringLiteral("!FileAction|"));
  EXPECT_EQ(rows, QStringList({QStringLiteral("!FileAction|ゴミ箱への移動に失敗しました -- err:already in the Trash:home.jpg"),
                               QStringLiteral("!FileAction|ゴミ箱への移動に失敗しました -- err:already in the Trash:inside.jpg"),
                               QStringLiteral("!FileAction|ゴミ箱への移動に失敗しました -- err:already in the Trash:disk.jpg")}));
  for (const fs::path& item : trashed) EXPECT_TRUE(fs::exists(item)) << item;
  EXPECT_TRUE(fs::exists(home / "files" / "free.jpg"));
  // The records of those that stayed are as they were; the one new record is free.jpg's.
  std::set<std::string> after = records();
  EXPECT_EQ(after.size(), before.size() + 1);
  for (const std::string& record : before) EXPECT_TRUE(after.contains(record)) << record;
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "files"), fs::directory_iterator()), 3);
}

// Taken back out of a trash by a move (the restore the program offers when an item is dragged
// out of the Trash, whichever way the move runs), an entry leaves its record; a copy, or an item
// taken out of a trashed folder, leaves the entry's record where it is.
TEST(MoveFilesToTrash, AnEntryMovedOutOfATrashTakesItsRecordAlong) {
  struct Case {
    const char* name;
    std::function<int(const fs::path& from, const fs::path& into)> move;
    bool recordGoes;
  };
  const Case cases[] = {
      {"moved", [](const fs::path& from, const fs::path& into) { return FileAction::MoveItem(from, into / from.filename()); }, true},
      {"dragged", [](const fs::path& from, const fs::path& into) { return CopyMoveTest::CopyMoveAndWait({from}, into, false, false, true); }, true},
      {"copied", [](const fs::path& from, const fs::path& into) { return CopyMoveTest::CopyMoveAndWait({from}, into, true, false, true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrashFixture f;
    Touch(f.root / "p.jpg", "p");
    fs::create_directories(f.root / "album");
    Touch(f.root / "album" / "inside.jpg", "i");
    ASSERT_EQ(FileAction::MoveFilesToTrash({f.root / "p.jpg", f.root / "album"}), 0);
    const fs::path back = f.root / "back";
    fs::create_directories(back);
    TestSupport::ScopedDialogs dialogs;

    EXPECT_EQ(c.move(f.Trash() / "files" / "p.jpg", back), 0);
    EXPECT_EQ(c.move(f.Trash() / "files" / "album" / "inside.jpg", back), 0);
    EXPECT_EQ(Content(back / "p.jpg"), "p");
    EXPECT_EQ(Content(back / "inside.jpg"), "i");
    EXPECT_EQ(fs::exists(f.Trash() / "info" / "p.jpg.trashinfo"), !c.recordGoes);
    EXPECT_TRUE(fs::exists(f.Trash() / "info" / "album.trashinfo"));
    EXPECT_TRUE(dialogs->alerts.empty());
  }
}
