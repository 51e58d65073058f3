// The started program with a FUSE volume mounted in its home whose server stops answering, as a
// network share or an sshfs server that goes away: the main thread never calls into the volume
// while the windows open and the menus show, and the volume shows as before once it answers again;
// the commands that read or change a picture there leave the volume to its own thread.
#include "app/AppLifeCycle.h"
#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/RunningInstance.h"
#include "app/StartUp.h"
#include "export/WinExchangeFormat.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/VolumeFacts.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "picwindows/PictureViewerTabBar.h"
#include "files/OrvelFile.h"
#include "support/MainThreadFsGuard.h"
#include "support/OwnDisplay.h"
#include "support/StoppableBindfs.h"
#include "StartedOnVolume.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"
#include "files/OrvelViewersMng.h"
#include "picwindows/PictureViewerMng.h"
#include "files/OrvelFolder.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoDirTree.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The entry's table of library registrations (src/main.cpp).

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest time between two ticks of a 100 ms timer of the main thread: how long the main
// thread did not answer at most. Recorded for the reader: on a busy machine it holds the time the
// machine gave to others, so the test checks what the main thread called instead.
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

// The directory tree rows of the volume in every folder window: the window's place in the list,
// the row's text, and whether its icon came.
struct VolumeRow {
  int64_t window = 0;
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
          rows.push_back({i, node->Text, !node->Icon().isNull()});
  }
  return rows;
}

// The windows that show such a row.
std::set<int64_t> WindowsOf(const std::vector<VolumeRow>& rows) {
  std::set<int64_t> windows;
  for (const VolumeRow& row : rows) windows.insert(row.window);
  return windows;
}

// The folder windows that show folder.
int64_t WindowsOn(const fs::path& folder) {
  int64_t count = 0;
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i) {
    const auto viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(i);
    if (viewer && viewer->Folder() && viewer->Folder()->FolderItem() == folder) ++count;
  }
  return count;
}

class StoppedVolumeTest : public TestSupport::StartedOnVolume {};

// Whether the picture of viewer's tab at index has left memory (and is not on its way back).
bool TabsPictureOut(const std::shared_ptr<PictureViewerInterface>& viewer, size_t index) {
  const auto stacks = viewer->Status()->StatusTable()->GetStackArr();
  if (index >= stacks.size()) return false;
  const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(stacks[index]->CrStatus());
  return entry && entry->Img && !entry->Img->IsPictureInMemory() && !entry->Img->IsPictureComing();
}
using TestSupport::OpenEveryMenu;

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
  std::vector<TestSupport::MainThreadFsGuard::Call> callsWhileStopped;
  int64_t windowsOnVolume = 0;
  QStringList alertsWhileStopped;
  std::chrono::milliseconds longest{};
  bool rescued = false;
  OrvelApp::SetOpenHook([&] {
    // The run ends whatever fails on the way.
    TestSupport::OnExit quit([] { App::RequestQuit(); });
    AppLifeCycle::Install({});
    AppLifeCycle::InitOrvel();
    // The volume as it shows while it answers, and a folder window on it (which opens once the
    // volume has said that the folder is one: on a busy machine, after the call).
    ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(local));
    FolderViewerMng::OpenNewFolderViewer(volume / "photos");
    std::shared_ptr<ViewerInterface> onVolume;
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      onVolume = FolderViewerMng::ViewerMng_GetViewerFromFolder(volume / "photos");
      return onVolume && onVolume->ViewerWindow();
    }, 30000)) << "the folder window on the volume never opened";
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      before = VolumeRows(volume);
      return !before.empty() && before.front().hasIcon && std::all_of(before.begin(), before.end(), [&](const VolumeRow& row) {
               return row.text == before.front().text && row.hasIcon;
             });
    }, 30000)) << "the tree never showed the volume";
    // The picture on the volume selected, as the user left it before the server stopped.
    int64_t onVolumePicture = 0;
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      onVolumePicture = onVolume->Folder()->GetItemNum(QStringLiteral("b.png"), 1);
      return onVolumePicture > 0;
    }, 30000));
    onVolume->SelectAtNum(onVolumePicture, false, true);

    fuse.Stop();
    // What the program never looked at is made now, beside the stopped server: no answer about
    // it can have come before (the tree, for one, looks at the folders it lists while the volume
    // answers, as soon as the machine lets it).
    fs::create_directories(served.Path() / "albums");
    fs::create_directories(served.Path() / "more");
    fs::create_directories(served.Path() / "elsewhere");
    ASSERT_TRUE(picture.save(QString::fromStdString((served.Path() / "elsewhere" / "d.png").native())));
    {
      TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(60));
      // Every call of the main thread into the stopped volume, whatever made it: one would wait
      // for as long as the server is stopped.
      TestSupport::MainThreadFsGuard::Watch({volume});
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
      // A folder there the program never looked at: its window opens once the volume says that
      // it is a folder.
      FolderViewerMng::OpenNewFolderViewer(volume / "albums");
      TestSupport::PumpFor(300);
      // And one opened as a document is (by a double click, a start): as what it is, once known.
      OrvelViewersMng::OpenFolderItem(volume / "more");
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      MenuModel::Shared().Item(QStringLiteral("ViewGoTrash"))->trigger();
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      OrvelViewersMng::OpenFolderItem(local / "a.png");
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      // The window on the volume in front, its picture selected: every menu (Open With lists the
      // applications for the picture's type), the information window and the quick preview.
      WindowOrder::BringToFront(onVolume->ViewerWindow());
      TestSupport::PumpFor(100);
      OpenEveryMenu();
      MenuModel::Shared().Item(QStringLiteral("FileInfo"))->trigger();
      TestSupport::PumpFor(300);
      WindowOrder::BringToFront(onVolume->ViewerWindow());
      MenuModel::Shared().Item(QStringLiteral("FileQuickLook"))->trigger();
      TestSupport::PumpFor(300);
      // The picture on the volume opened, as a double click opens it, and its viewer's menus;
      // and one there the program never looked at, as a start's document.
      OrvelViewersMng::OpenFolderItem(volume / "photos" / "b.png");
      TestSupport::PumpFor(300);
      OrvelViewersMng::OpenFolderItem(volume / "elsewhere" / "d.png");
      TestSupport::PumpFor(300);
      OpenEveryMenu();
      TestSupport::PumpFor(2200);
      longest = gaps.Longest();
      // The windows opened meanwhile show the volume's row from what it told last, once their
      // trees are filled: on a busy machine, after the idle ticks above.
      TestSupport::PumpUntil([&] {
        stopped = VolumeRows(volume);
        return WindowsOf(stopped).size() > WindowsOf(before).size();
      }, 30000);
      alertsWhileStopped = dialogs->AlertMessages();
      TestSupport::MainThreadFsGuard::Stop();
      callsWhileStopped = TestSupport::MainThreadFsGuard::Calls();
      dog.End();
      rescued = dog.Fired();
    }

    windowsOnVolume = WindowsOn(volume / "albums") + WindowsOn(volume / "more");
    fuse.Go();
    // The picture and the folder window asked for while the volume did not answer open once it does.
    for (const fs::path& item : {volume / "photos" / "b.png", volume / "elsewhere" / "d.png"})
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return static_cast<bool>(PictureViewerMng::GetViewerFromFile(item)); },
                                         30000))
          << "the picture asked for on the stopped volume never opened: " << item;
    for (const char* folder : {"albums", "more"})
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return WindowsOn(volume / folder) == 1; }, 30000))
          << "the folder window asked for on the stopped volume never opened: " << folder;
    // Every window's row of the volume comes back as it was, the new window's too.
    TestSupport::PumpUntil([&] {
      after = VolumeRows(volume);
      const std::set<int64_t> now = WindowsOf(after), then = WindowsOf(stopped);
      return std::includes(now.begin(), now.end(), then.begin(), then.end()) && now.size() == then.size() + 2 &&
             std::all_of(after.begin(), after.end(), [&](const VolumeRow& row) {
               return row.text == before.front().text && row.hasIcon;
             });
    }, 30000);
  });
  Run();

  RecordProperty("longest_stretch_ms", int(longest.count()));
  EXPECT_TRUE(callsWhileStopped.empty()) << "the main thread called into the stopped volume:\n"
                                         << TestSupport::MainThreadFsGuard::Report(callsWhileStopped);
  EXPECT_FALSE(rescued) << "the main thread waited on the stopped volume";
  // The picture asked for is not refused because its volume is late.
  EXPECT_TRUE(alertsWhileStopped.isEmpty()) << alertsWhileStopped.join(u'\n').toStdString();
  ASSERT_FALSE(before.empty());
  EXPECT_GT(WindowsOf(stopped).size(), WindowsOf(before).size()) << "the new windows show the volume's row too";
  EXPECT_EQ(windowsOnVolume, 0) << "a folder window opened on the stopped volume without knowing what it shows";
  EXPECT_EQ(WindowsOf(after).size(), WindowsOf(stopped).size() + 2);
  for (const VolumeRow& row : after) EXPECT_EQ(row.text, before.front().text);
  for (const VolumeRow& row : after) EXPECT_TRUE(row.hasIcon);
}

// The commands that read or change a picture of the volume, chosen from the bar as the user
// chooses them in a folder window on the volume with the picture selected: the main thread makes
// no call on the volume (the guard records none), and each command does its job. With the server
// stopped as the command is chosen, the windows go on painting and nobody is told of a failure;
// once the server answers the job is done.
TEST_F(StoppedVolumeTest, PictureCommandsOnTheVolumeLeaveItToItsOwnThreadAndDoTheirJob) {
  namespace Guard = TestSupport::MainThreadFsGuard;
  const fs::path volume = home.Path() / "share";
  const fs::path photos = volume / "photos";
  const fs::path servedPhotos = served.Path() / "photos";
  const fs::path local = home.Path() / "Pictures";
  fs::create_directories(servedPhotos);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // The picture the commands take, put back as it was after a command took it away or changed
  // it. Looked at where the server keeps it, never through the volume.
  const auto putBack = [&] {
    if (QImage(QString::fromStdString((servedPhotos / "b.png").native())) != picture)
      picture.save(QString::fromStdString((servedPhotos / "b.png").native()));
  };
  putBack();
  TestSupport::StoppableBindfs fuse(served.Path(), volume);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  const fs::path servedTrash = served.Path() / (".Trash-" + std::to_string(::getuid())) / "files";

  // What the modal windows the commands open showed: the export's list, the conversion's
  // settings (taken as they are).
  QStringList exportRows;
  int settingsShown = 0;
  QStringList otherModals;
  const auto answerModal = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    (void)modal->grab();
    if (auto* exchange = dynamic_cast<WinExchangeFormat*>(modal)) {
      for (int row = 0; row < exchange->LBFiles()->topLevelItemCount(); ++row)
        exportRows << exchange->LBFiles()->topLevelItem(row)->text(0) + u' ' + exchange->LBFiles()->topLevelItem(row)->text(1);
      exchange->PushButton4()->click();  // its cancel
    } else if (auto* settings = dynamic_cast<WinOrvelGraphicsExporterSettimgsWithResizer*>(modal)) {
      ++settingsShown;
      settings->PBOK()->click();
    } else {
      otherModals << modal->metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    }
  };

  struct Case {
    const char* name;
    QString item;
    int64_t index;  // in the item's array; -1 for a plain item
    std::function<bool()> done;
    bool inViewer = false;  // chosen with the picture open in a viewer in front
    // What the user does instead of choosing item, once the server stopped (item is then only
    // checked for being there).
    std::function<void()> act = nullptr;
    // Whether the picture may be told as still on its way (an edit asked before it came back).
    bool mayTellLoading = false;
  };
  const auto viewerShowsThePicture = [&] {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
    if (!viewer || !viewer->ViewerWindow() || !viewer->ViewerWindow()->isVisible()) return false;
    const std::shared_ptr<EditablePicture> shown = viewer->Status()->GetStatus()->GetImg();
    return !shown->IsPictureComing() && shown->Picture(false).size() == picture.size();
  };
  const std::vector<Case> cases = {
      {"Copy", QStringLiteral("EditCopy"), -1,
       [&] { return QGuiApplication::clipboard()->image().size() == picture.size(); }},
      {"Copy in a picture viewer", QStringLiteral("EditCopy"), -1,
       [&] { return QGuiApplication::clipboard()->image().size() == picture.size(); }, true},
      {"Open", QStringLiteral("FileOpen"), -1, viewerShowsThePicture},
      {"Export", QStringLiteral("FileExportPic"), -1,
       [&] { return exportRows.size() == 1 && exportRows.front().startsWith(u'b') && exportRows.front().endsWith(QStringLiteral(" PNG")); }},
      {"Conversion to TIFF in place", QStringLiteral("FileExchangeTo"), 1,
       [&] { return settingsShown > 0 && fs::exists(servedPhotos / "b.tif") && !fs::exists(servedPhotos / "b.png"); }},
      {"Move to Trash", QStringLiteral("FileTrash"), -1,
       [&] { return fs::exists(servedTrash / "b.png") && !fs::exists(servedPhotos / "b.png"); }},
      // The viewer's tab of the volume's picture left for a local picture's (its picture leaves
      // memory) and clicked again: its picture is read again from the volume.
      {"A viewer's tab left and come back to", QStringLiteral("EditCopy"), -1, viewerShowsThePicture, true,
       [&] {
         const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
         auto* window = viewer ? dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow()) : nullptr;
         ASSERT_TRUE(window && window->MTab()->TabCount() == 2);
         window->MTab()->ChangeTab(0);
       }},
      // The same, and turned at once: the picture still on its way is not waited for; the turn
      // is done, or told as asked before the picture came.
      {"A viewer's tab come back to and turned at once", QStringLiteral("MPicTurnR"), -1,
       [&] {
         const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
         const std::shared_ptr<EditablePicture> shown = viewer ? viewer->Status()->GetStatus()->GetImg() : nullptr;
         const bool turned = shown && !shown->IsPictureComing() && shown->Picture(false).size() == picture.size().transposed();
         const bool told = std::any_of(dialogs->alerts.begin(), dialogs->alerts.end(), [](const AlertRequest& alert) {
           return alert.explanation.contains(MC::Loading_r());
         });
         return turned != told;
       },
       true,
       [&] {
         const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
         auto* window = viewer ? dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow()) : nullptr;
         ASSERT_TRUE(window && window->MTab()->TabCount() == 2);
         window->MTab()->ChangeTab(0);
         MenuModel::Shared().Item(QStringLiteral("MPicTurnR"))->trigger();
       },
       true},
  };

  bool countedSlow = false;
  OrvelApp::SetOpenHook([&] {
    TestSupport::OnExit quit([] { App::RequestQuit(); });
    const testing::AssertionResult started = Start(photos, volume);
    countedSlow = started;
    ASSERT_TRUE(started);
    QTimer modals;
    modals.setInterval(10);
    QObject::connect(&modals, &QTimer::timeout, answerModal);
    modals.start();
    for (const bool stopped : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (stopped ? ", the server stopped" : ", the server answering"));
        // Where the user starts: the picture there, nothing of an earlier command about, the
        // folder window on the volume in front with the picture selected.
        // The viewers first, their edits dropped (the script would answer their question).
        for (int64_t i = PictureViewerMng::CountViewer() - 1; i >= 0; --i)
          if (const auto viewer = PictureViewerMng::GetViewerAtIndex(i)) viewer->Close(false);
        putBack();
        fs::remove(servedPhotos / "b.tif");
        fs::remove(servedTrash / "b.png");
        fs::remove(servedTrash.parent_path() / "info" / "b.png.trashinfo");
        QGuiApplication::clipboard()->clear();
        exportRows.clear();
        settingsShown = 0;
        dialogs->alerts.clear();
        if (!FolderViewerMng::ViewerMng_GetViewerFromFolder(photos)) FolderViewerMng::OpenNewFolderViewer(photos);
        std::shared_ptr<ViewerInterface> onVolume;
        int64_t selected = 0;
        ASSERT_TRUE(TestSupport::PumpUntil([&] {
          onVolume = FolderViewerMng::ViewerMng_GetViewerFromFolder(photos);
          if (!onVolume || !onVolume->ViewerWindow() || !onVolume->Folder()) return false;
          selected = onVolume->Folder()->GetItemNum(QStringLiteral("b.png"), 1);
          return selected > 0 && PictureViewerMng::CountViewer() == 0;
        }, 30000)) << "the folder window on the volume did not show the picture";
        onVolume->SelectAtNum(selected, false, true);
        WindowOrder::BringToFront(onVolume->ViewerWindow());
        if (c.inViewer) {
          OrvelViewersMng::OpenFolderItem(photos / "b.png");
          ASSERT_TRUE(TestSupport::PumpUntil(viewerShowsThePicture, 30000)) << "the picture did not open";
          const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
          WindowOrder::BringToFront(viewer->ViewerWindow());
          if (c.act) {
            fs::create_directories(local);
            picture.save(QString::fromStdString((local / "c.png").native()));
            ASSERT_TRUE(viewer->OpenTab(std::make_shared<OrvelFile>(local / "c.png")));
            viewer->Redraw();
            ASSERT_TRUE(TestSupport::PumpUntil([&] {
              return !viewer->Status()->GetStatus()->GetImg()->IsPictureComing() && TabsPictureOut(viewer, 0);
            }, 30000)) << "the local picture's tab did not come in front, or the volume's picture stayed in memory";
          }
        }
        // Every menu's enabling pass, as opening the bar runs it.
        std::vector<QMenu*> menus = MenuModel::Shared().Menus();
        for (size_t i = 0; i < menus.size(); ++i) {
          emit menus[i]->aboutToShow();
          for (QAction* item : menus[i]->actions())
            if (item->menu()) menus.push_back(item->menu());
        }
        QAction* item = c.index < 0 ? MenuModel::Shared().Item(c.item) : MenuModel::Shared().Item(c.item, c.index);
        ASSERT_TRUE(item && item->isEnabled()) << c.item.toStdString();

        Guard::Watch({volume});
        std::optional<TestSupport::Watchdog> dog;
        std::optional<GapMeter> gaps;
        if (stopped) {
          fuse.Stop();
          dog.emplace([&] { fuse.Go(); }, std::chrono::seconds(60));
          gaps.emplace();
        }
        if (c.act) c.act();
        else item->trigger();
        if (stopped) {
          // The windows paint meanwhile.
          (void)onVolume->ViewerWindow()->grab();
          TestSupport::PumpFor(1000);
          (void)onVolume->ViewerWindow()->grab();
          const std::chrono::milliseconds longest = gaps->Longest();
          dog->End();
          EXPECT_FALSE(dog->Fired()) << "the main thread waited on the stopped volume";
          EXPECT_LT(longest.count(), 2000) << "longest stretch without a tick";
          fuse.Go();
        }
        EXPECT_TRUE(TestSupport::PumpUntil(c.done, 30000)) << "the command did not do its job";
        Guard::Stop();
        const std::vector<Guard::Call> calls = Guard::Calls();
        EXPECT_TRUE(calls.empty()) << calls.size() << " calls on the volume from the main thread:\n" << Guard::Report(calls);
        for (const AlertRequest& alert : dialogs->alerts)
          if (!c.mayTellLoading || !alert.explanation.contains(MC::Loading_r()))
            ADD_FAILURE() << "told: " << alert.message.toStdString() << " " << alert.explanation.toStdString();
      }
    }
  });
  Run();
  ASSERT_TRUE(countedSlow);
  EXPECT_TRUE(otherModals.isEmpty()) << otherModals.join(u' ').toStdString();
}

// ---- the built program

// The program as the user starts it, on display when given (else offscreen), its standard error
// kept; killed with the object if it runs.
class Program {
 public:
  Program(const std::vector<fs::path>& arguments, const TestSupport::OwnDisplay* display = nullptr) {
    QStringList given;
    for (const fs::path& argument : arguments) given << QString::fromStdString(argument.native());
    QProcessEnvironment environment = TestSupport::ProgramEnvironment();
    environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
    if (display) {
      environment.insert(QStringLiteral("DISPLAY"), display->Name());
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(ORVEL_EXECUTABLE_PATH), given);
    EXPECT_TRUE(process_.waitForStarted());
  }
  ~Program() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(60000);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  QProcess& Process() { return process_; }
  // Waits until the program has shown a picture of that size in a viewer.
  bool Shows(const char* size) {
    return TestSupport::PumpUntil([&] { return Errors().contains(QByteArray("picture shown ") + size); }, 60000);
  }
  const QByteArray& Errors() {
    errors_ += process_.readAllStandardError();
    return errors_;
  }
  // Its main thread has ended: the process is gone, or only threads the kernel holds on a volume
  // that does not answer are left of it (its /proc state is then a zombie's).
  bool Ended() {
    if (process_.state() == QProcess::NotRunning) return true;
    std::ifstream stat("/proc/" + std::to_string(process_.processId()) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  }

 private:
  QProcess process_;
  QByteArray errors_;
};

// What a test that runs the program in processes of its own needs: their runtime folder, and an
// event loop without windows to pump while it waits for them.
struct ProgramsOwnEvents {
  TestSupport::ScopedTempDir runtime{"XDG_RUNTIME_DIR"};
  int argc = 1;
  static inline char name[] = "orvel_tests_app_volume";
  char* argv[2] = {name, nullptr};
  QCoreApplication events{argc, argv};
};

// Nobody holds the run lock at path: a new start would run.
bool LockIsFree(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The program with a folder window and a picture viewer on the volume, and a picture asked for
// there once the volume stopped answering, ends within its bound, by a quit (SIGTERM, as the
// session's end sends) or by its display's end: its main thread ends and the run lock goes,
// though a thread of the program may still wait on the volume in the kernel. Once the volume
// answers, the status is 0 and the settings are saved, and a new start shows the volume's picture.
//
// The volume is a relay, as an sshfs whose network went away: its server takes every call and
// passes it to a second FUSE server beneath, which is stopped. A call the relay has taken holds
// the calling thread in the kernel even through the process's end, with the process's
// descriptors (a call the stopped server never took would be dropped at the end).
TEST_F(StoppedVolumeTest, AQuitOrTheDisplaysEndWhileTheVolumeDoesNotAnswerEndsWithinItsBound) {
  const ProgramsOwnEvents events;
  const fs::path local = home.Path() / "Pictures";
  const fs::path volume = home.Path() / "share";
  fs::create_directories(local);
  fs::create_directories(served.Path() / "photos");
  for (const char* file : {"b.png", "c.png"}) {
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString((served.Path() / "photos" / file).native())));
  }
  TestSupport::ScopedTempDir beneath;
  TestSupport::StoppableBindfs server(served.Path(), beneath.Path() / "served");
  if (!server.Mounted()) GTEST_SKIP() << server.WhyNot();
  TestSupport::StoppableBindfs relay(beneath.Path() / "served", volume);
  if (!relay.Mounted()) GTEST_SKIP() << relay.WhyNot();
  const fs::path settings = config.Path() / "com.vantelo.orvel5";
  const fs::path socket = RunningInstance::SocketPath(settings);
  const fs::path lock = RunningInstance::LockPath(socket);

  struct End {
    const char* name;
    bool displayGoes;
  };
  for (const End end : {End{"a quit", false}, End{"the display's end", true}}) {
    SCOPED_TRACE(end.name);
    std::optional<TestSupport::OwnDisplay> display;
    if (end.displayGoes) {
      display.emplace(QSize(1280, 1024));
      ASSERT_TRUE(display->IsUp()) << "Xvfb did not start (scripts/setup.sh installs it)";
    }
    const TestSupport::OwnDisplay* on = display ? &*display : nullptr;
    const auto handOver = [on](const fs::path& item) {
      Program start({item}, on);
      const bool ended = start.Process().waitForFinished(60000);
      return ended && start.Process().exitStatus() == QProcess::NormalExit && start.Process().exitCode() == 0;
    };
    Program first({volume / "photos"}, on);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(socket); }, 60000));
    ASSERT_TRUE(handOver(volume / "photos" / "b.png"));
    ASSERT_TRUE(first.Shows("37x23")) << first.Errors().constData();

    server.Stop();
    bool ended = false;
    std::chrono::milliseconds took{};
    bool rescued = false;
    {
      TestSupport::Watchdog dog([&] { server.Go(); }, std::chrono::seconds(90));
      // The program still takes what a start hands it: a folder window on the local disk, and a
      // picture on the volume, which waits for the volume.
      EXPECT_TRUE(handOver(local)) << "the program did not answer a start";
      EXPECT_TRUE(handOver(volume / "photos" / "c.png")) << "the program did not answer a start";
      const Clock::time_point asked = Clock::now();
      if (display)
        display->Kill();
      else
        first.Process().terminate();
      ended = TestSupport::PumpUntil([&] { return first.Ended() && LockIsFree(lock) && !fs::exists(socket); }, 60000);
      took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
      dog.End();
      rescued = dog.Fired();
    }
    server.Go();
    ASSERT_TRUE(first.Process().waitForFinished(60000));
    EXPECT_FALSE(rescued) << "the end waited on the stopped volume";
    EXPECT_TRUE(ended) << "the program did not end, or kept the run lock";
    RecordProperty(end.displayGoes ? "display_end_ms" : "quit_ms", int(took.count()));
    // The quit's own bounds (the tokens' wait, then the workers') and a margin for a busy machine;
    // an end that waited on the volume would wait until it answers, past this.
    EXPECT_LT(took.count(), 20000);
    EXPECT_EQ(first.Process().exitStatus(), QProcess::NormalExit) << first.Errors().constData();
    EXPECT_EQ(first.Process().exitCode(), 0);
    EXPECT_TRUE(fs::exists(settings / "orvel5.pref")) << "no settings were saved";
  }

  Program next({volume / "photos" / "b.png"});
  EXPECT_TRUE(next.Shows("37x23")) << "a new start did not show the volume's picture\n" << next.Errors().constData();
  next.Process().terminate();
  ASSERT_TRUE(next.Process().waitForFinished(60000));
  EXPECT_EQ(next.Process().exitStatus(), QProcess::NormalExit) << next.Errors().constData();
  EXPECT_EQ(next.Process().exitCode(), 0);
}

// A conversion in place whose write had begun when the volume's server stopped, then a quit
// (SIGTERM): the program ends within the quit's bound, names the conversion it cut, and leaves
// the run lock free. Once the server answers again the picture is whole as it was
// and no converted file stands in its place; the next conversion there does its job and sweeps
// what the cut write left.
//
// The program runs in a second process (this binary again, in the role below), so that its end
// ends nothing of the test; this process holds the volume and stops its server.
constexpr char kWriterRole[] = "ORVEL_TEST_CONVERTING_FOLDER";

// The writer's role: the program started, the folder window on the volume, its picture converted
// to TIFF in place (the settings taken as they are). Prints the run lock's path once asked.
void ConvertInPlace(StartUp::Options& options, const fs::path& folder, const fs::path& lock) {
  OrvelApp::SetOpenHook([&] {
    AppLifeCycle::Install({});
    AppLifeCycle::InitOrvel();
    // Lives with the run: the conversion's settings come after the hook returned.
    auto* modals = new QTimer(QCoreApplication::instance());
    modals->setInterval(10);
    QObject::connect(modals, &QTimer::timeout, [] {
      if (auto* settings = dynamic_cast<WinOrvelGraphicsExporterSettimgsWithResizer*>(QApplication::activeModalWidget()))
        settings->PBOK()->click();
    });
    modals->start();
    FolderViewerMng::OpenNewFolderViewer(folder);
    std::shared_ptr<ViewerInterface> shown;
    int64_t selected = 0;
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
      shown = FolderViewerMng::ViewerMng_GetViewerFromFolder(folder);
      selected = shown && shown->Folder() ? shown->Folder()->GetItemNum(QStringLiteral("b.png"), 1) : 0;
      return selected > 0;
    }, 60000));
    shown->SelectAtNum(selected, false, true);
    WindowOrder::BringToFront(shown->ViewerWindow());
    QAction* item = MenuModel::Shared().Item(QStringLiteral("FileExchangeTo"), 1);
    ASSERT_TRUE(item);
    item->trigger();
    std::printf("asked %s\n", lock.c_str());
    std::fflush(stdout);
    // The run goes on until the quit comes from outside (SIGTERM), as at the session's end.
  });
  int argc = 1;
  static char name[] = "orvel";
  char* argv[] = {name, nullptr};
  StartUp::Run(argc, argv, options);
}

TEST_F(StoppedVolumeTest, AWriteCutByAStoppedServerThenAQuitEndsWithinItsBoundAndLosesNothing) {
  const fs::path settings = config.Path() / "com.vantelo.orvel5";
  const fs::path ownLock = RunningInstance::LockPath(RunningInstance::SocketPath(settings));
  if (const QByteArray folder = qgetenv(kWriterRole); !folder.isEmpty()) {
    ConvertInPlace(options, fs::path(folder.toStdString()), ownLock);
    return;
  }
  const ProgramsOwnEvents events;
  const fs::path servedPhotos = served.Path() / "photos";
  fs::create_directories(servedPhotos);
  // Large and of noise, so that its TIFF takes a while to write; stored uncompressed, to be
  // made quickly.
  QImage picture(6000, 4000, QImage::Format_RGB32);
  quint32 seed = 12345;
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = 0xff000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  }
  const fs::path original = servedPhotos / "b.png";
  QImageWriter writer(QString::fromStdString(original.native()), "png");
  writer.setQuality(100);
  ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
  const auto bytesOf = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytesOf(original);
  // The rest of the folder: the picture alone before, whatever a cut write left after.
  const auto others = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(servedPhotos))
      if (entry.path().filename() != "b.png") names.push_back(entry.path().filename().string());
    return names;
  };

  TestSupport::ScopedTempDir beneath;
  TestSupport::StoppableBindfs server(served.Path(), beneath.Path() / "served");
  if (!server.Mounted()) GTEST_SKIP() << server.WhyNot();
  const fs::path volume = home.Path() / "share";
  TestSupport::StoppableBindfs relay(beneath.Path() / "served", volume);
  if (!relay.Mounted()) GTEST_SKIP() << relay.WhyNot();

  // The writer's run, with settings of its own.
  const auto startWriter = [&](QProcess& run) {
    QProcessEnvironment environment = TestSupport::ProgramEnvironment();
    environment.insert(QString::fromLatin1(kWriterRole), QString::fromStdString((volume / "photos").native()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    run.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").native()),
              {QStringLiteral("--gtest_filter=StoppedVolumeTest.AWriteCutByAStoppedServerThenAQuitEndsWithinItsBoundAndLosesNothing")});
    return run.waitForStarted();
  };
  QProcess run;
  ASSERT_TRUE(startWriter(run));
  QByteArray said;
  fs::path lock;
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    said += run.readAllStandardOutput();
    const qsizetype at = said.indexOf("asked ");
    const qsizetype end = at < 0 ? -1 : said.indexOf('\n', at);
    if (end > at) lock = fs::path(said.mid(at + 6, end - at - 6).toStdString());
    return !lock.empty() || run.state() == QProcess::NotRunning;
  }, 60000)) << "the writer did not ask for the conversion";
  ASSERT_FALSE(lock.empty()) << said.constData() << run.readAllStandardError().constData();
  // The write has begun once its file is in the folder, looked at where the server keeps it.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !others().empty(); }, 60000)) << "the conversion did not begin its write";
  server.Stop();
  const std::vector<std::string> left = others();
  ASSERT_FALSE(std::find(left.begin(), left.end(), "b.tif") != left.end()) << "the write ended before the server stopped";

  bool ended = false;
  std::chrono::milliseconds took{};
  {
    TestSupport::Watchdog dog([&] { server.Go(); }, std::chrono::seconds(90));
    const auto asked = std::chrono::steady_clock::now();
    run.terminate();
    // Its main thread has ended (the process a zombie while the kernel holds its write), and the
    // lock is free.
    ended = TestSupport::PumpUntil([&] {
      std::ifstream stat("/proc/" + std::to_string(run.processId()) + "/stat");
      std::string line;
      const bool gone = !std::getline(stat, line) || run.state() == QProcess::NotRunning ||
                        (line.rfind(')') != std::string::npos && line[line.rfind(')') + 2] == 'Z');
      return gone && LockIsFree(lock);
    }, 60000);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    dog.End();
    EXPECT_FALSE(dog.Fired()) << "the quit waited on the stopped volume";
  }
  server.Go();
  ASSERT_TRUE(run.waitForFinished(60000));
  const QByteArray errors = run.readAllStandardError();
  EXPECT_TRUE(ended) << "the program did not end, or kept the run lock\n" << errors.constData();
  RecordProperty("quit_ms", int(took.count()));
  // The quit's bounds (the tokens', the workers' and the begun write's grace) and a margin for a
  // busy machine; a quit that waited for the write would wait for the server, past this.
  EXPECT_LT(took.count(), 20000);
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << errors.constData();
  EXPECT_EQ(run.exitCode(), 0) << errors.constData();
  // Told by its name. Its file was still its own temporary, which a cancel takes back: cut at the
  // bound as any other work, not given a begun write's grace.
  EXPECT_TRUE(errors.contains("orvel: The quit cut work that did not end: ") && errors.contains("b >> TIFF"))
      << errors.constData();
  // As it was, whole; nothing converted in its place.
  EXPECT_TRUE(bytesOf(original) == before) << "the picture changed";
  EXPECT_FALSE(fs::exists(servedPhotos / "b.tif"));

  // The next conversion there does its job and takes away what the cut one left.
  QProcess again;
  ASSERT_TRUE(startWriter(again));
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(servedPhotos / "b.tif") && !fs::exists(original); }, 120000))
      << "the next conversion did not land";
  again.terminate();
  EXPECT_TRUE(again.waitForFinished(60000));
  EXPECT_EQ(QImage(QString::fromStdString((servedPhotos / "b.tif").native())).size(), picture.size());
  EXPECT_EQ(others(), std::vector<std::string>{"b.tif"}) << "what the cut write left stays";
}


}  // namespace
