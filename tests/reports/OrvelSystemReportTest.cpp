/*
 * Checks that closing the about box with OK writes the error-report default only when the check
 * box differs from it, and that a stored dictionary counts only when it is signed. Each test
 * starts from a preference file already saved in a temporary config folder, so that its inode and
 * times can be compared. The default in use lives in OrvelSystemReport, apart from the store, so a
 * test reads the store back by loading it and calling InitSystemReport.
 */
#include "reports/OrvelSystemReport.h"

#include "app/WinAboutOrvel.h"
#include "core/AppPref.h"
#include "core/DictionaryServices.h"
#include "core/SettingsPlaces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <sys/stat.h>

namespace {

class OrvelSystemReportTest : public testing::Test {
 protected:
  void SetUp() override {
    AppPref::InitAppPref();
    AppPref::SaveAppPref();
    OrvelSystemReport::InitSystemReport();
    sendDefault_ = ReportDefaultService::Install(std::make_shared<OrvelSystemReport::SendDefaultService>());
  }
  void TearDown() override {
    sendDefault_.End();
    AppPref::DiscardAppPref();
  }

  static struct stat Stat() {
    struct stat info {};
    EXPECT_EQ(::stat(SettingsPlaces::AppPrefFile().c_str(), &info), 0);
    return info;
  }

  // The about box closed with OK after the box was set to `checked`.
  static void CloseWithOk(bool checked) {
    WinAboutOrvel* window = WinAboutOrvel::Instance();
    window->ShowAsNormalAbout();
    window->CBSendErrReport()->setChecked(checked);
    window->PBClose()->click();
    // Deferred deletes normally wait for an event loop, which these tests don't run; sending them
    // here handles a window queued for deletion before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  ServiceScope sendDefault_;
};

TEST_F(OrvelSystemReportTest, OkWithTheDefaultUnchangedWritesNothing) {
  ASSERT_TRUE(OrvelSystemReport::ShouldSendErrAsDefault()) << "no stored setting: True";
  const struct stat before = Stat();
  CloseWithOk(true);
  const struct stat after = Stat();
  // A save that replaces the file changes its inode, one that rewrites it in place changes the
  // time; the nanoseconds catch a rewrite within the same second.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("OrvelSystemReport")), nullptr);
}

TEST_F(OrvelSystemReportTest, OkWithAChangedDefaultStoresTheSignedSettingInTheFile) {
  CloseWithOk(false);
  EXPECT_FALSE(OrvelSystemReport::ShouldSendErrAsDefault());

  // Read back from the file itself.
  AppPref::DiscardAppPref();
  // The opposite value in memory, so that the false read at the end can only come from the file.
  OrvelSystemReport::SetShouldSendErrAsDefault(true);
  AppPref::InitAppPref();
  const auto stored = AppPref::AppPref_GetDict(QStringLiteral("OrvelSystemReport"));
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(DictionaryServices::CheckSignedDict(stored, QStringLiteral("OrvelSystemReport")));
  EXPECT_FALSE(stored->Value(QStringLiteral("ShouldSendErrAsDefault")).ToBoolean());
  OrvelSystemReport::InitSystemReport();
  EXPECT_FALSE(OrvelSystemReport::ShouldSendErrAsDefault());
}

TEST_F(OrvelSystemReportTest, AForeignDictionaryReadsAsTrue) {
  auto foreign = Dictionary::Create();
  foreign->SetValue(QStringLiteral("ShouldSendErrAsDefault"), false);
  AppPref::AppPref_SetDict(QStringLiteral("OrvelSystemReport"), foreign);
  // False in memory first, so that the true below shows InitSystemReport replacing it.
  OrvelSystemReport::SetShouldSendErrAsDefault(false);
  OrvelSystemReport::InitSystemReport();
  EXPECT_TRUE(OrvelSystemReport::ShouldSendErrAsDefault());
}

}  // namespace
