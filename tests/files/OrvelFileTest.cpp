/*
 * Exercises a file item against real files on disk: how it finds its target, notices that the
 * target changed, drops what it cached, follows aliases and comes back from an archive. A typical
 * test writes a file, pins its modification time, builds the item and then alters the disk behind
 * the item's back. The time has to be set before the item is made, because Update() judges the
 * file against what the item already knows of it. Two small subclasses stand in where a test must
 * count events or redirect the working item.
 */
#include "files/OrvelFile.h"

#include "FilesTestSupport.h"
#include "core/ArchiveService.h"
#include "osbridge/AliasMng.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace FilesTest;

// Counts the events the item raises.
class CountingFile : public OrvelFile {
 public:
  using OrvelFile::OrvelFile;
  // A base class constructor runs before these initialisers, so a count raised there would be
  // lost.
  int opens = 0;
  int changes = 0;

 protected:
  // A virtual call made inside the base constructor would not reach this override. A count of 1
  // after MakeFile() therefore means that Open() is raised once the object is fully built.
  void Open() override { ++opens; }
  void Changed() override { ++changes; }
};

class OrvelFileTest : public FilesFixture {};

// With no target there is nothing to compare against, so Update() reports a change on both calls
// and changes reaches 2. Opening is not repeated: opens stays at 1.
TEST_F(OrvelFileTest, ItemWithoutTargetIsEmptyAndAlwaysChanged) {
  auto file = MakeFile<CountingFile>();
  EXPECT_EQ(file->opens, 1);
  EXPECT_TRUE(file->TrueFolderItem().empty());
  EXPECT_TRUE(file->FolderItem().empty());
  EXPECT_FALSE(file->Exists());
  EXPECT_EQ(file->DisplayName(), QString());
  EXPECT_EQ(file->Archive(), QByteArray());
  EXPECT_EQ(file->GetLastUpdateTime(), 0.0);
  EXPECT_TRUE(file->Update());
  EXPECT_TRUE(file->Update());
  EXPECT_EQ(file->changes, 2);
  EXPECT_EQ(file->opens, 1);
}

TEST_F(OrvelFileTest, UpdateSeesANanosecondAndDropsTheCaches) {
  const fs::path path = Work("a.png");
  WritePicture(path, 40, 30, Qt::red, "PNG");
  SetMTime(path, 1700000000, 500);
  auto file = MakeFile<CountingFile>(path);
  // Near 1.7 billion a double moves in steps of about 240 ns, so it can hold the 500 ns but cannot
  // tell 500 from 501. The later write below would be missed by comparing this value alone.
  EXPECT_DOUBLE_EQ(file->GetLastUpdateTime(), 1700000000.0000005);
  EXPECT_FALSE(file->Update());

  // Fills the picture, preview and property caches, so that there is something to lose. An
  // Update() that finds nothing new must keep them, and an equal cacheKey() shows that the same
  // image data is handed out again.
  const QImage img = file->Img(80);
  ASSERT_FALSE(file->Preview(64, false, false).isNull());
  EXPECT_EQ(file->MetaInfo("PixelWidth").ToInt64(), 40);
  EXPECT_FALSE(file->Update());
  EXPECT_TRUE(file->IsPreviewLoaded());
  EXPECT_EQ(file->Img(80).cacheKey(), img.cacheKey());

  // A new content at a time only 1 ns later.
  WritePicture(path, 50, 30, Qt::blue, "PNG");
  SetMTime(path, 1700000000, 501);
  EXPECT_TRUE(file->Update());
  EXPECT_EQ(file->changes, 1);
  EXPECT_FALSE(file->IsPreviewLoaded());
  // A different key means the picture was decoded again, and the width of 50 below shows the same
  // for the properties.
  EXPECT_NE(file->Img(80).cacheKey(), img.cacheKey());
  EXPECT_EQ(file->MetaInfo("PixelWidth").ToInt64(), 50);
  EXPECT_FALSE(file->Update());
  EXPECT_EQ(file->changes, 1);
}

// A program that replaces a file may leave its time older or equal, and only its size or its
// identity tells: every other version drops what the item and the desktop's cache made of the
// old one.
TEST_F(OrvelFileTest, EveryOtherVersionOfTheFileIsAChange) {
  enum class Write { InPlace, RenamedOver };
  const struct {
    const char* name;
    int width;          // BMP files of one size have one length
    int64_t secondsOn;  // the new time against the old one
    Write write;
  } cases[] = {
      {"a newer time", 40, 1, Write::InPlace},
      {"an older time, as a copy that keeps its date", 40, -100, Write::InPlace},
      {"the same time, another size", 50, 0, Write::InPlace},
      {"the same time and size, another file", 40, 0, Write::RenamedOver},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file name of its own for each case, v1.bmp to v4.bmp, keeps a preview cached for one case
    // from answering in the next.
    const fs::path path = Work("v" + std::to_string(++n) + ".bmp");
    WritePicture(path, 40, 30, Qt::red, "BMP");
    SetMTime(path, 1700000000, 0);
    auto file = MakeFile<CountingFile>(path);
    // Loading the red preview first puts the old picture into the caches, so that a stale answer
    // later would show as red.
    ASSERT_TRUE(Near(file->Preview(64, false, false).pixel(32, 32), Qt::red));

    const fs::path written = c.write == Write::InPlace ? path : Work("new.bmp");
    WritePicture(written, c.width, 30, Qt::blue, "BMP");
    // The time is set before the rename because a rename keeps the moved file's modification time.
    // In the last case the file at path thus has the old time and length but another inode.
    SetMTime(written, 1700000000 + c.secondsOn, 0);
    if (c.write == Write::RenamedOver) fs::rename(written, path);

    EXPECT_TRUE(file->Update());
    EXPECT_EQ(file->changes, 1);
    EXPECT_EQ(file->Changes(), 1u);
    EXPECT_FALSE(file->IsPreviewLoaded());
    EXPECT_TRUE(Near(file->Preview(64, false, false).pixel(32, 32), Qt::blue));
    // A new item has no cache of its own yet, so blue here shows that the desktop's cache does not
    // serve the old picture either.
    EXPECT_TRUE(Near(MakeFile(path)->Preview(64, false, false).pixel(32, 32), Qt::blue)) << "a fresh item";
    // The first Update() must also take over the new state, or the same change would be reported
    // again.
    EXPECT_FALSE(file->Update());
    EXPECT_EQ(file->Changes(), 1u);
  }
}

TEST_F(OrvelFileTest, RenamedTargetIsFoundThroughTheAliasString) {
  const fs::path path = Work("before.txt");
  WriteText(path, "x");
  auto file = MakeFile(path);
  // The alias string has to be made while the file is still at its first path, since it is what
  // leads to the file after the rename.
  file->CreateAlias();
  const fs::path moved = Work("after.txt");
  fs::rename(path, moved);
  EXPECT_EQ(file->TrueFolderItem(), moved);
  EXPECT_EQ(file->Archive(), QByteArray::fromStdString(moved.native()));
  EXPECT_TRUE(file->Exists());
  EXPECT_EQ(file->DisplayName(), QStringLiteral("after.txt"));
}

TEST_F(OrvelFileTest, DeletedTargetSpendsTheAliasStringThenCountsAsNone) {
  const fs::path path = Work("gone.txt");
  WriteText(path, "x");
  auto file = MakeFile(path);
  file->CreateAlias();
  ASSERT_FALSE(file->AliasRecord().isEmpty());
  // An open descriptor keeps the inode allocated, so no file made meanwhile (by this or another
  // test process) can take its number and be found by the alias search.
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  fs::remove(path);
  // The order of these calls matters. The first lookup fails to find the file, still answers with
  // the old path and clears the alias string; the next one has nothing left to search with and
  // gives an empty path.
  EXPECT_EQ(file->TrueFolderItem(), path);
  EXPECT_TRUE(file->AliasRecord().isEmpty());
  EXPECT_TRUE(file->TrueFolderItem().empty());
  EXPECT_EQ(file->DisplayName(), QStringLiteral("gone.txt")) << "the name it was stored under";
  ::close(held);
}

TEST_F(OrvelFileTest, AliasFilesResolveOnlyWhenAsked) {
  const fs::path target = Work("target.txt");
  WriteText(target, "x");
  const fs::path link = Work("link");
  fs::create_symlink(target, link);
  const fs::path broken = Work("broken");
  fs::create_symlink(Work("nowhere"), broken);
  // Unlike the symlink, this is a regular file whose content is the alias string. Both kinds must
  // resolve to the same target.
  const fs::path dataFork = Work("x.ALIAS");
  WriteText(dataFork, AliasMng::CreateAlias(target).toStdString());

  for (const fs::path& alias : {link, dataFork}) {
    SCOPED_TRACE(alias.native());
    auto file = MakeFile(alias);
    EXPECT_EQ(file->FolderItem(), alias);
    file->SetShouldResolveAlias(true);
    EXPECT_EQ(file->FolderItem(), target);
    EXPECT_EQ(file->TrueFolderItem(), alias);  // the stored target stays the alias file
  }
  // A dangling symlink counts as existing for as long as the item stands for the link itself. Once
  // resolving is on, the working item is empty and Exists() turns false.
  auto file = MakeFile(broken);
  EXPECT_TRUE(file->Exists());
  file->SetShouldResolveAlias(true);
  EXPECT_TRUE(file->FolderItem().empty());
  EXPECT_FALSE(file->Exists());
}

TEST_F(OrvelFileTest, EqualsComparesPathsExactly) {
  WriteText(Work("A.jpg"), "1");
  WriteText(Work("a.jpg"), "2");
  auto upper = MakeFile(Work("A.jpg"));
  auto nil = MakeFile();
  EXPECT_TRUE(upper->Equals(Work("A.jpg")));
  // A "." step in the path does not make it another file, while the case of a letter does.
  EXPECT_TRUE(upper->Equals(work_.Path() / "." / "A.jpg"));
  EXPECT_FALSE(upper->Equals(Work("a.jpg")));
  EXPECT_FALSE(upper->Equals(fs::path()));
  // An item without a target equals nothing, not even an empty path.
  EXPECT_FALSE(nil->Equals(fs::path()));
  EXPECT_FALSE(nil->Equals(*upper));
  EXPECT_FALSE(upper->Equals(*nil));
  EXPECT_TRUE(upper->Equals(*MakeFile(Work("A.jpg"))));
}

TEST_F(OrvelFileTest, ArchiveRoundTripsAnyPathBytesThroughTheRegistry) {
  // The class must be registered before ObjByArchive() can rebuild an object of it.
  OrvelFile::RegisterClass();
  // The byte 0xFF cannot occur in UTF-8, so the name survives only if the path is kept as raw
  // bytes all the way.
  const fs::path path = Work(std::string("caf\xFF.txt"));
  WriteText(path, "x");
  SetMTime(path, 1600000000, 0);
  auto file = MakeFile(path);
  const QByteArray archive = ArchiveService::ArchiveObj(*file);

  // Changing the time between archiving and restoring shows that the copy takes it from the disk:
  // it gives 1650000000, not the 1600000000 of the archived item.
  SetMTime(path, 1650000000, 0);
  auto copy = std::dynamic_pointer_cast<OrvelFile>(ArchiveService::ObjByArchive(archive));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->TrueFolderItem().native(), path.native());
  // The copy has an alias string although the test did not call CreateAlias() on the original
  // item.
  EXPECT_EQ(copy->AliasRecord(), AliasMng::CreateAlias(path));
  EXPECT_EQ(copy->GetLastUpdateTime(), 1650000000.0);
}

TEST_F(OrvelFileTest, MetaInfoReadsPicturesAndCachesNothingForOtherFiles) {
  const fs::path picture = Work("p.png");
  WritePicture(picture, 37, 21, Qt::green, "PNG");
  auto file = MakeFile(picture);
  EXPECT_EQ(file->MetaInfo("PixelWidth").ToInt64(), 37);
  EXPECT_EQ(file->MetaInfo("PixelHeight").ToInt64(), 21);
  EXPECT_TRUE(file->MetaInfo("NoSuchKey").IsNil());

  const fs::path text = Work("t.txt");
  WriteText(text, "not a picture");
  auto other = MakeFile(text);
  EXPECT_TRUE(other->MetaInfo("PixelWidth").IsNil());
  // Nothing was cached: once the file holds a picture, its properties are read.
  WritePicture(text, 12, 9, Qt::green, "PNG");
  EXPECT_EQ(other->MetaInfo("PixelWidth").ToInt64(), 12);

  EXPECT_TRUE(MakeFile(Work("missing.png"))->MetaInfo("PixelWidth").IsNil());
}

TEST_F(OrvelFileTest, SelectionFlag) {
  auto file = MakeFile();
  EXPECT_FALSE(file->IsSelected());
  file->SetSelect(true);
  EXPECT_TRUE(file->IsSelected());
  file->SetSelect(false);
  EXPECT_FALSE(file->IsSelected());
}

// Its working item is somewhere else, always missing.
class ElsewhereFile : public OrvelFile {
 public:
  ElsewhereFile(Path target, Path elsewhere) : OrvelFile(std::move(target)), elsewhere_(std::move(elsewhere)) {}
  // Redirects the working item alone; TrueFolderItem() still gives the target passed to the
  // constructor.
  Path FolderItem() override { return elsewhere_; }

 private:
  Path elsewhere_;
};

// Exists() and Update() must ask the overridable FolderItem(). The target here.txt is on disk, yet
// the item counts as missing and as changed because not-here.txt is absent. A plain item on the
// same path is the counter-check.
TEST_F(OrvelFileTest, ASubclassWorkingItemDecidesExistsAndUpdate) {
  const fs::path path = Work("here.txt");
  WriteText(path, "x");
  auto file = MakeFile<ElsewhereFile>(path, Work("not-here.txt"));
  EXPECT_EQ(file->TrueFolderItem(), path);
  EXPECT_FALSE(file->Exists());
  EXPECT_TRUE(file->Update());
  EXPECT_TRUE(MakeFile(path)->Exists());
}

}  // namespace
