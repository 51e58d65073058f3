// The script library file: samples, header checks, saving only when changed, damaged files,
// and the start-up and quit steps the renamer's registration installs.
#include "renamer/RenamerMng.h"
#include "renamer/RenamerRegistration.h"

#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/TextFileIO.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const QString kMine = QStringLiteral("mine");
const QString kMineScript = QStringLiteral("[ファイル名][を大文字にする]");

// Each test gets its own settings folder through config_, so no test sees the library file of
// another. The destructor body runs before config_ is destroyed, and it takes the damaged-file
// notes so that they are not left for the next test.
class RenamerMngTest : public ::testing::Test {
 protected:
  ~RenamerMngTest() override { DamagedFile::TakeNotes(); }

  // A file that cannot be read comes back as empty bytes, so this helper cannot tell a missing
  // file from an empty one.
  static QByteArray FileBytes() { return TextFileIO::ReadAll(RenamerMng::GetPrefFile()).value_or(QByteArray()); }
  static std::shared_ptr<Dictionary> FileDict() { return DictionaryServices::Dictionary_InitDictWithArchive(FileBytes()); }
  // The ASSERT returns from this helper only; after a failed write the calling test still goes on.
  static void Write(const QByteArray& bytes) { ASSERT_TRUE(TextFileIO::WriteAtomic(RenamerMng::GetPrefFile(), bytes)); }
  // A file swapped for a new one keeps its path but gets another inode number, which shows a
  // rewrite even when the bytes are equal. 0 means that stat failed.
  static ino_t Inode() {
    struct stat st {};
    return ::stat(RenamerMng::GetPrefFile().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // A library file with one script of the user's and the given header values.
  static QByteArray LibraryFile(const Variant& className, const Variant& version, const Variant& compVer) {
    auto d = Dictionary::Create();
    d->SetValue(QStringLiteral("ClassName"), className);
    d->SetValue(QStringLiteral("Version"), version);
    d->SetValue(QStringLiteral("CompVer"), compVer);
    // One script only, so a count of 1 after loading means the file's library was kept, and 11
    // means the samples took its place.
    auto library = Dictionary::Create();
    library->SetValue(kMine, kMineScript);
    d->SetValue(QStringLiteral("ScriptLibrary"), Variant(library));
    return DictionaryServices::Dictionary_Description(d);
  }
  static void ExpectProperHeader(const Dictionary& d) {
    EXPECT_EQ(d.Value(QStringLiteral("ClassName")).ToString(), QStringLiteral("RenamerMng"));
    EXPECT_EQ(d.Value(QStringLiteral("Version")).ToInt64(), 100);
    EXPECT_EQ(d.Value(QStringLiteral("CompVer")).ToInt64(), 100);
  }
  // Checks positions 0, 2 and 10, so the order of the samples counts as well as their text. The
  // count is asserted first because the indexes below depend on it.
  static void ExpectSamples(const Dictionary& library) {
    ASSERT_EQ(library.Count(), 11);
    EXPECT_EQ(library.Key(0).ToString(), QStringLiteral("拡張子を小文字にする"));
    EXPECT_EQ(library.ValueAt(0).ToString(), QStringLiteral("[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]"));
    EXPECT_EQ(library.Key(2).ToString(), QStringLiteral("大文字で始める"));
    EXPECT_EQ(library.Key(10).ToString(), QStringLiteral("連番にする"));
    EXPECT_EQ(library.ValueAt(10).ToString(), QStringLiteral("[連番:0001から]「.」[拡張子]"));
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
};

TEST_F(RenamerMngTest, AFirstRunSavesTheSamplesAndAnUnchangedLibraryIsNotRewritten) {
  RenamerMng::InitRenamerMng();
  ExpectSamples(*RenamerMng::ScriptLibrary());
  // Both calls must return the same object: callers edit the library through this pointer, and the
  // save has to see those edits.
  EXPECT_EQ(RenamerMng::ScriptLibrary(), RenamerMng::ScriptLibrary());
  RenamerMng::SaveRenamerMng();

  const QByteArray bytes = FileBytes();
  // The lengths are given explicitly because a QByteArray built from a plain C string would end at
  // the first zero byte.
  const QByteArray start = QByteArray("\x0F\0\0\0\x08\0", 6) + "ClassName" + QByteArray("\x10\0\0\0\x08\0", 6) + "RenamerMng";
  // The first six bytes of the file are left out of the comparison.
  EXPECT_EQ(bytes.mid(6, start.size()), start);
  const std::shared_ptr<Dictionary> saved = FileDict();
  ASSERT_TRUE(saved);
  ExpectProperHeader(*saved);
  ExpectSamples(*saved->Value(QStringLiteral("ScriptLibrary")).ToDictionary());

  const ino_t written = Inode();
  // Loads the file just saved; with nothing edited, the save below must leave the same file in
  // place, hence the same inode.
  RenamerMng::InitRenamerMng();
  ExpectSamples(*RenamerMng::ScriptLibrary());
  RenamerMng::SaveRenamerMng();
  EXPECT_EQ(Inode(), written);
  EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(RenamerMngTest, AForeignHeaderIsResetAndTheScriptsKept) {
  // Each file has exactly one header value off: CompVer 101, then the class name, then Version 99.
  const std::vector<QByteArray> files{
      LibraryFile(QStringLiteral("RenamerMng"), 100, 101),
      LibraryFile(QStringLiteral("Other"), 100, 100),
      LibraryFile(QStringLiteral("RenamerMng"), 99, 100),
  };
  for (const QByteArray& file : files) {
    Write(file);
    // The rounds share one settings folder, so this must load the newly written file and not keep
    // the library of the round before.
    RenamerMng::InitRenamerMng();
    const std::shared_ptr<Dictionary> library = RenamerMng::ScriptLibrary();
    ASSERT_EQ(library->Count(), 1);
    EXPECT_EQ(library->Value(kMine).ToString(), kMineScript);
    // No script was edited, yet the corrected header must reach the file.
    RenamerMng::SaveRenamerMng();
    const std::shared_ptr<Dictionary> saved = FileDict();
    ASSERT_TRUE(saved);
    ExpectProperHeader(*saved);
    EXPECT_EQ(saved->Value(QStringLiteral("ScriptLibrary")).ToDictionary()->Count(), 1);
  }
}

TEST_F(RenamerMngTest, AnEmptiedLibraryStaysEmptyAcrossARestart) {
  RenamerMng::InitRenamerMng();
  // Clears the live library itself, not a copy, so the save below writes an empty one. After the
  // reload an empty library must count as the user's choice and not bring the samples back.
  RenamerMng::ScriptLibrary()->Clear();
  RenamerMng::SaveRenamerMng();
  RenamerMng::InitRenamerMng();
  EXPECT_EQ(RenamerMng::ScriptLibrary()->Count(), 0);
}

TEST_F(RenamerMngTest, ADamagedFileIsKeptAsideAndReplacedAtSave) {
  const QByteArray proper = LibraryFile(QStringLiteral("RenamerMng"), 100, 100);
  auto textLibrary = Dictionary::Create();
  textLibrary->SetValue(QStringLiteral("ClassName"), QStringLiteral("RenamerMng"));
  textLibrary->SetValue(QStringLiteral("ScriptLibrary"), QStringLiteral("not a library"));
  // In order: a file cut in half, an empty file, an archive whose top value is a text, and a
  // proper dictionary whose ScriptLibrary is a text instead of a dictionary.
  const std::vector<QByteArray> files{
      proper.left(proper.size() / 2),
      QByteArray(),
      DictionaryServices::ArchiveAParm(Variant(QStringLiteral("a text"))),
      DictionaryServices::Dictionary_Description(textLibrary),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    // Hides the fixture's folder with a new one for each round; otherwise the copies kept aside in
    // earlier rounds would add up and break the count of 1.
    TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
    Write(files[i]);
    // Starts after the write, so the rows taken below come from loading alone.
    TestSupport::LoggedRows rows;
    RenamerMng::InitRenamerMng();
    const QStringList logged = rows.Take();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("!RenamerMng|"))) << logged[0].toStdString();

    std::vector<fs::path> copies;
    // Only the start of the name is compared, since the copy's name goes on after "damaged-".
    for (const fs::directory_entry& item : fs::directory_iterator(RenamerMng::GetPrefFile().parent_path()))
      if (item.path().filename().native().starts_with("RenamerLib.pref.damaged-")) copies.push_back(item.path());
    ASSERT_EQ(copies.size(), 1u);
    // Compares the optional itself, so for the empty file an unreadable copy still differs from an
    // empty one.
    EXPECT_EQ(TextFileIO::ReadAll(copies[0]), files[i]);

    ExpectSamples(*RenamerMng::ScriptLibrary());
    // The samples were not edited either, but here the save must write, because the file on disk
    // is still unusable or gone.
    RenamerMng::SaveRenamerMng();
    const std::shared_ptr<Dictionary> saved = FileDict();
    ASSERT_TRUE(saved);
    ExpectProperHeader(*saved);
    EXPECT_EQ(saved->Value(QStringLiteral("ScriptLibrary")).ToDictionary()->Count(), 11);
  }
}

TEST_F(RenamerMngTest, AFailedWriteIsLogged) {
  RenamerMng::InitRenamerMng();
  // The result is dropped. The call makes sure the library has been asked for before a folder
  // takes the file's path, so that the row counted below belongs to the save.
  RenamerMng::ScriptLibrary();
  // A folder in the file's place cannot be replaced by the new file.
  fs::create_directory(RenamerMng::GetPrefFile());
  TestSupport::LoggedRows rows;
  RenamerMng::SaveRenamerMng();
  const QStringList logged = rows.Take();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith(QStringLiteral("!RenamerMng|"))) << logged[0].toStdString();
  // A failed save must leave what stands at the path untouched.
  EXPECT_TRUE(fs::is_directory(RenamerMng::GetPrefFile()));
}

TEST_F(RenamerMngTest, TheRegistrationInstallsTheLibraryStepsAndTheWindows) {
  // Starts from a null service, so the service found below can only come from Register.
  ServiceScope scope = RenamerService::Install(nullptr);
  RenamerRegistration::Register();
  EXPECT_TRUE(RenamerService::IsInstalled());
  EXPECT_TRUE(ServiceAvailable<RenamerService>());
  // Goes through the installed service instead of calling RenamerMng directly, which proves that
  // the two steps are wired to the library checked here.
  RenamerService::Get()->InitRenamerMng();
  EXPECT_EQ(RenamerMng::ScriptLibrary()->Count(), 11);
  RenamerService::Get()->SaveRenamerMng();
  EXPECT_EQ(FileDict()->Value(QStringLiteral("ScriptLibrary")).ToDictionary()->Count(), 11);
}

}  // namespace
