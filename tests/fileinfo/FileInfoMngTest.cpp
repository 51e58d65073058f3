/*
 * Checks that start-up turns the script stored in the preferences into two shared objects: the
 * code maker that compiled it and the info maker that runs it. A typical test stores a text under
 * one key, runs InitFileInfoMng, then looks at the stored text, the two objects and the syslog. A
 * missing or empty script gives way to the built-in one, a faulty one is kept and reported, and an
 * old code text skips the compile.
 */
#include "fileinfo/FileInfoMng.h"
#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/OrvelScriptFInfo.h"
#include "fileinfo/OrvelScriptFInfoCodeReader.h"

#include "ScriptTestSupport.h"

#include "app/AppStepSlots.h"
#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "support/TestSupport.h"
#include "viewer/ViewerServices.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("FileInfoMng:DefaultScript");

// The manager's state lives as long as the process: each test compares it with what it was
// before the test acted.
class FileInfoMngTest : public testing::Test {
 protected:
  void SetUp() override {
    AppPref::InitAppPref();
    codeBefore_ = FileInfoMng::CodeMaker();
    infoBefore_ = FileInfoMng::InfoMaker();
  }
  void TearDown() override {
    AppPref::DiscardAppPref();
  }

  // Constructed with the fixture, so the folder is in place before SetUp opens the preferences and
  // goes only after TearDown has discarded them.
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::SyslogCapture syslog_;
  // Holding the old objects keeps them alive, so a new one cannot land on the same address and
  // pass for unchanged in the pointer comparisons.
  std::shared_ptr<OrvelScriptFInfoCodeReader> codeBefore_;
  std::shared_ptr<OrvelScriptFInfo> infoBefore_;
};

TEST_F(FileInfoMngTest, TheFirstStartStoresTheBuiltInScriptAndInstallsItsInterpreter) {
  // The five lines of the built-in script, written out: full-width colons, ASCII parentheses and dot.
  const QString builtIn = QStringLiteral(
      "「種類：」[ファイルの種類][改行]"
      "「ファイルサイズ：」[サイズ]「(」[サイズ]を詳しく.「)」[改行]"
      "「画像サイズ：」[画像サイズ][改行]"
      "「作成日：」[作成日][改行]"
      "「修正日：」[修正日][改行]");
  ASSERT_EQ(FileInfoMng::DefaultScript(), builtIn);
  ASSERT_EQ(AppPref::AppPref_GetPref(kKey), QString());

  FileInfoMng::InitFileInfoMng();

  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), builtIn);
  ASSERT_NE(FileInfoMng::CodeMaker(), codeBefore_);
  // 16 bytes of header and the 164 that the text's own size field counts.
  EXPECT_EQ(FileInfoMng::CodeMaker()->GetInterpretedSourceAsText().size(), 180);
  ASSERT_NE(FileInfoMng::InfoMaker(), infoBefore_);
  EXPECT_FALSE(FileInfoMng::InfoMaker()->HasError());
  EXPECT_EQ(syslog_.LevelLines(), QStringList());

  // Written with the preferences at quit, and found at the next start.
  AppPref::SaveAppPref();
  // Drops the copy in memory, so the value checked below must come from the saved file.
  AppPref::DiscardAppPref();
  AppPref::InitAppPref();
  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), builtIn);
}

TEST_F(FileInfoMngTest, AStoredEmptyScriptIsReplacedByTheBuiltInOne) {
  AppPref::AppPref_SetPref(kKey, QString());
  FileInfoMng::InitFileInfoMng();
  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), FileInfoMng::DefaultScript());
  ASSERT_NE(FileInfoMng::InfoMaker(), infoBefore_);
}

TEST_F(FileInfoMngTest, AStoredScriptIsTheOneInstalled) {
  AppPref::AppPref_SetPref(kKey, QStringLiteral("[ファイル名]「 」[サイズ]を詳しく"));
  FileInfoMng::InitFileInfoMng();

  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), QStringLiteral("[ファイル名]「 」[サイズ]を詳しく"));
  ASSERT_NE(FileInfoMng::InfoMaker(), infoBefore_);
  TestSupport::ScopedTempDir dir;
  EXPECT_EQ(FileInfoMng::InfoMaker()->GetFInfoOf(ScriptTestSupport::MakeFile(dir.Path(), "a.png", 12)),
            QStringLiteral("a.png 12Byte"));
}

TEST_F(FileInfoMngTest, AStoredScriptThatDoesNotCompileStaysAndIsReported) {
  AppPref::AppPref_SetPref(kKey, QStringLiteral("[ファイル名]です"));
  FileInfoMng::InitFileInfoMng();

  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), QStringLiteral("[ファイル名]です"));
  // The code maker is replaced even when the compile fails, which leaves its error readable; the
  // info maker changes only when there is code to run.
  ASSERT_NE(FileInfoMng::CodeMaker(), codeBefore_);
  EXPECT_TRUE(FileInfoMng::CodeMaker()->PrHasErr());
  EXPECT_EQ(FileInfoMng::InfoMaker(), infoBefore_) << "no interpreter is made";
  EXPECT_EQ(syslog_.LevelLines(), QStringList(QStringLiteral(
                         "1006 [err] sender=FInfoMng,msg=標準情報のスクリプト解釈に失敗しました：項目 です "
                         "は有効なキーワードではありません。文字列として扱うためにはこれを「」で囲って下さい。")));
}

TEST_F(FileInfoMngTest, AnOldCodeTextGoesToTheInterpreterUncompiled) {
  // Differs from what the compiler makes of ファイル名 only in 0001 where that writes 0100; the sizes
  // 0012 and 0004 fit. The interpreter is still installed, but with its error set.
  AppPref::AppPref_SetPref(kKey, QStringLiteral("OSCR0001TEXTFINF00120004NAME"));
  FileInfoMng::InitFileInfoMng();

  EXPECT_EQ(FileInfoMng::CodeMaker(), codeBefore_) << "nothing was compiled";
  ASSERT_NE(FileInfoMng::InfoMaker(), infoBefore_);
  EXPECT_TRUE(FileInfoMng::InfoMaker()->HasError());
  EXPECT_EQ(syslog_.LevelLines(), QStringList());
}

TEST_F(FileInfoMngTest, AnEmptyScriptChangesNothing) {
  FileInfoMng::FInfoMng_SetDefaultInfoScr(QString());
  EXPECT_EQ(FileInfoMng::CodeMaker(), codeBefore_);
  EXPECT_EQ(FileInfoMng::InfoMaker(), infoBefore_);
}

TEST_F(FileInfoMngTest, TheRegistrationFillsTheStartUpStepsAndMakesTheServiceAvailable) {
  // Installs again what is already there, or nothing, just to hold a scope: the service that
  // Register puts in ends with it and does not reach later tests.
  ServiceScope restore = FileInfoService::Install(FileInfoService::IsInstalled() ? FileInfoService::Get() : nullptr);
  FileInfoRegistration::Register();
  EXPECT_TRUE(ServiceAvailable<FileInfoService>());
  EXPECT_TRUE(AppStepSlots::InitStep(QStringLiteral("InitFInfoViewer")));
  const AppStepSlots::Step step = AppStepSlots::InitStep(QStringLiteral("InitFileInfoMng"));
  ASSERT_TRUE(step);
  step();
  EXPECT_EQ(AppPref::AppPref_GetPref(kKey), FileInfoMng::DefaultScript());
  EXPECT_NE(FileInfoMng::InfoMaker(), infoBefore_);
}

}  // namespace
