/*
 * Checks the static list of open folder viewers, the paths a folder window accepts, the home
 * folder's fallback and the lock's log output. List and home folder are shared by the whole
 * process, so the fixture's destructor empties the one and resets the other. The tests rely on
 * that when they expect exact counts and indexes.
 */
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"

#include "ViewerTestSupport.h"

#include "files/SpFolders.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace {

class FolderViewerMngTest : public ViewerTest::ViewerFixture {
 protected:
  ~FolderViewerMngTest() override {
    // Each pass takes one listing off the front, so index 0 stays valid until the count reaches
    // zero.
    while (FolderViewerMng::ViewerMng_CountViewer() > 0) {
      auto viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
      viewer->Close();
      FolderViewerMng::ViewerMng_UnRegisterViewerSelf(viewer);
    }
    // No event loop runs here, so deletions scheduled with deleteLater have to be pushed through
    // before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());
  }
};

TEST_F(FolderViewerMngTest, ListByIdentity) {
  // Create lists the viewer by itself, so these two calls already give a b; the explicit
  // registration makes three, and the null one adds nothing.
  auto a = ViewerInterface::Create();
  auto b = ViewerInterface::Create();
  FolderViewerMng::ViewerMng_ViewerRegisterSelf(a);  // listed twice: a b a
  FolderViewerMng::ViewerMng_ViewerRegisterSelf(nullptr);
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 3);
  EXPECT_FALSE(FolderViewerMng::ViewerMng_GetViewerAtIndex(-1));
  EXPECT_FALSE(FolderViewerMng::ViewerMng_GetViewerAtIndex(3));

  // Removal takes the first match only: a b a becomes b a, so a is still listed at index 1.
  FolderViewerMng::ViewerMng_UnRegisterViewerSelf(a);
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(0), b);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(1), a);
  FolderViewerMng::ViewerMng_UnRegisterViewerSelf(nullptr);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
}

TEST_F(FolderViewerMngTest, ContentionIsLogged) {
  // The lock's own rows: preview loaders of earlier viewers may still log their end meanwhile.
  const auto lockRows = [this] {
    QStringList rows;
    // Take hands over the rows logged since the last call, so the callers below have to add the
    // results up.
    for (const QString& row : log_.Take())
      if (row.startsWith("FolderViewerMng|") || row.startsWith("ForlderViewerMng|")) rows << row;
    return rows;
  };
  FolderViewerMng::Signal();
  FolderViewerMng::Signal();  // re-entrant on this thread
  FolderViewerMng::Release();
  EXPECT_TRUE(lockRows().isEmpty());

  std::atomic<bool> entered{false};
  std::thread other([&] {
    FolderViewerMng::Signal();
    entered = true;
    FolderViewerMng::Release();
  });
  // The other thread logs before it waits; only then is the lock given up.
  QStringList rows;
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    rows += lockRows();
    return rows.contains("FolderViewerMng|Wait for lock");
  }));
  EXPECT_FALSE(entered);
  // Two Signal calls need two Release calls. This second one lets the other thread in, so it has
  // to come before join, which would otherwise wait forever.
  FolderViewerMng::Release();
  other.join();
  rows += lockRows();
  EXPECT_EQ(rows, (QStringList{"FolderViewerMng|Wait for lock", "ForlderViewerMng|get lock"}));
}

TEST_F(FolderViewerMngTest, WhatAFolderWindowCanShow) {
  const fs::path folder = MakeFolder("Pictures", {"a.jpg"});
  fs::create_directory_symlink(folder, home_.Path() / "link");
  fs::create_directory(home_.Path() / "A.PICKUP");
  const struct {
    fs::path item;
    bool can;
  } cases[] = {
      {folder, true},
      {home_.Path() / "link", true},
      {home_.Path() / "A.PICKUP", true},
      {home_.Path() / "x.pickup", true},
      {folder / "a.jpg", false},
      {home_.Path() / "missing", false},
      {fs::path(), false},
  };
  // x.pickup is never created and still passes, while "missing" fails: a pickup name does not
  // depend on the item existing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.string());
    EXPECT_EQ(FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(c.item), c.can);
  }
}

TEST_F(FolderViewerMngTest, OpenNewFolderViewer) {
  const fs::path folder = MakeFolder("Pictures", {"a.jpg"});
  EXPECT_FALSE(FolderViewerMng::OpenNewFolderViewer(folder / "a.jpg"));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);

  auto viewer = FolderViewerMng::OpenNewFolderViewer(folder);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(0), viewer);
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), folder);
}

TEST_F(FolderViewerMngTest, HomeFolder) {
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), SpFolders::HomeFolder());
  const fs::path chosen = MakeFolder("Chosen", {"a.jpg"});
  // Neither a file nor a missing path takes effect as home folder.
  FolderViewerMng::SetHomeFolder(chosen / "a.jpg");
  FolderViewerMng::SetHomeFolder(home_.Path() / "missing");
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), SpFolders::HomeFolder());
  FolderViewerMng::SetHomeFolder(chosen);
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), chosen);
  // The folder is checked again on reading: once the chosen one is deleted, the default comes back
  // without another SetHomeFolder.
  fs::remove_all(chosen);
  EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), SpFolders::HomeFolder());
}

TEST_F(FolderViewerMngTest, ViewerFromWindow) {
  auto a = ViewerInterface::Create();
  auto b = ViewerInterface::Create();
  QWidget other;
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromWindow(a->ViewerWindow()), a);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromWindow(b->ViewerWindow()), b);
  EXPECT_FALSE(FolderViewerMng::ViewerMng_GetViewerFromWindow(&other));
  EXPECT_FALSE(FolderViewerMng::ViewerMng_GetViewerFromWindow(nullptr));
}

}  // namespace
