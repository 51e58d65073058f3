/*
 * Checks what is read from and written to a file beside its content: name parts, picture type,
 * number of items below a folder, sorted children, label, comment and the hidden-extension mark.
 * Name and type checks work on the path text alone, so their files need not exist. Labels,
 * comments and the mark are kept in extended attributes, and the tests also read or set these
 * directly, so the stored form is pinned along with the round trip. Empty paths are tried
 * throughout, since some functions throw on them and others return an empty or false answer.
 */
#include <gtest/gtest.h>

#include <QImageReader>

#include "OsbridgeTestSupport.h"
#include "core/Exceptions.h"
#include "osbridge/BasicFileInfo.h"
#include "support/TestSupport.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using namespace BasicFileInfo;
using OsbridgeTest::LogCapture;
using OsbridgeTest::MakeFile;

namespace {

std::optional<QByteArray> RawAttr(const fs::path& item, const char* name) {
  char buffer[4096];
  const ssize_t size = getxattr(item.c_str(), name, buffer, sizeof buffer);
  // A failed read gives nullopt, which keeps a missing attribute apart from one with an empty
  // value. A value over 4096 bytes fails as well. errno is left as getxattr set it, and a label
  // test reads it.
  if (size < 0) return std::nullopt;
  return QByteArray(buffer, size);
}

QStringList Names(const std::vector<fs::path>& items) {
  QStringList names;
  for (const auto& item : items) names << QString::fromStdString(item.filename().string());
  return names;
}

}  // namespace

// The last dot splits the name unless it is the first or the last character. In ".profile" it
// comes first, so there is no extension; in "..profile" the last dot is the second character,
// which leaves "." as body. "photo." keeps its dot in the body, so no part of the name is lost.
TEST(NameSplit, ExtensionAndBodyOfNames) {
  struct Case {
    const char* name;
    const char* extension;
    const char* body;
  };
  const Case cases[] = {
      {"photo.jpg", "jpg", "photo"},
      {"archive.tar.gz", "gz", "archive.tar"},
      {".profile", "", ".profile"},
      {"..profile", "profile", "."},
      {".hidden.png", "png", ".hidden"},
      {"photo.", "", "photo."},
      {"notes", "", "notes"},
      {"a.b.c", "c", "a.b"},
      {"写真.JPEG", "JPEG", "写真"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(FInfo_GetNameExtension(name), QString::fromUtf8(c.extension)) << c.name;
    EXPECT_EQ(FInfo_GetNameBody(name), QString::fromUtf8(c.body)) << c.name;
    // The item forms split the item's last component the same way.
    if (!name.isEmpty()) {
      const fs::path item = fs::path("/some/folder") / c.name;
      EXPECT_EQ(FInfo_GetFileNameExtension(item), QString::fromUtf8(c.extension)) << c.name;
      EXPECT_EQ(FInfo_GetFileNameBody(item), QString::fromUtf8(c.body)) << c.name;
    }
  }
  EXPECT_EQ(FInfo_GetFileNameExtension(fs::path()), QString());
  EXPECT_EQ(FInfo_GetFileNameBody(fs::path()), QString());
  // The trailing slash is ignored, so the last component is "pictures.d", and a folder's name is
  // split like a file's.
  EXPECT_EQ(FInfo_GetFileNameBody(fs::path("/a/pictures.d/")), QStringLiteral("pictures"));
}

TEST(ImageFileTest, DefaultJudgesTheExtensionAgainstThePictureTypes) {
  struct Case {
    const char* name;
    bool any;
    bool common;
  };
  // The first flag is the answer when every picture type counts, the second when only the common
  // ones do. ".jpg" is no picture because its only dot comes first, which leaves it without an
  // extension.
  const Case cases[] = {
      {"IMG_0001.JPG", true, true},    {"scan.bmp", true, true},  {"a.tiff", true, true},
      {"p.Png", true, true},           {"x.psd", true, true},     {"m.qtif", true, true},
      {"old.pct", true, true},         {"anim.gif", true, false}, {"t.tga", true, false},
      {"s.sgi", true, false},          {"d.pntg", true, false},   {"doc.pdf", true, false},
      {"art.ai", true, false},         {"v.eps", true, false},    {".jpg", false, false},
      {"photo.", false, false},        {"README", false, false},  {"movie.mov", false, false},
      {"archive.tar.jpg", true, true},
  };
  for (const auto& c : cases) {
    const fs::path item = fs::path("/pics") / c.name;
    EXPECT_EQ(FInfo_IsImageFile(item, false), c.any) << c.name;
    EXPECT_EQ(FInfo_IsImageFile(item, true), c.common) << c.name;
    EXPECT_EQ(FInfo_IsImageFile(item), c.any) << c.name;  // every type counts
  }
  EXPECT_FALSE(FInfo_IsImageFile(fs::path()));
}

// GoogleTest runs suites whose names end in DeathTest before the others. The "threadsafe" style
// starts the test program afresh for the child, while a mere fork would inherit plug-ins that are
// already loaded.
TEST(ImageFileDeathTest, TheReadersFormatsAreFoundWithoutLoadingAPlugIn) {
  // A process of its own, where nothing has loaded a plug-in.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool loadedBefore = !TestSupport::LoadedImagePlugIns().empty();
        const bool text = IsReaderFormatExtension("txt");
        if (loadedBefore || text || !TestSupport::LoadedImagePlugIns().empty()) {
          // Exit code 1 means that a plug-in was loaded before or by the lookup, or that "txt"
          // passed as a picture. This has to be settled before supportedImageFormats() below,
          // which itself loads the plug-ins.
          std::_Exit(1);
        }
        // The same formats as the readers list once loaded.
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
          if (!IsReaderFormatExtension(format.toLower().toStdString())) {
            // Exit code 2 means that the readers list a format the lookup does not know. _Exit
            // ends the child at once, without running destructors or exit handlers.
            std::_Exit(2);
          }
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ImageFileTest, FormatsOfTheInstalledReadersArePictures) {
  // PNG, BMP, GIF and JPEG are built into Qt; the rest come from plug-ins that may be missing.
  // "pnm", the common name of PBM, PGM and PPM files, which the reader takes but does not list.
  for (const char* format : {"png", "bmp", "gif", "jpeg", "jpg", "ppm", "pnm"})
    EXPECT_TRUE(IsReaderFormatExtension(format)) << format;
  EXPECT_FALSE(IsReaderFormatExtension("txt"));
  EXPECT_FALSE(IsReaderFormatExtension("WEBP"));  // the caller lower-cases
  // The list depends on the installation, so the loop takes whatever is there. Upper-case
  // extensions show that FInfo_IsImageFile folds the case before it asks IsReaderFormatExtension,
  // which accepts lower case only.
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const fs::path item = fs::path("/pics") / ("x." + format.toUpper().toStdString());
    EXPECT_TRUE(FInfo_IsImageFile(item)) << item;
  }
  // Checked only where a WebP reader is installed: such a format counts as a picture but not as a
  // common one.
  if (QImageReader::supportedImageFormats().contains("webp")) {
    EXPECT_TRUE(FInfo_IsImageFile("/pics/photo.webp"));
    EXPECT_FALSE(FInfo_IsImageFile("/pics/photo.webp", true));
  }
}

TEST(ImageFileTest, RegisteredTestReceivesTheFlagUnchanged) {
  std::vector<std::pair<fs::path, bool>> calls;
  // The lambda refers to the local vector, so it must be unregistered before the test ends. The
  // checks in between are EXPECTs, which do not leave the function early, so the reset is reached.
  SetImageFileTest([&](const fs::path& item, bool commonOnly) {
    calls.emplace_back(item, commonOnly);
    return item.filename() == "yes.raw";
  });
  EXPECT_TRUE(FInfo_IsImageFile("/x/yes.raw", true));
  // The default would accept the .jpg, so this false can only come from the registered test. The
  // omitted flag arrives there as false.
  EXPECT_FALSE(FInfo_IsImageFile("/x/no.jpg"));
  SetImageFileTest(nullptr);
  EXPECT_TRUE(FInfo_IsImageFile("/x/no.jpg"));  // the default is back
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(fs::path("/x/yes.raw"), true));
  EXPECT_EQ(calls[1], std::make_pair(fs::path("/x/no.jpg"), false));
}

TEST(CountFile, CountsEverythingBelowUpToTheLimit) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path() / "root";
  for (const char* name : {"a.jpg", "b.jpg", "c.txt"}) MakeFile(root / name);
  for (int i = 0; i < 5; ++i) MakeFile(root / "sub" / ("f" + std::to_string(i)));

  // Three files, the folder sub itself and the five files in it make 9.
  EXPECT_EQ(FInfo_CountFile(root, 100), 9);
  // Counting stops at the limit, so a result equal to the limit means "at least that many". A
  // limit of zero or less gives 0.
  EXPECT_EQ(FInfo_CountFile(root, 4), 4);
  EXPECT_EQ(FInfo_CountFile(root, 9), 9);
  EXPECT_EQ(FInfo_CountFile(root, 0), 0);
  EXPECT_EQ(FInfo_CountFile(root, -5), 0);
  EXPECT_EQ(FInfo_CountFile(root / "a.jpg", 100), 0);
  EXPECT_EQ(FInfo_CountFile(root / "missing", 100), 0);
  EXPECT_EQ(FInfo_CountFile(fs::path(), 100), 0);
}

TEST(CountFile, LinkToAFolderCountsAsOneItem) {
  TestSupport::ScopedTempDir temp;
  const fs::path large = temp.Path() / "large";
  for (int i = 0; i < 50; ++i) MakeFile(large / ("f" + std::to_string(i)));
  const fs::path root = temp.Path() / "root";
  MakeFile(root / "one.txt");
  fs::create_directory_symlink(large, root / "link");
  // one.txt and the link make 2; following the link would add the 50 files behind it.
  EXPECT_EQ(FInfo_CountFile(root, 1000), 2);
  // A link handed in as the folder is not walked either.
  EXPECT_EQ(FInfo_CountFile(root / "link", 1000), 0);
}

TEST(GetChildren, SortsByNameWithoutRegardToCase) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path();
  // The test folder must be on a file system that tells "A" from "a", or one file would replace
  // the other.
  for (const char* name : {"c", "b", "A", "a", "B10", "b2", "Ä"}) MakeFile(root / name);
  fs::create_directory(root / "D");
  fs::create_symlink(root / "missing-target", root / "e-link");

  // Digits are compared one by one, so "B10" comes before "b2". "Ä" folds to a code point beyond
  // "z" and goes last, as no language's sorting rules apply. The folder and the dangling link are
  // sorted in among the files.
  const auto children = FInfo_GetChildren(root);
  // Case folded first, ties by code point ("A" < "a"); links are listed as themselves.
  EXPECT_EQ(Names(children), (QStringList{"A", "a", "b", "B10", "b2", "c", "D", "e-link", "Ä"}));
  EXPECT_EQ(children.front(), root / "A");

  const fs::path empty = root / "D";
  EXPECT_TRUE(FInfo_GetChildren(empty).empty());
  // A folder that cannot be listed gives an empty list, but an empty path is a caller's error and
  // throws.
  EXPECT_TRUE(FInfo_GetChildren(root / "missing").empty());
  EXPECT_THROW(FInfo_GetChildren(fs::path()), NilObjectException);
}

// Only the last component counts, so /x/same equals /y/same. The emoji case needs real code
// points: in UTF-16 U+1F600 starts with 0xD83D, which is below 0xFF21 and would turn the order
// round.
TEST(NameComp, OrdersByFoldedCodePointsThenByCodePoints) {
  EXPECT_LT(NameComp("/x/A", "/y/b"), 0);
  EXPECT_GT(NameComp("/x/b", "/y/A"), 0);
  EXPECT_LT(NameComp("/x/A", "/y/a"), 0);
  EXPECT_EQ(NameComp("/x/same", "/y/same"), 0);
  // Code points, not UTF-16 units: U+FF21 (fullwidth A) sorts before U+1F600.
  EXPECT_LT(NameComp(fs::path("/x/\xEF\xBC\xA1"), fs::path("/x/\xF0\x9F\x98\x80")), 0);
  EXPECT_LT(NameComp("/x/ab", "/x/abc"), 0);
}

class LabelsAndComments : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so file_ is never used while still empty.
  // Each test gets a new folder and file, and so starts without label, comment or mark.
  void SetUp() override {
    if (!OsbridgeTest::SupportsUserXattrs(temp_.Path()))
      GTEST_SKIP() << "the test folder's file system keeps no user extended attributes";
    file_ = MakeFile(temp_.Path() / "photo.jpg", "x");
  }
  TestSupport::ScopedTempDir temp_;
  fs::path file_;
};

TEST_F(LabelsAndComments, LabelsRoundTripAsDecimalText) {
  EXPECT_EQ(FInfo_GetFileLabel(file_), 0);
  for (int label = 1; label <= 7; ++label) {
    FInfo_SetFileLabel(file_, label);
    EXPECT_EQ(FInfo_GetFileLabel(file_), label);
  }
  FInfo_SetFileLabel(file_, 3);
  EXPECT_EQ(RawAttr(file_, "user.orvel.label"), QByteArray("3"));
  FInfo_SetFileLabel(file_, 0);
  // Label 0 is stored as no attribute at all, not as the text "0".
  EXPECT_FALSE(RawAttr(file_, "user.orvel.label").has_value());
  // ENODATA proves that the attribute is gone and that the read did not fail for another reason.
  // It must follow the read directly, before another call can change errno.
  EXPECT_EQ(errno, ENODATA);
  EXPECT_EQ(FInfo_GetFileLabel(file_), 0);
}

TEST_F(LabelsAndComments, ForeignLabelValuesReadAsNone) {
  // Only 1 to 7 are labels, so "9" and "12" read as none even though they are numbers, and so do
  // text and an empty value.
  for (const char* raw : {"9", "0", "-1", "x", "", "12"}) {
    ASSERT_EQ(setxattr(file_.c_str(), "user.orvel.label", raw, strlen(raw), 0), 0);
    EXPECT_EQ(FInfo_GetFileLabel(file_), 0) << raw;
  }
  // One line feed after the digit is accepted, as left by tools that write the value as a line of
  // text.
  ASSERT_EQ(setxattr(file_.c_str(), "user.orvel.label", "5\n", 2, 0), 0);
  EXPECT_EQ(FInfo_GetFileLabel(file_), 5);
}

TEST_F(LabelsAndComments, BadLabelSetsAreLoggedAndChangeNothing) {
  // Sets a known label first, so the check further down can show that the refused calls left it
  // alone. The capture starts after this call and sees only the failures.
  EXPECT_EQ(FInfo_SetFileLabel(file_, 2), 0);
  LogCapture log;
  // Each says why, for its caller to tell.
  EXPECT_EQ(FInfo_SetFileLabel(file_, 8), EINVAL);
  EXPECT_EQ(FInfo_SetFileLabel(file_, -1), EINVAL);
  EXPECT_EQ(FInfo_SetFileLabel(temp_.Path() / "missing.jpg", 4), ENOENT);
  // Clearing a label on a missing file is an error too, although there is nothing to remove.
  EXPECT_EQ(FInfo_SetFileLabel(temp_.Path() / "missing.jpg", 0), ENOENT);
  EXPECT_EQ(FInfo_SetFileLabel(fs::path(), 1), EINVAL);
  EXPECT_EQ(FInfo_GetFileLabel(file_), 2);
  const QString line = QStringLiteral("[err] sender=FInfo,msg=SetLabelOfFile");
  // Five refused calls must give five equal lines. The line does not say which file or why; the
  // returned error code carries the reason.
  EXPECT_EQ(log.Lines(), QStringList(5, line));
}

// Reading is strict only about the empty path: a missing file simply has no label, and nothing is
// thrown.
TEST_F(LabelsAndComments, LabelReadsOfNilThrowAndOfMissingGiveNone) {
  EXPECT_THROW(FInfo_GetFileLabel(fs::path()), NilObjectException);
  EXPECT_EQ(FInfo_GetFileLabel(temp_.Path() / "missing.jpg"), 0);
}

TEST_F(LabelsAndComments, CommentsRoundTripAsUtf8) {
  const QString comment = QStringLiteral("夏の旅行、京都にて 📷");
  EXPECT_EQ(FInfo_GetFileComment(file_), QString());
  FInfo_SetFileComment(file_, comment);
  EXPECT_EQ(FInfo_GetFileComment(file_), comment);
  // user.xdg.comment is the attribute name shared among Linux desktops, so other programs can read
  // the text. The camera sign lies outside the 16-bit range and takes four bytes in UTF-8.
  EXPECT_EQ(RawAttr(file_, "user.xdg.comment"), comment.toUtf8());

  // An empty comment removes the attribute instead of storing an empty value.
  FInfo_SetFileComment(file_, QString());
  EXPECT_FALSE(RawAttr(file_, "user.xdg.comment").has_value());
  EXPECT_EQ(FInfo_GetFileComment(file_), QString());
}

// Unlike labels, comments set on missing or empty paths are dropped without a log line, and the
// attempt must not create the file.
TEST_F(LabelsAndComments, CommentsOfNilOrMissingItemsAreEmptyAndNotStored) {
  LogCapture log;
  const fs::path missing = temp_.Path() / "missing.jpg";
  FInfo_SetFileComment(missing, QStringLiteral("x"));
  FInfo_SetFileComment(fs::path(), QStringLiteral("x"));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(FInfo_GetFileComment(missing), QString());
  EXPECT_EQ(FInfo_GetFileComment(fs::path()), QString());
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(LabelsAndComments, ACommentTheFileSystemRefusesIsLogged) {
  LogCapture log;
  // Far beyond what any file system keeps in one attribute.
  FInfo_SetFileComment(file_, QString(1 << 20, QLatin1Char('x')));
  EXPECT_EQ(FInfo_GetFileComment(file_), QString());
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("[err] sender=FInfo,msg=SetCommentOfFile")));
}

TEST_F(LabelsAndComments, AHiddenExtensionIsTheAttributeOneAndShowingItRemovesIt) {
  EXPECT_FALSE(FInfo_IsExtensionHidden(file_));
  FInfo_SetExtensionHidden(file_, true);
  EXPECT_EQ(RawAttr(file_, "user.orvel.extension-hidden"), QByteArray("1"));
  EXPECT_TRUE(FInfo_IsExtensionHidden(file_));
  FInfo_SetExtensionHidden(file_, false);
  EXPECT_FALSE(RawAttr(file_, "user.orvel.extension-hidden").has_value());
  EXPECT_FALSE(FInfo_IsExtensionHidden(file_));
  // The attribute's presence is not enough: a stored "0" leaves the extension shown.
  ASSERT_EQ(setxattr(file_.c_str(), "user.orvel.extension-hidden", "0", 1, 0), 0);
  EXPECT_FALSE(FInfo_IsExtensionHidden(file_));
  const fs::path missing = temp_.Path() / "missing.jpg";
  // Setting the mark on a missing file must not create that file.
  FInfo_SetExtensionHidden(missing, true);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(FInfo_IsExtensionHidden(missing));
  EXPECT_FALSE(FInfo_IsExtensionHidden(fs::path()));
}

// An empty path is reported as absent rather than thrown on, so callers may ask before they have a
// path.
TEST(Existence, NilIsNeverThere) {
  TestSupport::ScopedTempDir temp;
  EXPECT_FALSE(IsFolderItemExist(fs::path()));
  EXPECT_TRUE(IsFolderItemExist(temp.Path()));
  EXPECT_FALSE(IsFolderItemExist(temp.Path() / "missing"));
}
