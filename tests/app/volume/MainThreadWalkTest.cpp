// The main thread never calls into the file system on a volume that may not answer, checked by
// construction: MainThreadFsGuard records every such call, whoever makes it (the program,
// std::filesystem, Qt). The started program, a picture selected on a FUSE volume, is walked as a
// user walks it: every command of every menu with each kind of window in front, a drag and a drop
// each way, the preferences' home-folder well, a typed path in the go-to-folder sheet, the folder
// window's search field and its results, the single view, a click on a toolbar item, the
// slideshow opened and closed. Any call the walk records would hold the whole program for as long
// as the volume does not answer. The walk is made with the server answering, and again with it
// stopped during each step, where no step may leave the main thread waiting on it.
#include "app/AppLifeCycle.h"
#include "tasks/WinTaskViewer.h"
#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/WinTabFolderView.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "osbridge/VolumeFacts.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelSingleViewPanel.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "prefs/HomeFolderWell.h"
#include "search/IncrementalFileSearch.h"
#include "search/WinHisSearchSheet.h"
#include "search/WinSearchResultList.h"
#include "slideshow/WinMivoSlideShow.h"
#include "support/MainThreadFsGuard.h"
#include "support/ScriptedDialogs.h"
#include "support/StoppableBindfs.h"
#include "StartedOnVolume.h"
#include "support/TestSupport.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStorageInfo>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>


namespace {

namespace fs = std::filesystem;
namespace Guard = TestSupport::MainThreadFsGuard;

// A user's step.
struct Step {
  std::string name;
  std::function<void()> act;
};

// The walk with the volume's server answering, and again with it stopped (as a network that goes
// away) during each step once the windows stand.
class MainThreadWalkTest : public TestSupport::StartedOnVolume, public testing::WithParamInterface<bool> {
 protected:
  // The folder window on folder, opened when there is none; null when it never opened.
  static std::shared_ptr<ViewerInterface> FolderWindowOn(const fs::path& folder) {
    const auto shown = FolderViewerMng::ViewerMng_GetViewerFromFolder(folder);
    if (!shown || !shown->ViewerWindow() || !shown->ViewerWindow()->isVisible()) FolderViewerMng::OpenNewFolderViewer(folder);
    std::shared_ptr<ViewerInterface> viewer;
    TestSupport::PumpUntil([&] {
      viewer = FolderViewerMng::ViewerMng_GetViewerFromFolder(folder);
      return viewer && viewer->ViewerWindow() && viewer->ViewerWindow()->isVisible();
    }, 10000);
    return viewer && viewer->ViewerWindow() ? viewer : nullptr;
  }
  // The window's picture named name selected, once its listing has come.
  static bool Select(const std::shared_ptr<ViewerInterface>& viewer, const QString& name) {
    int64_t n = 0;
    if (!TestSupport::PumpUntil([&] {
          n = viewer->Folder() ? viewer->Folder()->GetItemNum(name, 1) : 0;
          return n > 0;
        }, 10000))
      return false;
    viewer->SelectAtNum(n, false, true);
    return true;
  }
  static WinTabFolderView* WindowOf(const std::shared_ptr<ViewerInterface>& viewer) {
    return dynamic_cast<WinTabFolderView*>(viewer->ViewerWindow());
  }
  static std::vector<QPointer<QWidget>> ShownWindows() {
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !qobject_cast<QMenu*>(window)) shown.emplace_back(window);
    return shown;
  }

  // Every item of the bar the user can choose with the window in front now, after the
  // enabling pass that opening each menu runs: a named item by its name (an array's rows as
  // "Name#index"), a row a submenu is filled with as "Submenu/text".
  static std::vector<QString> ChoosableItems() {
    std::vector<QString> choosable;
    for (const auto& [key, item] : ChoosableActions()) choosable.push_back(key);
    return choosable;
  }
  static std::map<QString, QPointer<QAction>> ChoosableActions() {
    std::map<QString, QPointer<QAction>> choosable;
    std::vector<QMenu*> menus = MenuModel::Shared().Menus();
    for (QMenu* menu : menus) emit menu->aboutToShow();
    for (size_t i = 0; i < menus.size(); ++i) {
      for (QAction* item : menus[i]->actions()) {
        if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
        if (item->menu()) {
          emit item->menu()->aboutToShow();
          menus.push_back(item->menu());
          continue;
        }
        QString key = item->objectName().isEmpty()
                          ? menus[i]->menuAction()->objectName() + QLatin1Char('/') + item->text().trimmed()
                          : item->objectName();
        if (const int64_t index = MenuModel::Index(item); !item->objectName().isEmpty() && index >= 0)
          key += QStringLiteral("#%1").arg(index);
        choosable.emplace(key, item);
      }
    }
    return choosable;
  }

  // Drag events straight to the widget's handlers, as a drag from another window delivers
  // them: entered, moved over, dropped.
  static void DragAndDrop(QWidget* target, const QMimeData& data) {
    const QPoint at(target->width() / 2, target->height() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
    static_cast<QObject*>(target)->event(&enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
    static_cast<QObject*>(target)->event(&move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, {});
    static_cast<QObject*>(target)->event(&drop);
  }
  static std::unique_ptr<QMimeData> Urls(const std::vector<fs::path>& items) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const fs::path& item : items) urls << QUrl::fromLocalFile(QString::fromStdString(item.native()));
    data->setUrls(urls);
    return data;
  }
};

// Commands left out of the walk, each for its reason: they end the run, or hand the item to
// another program of the machine.
const std::set<QString> kNotWalked = {
    QStringLiteral("FileQuit"),        // ends the run
    QStringLiteral("FileClose"),       // closes the window the walk stands in (walked last)
    QStringLiteral("FileCloseAll"),    // the same
    QStringLiteral("FileInFinder"),    // starts the machine's file manager
    QStringLiteral("HelpShowWeb"),     // starts the machine's browser
    QStringLiteral("AppleVerCheck"),   // the same
    QStringLiteral("HelpSendComment"), // the same
    QStringLiteral("FileTrash"),       // takes the picture the walk stands on (walked last)
    QStringLiteral("FileDelPick"),     // the same
};

TEST_P(MainThreadWalkTest, EveryStepOfAUserLeavesTheVolumeToItsOwnThread) {
  const bool stopping = GetParam();
  const fs::path local = home.Path() / "Pictures";
  const fs::path volume = home.Path() / "share";
  const fs::path photos = volume / "photos";
  fs::create_directories(local);
  fs::create_directories(served.Path() / "photos" / "inner");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString((local / "a.png").native())));
  for (const char* name : {"b.png", "c.jpg"})
    ASSERT_TRUE(picture.save(QString::fromStdString((served.Path() / "photos" / name).native())));
  TestSupport::StoppableBindfs fuse(served.Path(), volume);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();

  // Each step's calls into the volume, by step.
  std::vector<std::pair<std::string, std::vector<Guard::Call>>> touched;
  std::vector<std::string> stepsNotWalked;
  QStringList walkedCommands;
  qint64 longestOfAll = 0;
  std::vector<std::string> rescued;  // steps whose main thread waited on the stopped volume
  bool countedSlow = false;
  OrvelApp::SetOpenHook([&] {
    TestSupport::OnExit quit([] { App::RequestQuit(); });
    const testing::AssertionResult started = Start(photos, volume);
    countedSlow = started;
    ASSERT_TRUE(started);
    Guard::Watch({volume});
    TestSupport::OnExit unwatch([] { Guard::Stop(); });

    // Every modal window a command opens is painted, then left by its cancel.
    QTimer leaveModals;
    leaveModals.setInterval(5);
    QObject::connect(&leaveModals, &QTimer::timeout, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      (void)modal->grab();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    });
    // Running through the whole walk: a command may ask its question once a read on a worker
    // has ended, after its step. The steps that work a modal window themselves hold it.
    leaveModals.start();
    struct HoldModals {
      QTimer& timer;
      explicit HoldModals(QTimer& t) : timer(t) { timer.stop(); }
      ~HoldModals() { timer.start(); }
    };

    size_t seen = 0;
    const auto record = [&](const std::string& name) {
      std::vector<Guard::Call> mine = Guard::Calls(seen);
      seen += mine.size();
      if (!mine.empty()) touched.emplace_back(name, std::move(mine));
    };
    std::shared_ptr<ViewerInterface> onVolume, onLocal;
    // The windows of the walk as it starts from: the local folder's, and the volume's in front
    // with its picture selected.
    // A command may have converted, renamed or trashed the walk's pictures: they are put back
    // through the volume (by another thread, as a program beside this one would), so that the
    // folder window hears of them.
    const auto restore = [&] {
      if (!fs::exists(local / "a.png")) picture.save(QString::fromStdString((local / "a.png").native()));
      std::thread([&] {
        for (const char* name : {"b.png", "c.jpg"})
          if (!fs::exists(served.Path() / "photos" / name)) picture.save(QString::fromStdString((photos / name).native()));
      }).join();
    };
    const auto stand = [&]() -> bool {
      restore();
      onLocal = FolderWindowOn(local);
      onVolume = FolderWindowOn(photos);
      if (!onLocal || !onVolume || !Select(onVolume, QStringLiteral("b.png"))) return false;
      WindowOrder::BringToFront(onVolume->ViewerWindow());
      TestSupport::PumpFor(50);
      return true;
    };
    // The main thread's longest stretch without turning its event loop, per step: told, not
    // checked, as a busy machine stretches it too; the guard is the check.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    // With the server stopped, a step stops it once it stands where the user starts it; a
    // step that waits on the volume is rescued after a minute, and says so.
    bool pendingStop = false;
    std::optional<TestSupport::Watchdog> dog;
    const auto stopNow = [&] {
      if (!pendingStop || dog) return;
      fuse.Stop();
      dog.emplace([&fuse] { fuse.Go(); }, std::chrono::seconds(60));
    };
    // Work the user waits on that cannot end while the server is stopped shows its progress
    // window, whose stop the user presses: the wait ends then, whatever the worker waits for.
    QTimer pressStop;
    pressStop.setInterval(50);
    QObject::connect(&pressStop, &QTimer::timeout, [&] {
      if (!dog) return;
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = dynamic_cast<WinTaskViewer*>(window); progress && progress->isVisible())
          for (int row = 0; row < progress->GetCrCount(); ++row)
            if (QPushButton* stop = progress->PBCancel(row); stop && stop->isVisible() && stop->isEnabled()) stop->click();
    });
    pressStop.start();
    const auto walk = [&](const Step& step) {
      const auto began = std::chrono::steady_clock::now();
      longest = 0;
      sinceTick.start();
      tick.start();
      pendingStop = stopping;
      step.act();
      TestSupport::PumpFor(100);
      tick.stop();
      pendingStop = false;
      if (dog) {
        dog->End();
        if (dog->Fired()) rescued.push_back(step.name);
        dog.reset();
        fuse.Go();
      }
      longestOfAll = std::max(longestOfAll, longest);
      record(step.name);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
      if (longest > 100)
        std::fprintf(stderr, "step %s took %lld ms, its longest stretch %lld ms\n", step.name.c_str(),
                     (long long)took.count(), (long long)longest);
    };

    walk({"a folder window on the volume opened, its picture selected", [&] {
            if (!stand()) stepsNotWalked.push_back("the folder windows did not open");
          }});
    ASSERT_TRUE(onVolume && onLocal);

    // Every command of every menu, with the volume's folder window in front and then a
    // picture viewer of the volume's picture. Windows a command opens are painted, then closed.
    const auto everyCommand = [&](const std::string& front, const std::function<bool()> standThere) {
      if (!standThere()) {
        stepsNotWalked.push_back(front + ": the window did not open");
        return;
      }
      TestSupport::OpenEveryMenu();
      record(front + ": every menu opened");
      for (const QString& key : ChoosableItems()) {
        if (kNotWalked.contains(key.section(QLatin1Char('#'), 0, 0))) continue;
        if (!standThere()) {
          stepsNotWalked.push_back(front + ": the window did not come back after " + walkedCommands.last().toStdString());
          return;
        }
        const std::map<QString, QPointer<QAction>> now = ChoosableActions();
        const auto item = now.find(key);
        if (item == now.end() || !item->second) continue;
        walkedCommands << key;
        const std::vector<QPointer<QWidget>> before = ShownWindows();
        walk({front + ": " + key.toStdString(), [&] {
                stopNow();
                item->second->trigger();
                TestSupport::PumpFor(150);
                for (const QPointer<QWidget>& window : ShownWindows()) {
                  if (!window || std::find(before.begin(), before.end(), window) != before.end()) continue;
                  // Folder windows and viewers are the program's to keep (a theme makes them anew).
                  if (dynamic_cast<ViewerBaseWindow*>(window.data()) ||
                      PictureWindowsService::Get()->IsPictureViewerWindow(window))
                    continue;
                  (void)window->grab();
                  window->close();
                }
              }});
      }
    };
    everyCommand("the volume's folder window", stand);
    std::shared_ptr<PictureViewerInterface> pictureViewer;
    const auto standInViewer = [&]() -> bool {
      if (!stand()) return false;
      if (!PictureViewerMng::GetViewerFromFile(photos / "b.png")) OrvelViewersMng::OpenFolderItem(photos / "b.png");
      TestSupport::PumpUntil([&] {
        pictureViewer = PictureViewerMng::GetViewerFromFile(photos / "b.png");
        return pictureViewer && pictureViewer->ViewerWindow() && pictureViewer->ViewerWindow()->isVisible();
      }, 30000);
      if (!pictureViewer || !pictureViewer->ViewerWindow()) return false;
      WindowOrder::BringToFront(pictureViewer->ViewerWindow());
      TestSupport::PumpFor(50);
      return true;
    };
    everyCommand("the volume's picture in a viewer", standInViewer);

    walk({"a drag from the volume's window dropped onto the local window", [&] {
            if (!stand()) return;
            stopNow();
            const std::shared_ptr<OFList> selection = onVolume->Folder()->Selection();
            const auto dragged =
                OrvelFileViewPanel::DragMimeData(onVolume->Folder()->GetContentsAtNum(onVolume->Folder()->GetItemNum(QStringLiteral("b.png"), 1)),
                                                 *selection);
            DragAndDrop(WindowOf(onLocal)->MPanelM(), *dragged);
          }});
    walk({"a drag from the local window dropped onto the volume's window", [&] {
            if (!stand()) return;
            stopNow();
            DragAndDrop(WindowOf(onVolume)->MPanelM(), *Urls({local / "a.png"}));
          }});
    walk({"the volume's folder dropped on the preferences' home-folder well", [&] {
            if (!stand()) return;
            stopNow();
            const HoldModals held(leaveModals);
            QAction* prefs = MenuModel::Shared().Item(QStringLiteral("MAppPref"));
            if (prefs) prefs->trigger();
            HomeFolderWell* well = nullptr;
            TestSupport::PumpUntil([&] {
              for (QWidget* window : QApplication::topLevelWidgets())
                if (!well && window->isVisible()) well = window->findChild<HomeFolderWell*>();
              return well != nullptr;
            });
            if (!well) {
              stepsNotWalked.push_back("the preferences' home-folder well did not show");
              return;
            }
            DragAndDrop(well, *Urls({photos / "inner"}));
            (void)well->grab();
            well->window()->close();
          }});
    walk({"the volume's path typed in the go-to-folder sheet", [&] {
            if (!stand()) return;
            stopNow();
            const HoldModals held(leaveModals);
            bool typed = false;
            auto* poll = new QTimer(QCoreApplication::instance());
            poll->setInterval(5);
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
              auto* sheet = dynamic_cast<WinHisSearchSheet*>(QApplication::activeModalWidget());
              if (!sheet || !sheet->isVisible()) return;
              poll->stop();
              poll->deleteLater();
              const QString path = QString::fromStdString(photos.native()) + QStringLiteral("/i");
              // Key by key, as the user types: each prefix is looked up.
              for (qsizetype length = 1; length <= path.size(); ++length) {
                sheet->EditField1->setText(path.left(length));
                QCoreApplication::processEvents();
              }
              (void)sheet->grab();
              typed = true;
              sheet->reject();
            });
            poll->start();
            QAction* item = MenuModel::Shared().Item(QStringLiteral("ViewGoFolder"));
            if (item) item->trigger();
            if (!typed) stepsNotWalked.push_back("the go-to-folder sheet did not show");
          }});
    walk({"the volume's window's search field typed in, its results painted and one chosen", [&] {
            if (!stand()) return;
            stopNow();
            auto* field = dynamic_cast<IncrementalFileSearch*>(WindowOf(onVolume)->TFSearch());
            if (!field) {
              stepsNotWalked.push_back("no search field");
              return;
            }
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, QStringLiteral("b"));
            if (!TestSupport::PumpUntil([&] { return field->SearchWin() && field->SearchWin()->isVisible(); })) {
              stepsNotWalked.push_back("the search results did not show");
              return;
            }
            (void)field->SearchWin()->grab();
            QTest::keyClick(field, Qt::Key_Down);
            QTest::keyClick(field, Qt::Key_Return);
          }});
    walk({"a toolbar item of the volume clicked", [&] {
            if (!stand()) return;
            stopNow();
            FolderViewerToolBar* toolbar = WindowOf(onVolume)->MToolbar();
            if (!toolbar) {
              stepsNotWalked.push_back("no toolbar");
              return;
            }
            toolbar->Event_ItemSelected(OrvelFolderMng::NewOrvelFolder(photos / "inner"));
          }});
    walk({"the volume's picture in the single view, painted and resized", [&] {
            if (!stand()) return;
            stopNow();
            onVolume->Status()->GetStatus()->SingleView = true;
            onVolume->Redraw(true);
            OrvelSingleViewPanel* panel = WindowOf(onVolume)->MPanelS();
            TestSupport::PumpUntil([panel] { return !panel->TLoader(); });
            (void)panel->grab();
            QWidget* window = onVolume->ViewerWindow();
            window->resize(window->size() + QSize(40, 30));
            TestSupport::PumpFor(50);
            (void)panel->grab();
            onVolume->Status()->GetStatus()->SingleView = false;
            onVolume->Redraw(true);
          }});
    walk({"the slideshow of the volume's pictures opened and closed", [&] {
            if (!stand()) return;
            stopNow();
            QAction* item = MenuModel::Shared().Item(QStringLiteral("SlideStart"));
            if (item) item->trigger();
            WinMivoSlideShow* show = nullptr;
            TestSupport::PumpUntil([&] {
              for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<WinMivoSlideShow*>(window); found && found->isVisible()) show = found;
              return show != nullptr;
            });
            if (!show) {
              stepsNotWalked.push_back("the slideshow did not open");
              return;
            }
            (void)show->grab();
            QTest::keyClick(show, Qt::Key_Escape);
            TestSupport::PumpUntil([&] { return !show->isVisible(); });
          }});
    walk({"the volume's picture moved to the Trash", [&] {
            if (!stand()) return;
            stopNow();
            QAction* item = MenuModel::Shared().Item(QStringLiteral("FileTrash"));
            if (item && item->isEnabled()) item->trigger();
          }});
    walk({"the volume's windows closed", [&] {
            // Every picture viewer the walk opened, its edits dropped: the question whether to
            // save them would be answered by the script, and a save over a picture the walk moved
            // to the Trash (or of a picture from no file) asks for a name, which the script
            // cancels, and the quit with it.
            for (int64_t i = PictureViewerMng::CountViewer() - 1; i >= 0; --i)
              if (const auto viewer = PictureViewerMng::GetViewerAtIndex(i)) viewer->Close(false);
            if (onVolume && onVolume->ViewerWindow()) onVolume->ViewerWindow()->close();
          }});
  });
  Run();

  ASSERT_TRUE(countedSlow);
  RecordProperty("longest_stretch_ms", int(longestOfAll));
  EXPECT_EQ(stepsNotWalked, std::vector<std::string>());
  // The menus were walked (each window's commands are dozens).
  EXPECT_GT(walkedCommands.size(), 60) << walkedCommands.join(u' ').toStdString();
  std::string report;
  for (const auto& [step, calls] : touched) report += "== " + step + "\n" + Guard::Report(calls);
  EXPECT_EQ(rescued, std::vector<std::string>()) << "the main thread waited on the stopped volume";
  EXPECT_EQ(Guard::Dropped(), 0u) << "calls past the kept ones";
  EXPECT_TRUE(touched.empty()) << touched.size() << " steps reached into the volume from the main thread:\n" << report;
}

INSTANTIATE_TEST_SUITE_P(TheServer, MainThreadWalkTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Stopped" : "Answering"; });

}  // namespace
