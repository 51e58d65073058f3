/*
 * Checks how the preference store keeps strings and dictionaries across a save and a reload, what
 * it answers while it is absent, and how the log window's break text is kept in it. The store is
 * shared state behind static AppPref calls, so a test sets it up with InitAppPref and the teardown
 * drops it. XDG_CONFIG_HOME points at a temporary folder, and the store's file ends up there.
 * Restart joins save, discard and init, so that later reads can only come from the file.
 */
#include "CoreTestSupport.h"
#include "SettingsTestSupport.h"
#include "core/AppPref.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/WinOrvelLog.h"
#include "support/TestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using SettingsTest::ReadBytes;

class AppPrefTest : public ::testing::Test {
 protected:
  // The store is not a member of the fixture, so without this its values could reach the next
  // test.
  void TearDown() override { AppPref::DiscardAppPref(); }

  fs::path Folder() const { return config_.Path() / "com.vantelo.orvel5"; }
  // Saves, drops the store and sets it up again from the file: the next run.
  void Restart() {
    // Saving comes first because discarding drops the values held in memory.
    AppPref::SaveAppPref();
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::SyslogCapture syslog_;
};

// The private folder is made at the first start; the file, at the first save (a first start
// writes nothing to disk before its window shows).
TEST_F(AppPrefTest, FirstStartMakesAPrivateFolderAndTheFirstSaveTheFile) {
  AppPref::InitAppPref();
  struct stat info {};
  ASSERT_EQ(stat(Folder().c_str(), &info), 0);
  // The mask keeps the permission bits only: 0700 lets the owner alone read, write and enter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NE(stat((Folder() / "orvel5.pref").c_str(), &info), 0);
  EXPECT_EQ(AppPref::LastOpenVer(), 0);
  AppPref::SaveAppPref();
  EXPECT_FALSE(ReadBytes(Folder() / "orvel5.pref").isEmpty());
}

TEST_F(AppPrefTest, SaveRecordsTheRunningVersion) {
  AppPref::InitAppPref();
  Restart();
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("AppPref:LastOpenVer")), QStringLiteral("512"));
  EXPECT_EQ(AppPref::LastOpenVer(), 512);

  // The leading blank is skipped, 498.9 is cut to 498 and the letters after it are ignored.
  AppPref::AppPref_SetPref(QStringLiteral("AppPref:LastOpenVer"), QStringLiteral(" 498.9beta"));
  EXPECT_EQ(AppPref::LastOpenVer(), 498) << "the leading number, truncated";
}

TEST_F(AppPrefTest, DictionariesStaySharedWithTheStore) {
  AppPref::InitAppPref();
  auto viewer = Dictionary::Create();
  AppPref::AppPref_SetDict(QStringLiteral("Class:FolderViewerMng"), viewer);
  AppPref::AppPref_SetPref(QStringLiteral("LogMng:BreakMsg"), QStringLiteral("text"));
  // The key is found in another letter case, and comparing the pointers shows that it is the same
  // object, not a copy.
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("class:folderviewermng")), viewer);
  viewer->SetValue("Width", int64_t{640});  // changed after handing it over

  Restart();
  const std::shared_ptr<Dictionary> loaded = AppPref::AppPref_GetDict(QStringLiteral("Class:FolderViewerMng"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Value("width").ToInt64(), 640);
  // Reading an entry as the wrong kind does not throw: a dictionary read as text gives this fixed
  // string, and text read as a dictionary gives null.
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("Class:FolderViewerMng")), QStringLiteral("NOT String data"));
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("LogMng:BreakMsg")), nullptr);
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("missing")), QString());
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("missing")), nullptr);

  // No dictionary replaces the old one with the store's empty placeholder.
  AppPref::AppPref_SetDict(QStringLiteral("Class:FolderViewerMng"), nullptr);
  // The placeholder is one blank, which tells a cleared entry from a missing key, whose text is
  // empty.
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("Class:FolderViewerMng")), QStringLiteral(" "));
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("Class:FolderViewerMng")), nullptr);
}

TEST_F(AppPrefTest, AbsentStoreReadsNothingIgnoresWritesAndRefusesToSave) {
  // The fixture does not call InitAppPref, so no store exists at this point.
  AppPref::AppPref_SetPref(QStringLiteral("k"), QStringLiteral("v"));
  AppPref::AppPref_SetDict(QStringLiteral("d"), Dictionary::Create());
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("k")), QString());
  EXPECT_EQ(AppPref::AppPref_GetDict(QStringLiteral("d")), nullptr);
  EXPECT_EQ(AppPref::LastOpenVer(), 0);
  EXPECT_THROW(AppPref::SaveAppPref(), NilObjectException);
  EXPECT_FALSE(fs::exists(Folder()));

  // Neither the settings folder nor its fallback in the private temporary folder can be made:
  // the alert is answered with Continue.
  SettingsTest::WriteBytes(config_.Path() / "file", "x");
  // "file" is a regular file, so no folder can be created below it.
  const QByteArray below = QByteArray::fromStdString((config_.Path() / "file" / "sub").native());
  qputenv("XDG_CONFIG_HOME", below);
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  qputenv("XDG_RUNTIME_DIR", below);
  qputenv("XDG_CACHE_HOME", below);
  TestSupport::ScopedDialogs dialogs;
  dialogs->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };
  EXPECT_THROW(AppPref::InitAppPref(), NilObjectException) << "no settings folder to be had";
  EXPECT_EQ(dialogs->alerts.size(), 1u);
  // A failed init must not leave a half-made store behind, so this write is still ignored.
  AppPref::AppPref_SetPref(QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("k")), QString()) << "still absent";
}

// The break message lives in the store; the log window's field edits it.
class BreakMessageTest : public AppPrefTest {
 protected:
  // The store has to exist before the window, whose field writes into it.
  void SetUp() override {
    AppPref::InitAppPref();
    OpenLogWindow();
  }
  // This replaces the base teardown, so it must discard the store itself, after the window that
  // uses it is gone.
  void TearDown() override {
    CloseLogWindow();
    AppPref::DiscardAppPref();
  }

  // The window is opened by way of the log: with the flag set, a row is added and the queued calls
  // are run.
  static void OpenLogWindow() {
    LogMng::LogMng_ShouldShowLog = true;
    LogMng::AddToLog(QStringLiteral("S"), QStringLiteral("row"));
    CoreTest::RunQueuedCalls();
  }
  // The flag is cleared first, so that running the queued calls below does not open the window
  // again.
  static void CloseLogWindow() {
    LogMng::LogMng_ShouldShowLog = false;
    if (WinOrvelLog* window = WinOrvelLog::Existing()) {
      window->close();
      // Without a running event loop, processEvents leaves deferred deletions waiting, so they are
      // sent explicitly.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CoreTest::RunQueuedCalls();
    LogMng::DiscardPending();
  }
  // Looks the field up anew at each call, because a pointer kept from before would dangle once the
  // window is closed; null without a window.
  static QLineEdit* Field() {
    WinOrvelLog* window = WinOrvelLog::Existing();
    return window ? window->findChild<QLineEdit*>(QStringLiteral("TEBreak")) : nullptr;
  }
  // Sends one key press per character straight to the widget, so the field handles every letter as
  // a separate edit.
  static void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(widget, &press);
    }
  }
};

TEST_F(BreakMessageTest, TypedTextSurvivesARestartWhileANewFieldStartsEmpty) {
  ASSERT_NE(Field(), nullptr);
  Type(Field(), QStringLiteral("Stop Here"));
  EXPECT_EQ(LogMng::BreakMsg(), QStringLiteral("Stop Here"));

  CloseLogWindow();
  Restart();
  EXPECT_EQ(LogMng::BreakMsg(), QStringLiteral("Stop Here"));
  OpenLogWindow();
  ASSERT_NE(Field(), nullptr);
  EXPECT_EQ(Field()->text(), QString());
}

TEST_F(BreakMessageTest, ChangingOnlyTheLetterCaseStoresNothing) {
  Type(Field(), QStringLiteral("Stop Here"));
  // Selecting the first character makes the typed "s" replace the "S" and leaves the cursor behind
  // it.
  Field()->setSelection(0, 1);
  Type(Field(), QStringLiteral("s"));
  EXPECT_EQ(Field()->text(), QStringLiteral("stop Here"));
  EXPECT_EQ(LogMng::BreakMsg(), QStringLiteral("Stop Here"));

  // The "!" goes in at the cursor, after the "s". The text now differs by more than letter case,
  // so it is stored whole, small "s" included.
  Type(Field(), QStringLiteral("!"));
  EXPECT_EQ(LogMng::BreakMsg(), QStringLiteral("s!top Here"));
}

}  // namespace
