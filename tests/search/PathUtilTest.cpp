/*
 * Checks how a typed text, taken relative to a base path, completes to a list of folders. The
 * fixture builds a small tree for each test, and the tests compare the answer of
 * PathUtil::SearchRelativePath as a whole vector, so its order counts as well as its content. The
 * root test reads the machine's real root folder and therefore checks only properties of the
 * entries.
 */
#include "search/PathUtil.h"

#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<fs::path>;

// B holds "Café" (composed), S (with T, tab, .x, a ".hidden"-listed U and a file), a link L to
// S/T, and a file.
class PathUtilTest : public testing::Test {
 protected:
  PathUtilTest() {
    for (const fs::path& folder : {cafe_, s_, s_ / "T", s_ / "tab", s_ / ".x", s_ / "U"}) fs::create_directories(folder);
    std::ofstream(s_ / ".hidden") << "U\n";
    std::ofstream(s_ / "file");
    std::ofstream(b_ / "file.txt");
    fs::create_directory_symlink(s_ / "T", b_ / "L");
  }

  // Must stay the first member: b_ reads tree_.Path() while it is initialised, and members are
  // initialised in the order of their declaration.
  TestSupport::ScopedTempDir tree_;
  const fs::path b_ = tree_.Path() / "B";
  const fs::path cafe_ = b_ / "Caf\xc3\xa9";
  const fs::path s_ = b_ / "S";
};

TEST_F(PathUtilTest, TypedTextsCompleteToTheVisibleSubfolders) {
  struct Case {
    fs::path base;
    QString text;
    Paths expected;
  };
  // A text ending in a slash answers the folder itself and then its visible subfolders; otherwise
  // the last part is a prefix in any case, so "S/t" gives T and tab but "S/ta" only tab. A file as
  // base counts as its parent folder.
  const std::vector<Case> cases = {
      {b_, "", {b_, cafe_, b_ / "L", s_}},
      {b_, "S/", {s_, s_ / "T", s_ / "tab"}},
      {b_, "S/T", {s_ / "T", s_ / "tab"}},
      {b_, "S/t", {s_ / "T", s_ / "tab"}},
      {b_, "S/ta", {s_ / "tab"}},
      {b_, "S/.", {}},
      {b_, "S/u", {}},
      {b_, "S/file", {}},
      {b_, "c", {cafe_}},
      {b_, "CAF\u00c9", {cafe_}},
      {b_, "Caf\u00e9/", {cafe_}},
      {b_, "S/.x/", {s_ / ".x"}},
      {b_ / "file.txt", "S/ta", {s_ / "tab"}},
      {fs::path(), "S/", {}},
      {fs::path(), QFile::decodeName(QByteArray::fromStdString(s_.native())) + "/t", {s_ / "T", s_ / "tab"}},
      {b_, "nope/", {}},
      {b_, "nope", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathUtil::SearchRelativePath(c.base, c.text), c.expected) << c.base << " " << c.text.toStdString();
}

TEST_F(PathUtilTest, TheRootListsItselfFirst) {
  const Paths root = PathUtil::SearchRelativePath(fs::path(), "/");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.front(), fs::path("/"));
  for (size_t i = 1; i < root.size(); ++i) {
    EXPECT_EQ(root[i].parent_path(), fs::path("/")) << root[i];
    EXPECT_NE(root[i].filename().native().front(), '.') << root[i];
    EXPECT_TRUE(fs::is_directory(root[i])) << root[i];
  }
}

}  // namespace
