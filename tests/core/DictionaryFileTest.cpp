/*
 * Checks a dictionary kept in a file as a text header line followed by one archive record. Load
 * and Save return true when they fail, which is easy to misread in the expectations. A foreign
 * header leaves the file alone, whereas a bad body behind a valid header is first copied aside, so
 * its bytes survive a later save. Each test works in its own temporary folder and also watches the
 * system log and the logged rows.
 */
#include "CoreTestSupport.h"
#include "SettingsTestSupport.h"
#include "core/DictionaryFile.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using SettingsTest::DamagedCopies;
using SettingsTest::ReadBytes;
using SettingsTest::WriteBytes;
using TestSupport::Hex;

// The header takes 14 bytes with its line break and the empty record 6, hence the 20 checked
// below.
const QByteArray kEmptyFile = QByteArray("!Format=[Dic]\n") + Hex("06 00 00 00 84 03");

class DictionaryFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.Path() / "list.pickup"; }

  TestSupport::ScopedTempDir dir_;
  TestSupport::SyslogCapture syslog_;
  SettingsTest::LoggedRows rows_;
};

TEST_F(DictionaryFileTest, SavesHeaderAndRecordAndLoadsThemBack) {
  DictionaryFile file(File());
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(ReadBytes(File()), kEmptyFile);
  EXPECT_EQ(kEmptyFile.size(), 20);
  EXPECT_EQ(rows_.Take(), (QStringList{"DictionaryFile|Save :list.pickup"}));

  file.Set(int64_t{1}, "one");
  file.Set("Name", "pickup");
  EXPECT_FALSE(file.Save());
  // A second object has to read from disk, so this proves that the values were written.
  DictionaryFile again(File());
  EXPECT_EQ(again.Get(int64_t{1}), Variant("one"));
  EXPECT_EQ(again.Get("name"), Variant("pickup"));
  EXPECT_EQ(again.GetDictionary()->Count(), 2);
  EXPECT_THROW(again.Get("missing"), KeyNotFoundException);
}

TEST_F(DictionaryFileTest, HeaderDecidesWhetherTheBodyIsRead) {
  // The body is valid in every case, so the first line alone decides whether it loads.
  const QByteArray body = DictionaryServices::Dictionary_Description([] {
    auto d = Dictionary::Create();
    d->SetValue("k", "v");
    return d;
  }());
  struct Case {
    const char* firstLine;
    bool loads;
  };
  // Letter case does not matter, but one trailing blank is enough to refuse the line.
  for (const Case& c : {Case{"!Format=[Dic]", true}, Case{"!FORMAT=[dic]", true}, Case{"!Format=[Dic] ", false},
                        Case{"!Format=[PlanePrefs]", false}, Case{"hello", false}}) {
    const QByteArray bytes = QByteArray(c.firstLine) + '\n' + body;
    WriteBytes(File(), bytes);
    DictionaryFile file(File());
    EXPECT_EQ(file.Load(), !c.loads) << c.firstLine;
    EXPECT_EQ(file.GetDictionary()->Count(), c.loads ? 1 : 0) << c.firstLine;
    EXPECT_EQ(ReadBytes(File()), bytes) << "untouched: " << c.firstLine;
  }
  EXPECT_TRUE(DamagedCopies(File()).empty());
  EXPECT_TRUE(syslog_.Entries().empty()) << "a foreign first line is not logged";
}

TEST_F(DictionaryFileTest, NoFileMissingFileAndDelete) {
  // With an empty path, loading and saving fail and deleting does nothing.
  DictionaryFile none{fs::path()};
  EXPECT_TRUE(none.Load());
  EXPECT_TRUE(none.Save());
  none.Delete();

  DictionaryFile file(File());
  EXPECT_TRUE(file.Load()) << "missing";
  file.Set("k", "v");
  file.Save();
  file.Delete();
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(file.Get("k"), Variant("v")) << "the dictionary stays";
  EXPECT_FALSE(file.Save());
  EXPECT_TRUE(fs::exists(File()));

  file.SetFile(dir_.Path() / "other.pickup");
  EXPECT_FALSE(fs::exists(dir_.Path() / "other.pickup")) << "replacing the file neither loads nor saves";
  EXPECT_EQ(file.Get("k"), Variant("v"));

  // The parent folder does not exist, and Save reports the failure instead of creating it.
  file.SetFile(dir_.Path() / "no folder" / "x.pickup");
  EXPECT_TRUE(file.Save());
  ASSERT_EQ(syslog_.Entries().size(), 1u) << "a failed write is logged";
  EXPECT_TRUE(syslog_.Entries()[0].second.startsWith(QStringLiteral("[err] sender=DictionaryFile,msg=cannot save ")));
}

TEST_F(DictionaryFileTest, DamagedBodyIsCopiedAsideThenThrown) {
  const QByteArray bytes = QByteArray("!Format=[Dic]\n") + Hex("40 00 00 00 84 03 00");
  WriteBytes(File(), bytes);
  // The constructor loads the file it is given, so the object starts without one. That leaves time
  // to put in an entry, whose absence after the failed load shows that the dictionary was
  // replaced.
  DictionaryFile file{fs::path()};
  file.Set("k", "v");
  file.SetFile(File());
  EXPECT_THROW(file.Load(), OutOfBoundsException);
  ASSERT_EQ(DamagedCopies(File()).size(), 1u);
  EXPECT_EQ(ReadBytes(DamagedCopies(File())[0]), bytes);
  EXPECT_EQ(ReadBytes(File()), bytes);
  EXPECT_EQ(file.GetDictionary()->Count(), 0) << "the empty dictionary of the load";
  EXPECT_EQ(rows_.Take().size(), 1) << "the copy is logged";

  EXPECT_THROW(DictionaryFile{File()}, OutOfBoundsException) << "through the constructor too";
}

TEST_F(DictionaryFileTest, BodyOfAnotherKindIsCopiedAsideAndStartsEmpty) {
  // The record is well formed but holds text, so Load reports success with an empty dictionary
  // instead of throwing.
  const QByteArray bytes = QByteArray("!Format=[Dic]\n") + DictionaryServices::ArchiveAParm(Variant("text"));
  WriteBytes(File(), bytes);
  DictionaryFile file{fs::path()};
  file.SetFile(File());
  EXPECT_FALSE(file.Load());
  ASSERT_EQ(DamagedCopies(File()).size(), 1u);
  EXPECT_EQ(ReadBytes(DamagedCopies(File())[0]), bytes);
  EXPECT_EQ(file.GetDictionary()->Count(), 0);
  EXPECT_EQ(rows_.Take().size(), 1);

  // This save overwrites the old body, which by now exists only in the copy.
  file.Set("k", "v");
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(DictionaryFile(File()).Get("k"), Variant("v"));
}

}  // namespace
