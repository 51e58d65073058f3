#include "fileops/CopyMoveExecutor.h"

#include "CopyMoveTestSupport.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "fileops/InvalidParamException.h"
#include "fileops/FileOpsRegistration.h"
#include "files/OrvelFolder.h"
#include "support/LogCapture.h"
#include "support/ResourceLimits.h"
#include "support/TestSupport.h"
#include "fileops/SafeFileOps.h"
#include "support/StoppableBindfs.h"
#include "support/SyslogCapture.h"
#include "tasks/TaskMng.h"
#include "tasks/WinTaskViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace CopyMoveTest;
using FileOpsTest::Content;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;

namespace {

const QString kCR(QChar(13));

// The line an alert gives a failed item: its path and the system's words for err.
QString Told(const fs::path& item, int err) {
  return TextFileIO::PathText(item) + QStringLiteral(": ") + TextFileIO::ErrnoText(err);
}

class CopyMoveRun : public ::testing::Test {
 protected:
  CopyMoveRun() {
    fs::create_directories(src_);
    fs::create_directories(dst_);
  }

  // Empty source and destination folders, and no questions asked yet, for the next case.
  void StartCase() {
    fs::remove_all(src_);
    fs::remove_all(dst_);
    fs::create_directories(src_);
    fs::create_directories(dst_);
    script_.questions->asked.clear();
  }

  int Run(const std::vector<fs::path>& sources, bool isCopy, bool rename = false) {
    return CopyMoveAndWait(sources, dst_, isCopy, rename, true);
  }

  ScopedTempDir dir_;
  const fs::path src_ = dir_.Path() / "src";
  const fs::path dst_ = dir_.Path() / "dst";
  ScopedScript script_;
  TestSupport::SyslogCapture syslog_;
};


// A copy or move that was killed leaves hidden leftovers in the folder it went into: part of a
// file, a folder's half-built tree. The next copy or move into that folder removes them, and
// what a running writer has there stays.
TEST_F(CopyMoveRun, WhatKilledCopiesLeftGoesWithTheNextCopyOrMoveIntoTheFolder) {
  const auto [partFile, partTree, running] = FileOpsTest::LeftoversOfAKilledCopy();
  ASSERT_FALSE(partFile.empty());
  struct Case {
    const char* name;
    bool isCopy;
    bool folder;
  } const cases[] = {
      {"copy of a file", true, false},
      {"copy of a folder", true, true},
      {"move of a file", false, false},
      {"move of a folder", false, true},
  };
  for (const Case& c : cases) {
    StartCase();
    const fs::path item = src_ / (c.folder ? "album" : "photo.jpg");
    if (c.folder) {
      fs::create_directories(item);
      Touch(item / "photo.jpg", "photo");
    } else {
      Touch(item, "photo");
    }
    Touch(dst_ / partFile, "part of a photo");
    fs::create_directories(dst_ / partTree / "item");
    Touch(dst_ / partTree / "item" / "photo.jpg", "part");
    Touch(dst_ / running, "being written");

    EXPECT_EQ(Run({item}, c.isCopy), 0) << c.name;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dst_)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{item.filename().string(), running})) << c.name;
  }
}

TEST_F(CopyMoveRun, ItemsDroppedOntoTheirOwnFolder) {
  Touch(src_ / "photo.jpg", "p");
  Touch(src_ / "notes", "n");
  const auto before = Snapshot(dir_.Path());
  EXPECT_EQ(CopyMoveAndWait({src_ / "photo.jpg", src_ / "notes"}, src_, false, false, true), 7);
  EXPECT_TRUE(script_.dialogs->alerts.empty());
  EXPECT_EQ(Snapshot(dir_.Path()), before);

  // With the rename flag (a copy within the folder) the copies get free names, without a question.
  Touch(src_ / "photo_2.jpg", "old");
  EXPECT_EQ(CopyMoveAndWait({src_ / "photo.jpg", src_ / "notes"}, src_, true, true, true), 0);
  EXPECT_EQ(Content(src_ / "photo_3.jpg"), "p");
  EXPECT_EQ(Content(src_ / "notes_2"), "n");
  EXPECT_EQ(Content(src_ / "photo_2.jpg"), "old");
  EXPECT_TRUE(script_.questions->asked.empty());
  EXPECT_TRUE(script_.dialogs->alerts.empty());
}

TEST_F(CopyMoveRun, RefusedRequestsDoNothingAndNameTheLastRefusal) {
  fs::create_directories(src_ / "b" / "inner");
  Touch(src_ / "b" / "inner" / "f", "f");
  Touch(src_ / "x.jpg");
  fs::create_directories(src_ / "Trip");
  Touch(dst_ / "Trip", "a file where the folder is to go");
  const auto before = Snapshot(dir_.Path());

  // A folder dropped onto itself lies inside itself.
  EXPECT_EQ(CopyMoveAndWait({src_ / "b"}, src_ / "b", false, false, true), 8);
  EXPECT_EQ(script_.dialogs->AlertMessages(),
            QStringList{QStringLiteral("移動に失敗しました") + kCR +
                                 QStringLiteral("移動/コピー先のフォルダ「b」は移動/コピーしようとしているフォルダ「b」の内部にあります。\n"
                                                "自分自身の中に移動することはできません。")});
  EXPECT_EQ(Snapshot(dir_.Path()), before);

  // The first source could go, the second cannot: neither is handled.
  script_.dialogs->alerts.clear();
  EXPECT_EQ(Run({src_ / "x.jpg", src_ / "Trip"}, true), 10);
  EXPECT_EQ(script_.dialogs->AlertMessages(),
            QStringList{QStringLiteral("コピーに失敗しました") + kCR +
                                 QStringLiteral("dstにはTripという名前の項目が既にあります。")});
  EXPECT_EQ(Snapshot(dir_.Path()), before);

  // No sources at all: the general error, told with the engine's reason.
  script_.dialogs->alerts.clear();
  EXPECT_EQ(Run({}, true), 1000);
  ASSERT_EQ(script_.dialogs->alerts.size(), 1u);
  EXPECT_EQ(script_.dialogs->alerts[0].message, QStringLiteral("コピーに失敗しました"));
  EXPECT_EQ(script_.dialogs->alerts[0].explanation, QStringLiteral("CopyMoveExecutor: no actions"));

  // Without the show flag the code comes back silently.
  script_.dialogs->alerts.clear();
  EXPECT_EQ(CopyMoveAndWait({}, dst_, true, false, false), 1000);
  EXPECT_TRUE(script_.dialogs->alerts.empty());
}

TEST_F(CopyMoveRun, FileMeetingAFileByAnswer) {
  struct Case {
    const char* method;
    bool isCopy;
    bool oldTaken;  // photo_old.jpg already there
    std::map<std::string, std::string> dst;
    bool sourceStays;
  };
  const Case cases[] = {
      {"keepboth", false, false, {{"photo.jpg", "new"}, {"photo_old.jpg", "old"}}, false},
      {"keepboth", true, true, {{"photo.jpg", "new"}, {"photo_old.jpg", "older"}, {"photo_old2.jpg", "old"}}, true},
      {"replace", false, false, {{"photo.jpg", "new"}}, false},
      {"replace", true, true, {{"photo.jpg", "new"}, {"photo_old.jpg", "older"}}, true},
      {"skip", false, false, {{"photo.jpg", "old"}}, true},
      {"SKIP", true, false, {{"photo.jpg", "old"}}, true},  // methods ignore letter case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.isCopy ? " copy" : " move"));
    StartCase();
    Touch(src_ / "photo.jpg", "new");
    Touch(dst_ / "photo.jpg", "old");
    if (c.oldTaken) Touch(dst_ / "photo_old.jpg", "older");
    script_.questions->script = {Answer(c.method)};

    EXPECT_EQ(Run({src_ / "photo.jpg"}, c.isCopy), 0);
    EXPECT_EQ(Snapshot(dst_), c.dst);
    EXPECT_EQ(fs::exists(src_ / "photo.jpg"), c.sourceStays);
    ASSERT_EQ(script_.questions->asked.size(), 1u);
    EXPECT_EQ(script_.questions->asked[0].dest, dst_ / "photo.jpg");
    EXPECT_EQ(script_.questions->asked[0].isCopy, c.isCopy);
  }
  EXPECT_TRUE(script_.dialogs->alerts.empty());
}

TEST_F(CopyMoveRun, ItemsListedInTheTargetsHiddenFileAreAskedAbout) {
  // The target folder's .hidden lists the user's own x.jpg: meeting it is a question like any
  // other, and only "replace" lets the old one go.
  struct Case {
    const char* method;
    const char* kept;
    bool sourceStays;
  };
  const Case cases[] = {{"skip", "old", true}, {"replace", "new", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    StartCase();
    Touch(src_ / "x.jpg", "new");
    Touch(dst_ / "x.jpg", "old");
    Touch(dst_ / ".hidden", "x.jpg\n");
    script_.questions->script = {Answer(c.method)};
    EXPECT_EQ(Run({src_ / "x.jpg"}, false), 0);
    EXPECT_EQ(script_.questions->AskedNames(), std::vector<std::string>{"x.jpg"});
    EXPECT_EQ(Content(dst_ / "x.jpg"), c.kept);
    EXPECT_EQ(fs::exists(src_ / "x.jpg"), c.sourceStays);
    EXPECT_FALSE(fs::exists(dst_ / "x_old.jpg"));
  }
}

TEST_F(CopyMoveRun, SkippedHiddenSourcesAreReported) {
  Touch(src_ / ".DS_Store", "new hidden");
  Touch(src_ / "a.jpg", "a");
  Touch(dst_ / ".DS_Store", "old hidden");
  CopyMoveExecutor executor({std::make_shared<CopyMoveAction>(src_ / ".DS_Store", dst_ / ".DS_Store", true),
                             std::make_shared<CopyMoveAction>(src_ / "a.jpg", dst_ / "a.jpg", true)});
  ASSERT_TRUE(executor.AskResolveCollision());
  EXPECT_TRUE(script_.questions->asked.empty());
  EXPECT_EQ(executor.Execute(), 0);
  EXPECT_EQ(Content(dst_ / ".DS_Store"), "old hidden");
  EXPECT_EQ(Content(dst_ / "a.jpg"), "a");
  ASSERT_EQ(executor.GetSkipped().size(), 1u);
  EXPECT_EQ(executor.GetSkipped()[0]->GetSource(), src_ / ".DS_Store");
  const QString line = QStringLiteral("CopyMoveExecutor.Execute: skipped %1, an item is already at %2")
                           .arg(QString::fromStdString((src_ / ".DS_Store").string()),
                                QString::fromStdString((dst_ / ".DS_Store").string()));
  EXPECT_TRUE(syslog_.Lines().contains(line));
}

TEST_F(CopyMoveRun, ACopyWhoseSourceWentAwayNamesIt) {
  Touch(src_ / "a.jpg", "a");
  Touch(src_ / "b.jpg", "b");
  Touch(dst_ / "a.jpg", "old");
  script_.questions->script = {Answer("skip")};
  script_.questions->onAsk = [this] { fs::remove(src_ / "b.jpg"); };
  EXPECT_EQ(Run({src_ / "a.jpg", src_ / "b.jpg"}, true), 1);
  EXPECT_EQ(script_.dialogs->AlertMessages(), QStringList{QStringLiteral("コピーに失敗しました")});
  EXPECT_EQ(script_.dialogs->alerts[0].explanation, Told(src_ / "b.jpg", ENOENT));
  EXPECT_EQ(Snapshot(dst_), (std::map<std::string, std::string>{{"a.jpg", "old"}}));
}

TEST_F(CopyMoveRun, MergeAsksFoldersFirstAndPassesHiddenFilesOver) {
  // src/A: sub/x.jpg, y.jpg, .DS_Store, new.jpg, Fresh/z.jpg; dst/A: sub/x.jpg, y.jpg, .DS_Store.
  fs::create_directories(src_ / "A" / "sub");
  fs::create_directories(src_ / "A" / "Fresh");
  fs::create_directories(src_ / "B");
  fs::create_directories(dst_ / "A" / "sub");
  fs::create_directories(dst_ / "B");
  Touch(src_ / "A" / "sub" / "x.jpg", "new x");
  Touch(src_ / "A" / "y.jpg", "new y");
  Touch(src_ / "A" / ".DS_Store", "new hidden");
  Touch(src_ / "A" / "new.jpg", "new");
  Touch(src_ / "A" / "Fresh" / "z.jpg", "z");
  Touch(src_ / "B" / "b.jpg", "b");
  Touch(src_ / "c.jpg", "new c");
  Touch(dst_ / "A" / "sub" / "x.jpg", "old x");
  Touch(dst_ / "A" / "y.jpg", "old y");
  Touch(dst_ / "A" / ".DS_Store", "old hidden");
  Touch(dst_ / "B" / "b.jpg", "old b");
  Touch(dst_ / "c.jpg", "old c");

  // A: merge for all folders (B too, without a question); the files are still asked, in order.
  // Answers for x.jpg, y.jpg, b.jpg and c.jpg follow.
  script_.questions->script = {Answer("merge", true), Answer("replace"), Answer("skip"), Answer("skip"),
                               Answer("replace")};
  EXPECT_EQ(Run({src_ / "A", src_ / "B", src_ / "c.jpg"}, false), 0);
  EXPECT_EQ(script_.questions->AskedNames(), (std::vector<std::string>{"A", "x.jpg", "y.jpg", "b.jpg", "c.jpg"}));

  EXPECT_EQ(Snapshot(dst_), (std::map<std::string, std::string>{{"A", "dir"},
                                                                {"A/.DS_Store", "old hidden"},
                                                                {"A/Fresh", "dir"},
                                                                {"A/Fresh/z.jpg", "z"},
                                                                {"A/new.jpg", "new"},
                                                                {"A/sub", "dir"},
                                                                {"A/sub/x.jpg", "new x"},
                                                                {"A/y.jpg", "old y"},
                                                                {"B", "dir"},
                                                                {"B/b.jpg", "old b"},
                                                                {"c.jpg", "new c"}}));
  // What was moved left its folders; what was skipped keeps them.
  EXPECT_EQ(Snapshot(src_), (std::map<std::string, std::string>{{"A", "dir"},
                                                                {"A/.DS_Store", "new hidden"},
                                                                {"A/y.jpg", "new y"},
                                                                {"B", "dir"},
                                                                {"B/b.jpg", "b"}}));
}

TEST_F(CopyMoveRun, MergeMoveRemovesOnlyFoldersLeftWithoutAnyEntry) {
  fs::create_directories(src_ / "A" / "sub");
  fs::create_directories(dst_ / "A" / "sub");
  Touch(src_ / "A" / ".hiddenOnly", "h");
  Touch(src_ / "A" / "sub" / "x.jpg", "x");
  Touch(dst_ / "A" / ".hiddenOnly", "dest h");
  script_.questions->script = {Answer("merge")};
  EXPECT_EQ(Run({src_ / "A"}, false), 0);
  EXPECT_EQ(Snapshot(src_), (std::map<std::string, std::string>{{"A", "dir"}, {"A/.hiddenOnly", "h"}}));
  EXPECT_EQ(Content(dst_ / "A" / "sub" / "x.jpg"), "x");
  EXPECT_EQ(Content(dst_ / "A" / ".hiddenOnly"), "dest h");
}

TEST_F(CopyMoveRun, ApplyToAllAnswersTheFollowingFiles) {
  Touch(src_ / "a.jpg", "a");
  Touch(src_ / "b.jpg", "b");
  Touch(src_ / "c.jpg", "c");
  Touch(dst_ / "a.jpg");
  Touch(dst_ / "b.jpg");
  Touch(dst_ / "c.jpg");
  script_.questions->script = {Answer("keepboth"), Answer("replace", true)};
  EXPECT_EQ(Run({src_ / "a.jpg", src_ / "b.jpg", src_ / "c.jpg"}, true), 0);
  EXPECT_EQ(script_.questions->AskedNames(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(Content(dst_ / "c.jpg"), "c");
  EXPECT_FALSE(fs::exists(dst_ / "c_old.jpg"));
  EXPECT_TRUE(fs::exists(dst_ / "a_old.jpg"));
}

TEST_F(CopyMoveRun, CancellingAQuestionDoesNothing) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    Touch(src_ / name, "new");
    Touch(dst_ / name, "old");
  }
  const auto before = Snapshot(dir_.Path());
  script_.questions->script = {Answer("replace"), Cancelled(), Answer("replace")};
  EXPECT_EQ(Run({src_ / "a.jpg", src_ / "b.jpg", src_ / "c.jpg"}, false), 999);
  EXPECT_EQ(script_.questions->asked.size(), 2u);
  EXPECT_TRUE(script_.dialogs->alerts.empty());
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

TEST_F(CopyMoveRun, NoFreeOldNameCannotBeWritten) {
  Touch(src_ / "photo.jpg", "new");
  Touch(dst_ / "photo.jpg", "old");
  Touch(dst_ / "photo_old.jpg");
  for (int n = 2; n <= 999; ++n) Touch(dst_ / ("photo_old" + std::to_string(n) + ".jpg"));
  script_.questions->script = {Answer("keepboth")};
  EXPECT_EQ(Run({src_ / "photo.jpg"}, true), 6);
  // Every "_old" name is taken: the item that could not move aside is named.
  EXPECT_EQ(script_.dialogs->AlertMessages(), QStringList{QStringLiteral("コピーに失敗しました")});
  EXPECT_EQ(script_.dialogs->alerts[0].explanation, Told(dst_ / "photo.jpg", EEXIST));
  EXPECT_EQ(Content(dst_ / "photo.jpg"), "old");
}

TEST_F(CopyMoveRun, AFailingStepIsToldAndTheRunGoesOnEveryStepLogged) {
  // Also the rows the log window took while the run was waited for.
  TestSupport::LogCapture rows;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}) Touch(src_ / name, name);
  Touch(dst_ / "1.jpg", "old");
  // While the first collision is asked about, the third source disappears.
  script_.questions->script = {Answer("keepboth")};
  script_.questions->onAsk = [this] { fs::remove(src_ / "3.jpg"); };
  std::vector<fs::path> sources;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}) sources.push_back(src_ / name);

  EXPECT_EQ(Run(sources, false), 1);
  EXPECT_EQ(Snapshot(dst_), (std::map<std::string, std::string>{{"1.jpg", "1.jpg"},
                                                                {"1_old.jpg", "old"},
                                                                {"2.jpg", "2.jpg"},
                                                                {"4.jpg", "4.jpg"},
                                                                {"5.jpg", "5.jpg"}}));
  EXPECT_TRUE(fs::is_empty(src_));
  // The message names the item that went away.
  EXPECT_EQ(script_.dialogs->AlertMessages(), QStringList{QStringLiteral("移動に失敗しました")});
  EXPECT_EQ(script_.dialogs->alerts[0].explanation, Told(src_ / "3.jpg", ENOENT));

  const QString s = QString::fromStdString(src_.string());
  const QString d = QString::fromStdString(dst_.string());
  QStringList logged = rows.Take();
  // The engine's rows and its telling; the workers that run it log their own comings and goings.
  logged.removeIf([](const QString& row) {
    const QString sender = row.section(u'|', 0, 0).remove(u'!');
    return !sender.startsWith(QStringLiteral("CopyMoveExecutor")) && sender != QStringLiteral("移動");
  });
  EXPECT_EQ(logged, (QStringList{
                             QStringLiteral("CopyMoveExecutor.Execute|Move : %1/1.jpg -> %2/1.jpg : collision:keepboth").arg(s, d),
                             QStringLiteral("CopyMoveExecutor.Execute|Move : %1/2.jpg -> %2/2.jpg : ").arg(s, d),
                             QStringLiteral("CopyMoveExecutor.Execute|Move : %1/3.jpg -> %2/3.jpg : ").arg(s, d),
                             QStringLiteral("CopyMoveExecutor.Execute|Move : %1/4.jpg -> %2/4.jpg : ").arg(s, d),
                             QStringLiteral("CopyMoveExecutor.Execute|Move : %1/5.jpg -> %2/5.jpg : ").arg(s, d),
                             QStringLiteral("!CopyMoveExecutor.Execute|Action Failed"),
                             QStringLiteral("!移動|") + Told(src_ / "3.jpg", ENOENT),
                         }))
      << logged.join(u'\n').toStdString();
}

// A copy or a move that the system refuses part-way (a read-only folder; a write that finds no
// room, for which a file-size limit stands in) does every item it can and ends with one alert
// that names each item it could not do, where it failed, with the system's words. An item not
// done leaves no part of a copy, no hidden temporary, and its source where it was.
TEST_F(CopyMoveRun, ASystemRefusalIsToldOnceForEveryItemNotDoneAndTheOthersAreDone) {
  enum class Place { Disk, Volume };
  struct Case {
    const char* name;
    bool isCopy;
    Place from;  // where the sources lie: src_ or the volume (a move from it crosses devices)
    Place to;
    bool readOnly;  // the volume is read-only
    bool sizeLimit;
    const char* item;  // the first source
    std::vector<std::string> told;  // the items named: below the destination, or "from:" + source
    int err;
  };
  const Case cases[] = {
      {"copy into a read-only folder", true, Place::Disk, Place::Volume, true, false, "a.jpg", {"a.jpg", "b.jpg"}, EROFS},
      {"move into a read-only folder", false, Place::Disk, Place::Volume, true, false, "a.jpg", {"a.jpg", "b.jpg"}, EROFS},
      {"move out of a read-only folder", false, Place::Volume, Place::Disk, true, false, "a.jpg",
       {"from:a.jpg", "from:b.jpg"}, EROFS},
      {"move of a folder out of a read-only folder", false, Place::Volume, Place::Disk, true, false, "Trip",
       {"from:Trip", "from:b.jpg"}, EROFS},
      {"copy without room", true, Place::Disk, Place::Disk, false, true, "a.jpg", {"a.jpg"}, EFBIG},
      {"copy of a folder without room", true, Place::Disk, Place::Disk, false, true, "Trip", {"Trip/big.jpg"}, EFBIG},
      {"move across devices without room", false, Place::Volume, Place::Disk, false, true, "a.jpg", {"a.jpg"}, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase();
    script_.dialogs->alerts.clear();
    TestSupport::ScopedTmpfs volume;
    if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    const fs::path from = c.from == Place::Volume ? volume.Path() : src_;
    const fs::path to = c.to == Place::Volume ? volume.Path() : dst_;
    Touch(from / "a.jpg", std::string(8192, 'a'));
    fs::create_directories(from / "Trip");
    Touch(from / "Trip" / "small.jpg", "s");
    Touch(from / "Trip" / "big.jpg", std::string(8192, 'b'));
    Touch(from / "b.jpg", "b");
    if (c.readOnly) { ASSERT_TRUE(volume.MakeReadOnly()); }
    const auto folders = {src_, dst_, volume.Path()};
    std::vector<std::map<std::string, std::string>> before;
    for (const fs::path& folder : folders) before.push_back(Snapshot(folder));

    int code = 0;
    {
      std::optional<TestSupport::ScopedFileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(4096);
      code = CopyMoveAndWait({from / c.item, from / "b.jpg"}, to, c.isCopy, false, true);
    }
    EXPECT_EQ(code, c.readOnly && !c.isCopy && c.from == Place::Volume ? 6 : 1000);
    ASSERT_EQ(script_.dialogs->alerts.size(), 1u);
    const AlertRequest& alert = script_.dialogs->alerts[0];
    EXPECT_EQ(alert.message, c.isCopy ? QStringLiteral("コピーに失敗しました") : QStringLiteral("移動に失敗しました"));
    QStringList told;
    for (const std::string& item : c.told)
      told << (item.rfind("from:", 0) == 0 ? Told(from / item.substr(5), c.err) : Told(to / item, c.err));
    EXPECT_EQ(alert.items.isEmpty() ? QStringList{alert.explanation} : alert.items, told);
    // What was not done is where it was; b.jpg, when it is not told, was done.
    const bool bDone = c.told.size() == 1;
    std::vector<std::map<std::string, std::string>> expected = before;
    if (bDone) {
      expected[c.to == Place::Volume ? 2 : 1]["b.jpg"] = "b";
      if (!c.isCopy) expected[c.from == Place::Volume ? 2 : 0].erase("b.jpg");
    }
    size_t i = 0;
    for (const fs::path& folder : folders) EXPECT_EQ(Snapshot(folder), expected[i++]) << folder;
  }
}

// A step that fails changes nothing: an item set aside at the destination for it takes its name
// back, and a move whose source cannot be taken away is refused before anything, without a
// question.
TEST_F(CopyMoveRun, AFailedStepPutsBackWhatItSetAsideAndAnUnmovableSourceIsRefusedFirst) {
  struct Case {
    const char* name;
    const char* method;
    bool isCopy;
    bool readOnlySource;  // the source lies on a read-only volume; else no room for the copy
  };
  const Case cases[] = {
      {"copy, keep both, no room", "keepboth", true, false},
      {"copy, replace, no room", "replace", true, false},
      {"move, keep both, read-only source", "keepboth", false, true},
      {"move, replace, read-only source", "replace", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase();
    script_.dialogs->alerts.clear();
    TestSupport::ScopedTmpfs volume;
    if (c.readOnlySource && !volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    const fs::path from = c.readOnlySource ? volume.Path() : src_;
    Touch(from / "img0009.jpg", std::string(8192, 'n'));
    Touch(dst_ / "img0009.jpg", "old");
    if (c.readOnlySource) { ASSERT_TRUE(volume.MakeReadOnly()); }
    const auto folders = {from, dst_};
    std::vector<std::map<std::string, std::string>> before;
    for (const fs::path& folder : folders) before.push_back(Snapshot(folder));
    script_.questions->script = {Answer(c.method)};

    {
      std::optional<TestSupport::ScopedFileSizeLimit> limit;
      if (!c.readOnlySource) limit.emplace(4096);
      EXPECT_NE(Run({from / "img0009.jpg"}, c.isCopy), 0);
    }
    EXPECT_EQ(script_.questions->asked.size(), c.readOnlySource ? 0u : 1u);
    ASSERT_EQ(script_.dialogs->alerts.size(), 1u);
    EXPECT_EQ(script_.dialogs->alerts[0].explanation,
              c.readOnlySource ? Told(from / "img0009.jpg", EROFS) : Told(dst_ / "img0009.jpg", EFBIG));
    size_t i = 0;
    for (const fs::path& folder : folders) EXPECT_EQ(Snapshot(folder), before[i++]) << folder;
  }
}

TEST_F(CopyMoveRun, MoveAcrossDevicesLeavesEverythingAtTheDestination) {
  QTemporaryDir shm(QStringLiteral("/dev/shm/orvel-test-XXXXXX"));
  struct stat a {}, b {};
  if (!shm.isValid() || ::stat(shm.path().toLocal8Bit().constData(), &a) != 0 || ::stat(dst_.c_str(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second device for the test";
  const fs::path other = shm.path().toStdString();
  fs::create_directories(other / "Trip" / "day1");
  Touch(other / "Trip" / "day1" / "a.jpg", "a");
  Touch(other / "Trip" / ".hidden-note", "h");
  fs::create_symlink("day1/a.jpg", other / "Trip" / "link");
  Touch(other / "single.jpg", "s");
  const auto tree = Snapshot(other);

  EXPECT_EQ(Run({other / "Trip", other / "single.jpg"}, false), 0);
  EXPECT_EQ(Snapshot(dst_), tree);
  EXPECT_TRUE(fs::is_empty(other));
  EXPECT_TRUE(fs::is_symlink(dst_ / "Trip" / "link"));
}

TEST_F(CopyMoveRun, ItemOperations) {
  CopyMoveExecutor executor(std::make_shared<CopyMoveAction>(src_, dst_ / "src", true));
  // RenameOldItem: "_old" before the last ".", folders alike.
  struct RenameCase {
    const char* name;
    const char* renamed;
    bool folder;
  };
  const RenameCase renames[] = {{"photo.jpg", "photo_old.jpg", false},
                                {"Trip", "Trip_old", true},
                                {"a.b.c", "a.b_old.c", false},
                                {".notes", "_old.notes", false}};
  for (const RenameCase& c : renames) {
    if (c.folder) fs::create_directories(dst_ / c.name);
    else Touch(dst_ / c.name);
    EXPECT_EQ(executor.RenameOldItem(dst_ / c.name), dst_ / c.renamed) << c.name;
    EXPECT_FALSE(fs::exists(dst_ / c.name)) << c.name;
  }
  Touch(dst_ / "photo.jpg");
  EXPECT_EQ(executor.RenameOldItem(dst_ / "photo.jpg"), dst_ / "photo_old2.jpg");
  EXPECT_EQ(executor.RenameOldItem(dst_ / "missing.jpg"), fs::path());

  // MkDir: nil 2, existing folder 0 (used as it is), existing file 4, new folder 0.
  EXPECT_EQ(executor.MkDir(fs::path()), 2);
  EXPECT_EQ(executor.MkDir(dst_ / "Trip_old"), 0);
  EXPECT_EQ(executor.MkDir(dst_ / "photo_old.jpg"), 4);
  EXPECT_EQ(executor.MkDir(dst_ / "made"), 0);
  EXPECT_TRUE(fs::is_directory(dst_ / "made"));

  // CopyMoveItem: missing source 1, taken destination 4; a tree copy keeps links and leaves no
  // temporary items behind.
  EXPECT_EQ(executor.CopyMoveItem(src_ / "nothing", dst_ / "x", true), 1);
  Touch(src_ / "f.jpg");
  EXPECT_EQ(executor.CopyMoveItem(src_ / "f.jpg", dst_ / "made", false), 4);
  fs::create_directories(src_ / "tree" / "deep");
  Touch(src_ / "tree" / "deep" / "a", "a");
  fs::last_write_time(src_ / "tree" / "deep", fs::last_write_time(src_ / "tree" / "deep") - std::chrono::hours(5));
  fs::create_symlink("deep/a", src_ / "tree" / "link");
  const auto before = Snapshot(dst_);
  EXPECT_EQ(executor.CopyMoveItem(src_ / "tree", dst_ / "copied", true), 0);
  EXPECT_EQ(Snapshot(dst_ / "copied"), Snapshot(src_ / "tree"));
  EXPECT_EQ(fs::last_write_time(dst_ / "copied" / "deep"), fs::last_write_time(src_ / "tree" / "deep"));
  auto after = Snapshot(dst_);
  for (auto it = after.begin(); it != after.end();)
    it = it->first.rfind("copied", 0) == 0 ? after.erase(it) : std::next(it);
  EXPECT_EQ(after, before);

  // IsFolderEmpty and DeleteEmptyFolder: only invisible files, at any depth, count as empty.
  fs::create_directories(dst_ / "E" / "inner");
  Touch(dst_ / "E" / ".DS_Store");
  Touch(dst_ / "E" / "inner" / ".DS_Store");
  EXPECT_TRUE(executor.IsFolderEmpty(dst_ / "E"));
  Touch(dst_ / "E" / "inner" / "seen.jpg");
  EXPECT_FALSE(executor.IsFolderEmpty(dst_ / "E"));
  EXPECT_FALSE(executor.IsFolderEmpty(dst_ / "E" / ".DS_Store"));
  EXPECT_EQ(executor.DeleteEmptyFolder(dst_ / "E"), 2);
  EXPECT_TRUE(fs::exists(dst_ / "E" / "inner" / "seen.jpg"));
  fs::remove(dst_ / "E" / "inner" / "seen.jpg");
  EXPECT_EQ(executor.DeleteEmptyFolder(dst_ / "E"), 0);
  EXPECT_FALSE(fs::exists(dst_ / "E"));

  // DeleteItem: missing 1; a link to a folder is removed, its target kept.
  EXPECT_EQ(executor.DeleteItem(dst_ / "E"), 1);
  fs::create_directory_symlink(src_ / "tree", dst_ / "tolink");
  EXPECT_EQ(executor.DeleteItem(dst_ / "tolink"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst_ / "tolink")));
  EXPECT_TRUE(fs::exists(src_ / "tree" / "deep" / "a"));
  EXPECT_EQ(executor.DeleteItem(dst_ / "copied"), 0);
  EXPECT_FALSE(fs::exists(dst_ / "copied"));
}

TEST(CopyMoveExecutor, ConstructorRefusesEmptyOrMixedSteps) {
  ScopedTempDir dir;
  Touch(dir.Path() / "a");
  Touch(dir.Path() / "b");
  auto copy = std::make_shared<CopyMoveAction>(dir.Path() / "a", dir.Path() / "a2", true);
  auto move = std::make_shared<CopyMoveAction>(dir.Path() / "b", dir.Path() / "b2", false);
  EXPECT_THROW(CopyMoveExecutor(std::vector<std::shared_ptr<CopyMoveAction>>{}), InvalidParamException);
  EXPECT_THROW(CopyMoveExecutor(std::vector<std::shared_ptr<CopyMoveAction>>{copy, move}), InvalidParamException);
  CopyMoveExecutor one(move);
  EXPECT_EQ(one.GetActions().size(), 1u);
  EXPECT_EQ(one.GetLastAction(), nullptr);
}

TEST(CopyMoveExecutor, IsTheFolderModelsDropEngine) {
  ScopedTempDir dir;
  ScopedScript script;
  fs::create_directories(dir.Path() / "target");
  Touch(dir.Path() / "a.jpg", "a");
  const ServiceScope services = FileOpsRegistration::InstallServices();
  auto folder = MakeFile<OrvelFolder>(dir.Path() / "target");
  const int code = folder->MoveFInto({dir.Path() / "a.jpg"});
  EXPECT_EQ(code, 0);
  // Carried out on a worker: the run is over once the source has gone.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return !fs::exists(dir.Path() / "a.jpg"); }));
  EXPECT_EQ(Content(dir.Path() / "target" / "a.jpg"), "a");
  EXPECT_FALSE(fs::exists(dir.Path() / "a.jpg"));  // no Ctrl held: a move
}

// The progress window of the engine's workers, once it shows.
WinTaskViewer* ProgressWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* viewer = dynamic_cast<WinTaskViewer*>(window); viewer && viewer->isVisible()) return viewer;
  return nullptr;
}

// A copy or a move onto a share whose server stopped answering is carried out on the engine's
// worker: the drop returns, the main thread goes on while the run waits on the share, the run
// shows in the progress window, and its stop ends it once the share answers, with nothing left
// there and the source where it was. With the share answering, a copy there lands whole.
TEST(CopyMoveOnAShare, TheMainThreadGoesOnWhileTheRunWaitsAndAStoppedRunLeavesNothing) {
  ScopedTempDir dir;
  const fs::path served = dir.Path() / "served", share = dir.Path() / "share", local = dir.Path() / "local";
  fs::create_directories(served / "in");
  fs::create_directories(local);
  Touch(local / "a.jpg", std::string(1 << 20, 'a'));
  TestSupport::StoppableBindfs fuse(served, share);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  ScopedScript script;
  const ServiceScope services = FileOpsRegistration::InstallServices();
  const auto into = MakeFile<OrvelFolder>(share / "in");

  for (const bool isCopy : {false, true}) {
    SCOPED_TRACE(isCopy ? "copy" : "move");
    auto ended = std::make_shared<std::optional<int>>();
    bool rescued = false;
    bool answered = false;
    bool shown = false;
    fuse.Stop();
    {
      TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(60));
      // As the folder model's drop hands it over (its Ctrl read), with the run's end heard.
      EXPECT_EQ(CopyMoveExecutor::CopyMove({local / "a.jpg"}, share / "in", isCopy, false, true,
                                           [ended](int code) { *ended = code; }),
                0);
      // The main thread answers a timer while the run waits on the share.
      EXPECT_TRUE(TestSupport::PumpUntil([] { return TestSupport::AThreadWaitsInAFileLook(); }, 20000));
      bool ticked = false;
      QTimer::singleShot(0, [&] { ticked = true; });
      answered = TestSupport::PumpUntil([&] { return ticked; }) && !ended->has_value();
      // The run shows in the progress window; its stop is asked there.
      WinTaskViewer* window = nullptr;
      shown = TestSupport::PumpUntil([&] {
        window = ProgressWindow();
        return window && window->PBCancel(0) && !window->ActiveTasks().empty() &&
               !window->ActiveTasks().front()->IsFinished();
      }, 20000);
      if (shown) {
        EXPECT_EQ(window->STTaskName(0)->text(), isCopy ? QStringLiteral("コピー") : QStringLiteral("移動"));
        window->PBCancel(0)->click();
      }
      EXPECT_FALSE(ended->has_value());
      dog.End();
      rescued = dog.Fired();
    }
    fuse.Go();
    EXPECT_FALSE(rescued) << "the main thread waited on the stopped share";
    EXPECT_TRUE(answered);
    EXPECT_TRUE(shown) << "no progress window showed the run";
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return ended->has_value(); }, 30000));
    EXPECT_EQ(**ended, 999);
    EXPECT_TRUE(fs::is_empty(served / "in")) << "a stopped run left something on the share";
    EXPECT_EQ(Content(local / "a.jpg"), std::string(1 << 20, 'a'));
    EXPECT_TRUE(script.dialogs->alerts.empty());
  }

  // The share answering: the copy lands whole.
  EXPECT_EQ(CopyMoveAndWait({local / "a.jpg"}, share / "in", true, false, true), 0);
  EXPECT_EQ(Content(served / "in" / "a.jpg"), std::string(1 << 20, 'a'));
  EXPECT_TRUE(script.dialogs->alerts.empty());
}

// A stop asked while a file is copied ends that copy at its next piece, with nothing left of it
// (a folder's copy, built aside, goes whole as after any failure of one of its files); one asked
// before the steps begins none of them, and the run ends as stopped.
TEST(CopyMoveStop, AStoppedCopyLeavesNothingHalf) {
  ScopedTempDir dir;
  const fs::path from = dir.Path() / "from", to = dir.Path() / "to";
  fs::create_directories(from / "album");
  Touch(from / "big.jpg", std::string(3 << 20, 'b'));
  Touch(from / "album" / "one.jpg", "1");
  fs::create_directories(to);

  int64_t pieces = 0;
  EXPECT_EQ(SafeFileOps::CopyItem(from / "big.jpg", to / "big.jpg",
                                  [&](int64_t) {
                                    ++pieces;
                                    return false;
                                  }),
            ECANCELED);
  EXPECT_EQ(pieces, 1);
  EXPECT_TRUE(fs::is_empty(to));

  for (const fs::path& item : {from / "big.jpg", from / "album"}) {
    SCOPED_TRACE(item.filename().string());
    const auto progress = std::make_shared<CopyMoveExecutor::Progress>();
    progress->stop = true;
    CopyMoveExecutor executor(std::make_shared<CopyMoveAction>(item, to / item.filename(), true));
    executor.SetProgress(progress);
    EXPECT_EQ(executor.Execute(), 999);
    EXPECT_TRUE(fs::is_empty(to));
    EXPECT_TRUE(executor.GetFailures().empty());
  }
}

}  // namespace
