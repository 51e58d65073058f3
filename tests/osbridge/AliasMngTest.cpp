/*
 * Follows alias strings from creation to resolution, using real files in a temporary folder made
 * anew for each test. An alias is a percent-encoded file URL, a line feed, then the item's device
 * and inode numbers in decimal. Resolving tries the recorded path first and otherwise searches
 * nearby folders for those numbers, which a rename within one file system keeps. Alias files and
 * symbolic links lead to the same kind of answer: a path, or an empty path on failure. Captured
 * log lines add up during a test, so later checks include the earlier lines.
 */
#include <gtest/gtest.h>

#include "OsbridgeTestSupport.h"
#include "core/Exceptions.h"
#include "osbridge/AliasMng.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace fs = std::filesystem;
using OsbridgeTest::LogCapture;
using OsbridgeTest::MakeFile;

namespace {

// Builds a whole log line as LogCapture returns it, so the checks cover level and sender as well
// as the message.
QString Line(const QString& message) { return QStringLiteral("[err] sender=AliasMng,msg=") + message; }

const QString kNotResolved = Line(QStringLiteral("ResolveAliasWithCFURLBookmark:fail to resolve and create URL"));

// The alias string built independently of the code under test: Qt's percent-encoding keeps the
// same unreserved bytes and "/", and writes upper-case hex.
QByteArray EncodedUrl(const fs::path& item) {
  return "file://" + QByteArray::fromStdString(item.native()).toPercentEncoding("/");
}

// The item must exist. lstat describes a link itself rather than its target. On device 2049 with
// inode 77 the string ends in "\n2049:77".
QByteArray ExpectedAlias(const fs::path& item) {
  struct stat st {};
  EXPECT_EQ(lstat(item.c_str(), &st), 0) << item;
  return EncodedUrl(item) + '\n' +
         QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ':' +
         QByteArray::number(static_cast<qulonglong>(st.st_ino));
}

// An alias string of exactly `size` bytes that still leads to item: "./" and "/" steps padded
// into its folder's part of the path.
QByteArray PaddedAlias(const fs::path& item, qsizetype size) {
  const QByteArray alias = AliasMng::CreateAlias(item);
  // The numbers after the line feed hold no slash, so the last "/" is the one before the file
  // name, and the padding lands between folder and name.
  const qsizetype cut = alias.lastIndexOf('/') + 1;
  QByteArray padding;
  while (alias.size() + padding.size() + 2 <= size) padding += "./";
  // Steps of two bytes can miss an odd size by one, and a doubled "/" fills that gap. From 100
  // bytes to 1001, 450 "./" steps give 1000 and the "/" adds the last byte. An alias already
  // longer than the size comes back unchanged.
  if (alias.size() + padding.size() < size) padding += "/";
  return alias.left(cut) + padding + alias.mid(cut);
}

class AliasMngTest : public ::testing::Test {
 protected:
  // QTemporaryDir cannot remove names that are not UTF-8.
  void TearDown() override {
    // Errors go into ec and are dropped, so a failed clean-up does not throw out of TearDown. This
    // runs before the members are destroyed, so temp_ finds its folder already emptied.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Root(), ec)) fs::remove_all(entry.path(), ec);
  }

  fs::path Root() const { return temp_.Path(); }

  TestSupport::ScopedTempDir temp_;
  LogCapture log_;
};


// An empty path is a quiet "nothing", while a path to a missing item is refused with a log line
// that names its URL.
TEST_F(AliasMngTest, CreateGivesNothingForNilAndLogsMissingItems) {
  EXPECT_EQ(AliasMng::CreateAlias(fs::path()), QByteArray());
  EXPECT_TRUE(log_.Lines().isEmpty());

  const fs::path missing = Root() / "gone.jpg";
  EXPECT_EQ(AliasMng::CreateAlias(missing), QByteArray());
  const QString url = QString::fromLatin1(EncodedUrl(missing));
  EXPECT_EQ(log_.Lines(), QStringList{Line(QStringLiteral("CreateAliasWithCFURLBookmark:fail to create bookmarkData;F=") + url)});
}

TEST_F(AliasMngTest, CreateRefusesPathsWithNulAndStringsPast1000Bytes) {
  // A NUL would make every system call see a shorter path, naming another item.
  const fs::path file = MakeFile(Root() / "a.jpg");
  // The explicit length 3 keeps the leading NUL; without it the string would be empty. a.jpg
  // itself exists, so only the NUL can cause the refusal.
  EXPECT_EQ(AliasMng::CreateAlias(fs::path(file.native() + std::string("\0.x", 3))), QByteArray());
  ASSERT_EQ(log_.Lines().size(), 1);
  EXPECT_TRUE(log_.Lines()[0].startsWith(Line(QStringLiteral("CreateAliasWithCFURLBookmark:fail to create CFURL;F=file:///"))))
      << log_.Lines()[0].toStdString();
  EXPECT_TRUE(log_.Lines()[0].endsWith(QStringLiteral("a.jpg%00.x")));

  // 0xFF is written as three bytes, so two such names of 200 bytes pass 1000.
  const std::string longName(200, '\xFF');
  const fs::path deep = MakeFile(Root() / longName / longName);
  // The names alone encode to 2 × 200 × 3 = 1200 bytes. The file does exist, so it is the length
  // of the string that counts, and the message is the one for bookmarkData, not for the CFURL.
  EXPECT_EQ(AliasMng::CreateAlias(deep), QByteArray());
  ASSERT_EQ(log_.Lines().size(), 2);
  EXPECT_TRUE(log_.Lines()[1].startsWith(Line(QStringLiteral("CreateAliasWithCFURLBookmark:fail to create bookmarkData;F=file:///"))));
}

TEST_F(AliasMngTest, StringHoldsEncodedPathAndIdentity) {
  const fs::path file = MakeFile(Root() / "d" / "a b.jpg");
  const QByteArray alias = AliasMng::CreateAlias(file);
  // The expected string is built by Qt's encoder, so a slip in the encoding cannot hide by being
  // undone again on resolving.
  EXPECT_EQ(alias, ExpectedAlias(file));
  EXPECT_TRUE(alias.contains("/a%20b.jpg\n")) << alias.toStdString();
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), file);

  // A name that is not UTF-8 survives byte for byte.
  const fs::path odd = MakeFile(Root() / "d" / "x\xFFy.jpg");
  const QByteArray oddAlias = AliasMng::CreateAlias(odd);
  EXPECT_EQ(oddAlias, ExpectedAlias(odd));
  EXPECT_TRUE(oddAlias.contains("/x%FFy.jpg\n")) << oddAlias.toStdString();
  // Compared as native bytes, because a detour through QString could alter the 0xFF.
  EXPECT_EQ(AliasMng::ResolveAlias(oddAlias, false).native(), odd.native());

  // A folder named with a trailing slash is recorded as the folder itself.
  EXPECT_EQ(AliasMng::CreateAlias(fs::path((Root() / "d").native() + "/")), ExpectedAlias(Root() / "d"));
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.Lines().join('\n').toStdString();
}

// The file keeps its inode through the renames, so one alias made at the start must follow it to
// every place. The steps build on each other and cannot be reordered.
TEST_F(AliasMngTest, ResolveFindsRenamedAndNearbyMovedFiles) {
  const fs::path above = Root() / "p";
  const fs::path file = MakeFile(above / "d" / "a b.jpg", "picture");
  const QByteArray alias = AliasMng::CreateAlias(file);

  const fs::path renamed = above / "d" / "renamed.jpg";
  fs::rename(file, renamed);
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), renamed);

  // Into a sibling's subfolder: found by the walk from the folder above.
  fs::create_directories(above / "e" / "sub");
  const fs::path moved = above / "e" / "sub" / "moved.jpg";
  fs::rename(renamed, moved);
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), moved);

  // The folder above gone as well: the walk starts from the nearest folder that still exists.
  const fs::path movedOut = Root() / "x" / "moved.jpg";
  fs::create_directory(Root() / "x");
  fs::rename(moved, movedOut);
  fs::remove_all(above);
  // Folder p is gone with everything below it, so Root is the nearest folder left on the recorded
  // path, and x/moved.jpg lies below it.
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), movedOut);

  // A file standing at the recorded path wins: the path comes first.
  MakeFile(file, "other");
  // The original still exists at movedOut and so keeps its inode; the new file therefore has a
  // different one and is chosen by its path alone.
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), file);
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.Lines().join('\n').toStdString();

  // Both candidates have to go: with either left, the path or the inode would still lead to a
  // file.
  fs::remove(file);
  fs::remove(movedOut);
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), fs::path());
  EXPECT_EQ(log_.Lines(), QStringList{kNotResolved});
}

TEST_F(AliasMngTest, WalkGoesSixLevelsBelowTheFolderAbove) {
  const fs::path file = MakeFile(Root() / "d" / "a.jpg");
  const QByteArray alias = AliasMng::CreateAlias(file);

  // Root is where the walk starts; its entries are level 1.
  const fs::path level5 = Root() / "1" / "2" / "3" / "4" / "5";
  fs::create_directories(level5 / "6");
  fs::rename(file, level5 / "a.jpg");
  // Folder 5 is at level 5, so a.jpg inside it is at level 6, the last one searched.
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), level5 / "a.jpg");

  // One folder deeper puts the file at level 7, which is out of reach though the inode still
  // matches.
  fs::rename(level5 / "a.jpg", level5 / "6" / "a.jpg");
  EXPECT_EQ(AliasMng::ResolveAlias(alias, false), fs::path());
  EXPECT_EQ(log_.Lines(), QStringList{kNotResolved});
}

// An empty alias gives nothing and logs nothing, but each malformed one must give nothing and log
// exactly one line. The file stays in place throughout, so a string that slipped through the
// parsing could still be resolved by path or inode and fail the test.
TEST_F(AliasMngTest, ResolveRefusesMalformedStrings) {
  EXPECT_EQ(AliasMng::ResolveAlias(QByteArray(), false), fs::path());
  EXPECT_TRUE(log_.Lines().isEmpty());

  const fs::path file = MakeFile(Root() / "d" / "a b.jpg");
  const QByteArray good = AliasMng::CreateAlias(file);
  const qsizetype lineFeed = good.indexOf('\n');
  const QByteArray url = good.left(lineFeed);
  const QByteArray ids = good.mid(lineFeed + 1);
  const QByteArray dir = QByteArray::fromStdString((Root() / "d").native());

  // Each case keeps the rest valid, so only its own fault can make it fail.
  ASSERT_EQ(AliasMng::ResolveAlias(PaddedAlias(file, 1000), false).lexically_normal(), file);
  // The fixed seed makes the noise the same on each run, and the standard defines this engine's
  // output exactly. The low eight bits of each draw are kept.
  std::mt19937 random(11);
  QByteArray noise;
  for (int i = 0; i < 200; ++i) noise += static_cast<char>(random() & 0xFF);
  struct Case {
    const char* name;
    QByteArray alias;
  };
  const Case cases[] = {
      {"random bytes", noise},
      {"no line feed", url + ids},
      {"second line feed", good + '\n'},
      {"other scheme", "http://" + good.mid(7)},
      {"host", "file://localhost" + good.mid(7)},
      {"1001 bytes", PaddedAlias(file, 1001)},
      {"lower-case hex", QByteArray(good).replace("%20", "%2f")},
      {"needless escape", QByteArray(good).replace("a%20b", "%61%20b")},
      {"bad escape", QByteArray(good).replace("%20", "%2G")},
      {"cut escape", "file://" + dir + "/%2\n" + ids},
      {"escaped NUL", QByteArray(good).replace("%20", "%00")},
      {"raw blank", "file://" + dir + "/a b.jpg\n" + ids},
      {"no colon", url + '\n' + QByteArray(ids).replace(':', "")},
      {"empty number", url + "\n:" + ids.mid(ids.indexOf(':') + 1)},
      {"sign", url + "\n+" + ids},
      {"past 64 bits", url + "\n18446744073709551616:" + ids.mid(ids.indexOf(':') + 1)},
  };
  qsizetype logged = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(AliasMng::ResolveAlias(c.alias, false), fs::path()) << c.name;
    const QStringList lines = log_.Lines();
    // The count must rise by exactly one per case, so a silent refusal fails as well as one logged
    // twice.
    ASSERT_EQ(lines.size(), ++logged) << c.name;
    EXPECT_EQ(lines.back(), kNotResolved) << c.name;
  }
}

TEST_F(AliasMngTest, DataforkAliasFilesAreReadUpTo1000Bytes) {
  const fs::path target = MakeFile(Root() / "d" / "target.jpg");
  const fs::path full = MakeFile(Root() / "full.alias", PaddedAlias(target, 1000).toStdString());
  // Makes sure the file really sits on the limit; otherwise the case below would not show where it
  // lies.
  ASSERT_EQ(fs::file_size(full), 1000u);
  // The padding leaves "./" steps in the resolved path, so it is normalised before the comparison.
  EXPECT_EQ(AliasMng::ResolveAliasFile(full, false).lexically_normal(), target);
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.Lines().join('\n').toStdString();

  const fs::path over = MakeFile(Root() / "over.alias", PaddedAlias(target, 1001).toStdString());
  EXPECT_EQ(AliasMng::ResolveAliasFile(over, false), fs::path());
  // An oversized file is refused for its size with a message of its own, not with the general one
  // for an alias that does not resolve.
  EXPECT_EQ(log_.Lines(), QStringList{Line(QStringLiteral("file too large;rejected to open file: F=") +
                                           QString::fromStdString(over.native()))});
}

TEST_F(AliasMngTest, DataforkAliasFilesAreKnownByTheLastFieldOfTheirName) {
  const fs::path target = MakeFile(Root() / "d" / "target.jpg");
  const std::string alias = AliasMng::CreateAlias(target).toStdString();
  struct Case {
    const char* name;
    bool isAliasFile;
  };
  // Each file holds the same valid alias, so the name alone decides. The part after the last dot
  // must be "alias" in upper or lower case, and a name without a dot counts as a whole. "alias."
  // ends in an empty field and "xalias" is a different word, so neither matches.
  for (const Case& c : {Case{"alias", true}, Case{".alias", true}, Case{"a.ALIAS", true}, Case{"x.y.Alias", true},
                        Case{"alias.txt", false}, Case{"plain.jpg", false}, Case{"alias.", false},
                        Case{"xalias", false}}) {
    const fs::path file = MakeFile(Root() / "places" / c.name, alias);
    EXPECT_EQ(AliasMng::ResolveAliasFile(file, false), c.isAliasFile ? target : fs::path()) << c.name;
  }
  // A missing item, or an empty alias file, is nil without a word.
  EXPECT_EQ(AliasMng::ResolveAliasFile(Root() / "none.alias", false), fs::path());
  EXPECT_EQ(AliasMng::ResolveAliasFile(MakeFile(Root() / "empty.alias"), false), fs::path());
  // Called directly, the data-fork form accepts an empty path, whereas ResolveAliasFile throws on
  // one.
  EXPECT_EQ(AliasMng::ResolveDataforkAliasFile(fs::path(), false), fs::path());
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.Lines().join('\n').toStdString();
}

TEST_F(AliasMngTest, DataforkAliasFilesThatCannotBeReadAreLogged) {
  // A FIFO must not block the caller waiting for a writer.
  const fs::path fifo = Root() / "pipe.alias";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits until a writer appears, so a blocking open would
  // hang the test here rather than fail it.
  EXPECT_EQ(AliasMng::ResolveAliasFile(fifo, false), fs::path());
  const fs::path folder = Root() / "folder.alias";
  fs::create_directory(folder);
  // The system lets a folder be opened for reading, so opening alone does not prove there is a
  // file to read.
  EXPECT_EQ(AliasMng::ResolveAliasFile(folder, false), fs::path());
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // braces.
  EXPECT_EQ(log_.Lines(), (QStringList{Line(QStringLiteral("fail to open file: F=") + QString::fromStdString(fifo.native())),
                                       Line(QStringLiteral("fail to open file: F=") + QString::fromStdString(folder.native()))}));
}

TEST_F(AliasMngTest, SymbolicLinksResolveThroughTheirChain) {
  const fs::path target = MakeFile(Root() / "d" / "target.jpg");
  fs::create_symlink(target, Root() / "first");
  // The link text "first" is relative and has to be read from the link's own folder, not from the
  // working directory.
  fs::create_symlink("first", Root() / "second");
  // canonical() also resolves links in the path of the temporary folder itself, so the comparison
  // holds where that folder is reached through one.
  EXPECT_EQ(AliasMng::ResolveAliasFile(Root() / "second", false), fs::canonical(target));
  // A link named like a data-fork alias file is still a link.
  fs::create_symlink(target, Root() / "link.alias");
  EXPECT_EQ(AliasMng::ResolveAliasFile(Root() / "link.alias", false), fs::canonical(target));
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.Lines().join('\n').toStdString();

  const fs::path broken = Root() / "broken";
  fs::create_symlink(Root() / "gone.jpg", broken);
  EXPECT_EQ(AliasMng::ResolveAliasFile(broken, false), fs::path());
  const fs::path loop = Root() / "loop";
  fs::create_symlink("loop", loop);
  EXPECT_EQ(AliasMng::ResolveAliasFile(loop, false), fs::path());
  const QString failed = QStringLiteral("エイリアスの解決に失敗しましたFile=");
  // On Linux 2 is ENOENT, for the target that is gone, and 40 is ELOOP, for the link that points
  // to itself.
  EXPECT_EQ(log_.Lines(), (QStringList{Line(failed + QString::fromStdString(broken.native()) + QStringLiteral(",ErrCode=2")),
                                       Line(failed + QString::fromStdString(loop.native()) + QStringLiteral(",ErrCode=40"))}));

  EXPECT_THROW(AliasMng::ResolveAliasFile(fs::path(), false), NilObjectException);
}

}  // namespace
