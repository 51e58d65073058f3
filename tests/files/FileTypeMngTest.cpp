/*
 * Tests the path from a file name to its extension, from there to a four-character type, and on to
 * the answer whether it is a picture, along with the reverse lookups and the parser that builds
 * the tables. Only names are judged, so most of the paths used here do not exist on disk. The last
 * tests replace process-wide hooks, the syslog sink and the program's picture test, and set them
 * back to null when done.
 */
#include "files/FileTypeMng.h"

#include "core/ErrMng.h"
#include "osbridge/BasicFileInfo.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;

// First in the file, so that in a run of the whole binary the table is built by these threads.
TEST(FileTypeMng, ManyThreadsGetTheSameAnswers) {
  std::vector<std::thread> threads;
  // Sized in advance and not resized afterwards, so each thread can write its own element without
  // a lock.
  std::vector<QString> answers(8);
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&answers, i] {
      QString answer;
      for (const char* name : {"a.JPG", "b.gif", "c.txt", "d.ai", "e.bitmap"}) {
        const fs::path item(name);
        answer += FileTypeMng::GetImgFileMacType(item) + QLatin1Char('|') +
                  QString::number(FileTypeMng::IsImageFile(item, true)) + QLatin1Char(';');
      }
      answers[i] = answer;
    });
  // The answers may be read only after all threads have been joined.
  for (auto& thread : threads) thread.join();
  for (const QString& answer : answers)
    EXPECT_EQ(answer, QStringLiteral("JPEG|1;GIFf|0;|0;PDF |0;BMP |1;"));
}

struct NameCase {
  const char* name;
  // Written without the dot and in the case used by the name: "IMG_0001.JPG" gives "JPG", although
  // the type lookup ignores case.
  const char* extension;
  const char* macType;
  bool picture;        // CommonOnly false
  bool commonPicture;  // CommonOnly true
};

TEST(FileTypeMng, NamesTellPictures) {
  // Only the part after the last dot counts, so "archive.tar.jpg" is a JPEG. A dot at the very
  // start or end of the name gives no extension, and a trailing slash is ignored. The "d" after
  // the long s is a separate literal because it is a hex digit and would otherwise be read as part
  // of the escape.
  const std::vector<NameCase> cases = {
      {"IMG_0001.JPG", "JPG", "JPEG", true, true},
      {"scan.bmp", "bmp", "BMP ", true, true},
      {"shot.Png", "Png", "PNGf", true, true},
      {"layers.psd", "psd", "8BPS", true, true},
      {"anim.gif", "gif", "GIFf", true, false},
      {"x.tga", "tga", "TPIC", true, false},
      {"x.sgi", "sgi", ".SGI", true, false},
      {"x.pntg", "pntg", "PNTG", true, false},
      {"x.pdf", "pdf", "PDF ", true, false},
      {"x.ai", "ai", "PDF ", true, false},
      {"x.eps", "eps", "EPS ", true, false},
      {".jpg", "", "", false, false},
      {"photo.", "", "", false, false},
      {"README", "", "", false, false},
      {"notes.txt", "txt", "", false, false},
      {"archive.tar.jpg", "jpg", "JPEG", true, true},
      {"\xe5\x86\x99\xe7\x9c\x9f.Jpeg", "Jpeg", "JPEG", true, true},
      {"x.j\xc3\xa9pg", "j\xc3\xa9pg", "", false, false},
      {"x.p\xc5\xbf" "d", "p\xc5\xbf" "d", "8BPS", true, true},  // long s folds to s
      {"folder.tif/", "tif", "TIFF", true, true},
      {"x.longerthananyextension", "longerthananyextension", "", false, false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path item = fs::path("/some/folder") / c.name;
    EXPECT_EQ(FileTypeMng::GetFileExtension(item), QString::fromUtf8(c.extension));
    EXPECT_EQ(FileTypeMng::GetImgFileMacType(item), QString::fromLatin1(c.macType));
    EXPECT_EQ(FileTypeMng::IsImageFile(item, false), c.picture);
    EXPECT_EQ(FileTypeMng::IsImageFile(item, true), c.commonPicture);
  }
  EXPECT_EQ(FileTypeMng::GetFileExtension({}), QString());
  EXPECT_EQ(FileTypeMng::GetImgFileMacType({}), QString());
  EXPECT_FALSE(FileTypeMng::IsImageFile({}, false));
}

TEST(FileTypeMng, OnlyTheNameIsJudged) {
  TestSupport::ScopedTempDir dir;
  const fs::path folder = dir.Path() / "x.jpg";
  // A folder, not a file, and still taken for a picture, because the disk is not consulted.
  fs::create_directory(folder);
  EXPECT_TRUE(FileTypeMng::IsImageFile(folder, true));
}

TEST(FileTypeMng, LookUps) {
  struct Case {
    const char* from;
    const char* to;
  };
  // Several types may lead to one extension, and case does not matter: both "JFIF" and "jfif" give
  // "jpg".
  for (const Case& c : std::vector<Case>{{"JFIF", "jpg"}, {"BMPf", "bmp"}, {"8BPS", "psd"}, {"PNTG", "pntg"},
                                         {"qtif", "qtif"}, {"jfif", "jpg"}, {"XXXX", ""}, {"", ""}})
    EXPECT_EQ(FileTypeMng::GetImgExtensionForMacType(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
  for (const Case& c : std::vector<Case>{{"bitmap", "BMP "}, {"jpe", "JPEG"}, {"ai", "PDF "}, {"JPEG", "JPEG"},
                                         {"webp", ""}, {"", ""}})
    EXPECT_EQ(FileTypeMng::GetImgMacTypeForExtension(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
  // An extension can be known and still have no UTI: "gif" and "eps" have a type in the cases
  // above but give an empty string here.
  for (const Case& c : std::vector<Case>{{"jpe", "public.jpeg"}, {"ai", "com.adobe.pdf"}, {"tif", "public.tiff"},
                                         {"BMP", "com.microsoft.bmp"}, {"psd", "com.adobe.photoshop-image"},
                                         {"png", "public.png"}, {"gif", ""}, {"eps", ""}, {"webp", ""}, {"", ""}})
    EXPECT_EQ(FileTypeMng::GetImgUTIForExtension(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
}

TEST(FileTypeMng, MapsHoldTheWholeTable) {
  EXPECT_EQ(FileTypeMng::GetTypeList().Count(), 13);
  EXPECT_EQ(FileTypeMng::GetExList().Count(), 13);
  // The reverse maps are larger because one record may list several types and several extensions,
  // each of which gets a key of its own.
  EXPECT_EQ(FileTypeMng::GetRvTypeList().Count(), 15);
  EXPECT_EQ(FileTypeMng::GetRvExList().Count(), 20);
  EXPECT_EQ(FileTypeMng::GetExList().Value(QStringLiteral("jpeg")), QStringLiteral("jpg"));
  EXPECT_EQ(FileTypeMng::GetTypeList().Value(QStringLiteral("PDF")), QStringLiteral("PDF "));
}

TEST(FileTypeMng, AMalformedRecordIsLoggedAndSkipped) {
  // Swallows the syslog output, while the logged row is caught by the object below.
  ErrMng::SetSyslogSink([](int, const QString&) {});
  TestSupport::LoggedRows log;
  // A carriage return separates records, commas separate the three fields, and slashes separate
  // alternatives within a field. "broken,ZZZZ" has only two fields, so it is logged and skipped,
  // and BB after it is still read, which makes two entries.
  const FileTypeMng::Tables tables =
      FileTypeMng::ParseImgTypeTable(QStringLiteral("AA,AAAA/AAAB,aa/ab\rbroken,ZZZZ\rBB,BBBB,bb"));
  EXPECT_EQ(log.Take(), QStringList{QStringLiteral("!FileTypeMng|invalid img-type definition :broken,ZZZZ")});
  ErrMng::SetSyslogSink(nullptr);
  EXPECT_EQ(tables.TypeList.Count(), 2);
  // The record spells this extension "ab", yet it is found as "AB" and leads back to the record's
  // name.
  EXPECT_EQ(tables.RvExList.Value(QStringLiteral("AB")), QStringLiteral("AA"));
  EXPECT_EQ(tables.RvTypeList.Value(QStringLiteral("BBBB")), QStringLiteral("BB"));
  EXPECT_FALSE(tables.RvTypeList.HasKey(QStringLiteral("ZZZZ")));
}

TEST(FileTypeMng, BecomesTheProgramsPictureTest) {
  const fs::path item("x.bitmap");
  // This test says no to everything, so the yes after the install can only come from the installed
  // one.
  BasicFileInfo::SetImageFileTest([](const fs::path&, bool) { return false; });
  EXPECT_FALSE(BasicFileInfo::FInfo_IsImageFile(item));
  FileTypeMng::InstallImageFileTest();
  EXPECT_TRUE(BasicFileInfo::FInfo_IsImageFile(item));
  EXPECT_TRUE(BasicFileInfo::FInfo_IsImageFile(item, true));
  // A gif is a picture but not a common one, so this shows that the second argument is passed on.
  EXPECT_FALSE(BasicFileInfo::FInfo_IsImageFile(fs::path("x.gif"), true));
  BasicFileInfo::SetImageFileTest(nullptr);
}

}  // namespace
