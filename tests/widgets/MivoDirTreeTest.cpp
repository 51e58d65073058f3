/*
 * Runs a folder tree against real directories in a temporary folder and reads it back as indented
 * text rows. Init adds the volume rows, expanding a row or setting a folder item brings in the
 * folders below, and UpdateList picks up changes on disk. Selection changes come back through the
 * Change callback, which the fixture records as paths relative to the temporary folder. The volume
 * and icon sources are static, so they outlast a single tree and are reset after each test.
 */
#include "widgets/MivoDirTree.h"

#include "../support/StoppableBindfs.h"
#include "../support/TestSupport.h"
#include "HierRowsText.h"
#include "files/OrvelFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Two volumes in a temporary folder:
//   volA: Alpha/Deep1/Deep2/Deep3, B, b, beta, empty, file.txt, dangling -> nowhere,
//         link -> Alpha, loop/{a/to_b -> ../b, b/to_a -> ../a}, .dot/, secret/inner (secret in .hidden)
//   volB: Other
class MivoDirTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // B and b are separate folders, so these tests need a file system that tells case apart.
    for (const char* d : {"volA/Alpha/Deep1/Deep2/Deep3", "volA/B", "volA/b", "volA/beta", "volA/empty",
                          "volA/loop/a", "volA/loop/b", "volA/.dot/inside", "volA/secret/inner", "volB/Other"})
      fs::create_directories(Root() / d);
    std::ofstream(Root() / "volA/file.txt") << "x";
    // The name listed here has no leading dot, so secret can be left out of the tree only by
    // reading this file.
    std::ofstream(Root() / "volA/.hidden") << "secret\n";
    fs::create_symlink("nowhere", Root() / "volA/dangling");
    fs::create_symlink("Alpha", Root() / "volA/link");
    fs::create_symlink("../b", Root() / "volA/loop/a/to_b");
    fs::create_symlink("../a", Root() / "volA/loop/b/to_a");
    // The empty path in the middle must yield no row: the tests expect volA and volB next to each
    // other.
    MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{Root() / "volA", fs::path(), Root() / "volB"}; });
    // The icon is drawn at whatever size is asked for, so the size seen in a test is the one the
    // tree requested, and no desktop theme is involved.
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(Qt::blue);
      return icon;
    });
    // A null node means that the selection was cleared; it is recorded as "none" to keep it apart
    // from a path.
    tree_.Change = [this](MivoFolderTreeListItem::Ptr node) {
      changes_ << (node ? QString::fromStdString(node->FolderItem().lexically_relative(Root()).string()) : "none");
    };
  }
  // The volume source captures this fixture, so it must not stay installed once the fixture is
  // gone.
  void TearDown() override {
    MivoDirTree::SetVolumeSource(nullptr);
    OrvelFile::SetIconSource(nullptr);
  }

  fs::path Root() const { return temp_.Path(); }

  QStringList Rows() const { return WidgetsTest::HierRows(tree_); }
  // The first row at or after from with this text.
  int64_t RowOf(const QString& text, int64_t from = 0) const {
    for (int64_t r = from; r < tree_.RowCount(); ++r)
      if (tree_.Cell(r, 0) == text) return r;
    // ASSERT macros work only in functions returning void, so the failure is recorded here and -1
    // goes back to the caller.
    ADD_FAILURE() << "no row " << text.toStdString();
    return -1;
  }
  void Expand(const QString& text, int64_t from = 0) { tree_.SetExpanded(RowOf(text, from), true); }

  // Sets access and modification time to the nanosecond, because creating an entry stamps its
  // folder with the current time.
  static void SetModified(const fs::path& p, int64_t sec, int64_t nsec) {
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }

  // Declared before the tree, so the tree is destroyed first, while its folders still exist.
  TestSupport::ScopedTempDir temp_;
  MivoDirTree tree_;
  QStringList changes_;
};

TEST_F(MivoDirTreeTest, InitShowsVolumesAndExpandingListsVisibleFolders) {
  tree_.Init(false);
  EXPECT_EQ(Rows(), (QStringList{"volA+", "volB+"}));
  EXPECT_FALSE(tree_.GetItemForRow(0)->Icon().isNull());
  EXPECT_EQ(tree_.GetItemForRow(0)->Icon().size(), QSize(32, 32));

  Expand(QStringLiteral("volA"));
  EXPECT_EQ(Rows(), (QStringList{"volA-", "  Alpha+", "  B+", "  b+", "  beta+", "  empty+", "  link+", "  loop+",
                                 "volB+"}));
  // Expanding a folder with nothing in it adds no row, yet the row stays expanded.
  Expand(QStringLiteral("empty"));
  EXPECT_EQ(tree_.Cell(RowOf(QStringLiteral("empty")) + 1, 0), QStringLiteral("link"));
  EXPECT_TRUE(tree_.Expanded(RowOf(QStringLiteral("empty"))));
}

TEST_F(MivoDirTreeTest, InitWithFilesListsThemAsPlainRows) {
  tree_.Init(true);
  Expand(QStringLiteral("volA"));
  // The dangling link has no folder to lead to, so it is listed like a file, without an expansion
  // mark.
  EXPECT_EQ(Rows(), (QStringList{"volA-", "  Alpha+", "  B+", "  b+", "  beta+", "  dangling", "  empty+",
                                 "  file.txt", "  link+", "  loop+", "volB+"}));
}

// Init appends to the rows already there and does not clear them.
TEST_F(MivoDirTreeTest, InitTwiceShowsEveryVolumeTwice) {
  tree_.Init(false);
  tree_.Init(false);
  EXPECT_EQ(Rows(), (QStringList{"volA+", "volB+", "volA+", "volB+"}));
}

TEST_F(MivoDirTreeTest, LinksExpandToTheirTargetAndLoopsStop) {
  tree_.Init(false);
  Expand(QStringLiteral("volA"));
  Expand(QStringLiteral("link"));
  EXPECT_EQ(tree_.Cell(RowOf(QStringLiteral("link")) + 1, 0), QStringLiteral("Deep1"));

  Expand(QStringLiteral("loop"));
  Expand(QStringLiteral("a"));
  Expand(QStringLiteral("to_b"));
  // The path is volA, loop, a, to_b, to_a, which gives depth 4. Following to_a would lead back to
  // a and so on without end.
  const int64_t toA = RowOf(QStringLiteral("to_a"));
  EXPECT_EQ(tree_.RowDepth(toA), 4);
  EXPECT_FALSE(tree_.RowIsFolder(toA));  // a is already on the row's path
}

// The times are .1, .4 and .7 of the same second, so comparing whole seconds would miss both new
// folders.
TEST_F(MivoDirTreeTest, TwoChangesWithinOneSecondAreBothSeen) {
  const fs::path alpha = Root() / "volA/Alpha";
  SetModified(alpha, 1700000000, 100000000);
  tree_.Init(false);
  Expand(QStringLiteral("volA"));
  Expand(QStringLiteral("Alpha"));
  Expand(QStringLiteral("Deep1"));
  ASSERT_EQ(Rows().mid(0, 5), (QStringList{"volA-", "  Alpha-", "    Deep1-", "      Deep2+", "  B+"}));

  fs::create_directory(alpha / "New1");
  SetModified(alpha, 1700000000, 400000000);
  tree_.UpdateList();
  // Deep1 was expanded and is now collapsed: a changed folder gets its child rows built anew,
  // while Alpha itself stays open.
  EXPECT_EQ(Rows().mid(0, 5), (QStringList{"volA-", "  Alpha-", "    Deep1+", "    New1+", "  B+"}));

  fs::create_directory(alpha / "New2");
  SetModified(alpha, 1700000000, 700000000);
  tree_.UpdateList();
  EXPECT_EQ(Rows().mid(0, 6), (QStringList{"volA-", "  Alpha-", "    Deep1+", "    New1+", "    New2+", "  B+"}));

  tree_.UpdateList();  // unchanged: nothing is rebuilt
  Expand(QStringLiteral("New1"));
  tree_.UpdateList();
  // A rebuild would have collapsed New1, as it did Deep1 above, so its staying open shows that the
  // rows were kept.
  EXPECT_TRUE(tree_.Expanded(RowOf(QStringLiteral("New1"))));
}

// A volume whose server stopped answering (a network share gone): a tree made then shows its row
// without details and lists nothing there, never waiting on it; once the volume answers, its
// folders show.
TEST_F(MivoDirTreeTest, AVolumeThatDoesNotAnswerShowsItsRowAndItsFoldersOnceItAnswers) {
  fs::create_directories(Root() / "served" / "Photos");
  TestSupport::StoppableBindfs fuse(Root() / "served", Root() / "share");
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{Root() / "volB", Root() / "share"}; });
  // Stopped before Init, so the tree has no earlier answer from this volume to fall back on.
  fuse.Stop();
  QStringList stopped;
  {
    // If the tree does block, the watchdog resumes the volume after 30 seconds, so the test ends
    // with a failure instead of hanging.
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    tree_.Init(false);
    Expand(QStringLiteral("share"));
    tree_.UpdateList();
    stopped = Rows();
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the tree waited on the volume that does not answer";
  }
  EXPECT_EQ(stopped, (QStringList{"volB+", "share-"}));

  fuse.Go();
  // UpdateList is not called again: the waiting row has to fill itself while events are pumped.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return Rows() == QStringList{"volB+", "share-", "  Photos+"}; }))
      << Rows().join(QLatin1Char(' ')).toStdString();
}

TEST_F(MivoDirTreeTest, SetFolderItemRevealsAndSelects) {
  tree_.Init(false);
  EXPECT_TRUE(tree_.GetFolderItem().empty());

  tree_.SetFolderItem(fs::path());
  // With nothing selected, an empty path leaves things as they are and reports no change.
  EXPECT_EQ(tree_.ListIndex(), -1);
  EXPECT_TRUE(changes_.isEmpty());

  tree_.SetFolderItem(Root() / "volB");
  EXPECT_EQ(Rows(), (QStringList{"volA+", "volB+"}));
  EXPECT_EQ(tree_.ListIndex(), 1);
  EXPECT_EQ(changes_, QStringList{"volB"});

  tree_.SetFolderItem(Root() / "volA/Alpha/Deep1/Deep2");
  // Only the ancestors are opened; Deep2 is selected but stays collapsed. With volA, Alpha and
  // Deep1 above it, it is row 3.
  EXPECT_EQ(Rows().mid(0, 5), (QStringList{"volA-", "  Alpha-", "    Deep1-", "      Deep2+", "  B+"}));
  EXPECT_EQ(tree_.ListIndex(), 3);
  EXPECT_EQ(tree_.GetFolderItem(), Root() / "volA/Alpha/Deep1/Deep2");
  EXPECT_EQ(changes_.last(), QStringLiteral("volA/Alpha/Deep1/Deep2"));
}

TEST_F(MivoDirTreeTest, SetFolderItemTellsCasesApart) {
  tree_.Init(false);
  tree_.SetFolderItem(Root() / "volA/b");
  EXPECT_EQ(tree_.Cell(tree_.ListIndex(), 0), QStringLiteral("b"));
  tree_.SetFolderItem(Root() / "volA/B");
  EXPECT_EQ(tree_.Cell(tree_.ListIndex(), 0), QStringLiteral("B"));
}

TEST_F(MivoDirTreeTest, SetFolderItemInsideAHiddenFolderClearsTheSelection) {
  tree_.Init(false);
  tree_.SetFolderItem(Root() / "volB/Other");
  ASSERT_NE(tree_.ListIndex(), -1);
  // Drops the report of the first selection, so the list below holds only what the hidden target
  // causes.
  changes_.clear();
  tree_.SetFolderItem(Root() / "volA/secret/inner");
  EXPECT_EQ(tree_.ListIndex(), -1);
  EXPECT_EQ(changes_, QStringList{"none"});
  // The walk opens volA before it finds no row for secret, so the expansion remains although the
  // selection is cleared.
  EXPECT_TRUE(tree_.Expanded(0));  // the hidden folder's parent
  EXPECT_TRUE(tree_.GetFolderItem().empty());
}

}  // namespace
