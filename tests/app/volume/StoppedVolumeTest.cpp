// The started program with a FUSE volume mounted in its home whose server stops answering, as a
// network share or an sshfs server that goes away: the main thread keeps answering while the
// windows open and the menus show, and the volume shows as before once it answers again.
#include "app/AppLifeCycle.h"
#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "files/SpFolders.h"
#include "support/StoppableBindfs.h"
#include "support/TestSupport.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"
#include "files/OrvelViewersMng.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoDirTree.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

// The entry's table of library registrations (src/main.cpp).
const std::vector<StartUp::Registration>& OrvelRegistrations();

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest time between two ticks of a 100 ms timer of the main thread: how long the main
// thread did not answer at most.
class GapMeter {
 public:
  GapMeter() {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    last_ = Clock::now();
    timer_.start();
  }
  std::chrono::milliseconds Longest() const { return std::chrono::duration_cast<std::chrono::milliseconds>(longest_); }

 private:
  QTimer timer_;
  Clock::time_point last_;
  Clock::duration longest_{};
};

// The directory tree rows of the volume in every folder window: their text, and whether their
// icon came.
struct VolumeRow {
  QString text;
  bool hasIcon = false;
  bool operator==(const VolumeRow&) const = default;
};
std::vector<VolumeRow> VolumeRows(const fs::path& volume) {
  std::vector<VolumeRow> rows;
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i) {
    const auto viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(i);
    if (!viewer || !viewer->ViewerWindow()) continue;
    for (MivoDirTree* tree : viewer->ViewerWindow()->findChildren<MivoDirTree*>())
      for (int64_t row = 0; row < tree->RowCount(); ++row)
        if (auto node = std::dynamic_pointer_cast<MivoFolderTreeListItem>(tree->GetItemForRow(row));
            node && node->FolderItem() == volume)
          rows.push_back({node->Text, !node->Icon().isNull()});
  }
  return rows;
}

// Opens every menu of the bar, submenus too, as the user does: each runs its enabling pass and
// builds its entries.
void OpenEveryMenu() {
  for (QMenu* menu : MenuModel::Shared().Menus()) {
    menu->popup(QPoint(10, 10));
    TestSupport::PumpFor(20);
    menu->hide();
  }
}

class StoppedVolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    SpFolders::DiscardCaches();
    options.pluginPath = ORVEL_GCD_PLUGIN_PATH;
    options.registrations = OrvelRegistrations();
  }
  void TearDown() override {
    SpFolders::DiscardCaches();
    OrvelApp::SetOpenHook(nullptr);
  }
  int Run() {
    int argc = 1;
    static char name[] = "orvel";
    char* argv[] = {name, nullptr};
    return StartUp::Run(argc, argv, options);
  }

  TestSupport::ScopedTempDir home{"HOME"};
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir served;
  StartUp::Options options;
};

TEST_F(StoppedVolumeTest, TheMainThreadAnswersWhileAVolumeInTheHomeDoesNot) {
  const fs::path local = home.Path() / "Pictures";
  const fs::path volume = home.Path() / "share";
  fs::create_directories(local);
  fs::create_directories(served.Path() / "photos");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString((local / "a.png").native())));
  ASSERT_TRUE(picture.save(QString::fromStdString((served.Path() / "photos" / "b.png").native())));
  TestSupport::StoppableBindfs fuse(served.Path(), volume);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();

  std::vector<VolumeRow> before, stopped, after;
  std::chrono::milliseconds longest{};
  bool rescued = false;
  OrvelApp::SetOpenHook([&] {
    // The run ends whatever fails on the way.
    TestSupport::OnExit quit([] { App::RequestQuit(); });
    AppLifeCycle::Install({});
    AppLifeCycle::InitOrvel();
    // The volume as it shows while it answers, and a folder window on it.
    ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(local));
    ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(volume / "photos"));
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      before = VolumeRows(volume);
      return !before.empty() && before.front().hasIcon &&
             std::all_of(before.begin(), before.end(), [&](const VolumeRow& row) { return row == before.front(); });
    })) << "the tree never showed the volume";

    fuse.Stop();
    {
      TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(60));
      GapMeter gaps;
      // A folder window on a local folder, Ctrl+N's window, one more on the volume, every menu
      // with a folder window in front, the Trash, a picture viewer and its menus, and idle ticks
      // of every window (the one on the volume looks at its folder at each).
      FolderViewerMng::OpenNewFolderViewer(local);
      TestSupport::PumpFor(300);
      MenuModel::Shared().Item(QStringLiteral("FileNew"))->trigger();
      TestSupport::PumpFor(300);
      FolderViewerMng::OpenNewFolderViewer(volume / "photos");
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      MenuModel::Shared().Item(QStringLiteral("ViewGoTrash"))->trigger();
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      OrvelViewersMng::OpenFolderItem(local / "a.png");
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      TestSupport::PumpFor(2200);
      longest = gaps.Longest();
      stopped = VolumeRows(volume);
      dog.End();
      rescued = dog.Fired();
    }

    fuse.Go();
    // Every window's row of the volume comes back as it was.
    TestSupport::PumpUntil([&] {
      after = VolumeRows(volume);
      return std::all_of(after.begin(), after.end(), [&](const VolumeRow& row) { return row == before.front(); });
    }, 30000);
  });
  Run();

  RecordProperty("longest_stretch_ms", int(longest.count()));
  EXPECT_FALSE(rescued) << "the main thread waited on the stopped volume";
  // Far below a wait on the volume, which lasts as long as it does not answer; far above what a
  // busy machine adds to a tick.
  EXPECT_LT(longest.count(), 2000) << "longest stretch without a tick";
  ASSERT_FALSE(before.empty());
  EXPECT_GT(stopped.size(), before.size()) << "the new windows show the volume's row too";
  ASSERT_EQ(after.size(), stopped.size());
  for (const VolumeRow& row : after) EXPECT_EQ(row.text, before.front().text);
  for (const VolumeRow& row : after) EXPECT_TRUE(row.hasIcon);
}

}  // namespace
