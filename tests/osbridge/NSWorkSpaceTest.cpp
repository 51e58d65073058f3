/*
 * Tests the icons, the showing of items in a file manager and the label lists that NSWorkSpace
 * gives out. A worker's icon request that misses the cache needs the main thread to serve queued
 * calls, so these tests decide when events are processed. The reveal tests put recorders in place
 * of the bus call and the URL opener and check what reached them, while one separate test makes
 * the real bus call with no bus to reach.
 */
#include <gtest/gtest.h>

#include "OsbridgeTestSupport.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileIconCache.h"
#include "osbridge/NSWorkSpace.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>

#include <future>
#include <thread>

namespace fs = std::filesystem;
using CocoaLibMod::NSWorkSpace;
using OsbridgeTest::MakeFile;
using OsbridgeTest::ScopedEnv;

namespace {

// Runs fn on a worker thread while the main thread serves queued calls.
QImage OnWorker(const std::function<QImage()>& fn) {
  // The async policy is needed: a deferred task would never report ready, and the loop below would
  // not end.
  std::future<QImage> result = std::async(std::launch::async, fn);
  // Waiting in get() alone would leave the worker's queued request unserved until its wait ran
  // out.
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    QCoreApplication::processEvents();
  return result.get();
}

}  // namespace

class Icons : public ::testing::Test {
 protected:
  Icons() {
    // Plain text under a picture's name: the type can be told from the name, but there is no
    // picture to decode.
    png_ = MakeFile(temp_.Path() / "photo.png", "not really a picture");
    folder_ = temp_.Path() / "folder";
    fs::create_directory(folder_);
  }
  TestSupport::ScopedTempDir temp_;
  fs::path png_;
  fs::path folder_;
  std::shared_ptr<NSWorkSpace> workspace_ = std::make_shared<NSWorkSpace>();
};

TEST_F(Icons, FilesAndFoldersGetIconsOfTheAskedSize) {
  // 100x60 is not square: the image has to come back in exactly the asked size, not as the largest
  // square that fits.
  for (const QSize size : {QSize(48, 48), QSize(128, 128), QSize(100, 60)}) {
    for (const fs::path& item : {png_, folder_}) {
      const QImage icon = workspace_->iconForFile(item, size);
      EXPECT_FALSE(icon.isNull()) << item;
      EXPECT_EQ(icon.size(), size) << item;
      EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
    }
  }
  // An empty size gives a null image, not the generic icon.
  EXPECT_TRUE(workspace_->iconForFile(png_, QSize(0, 0)).isNull());
}

TEST_F(Icons, MissingItemsGetTheGenericIcon) {
  const QImage generic = FileIconCache::GenericIcon(QSize(64, 64));
  ASSERT_FALSE(generic.isNull());
  // The .png ending must not earn a missing file the icon of its type.
  EXPECT_EQ(workspace_->iconForFile(temp_.Path() / "missing.png", QSize(64, 64)), generic);
  EXPECT_EQ(workspace_->iconForFile(fs::path(), QSize(64, 64)), generic);
  // The generic icon is a drawing, not an empty picture.
  EXPECT_NE(generic.pixel(32, 32), 0u);
}

TEST_F(Icons, AWorkerGetsTheSamePixelsAsTheMainThread) {
  // The worker asks first, so its request misses the cache and goes through the main thread.
  const QImage fromWorker = OnWorker([&] { return workspace_->iconForFile(png_, QSize(32, 32)); });
  const QImage fromMain = workspace_->iconForFile(png_, QSize(32, 32));
  EXPECT_EQ(fromWorker, fromMain);

  // The same against a fresh cache that the main thread fills first.
  auto other = std::make_shared<NSWorkSpace>();
  const QImage mainFirst = other->iconForFile(folder_, QSize(40, 40));
  EXPECT_EQ(OnWorker([&] { return other->iconForFile(folder_, QSize(40, 40)); }), mainFirst);
}

TEST_F(Icons, AWorkerThatWaitsTooLongGetsTheGenericIcon) {
  // A short limit keeps the test quick, since the worker has to use up the whole wait.
  workspace_->SetMainThreadWait(std::chrono::milliseconds(50));
  // The main thread serves no events while it waits here.
  std::future<QImage> result =
      std::async(std::launch::async, [&] { return workspace_->iconForFile(png_, QSize(24, 24)); });
  // get() blocks the main thread, so the worker's request stays queued; after 50 ms the worker
  // gives up and returns the generic icon.
  EXPECT_EQ(result.get(), FileIconCache::GenericIcon(QSize(24, 24)));
  // The late answer still fills the cache: the next worker is served without the main thread.
  QCoreApplication::processEvents();
  // No events are served during this get() either, so only the cache can supply the real icon
  // here.
  const QImage cached = std::async(std::launch::async, [&] {
                          return workspace_->iconForFile(png_, QSize(24, 24));
                        }).get();
  EXPECT_EQ(cached, workspace_->iconForFile(png_, QSize(24, 24)));
  // The equality above would also hold if both were generic; this check rules that out.
  EXPECT_NE(cached, FileIconCache::GenericIcon(QSize(24, 24)));
}

// Each test reads calls_ and opened_ to see which way a reveal went: over the bus, through the URL
// opener, or neither.
class Reveal : public ::testing::Test {
 protected:
  Reveal() {
    file_ = MakeFile(temp_.Path() / "sub" / "a b.jpg");
    workspace_.SetBusCall([this](const QDBusMessage& call) {
      calls_.push_back(call);
      // The flag is read at each call, so a test can set it after the fixture is built.
      return serviceAbsent_
                 ? call.createErrorReply(QDBusError::ServiceUnknown, QStringLiteral("absent"))
                 : call.createReply();
    });
    workspace_.SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
  }

  TestSupport::ScopedTempDir temp_;
  fs::path file_;
  NSWorkSpace workspace_;
  bool serviceAbsent_ = false;
  std::vector<QDBusMessage> calls_;
  std::vector<QUrl> opened_;
};

TEST_F(Reveal, ShowsTheFileThroughTheFileManagerService) {
  EXPECT_TRUE(workspace_.selectFileInFileViewerRootedAtPath(file_, {}));
  ASSERT_EQ(calls_.size(), 1u);
  const QDBusMessage& call = calls_[0];
  EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.FileManager1"));
  EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
  EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
  EXPECT_EQ(call.member(), QStringLiteral("ShowItems"));
  // (as uris, s startup id)
  ASSERT_EQ(call.arguments().size(), 2);
  // QtDBus derives the signature from the argument types: a QStringList goes out as "as", while a
  // QVariantList would go out as "av".
  EXPECT_EQ(call.arguments()[0].metaType(), QMetaType::fromType<QStringList>());
  EXPECT_EQ(call.arguments()[1].metaType(), QMetaType::fromType<QString>());
  EXPECT_EQ(call.arguments()[0].toStringList(), QStringList{FileFacts::URLPath(file_)});
  EXPECT_TRUE(call.arguments()[0].toStringList()[0].endsWith(QStringLiteral("/sub/a%20b.jpg")));
  EXPECT_EQ(call.arguments()[1].toString(), QString());
  // Once the service has answered, the fallback must not open a second window.
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Reveal, ARootAloneShowsTheFolder) {
  // With no file given, the root itself is the item to show, not its parent.
  EXPECT_TRUE(workspace_.selectFileInFileViewerRootedAtPath({}, temp_.Path()));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].member(), QStringLiteral("ShowFolders"));
  EXPECT_EQ(calls_[0].arguments()[0].toStringList(), QStringList{FileFacts::URLPath(temp_.Path())});
}

TEST_F(Reveal, NothingToShowIsFalseWithoutACall) {
  EXPECT_FALSE(workspace_.selectFileInFileViewerRootedAtPath({}, {}));
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Reveal, WithoutTheServiceTheContainingFolderOpens) {
  serviceAbsent_ = true;
  EXPECT_TRUE(workspace_.selectFileInFileViewerRootedAtPath(file_, {}));
  // The service is still asked once before the fallback opens the folder.
  EXPECT_EQ(calls_.size(), 1u);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl(FileFacts::URLPath(temp_.Path() / "sub")));
  // The URL has to turn back into the plain local path as well.
  EXPECT_EQ(opened_[0].toLocalFile().toStdString(), (temp_.Path() / "sub").string());

  // For a root alone the fallback opens that folder itself, whereas for a file it opens the
  // parent.
  EXPECT_TRUE(workspace_.selectFileInFileViewerRootedAtPath({}, temp_.Path()));
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], QUrl(FileFacts::URLPath(temp_.Path())));
}

TEST(RevealWithoutABus, OpensTheContainingFolder) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = MakeFile(temp.Path() / "a.jpg");
  // Set before the first use of sessionBus() in this test, because Qt connects on first use and
  // then keeps that connection for the process.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName(QStringLiteral("unix:path=") +
                                  QString::fromStdString((temp.Path() / "no-bus").string())));
  // With a bus already connected, the new address would have no effect and the real call could
  // reach a running file manager.
  if (QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "a session bus was already connected in this process";
  NSWorkSpace workspace;  // the real bus call
  std::vector<QUrl> opened;
  workspace.SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(workspace.selectFileInFileViewerRootedAtPath(file, {}));
  // Comparing the whole list also checks that the folder is opened only once.
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl(FileFacts::URLPath(temp.Path()))});
}

TEST(Workspace, LabelListsHaveOneEntryPerLabel) {
  NSWorkSpace workspace;
  // Names and colours have to be equally long, so that an index into one is valid in the other.
  EXPECT_EQ(workspace.fileLabels().size(), 8u);
  EXPECT_EQ(workspace.fileLabelColors().size(), 8u);
  EXPECT_EQ(NSWorkSpace::sharedWorkspace(), NSWorkSpace::sharedWorkspace());
}
