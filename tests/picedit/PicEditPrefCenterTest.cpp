/*
 * Checks how the settings of picture edits are kept in memory and in their preference file. Tests
 * put dictionaries in with SetDict, trigger the save step through Quit, then discard the store so
 * that the next GetDict has to read the file again. The store is shared by the whole process, so a
 * test that skips the discard sees the objects in memory and proves nothing about the file. Other
 * tests place a prepared file first, to see how unusual content is read.
 */
#include "picedit/PicEditMng.h"
#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditRegistration.h"

#include "core/DictionaryServices.h"
#include "files/SpFolders.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test starts from the store as at launch, in a settings folder of its own.
class PicEditPrefCenterTest : public testing::Test {
 protected:
  void SetUp() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }
  // Runs before the fixture's members are destroyed, so the store is dropped while the temporary
  // settings folder is still in place.
  void TearDown() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }

  fs::path File() const { return SpFolders::AppPrefFolder() / "PictureEditPrefs.pref"; }
  // A file that cannot be opened gives the same empty bytes as an empty one, so existence is
  // checked separately with fs::exists.
  QByteArray Content() const {
    QFile in(QString::fromStdString(File().native()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
  // The QFile closes when it goes out of scope, so the bytes are on disk once this returns.
  void Write(const QByteArray& bytes) const {
    QFile out(QString::fromStdString(File().native()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  static std::shared_ptr<Dictionary> Settings(int angle) {
    auto dict = PicEditPrefCenter::CreateDict(QStringLiteral("TurnPictureWithRadian"));
    dict->SetValue("R", angle);
    return dict;
  }
  // The store is written at quit by the picture edit service's save step.
  static void Quit() { PicEditMng::SavePicEditMng(); }

  TestSupport::LogCapture log_;
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
};


TEST_F(PicEditPrefCenterTest, SettingsSurviveTheQuitInTheirFile) {
  // A lookup alone does not count as use: the Quit after it must still write no file.
  EXPECT_FALSE(PicEditPrefCenter::GetDict("TurnPictureWithRadian"));
  Quit();
  EXPECT_FALSE(fs::exists(File())) << "nothing used, nothing written";

  const auto settings = Settings(30);
  EXPECT_EQ(settings->Value("EditFunctionName").ToString(), QStringLiteral("TurnPictureWithRadian"));
  PicEditPrefCenter::SetDict("TurnPictureWithRadian", settings);
  // Compares pointers: the store hands back the very object it was given, which is why later
  // changes in place reach the file.
  ASSERT_EQ(PicEditPrefCenter::GetDict("TurnPictureWithRadian"), settings);
  Quit();
  auto expected = Dictionary::Create();
  expected->SetValue("TurnPictureWithRadian", settings);
  EXPECT_EQ(Content(), DictionaryServices::Dictionary_Description(expected));

  PicEditPrefCenter::DiscardPicEditPrefCenter();
  auto again = PicEditPrefCenter::GetDict("TurnPictureWithRadian");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Value("R").ToInt64(), 30);
  EXPECT_FALSE(PicEditPrefCenter::GetDict("PictureResizer"));

  // A dialog changing its dictionary in place is saved without storing it again.
  again->SetValue("R", 45);
  Quit();
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  EXPECT_EQ(PicEditPrefCenter::GetDict("TurnPictureWithRadian")->Value("R").ToInt64(), 45);
  EXPECT_TRUE(log_.Take("!").isEmpty());
}

TEST_F(PicEditPrefCenterTest, StoringNothingStillWritesAndAnUnusedStoreLeavesTheFile) {
  // Storing null marks the store as used without adding an entry, so the file appears with a count
  // of 0.
  PicEditPrefCenter::SetDict("ChangeColorHSV", nullptr);
  Quit();
  ASSERT_TRUE(fs::exists(File()));
  const auto empty = DictionaryServices::Dictionary_InitDictWithArchive(Content());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Count(), 0);

  PicEditPrefCenter::DiscardPicEditPrefCenter();
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // Moving the time back a day makes a rewrite visible; with a fresh time, a save moments later
  // could go unnoticed.
  fs::last_write_time(File(), old);
  Quit();
  EXPECT_EQ(fs::last_write_time(File()), old);
}

TEST_F(PicEditPrefCenterTest, ADamagedFileIsKeptAsideAndAStrayEntryReadsAsAbsent) {
  Write("this is no archive");
  EXPECT_FALSE(PicEditPrefCenter::GetDict("TurnPictureWithRadian"));
  EXPECT_EQ(log_.Take("!PicEditPrefCenter|").size(), 1);
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(File().parent_path()))
    keptAside |= entry.path().filename().native().starts_with("PictureEditPrefs.pref.damaged-");
  EXPECT_TRUE(keptAside);

  auto stray = Dictionary::Create();
  // The 5 is not a dictionary, so this entry must read as absent with one logged error, while its
  // valid neighbour stays readable.
  stray->SetValue("ChangeColorHSV", 5);
  stray->SetValue("TurnPictureWithRadian", Settings(10));
  Write(DictionaryServices::Dictionary_Description(stray));
  // Needed after replacing the file, because the store already loaded by the first GetDict would
  // otherwise answer.
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  EXPECT_FALSE(PicEditPrefCenter::GetDict("ChangeColorHSV"));
  EXPECT_EQ(log_.Take("!PicEditPrefCenter|").size(), 1);
  EXPECT_TRUE(PicEditPrefCenter::GetDict("TurnPictureWithRadian"));
}

TEST_F(PicEditPrefCenterTest, RegistrationGivesTheSaveStepAndKeepsTheMakers) {
  // The filter factory is the filter engine's, not the picture edit library's: it stays.
  auto before = std::make_shared<PictureEditService>(*PictureEditService::Get());
  before->CoreImageFilterFactory = [](const QString&) { return std::make_shared<Dictionary>(); };
  const ServiceScope scope = PictureEditService::Install(before);
  PicEditRegistration::Register();
  const auto service = PictureEditService::Get();
  ASSERT_NE(service, before);
  ASSERT_TRUE(service->CoreImageFilterFactory);
  EXPECT_TRUE(std::dynamic_pointer_cast<Dictionary>(service->CoreImageFilterFactory(QStringLiteral("RbCIBloom"))));
  EXPECT_TRUE(service->Turn);
  EXPECT_TRUE(service->Resizer);
  ASSERT_TRUE(service->SavePicEditMng);
  // Something has to be stored first, since the save step writes nothing for an unused store.
  PicEditPrefCenter::SetDict("PictureResizer", PicEditPrefCenter::CreateDict("PictureResizer"));
  service->SavePicEditMng();
  EXPECT_TRUE(fs::exists(File()));
}

}  // namespace
