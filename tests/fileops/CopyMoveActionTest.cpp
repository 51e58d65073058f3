/*
 * Checks CopyMoveAction on real temporary trees, since its answers depend on what is on disk.
 * Building an action resolves the destination, refuses impossible requests with a
 * FileActionException and its code, and may preset the collision method.
 * ResolveFolderActionToFilesAction then splits a folder into steps and can meet the same refusals
 * for items inside. RefusalOf and Describe turn these outcomes into plain values to compare with
 * the expected ones.
 */
#include "fileops/CopyMoveAction.h"
#include "fileops/FileActionException.h"

#include "FileOpsTestSupport.h"
#include "core/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;

namespace {

// The refusal code of a request, or nothing when it is accepted.
std::optional<int> RefusalOf(const fs::path& source, const fs::path& dest) {
  try {
    // Building the action is the whole check. The cases share one tree, so they rely on this
    // leaving the disk as it was. Exceptions of an unrelated type are not caught and fail the
    // test.
    CopyMoveAction action(source, dest, false);
    return std::nullopt;
  } catch (const FileActionException& e) {
    return e.ErrorCode();
  }
}

// "MkDir:T" or "Copy:a.jpg" for each action, with the path below root of its destination.
std::vector<std::string> Describe(const std::vector<std::shared_ptr<CopyMoveAction>>& actions, const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& a : actions) {
    // IsMkDirOnly is asked first because GetIsCopy also gives an answer for an opened folder,
    // which would then read as a transfer of the whole folder.
    const std::string verb = a->IsMkDirOnly() ? "MkDir" : (a->GetIsCopy() ? "Copy" : "Move");
    lines.push_back(verb + ":" + a->GetDestPath().lexically_relative(root).string());
  }
  return lines;
}

}  // namespace

TEST(CopyMoveAction, FileOntoAFolderGoesInsideUnderItsOwnName) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "x");
  // A folder named like a file: what is on disk decides, not the form of the name.
  fs::create_directories(d / "y" / "a.jpg");
  Touch(d / "x" / "a.jpg");
  CopyMoveAction action(d / "x" / "a.jpg", d / "y" / "a.jpg", true);
  EXPECT_EQ(action.GetDestPath(), d / "y" / "a.jpg" / "a.jpg");
  EXPECT_EQ(action.GetSource(), d / "x" / "a.jpg");
  EXPECT_TRUE(action.GetIsCopy());
  EXPECT_FALSE(action.HasCollision());

  // A folder onto an existing folder stays aimed at it, and collides.
  fs::create_directories(d / "y" / "x");
  // Aimed at y/x rather than y/x/x, which is what lets the merge tests below expand T onto out/T
  // in place.
  CopyMoveAction folder(d / "x", d / "y" / "x", false);
  EXPECT_EQ(folder.GetDestPath(), d / "y" / "x");
  EXPECT_TRUE(folder.HasCollision());
  EXPECT_TRUE(folder.IsDirectory());
  EXPECT_FALSE(folder.IsMkDirOnly());
}

TEST(CopyMoveAction, ImpossibleRequestsAreRefusedWithTheirCode) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "a" / "b" / "c");
  fs::create_directories(d / "a" / "bc");
  Touch(d / "a" / "photo.jpg");
  Touch(d / "a" / "file");
  // Needs a file system that tells letter case apart; elsewhere this would be the same file as
  // photo.jpg.
  Touch(d / "a" / "Photo.jpg");
  fs::create_directory_symlink(d / "a", d / "route");
  fs::create_symlink(d / "nowhere", d / "a" / "dangling");

  struct Case {
    const char* name;
    fs::path source;
    fs::path dest;
    std::optional<int> code;
  };
  // 7 means source and destination are the same item, 8 that a folder would go inside itself, 10
  // that something other than a folder holds the folder's target name. Comparing path text is not
  // enough: "a/./b/.." and "route" both lead back to a. Nor is a text prefix: a/b begins a/bc/b,
  // yet bc is a sibling. Photo.jpg exists and is still accepted, because a collision is not a
  // refusal.
  const Case cases[] = {
      {"same path", d / "a" / "photo.jpg", d / "a" / "photo.jpg", 7},
      {"same path, not normalised", d / "a" / "photo.jpg", d / "a" / "." / "b" / ".." / "photo.jpg", 7},
      {"file dropped onto its own folder", d / "a" / "photo.jpg", d / "a", 7},
      {"same file through a linked folder", d / "a" / "photo.jpg", d / "route" / "photo.jpg", 7},
      {"names differing in case are different items", d / "a" / "photo.jpg", d / "a" / "Photo.jpg", std::nullopt},
      {"folder onto itself", d / "a" / "b", d / "a" / "b", 7},
      {"folder into its own inside", d / "a" / "b", d / "a" / "b" / "c" / "b", 8},
      {"folder into a sibling sharing its prefix", d / "a" / "b", d / "a" / "bc" / "b", std::nullopt},
      {"folder into its inside through a link", d / "a" / "b", d / "route" / "b" / "c" / "b", 8},
      {"folder onto a file", d / "a" / "b", d / "a" / "file", 10},
      {"folder onto a dangling link", d / "a" / "b", d / "a" / "dangling", 10},
      {"folder to a free name", d / "a" / "b", d / "a" / "bc" / "new", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RefusalOf(c.source, c.dest), c.code) << c.name;

  // The refusal carries both items, the destination as resolved.
  try {
    CopyMoveAction action(d / "a" / "photo.jpg", d / "a", true);
    // The checks sit in the handler, so without this an accepted request would pass unnoticed.
    FAIL() << "accepted";
  } catch (const FileActionException& e) {
    EXPECT_EQ(e.Source(), d / "a" / "photo.jpg");
    EXPECT_EQ(e.Dest(), d / "a" / "photo.jpg");
    EXPECT_TRUE(e.Message().isEmpty());
  }
}

TEST(CopyMoveAction, NilItemsAreNilObjectErrors) {
  ScopedTempDir dir;
  Touch(dir.Path() / "a.jpg");
  EXPECT_THROW(CopyMoveAction(dir.Path() / "a.jpg", fs::path(), true), NilObjectException);
  EXPECT_THROW(CopyMoveAction(fs::path(), dir.Path() / "b.jpg", true), NilObjectException);
}

// The method is preset to "skip" when the source is hidden in its own folder and the destination
// name is taken; both must hold. Otherwise it stays empty.
TEST(CopyMoveAction, OnlyHiddenSourcesArePreset) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "src");
  fs::create_directories(d / "dst");
  for (const char* name : {".DS_Store", "listed", "visible.jpg", "free.jpg"}) Touch(d / "src" / name);
  for (const char* name : {".DS_Store", "listed", "visible.jpg", ".hiddenDest"}) Touch(d / "dst" / name);
  std::ofstream(d / "src" / ".hidden") << "listed\n";
  Touch(d / "src" / "shown");
  std::ofstream(d / "dst" / ".hidden") << "shown\n";
  Touch(d / "dst" / "shown");

  struct Case {
    const char* source;
    const char* dest;
    const char* method;
  };
  const Case cases[] = {
      {".DS_Store", ".DS_Store", "skip"},        // hidden by its dot, colliding
      {"listed", "listed", "skip"},              // hidden by the folder's .hidden
      {"visible.jpg", ".hiddenDest", ""},        // visible onto hidden: asked, never replaced unasked
      {"shown", "shown", ""},                    // the destination folder's .hidden lists the name
      {"visible.jpg", "visible.jpg", ""},        // asked about
      {"free.jpg", "free.jpg", ""},              // no collision
      {".DS_Store", "other", ""},                // hidden but no collision
  };
  for (const Case& c : cases) {
    CopyMoveAction action(d / "src" / c.source, d / "dst" / c.dest, true);
    // An unset QString compares equal to the empty string the table expects.
    EXPECT_EQ(action.CollisionSolvingMethod, QString::fromUtf8(c.method)) << c.source << " -> " << c.dest;
  }
}

TEST(CopyMoveAction, CollisionIsLookedUpAtEveryCall) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  Touch(d / "a.jpg");
  // One action is asked three times while the disk changes; an answer kept from construction would
  // miss an item that arrived later.
  CopyMoveAction action(d / "a.jpg", d / "b.jpg", true);
  EXPECT_FALSE(action.HasCollision());
  fs::create_symlink(d / "nowhere", d / "b.jpg");  // a dangling link takes the name
  EXPECT_TRUE(action.HasCollision());
  fs::remove(d / "b.jpg");
  EXPECT_FALSE(action.HasCollision());
}

TEST(CopyMoveAction, ExpansionOpensFoldersUpDepthFirst) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "T" / "S");
  Touch(d / "T" / "a.jpg");
  Touch(d / "T" / "S" / "b.jpg");
  fs::create_directories(d / "out");

  // A folder that does not collide stays whole when only colliding folders are opened.
  auto whole = std::make_shared<CopyMoveAction>(d / "T", d / "out" / "T", true);
  // out/T does not exist, so T is not opened and the list holds the very action it was asked of.
  const auto alone = whole->ResolveFolderActionToFilesAction(true);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0], whole);
  EXPECT_FALSE(whole->IsMkDirOnly());

  // Without the flag every folder becomes a make-folder step, before its contents, in T's order.
  auto all = std::make_shared<CopyMoveAction>(d / "T", d / "out" / "T", true);
  const auto expanded = all->ResolveFolderActionToFilesAction(false);
  // T comes before what goes inside it. a.jpg precedes S, so the order is not by byte value, which
  // would put capitals first.
  EXPECT_EQ(Describe(expanded, d / "out"),
            (std::vector<std::string>{"MkDir:T", "Copy:T/a.jpg", "MkDir:T/S", "Copy:T/S/b.jpg"}));
  // The action itself is turned into the make-folder step, so the caller's pointer no longer
  // stands for the whole folder.
  EXPECT_EQ(expanded[0], all);
  EXPECT_EQ(expanded[1]->GetSource(), d / "T" / "a.jpg");
  // A make-folder step never collides, whether or not its folder exists.
  EXPECT_FALSE(all->HasCollision());
  fs::create_directories(d / "out" / "T");
  EXPECT_FALSE(all->HasCollision());
  EXPECT_EQ(all->ToString().left(6), QStringLiteral("MkDir "));
}

TEST(CopyMoveAction, MergeExpansionOpensOnlyCollidingFolders) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "T" / "S");
  fs::create_directories(d / "T" / "U");
  Touch(d / "T" / "a.jpg");
  Touch(d / "T" / "S" / "b.jpg");
  Touch(d / "T" / "U" / "c.jpg");
  // Following this link would move U's content a second time, under T/link.
  fs::create_directory_symlink(d / "T" / "U", d / "T" / "link");
  fs::create_directories(d / "out" / "T" / "S");
  Touch(d / "out" / "T" / "a.jpg");

  auto action = std::make_shared<CopyMoveAction>(d / "T", d / "out" / "T", false);
  const auto expanded = action->ResolveFolderActionToFilesAction(true);
  // S collides and is opened up; U does not and moves whole; the link is an item of its own.
  EXPECT_EQ(Describe(expanded, d / "out"),
            (std::vector<std::string>{"MkDir:T", "Move:T/a.jpg", "Move:T/link", "MkDir:T/S", "Move:T/S/b.jpg",
                                      "Move:T/U"}));
  // Index 1 is a.jpg, whose name is taken; 2 is the link, not counted as a folder though it leads
  // to one; 5 is U, still whole, so c.jpg gets no step of its own.
  EXPECT_TRUE(expanded[1]->HasCollision());
  EXPECT_FALSE(expanded[2]->IsDirectory());
  EXPECT_FALSE(expanded[5]->IsMkDirOnly());
}

TEST(CopyMoveAction, RefusalInsideAFolderEndsTheExpansion) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "T" / "S");
  fs::create_directories(d / "out" / "T");
  Touch(d / "out" / "T" / "S");  // a file where the folder S is to go
  auto action = std::make_shared<CopyMoveAction>(d / "T", d / "out" / "T", true);
  try {
    // out/T exists, so T is opened; S then meets the file and the exception leaves this call, with
    // no partial list returned. It names S, not T, so the item that is in the way can be told.
    action->ResolveFolderActionToFilesAction(true);
    FAIL() << "expanded";
  } catch (const FileActionException& e) {
    EXPECT_EQ(e.ErrorCode(), 10);
    EXPECT_EQ(e.Source(), d / "T" / "S");
  }
}

TEST(CopyMoveAction, ToStringNamesVerbPathsAndCollision) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "Pictures");
  Touch(d / "a.jpg");
  Touch(d / "Pictures" / "a.jpg");
  const QString root = QString::fromStdString(d.string());

  CopyMoveAction copy(d / "a.jpg", d / "Pictures" / "a.jpg", true);
  copy.CollisionSolvingMethod = QStringLiteral("replace");
  EXPECT_EQ(copy.ToString(),
            QStringLiteral("Copy : %1/a.jpg -> %1/Pictures/a.jpg : collision:replace").arg(root));

  CopyMoveAction move(d / "a.jpg", d / "b.jpg", false);
  // Without a collision the text still ends in the separator and a space.
  EXPECT_EQ(move.ToString(), QStringLiteral("Move : %1/a.jpg -> %1/b.jpg : ").arg(root));

  // A name that is not UTF-8 survives in the action and shows with its decoded form.
  const fs::path odd = d / std::string("caf\xE9.jpg");
  Touch(odd);
  // The byte 0xE9 followed by "." is not valid UTF-8. Pictures is a folder, so the name is taken
  // from the source and must come across as raw bytes: a detour through QString would replace the
  // byte and aim at another name.
  CopyMoveAction oddMove(odd, d / "Pictures", false);
  EXPECT_EQ(oddMove.GetDestPath(), d / "Pictures" / std::string("caf\xE9.jpg"));
}
