#include "panels/OrvelFileViewPanel.h"

#include "GridFixture.h"
#include "core/CoreTestSupport.h"
#include "core/Exceptions.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileOpsRegistration.h"
#include "fileops/FileOpsTestSupport.h"
#include "files/OFList.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskWaitRun.h"
#include "tasks/TasksTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PanelTest {

// Counts the paint events a widget receives.
class PaintCount : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// The grid on a folder of two folders, two files and a third folder, with the copy engine
// installed, message boxes recorded, and a window that shows whatever folder the viewer opens.
// Dropped files come from the folder "from".
class GridDropTest : public GridFixture {
 protected:
  GridDropTest() {
    FileOpsRegistration::Register();
    FolderViewerMng::ShouldUseSpringFolder = true;
    fs::create_directories(From());
    for (const char* name : {"x1.png", "x2.png"}) FileOpsTest::Touch(From() / name);
    Attach(MakeFolder(Shown(), {"a/", "b/", "c.png", "d.png", "e/"}));
    ProbeOf(viewer_->ViewerWindow()).statusChanged = [this](const std::shared_ptr<ViewerWindowStatus>& status) {
      const std::shared_ptr<OrvelFolder> folder = status->GetStatus()->Folder;
      if (folder && folder != panel_.CrFolder()) panel_.SetFolder(folder);
    };
    panel_.Event_Open();
    panel_.installEventFilter(&paints_);
    log_.Take();
  }
  ~GridDropTest() override {
    OrvelFileViewPanel::SetGridDragTest(nullptr);
    FolderViewerMng::ShouldUseSpringFolder = true;
  }

  fs::path Shown() const { return temp_.Path() / "shown"; }
  fs::path From() const { return temp_.Path() / "from"; }

  static std::unique_ptr<QMimeData> Files(const std::vector<fs::path>& files, bool gridMark = false) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const fs::path& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    data->setUrls(urls);
    if (gridMark) data->setData(OrvelFileViewPanel::kGridItemsMime, QByteArrayLiteral("OrPn"));
    return data;
  }
  std::unique_ptr<QMimeData> Dropped() { return Files({From() / "x1.png", From() / "x2.png"}); }

  // Drag events go straight to the panel's handlers: the application would route them by the
  // platform drag's state, which synthetic events lack.
  void Deliver(QEvent& event) { static_cast<QObject&>(panel_).event(&event); }
  // One drag move to p, entering first when the drag is new, as Qt delivers them. The drop
  // action the panel proposed.
  Qt::DropAction DragTo(QPoint p, const QMimeData& data) {
    if (!entered_) {
      QDragEnterEvent enter(p, kActions, &data, Qt::LeftButton, {});
      Deliver(enter);
      entered_ = true;
    }
    QDragMoveEvent move(p, kActions, &data, Qt::LeftButton, {});
    move.ignore();
    Deliver(move);
    EXPECT_TRUE(move.isAccepted());
    return move.dropAction();
  }
  void Leave() {
    QDragLeaveEvent leave;
    Deliver(leave);
    entered_ = false;
  }
  // A drop there, and the copy or move it started carried out and told.
  void Drop(QPoint p, const QMimeData& data) {
    QDropEvent drop(QPointF(p), kActions, &data, Qt::LeftButton, {});
    Deliver(drop);
    entered_ = false;
    EXPECT_TRUE(TestSupport::PumpUntil([] { return !CopyMoveExecutor::Workers()->IsRunning(); }));
    QCoreApplication::sendPostedEvents();
  }
  // A drag over p and a drop there, with Ctrl held or not.
  void DragAndDrop(QPoint p, const QMimeData& data, bool ctrl = false) {
    input_->modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    DragTo(p, data);
    Drop(p, data);
    input_->modifiers = {};
  }

  // The timer that repeats a resting grid drag's notification.
  QTimer* RestTimer() { return panel_.findChild<QTimer*>(QStringLiteral("DragRestTimer")); }
  // One tick of it, as 100 ms of rest give.
  void Tick() {
    QTimer* timer = RestTimer();
    ASSERT_TRUE(timer && timer->isActive());
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  }

  // The paints the panel received for what it has asked for so far.
  int Paints() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return paints_.paints;
  }
  fs::path OpenFolder() { return viewer_->Folder()->FolderItem(); }
  int64_t Tabs() { return viewer_->Status()->StatusTable()->StackCount(); }
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A point of item n's cell off its selectable part.
  QPoint Margin(int64_t n) {
    const Coordinates::sRect r = Cell(n);
    for (int64_t y = 0; y < r.h; ++y)
      for (int64_t x = 0; x < r.w; ++x)
        if (!OrvelFileView::IsPointSelectable(panel_.ViewSettings, x, y))
          return QPoint(static_cast<int>(r.x + x), static_cast<int>(r.y + y));
    ADD_FAILURE() << "cell " << n << " is selectable everywhere";
    return {};
  }

  static constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction;
  const QString kCancelRow = QStringLiteral("OFV|スプリングの監視はキャンセルされました");
  TestSupport::ScopedDialogs dialogs_;
  PaintCount paints_;
  bool entered_ = false;
};

TEST_F(GridDropTest, EnterTakesFilesGridItemsAndPictures) {
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    bool accepted;
  } cases[] = {
      {"local file", [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QString::fromStdString((From() / "x1.png").string()))}); }, true},
      {"grid items", [](QMimeData& d) { d.setData(OrvelFileViewPanel::kGridItemsMime, "OrPn"); }, true},
      {"picture", [&](QMimeData& d) { d.setImageData(picture); }, true},
      {"picture bytes", [](QMimeData& d) { d.setData("image/png", "not read before the drop"); }, true},
      {"web address", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("http://127.0.0.1/x.png"))}); }, false},
      {"text", [](QMimeData& d) { d.setText(QStringLiteral("words")); }, false},
  };
  for (const auto& c : cases) {
    QMimeData data;
    c.fill(data);
    QDragEnterEvent enter(QPoint(5, 5), kActions, &data, Qt::LeftButton, {});
    enter.ignore();
    Deliver(enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
  }
}

TEST_F(GridDropTest, DragOverSelectsTheFolderCellUnderThePointer) {
  FolderViewerMng::ShouldUseSpringFolder = false;
  const std::unique_ptr<QMimeData> data = Dropped();
  Select({3, 4});
  int paints = Paints();
  const struct {
    const char* name;
    QPoint at;
    std::set<int64_t> selected;
    bool repaints;
  } steps[] = {
      {"onto folder b", Picture(2), {2}, true},
      {"b again, moved a little", Picture(2) + QPoint(1, 1), {2}, false},
      {"onto the file c", Picture(3), {2}, false},
      {"onto no cell", Empty(), {2}, false},
      {"onto the margin of folder e", Margin(5), {2}, false},
      {"past the last item", Picture(5) + QPoint(static_cast<int>(Cell(5).w), 0), {2}, false},
      {"onto folder a", Picture(1), {1}, true},
  };
  for (const auto& s : steps) {
    DragTo(s.at, *data);
    EXPECT_EQ(Selected(), s.selected) << s.name;
    const int now = Paints();
    EXPECT_EQ(now > paints, s.repaints) << s.name;
    paints = now;
  }
  // The platform shows a move, or a copy while Ctrl is held.
  EXPECT_EQ(DragTo(Picture(1), *data), Qt::MoveAction);
  input_->modifiers = Qt::ControlModifier;
  EXPECT_EQ(DragTo(Picture(1), *data), Qt::CopyAction);
  input_->modifiers = {};
  // Dragging at the bottom edge scrolls nothing.
  DragTo(QPoint(200, panel_.height() - 1), *data);
  EXPECT_EQ(panel_.FirstNum(), 1);
  EXPECT_EQ(FirstIndex(), 0);
  Leave();
  EXPECT_FALSE(panel_.MouseDragOverPoint);
  EXPECT_EQ(OpenFolder(), Shown());
}

TEST_F(GridDropTest, GridDragSpringsTheRestingFolderOpen) {
  OrvelFileViewPanel::SetGridDragTest([](const QDropEvent&) { return true; });
  // Grid drags spring whatever the setting says.
  FolderViewerMng::ShouldUseSpringFolder = false;
  fs::create_directories(Shown() / "a" / "inner");
  const std::unique_ptr<QMimeData> data = Files({From() / "x1.png"}, true);
  const int64_t tabs = Tabs();

  DragTo(Picture(1), *data);
  EXPECT_EQ(log_.Take(QStringLiteral("OFV|")), QStringList{kCancelRow}) << "logged also with nothing armed";
  clock_->Advance(1'000'000);
  Tick();
  EXPECT_EQ(OpenFolder(), Shown()) << "one second exactly is not enough";
  clock_->Advance(1);
  Tick();
  EXPECT_EQ(OpenFolder(), Shown() / "a");
  EXPECT_EQ(Tabs(), tabs);
  EXPECT_TRUE(log_.Take(QStringLiteral("OFV|")).isEmpty()) << "resting notifications log nothing";

  // The window shows a now, whose folder "inner" lies under the resting pointer: it waits for
  // the pointer to move.
  ASSERT_EQ(panel_.CrFolder()->FolderItem(), Shown() / "a");
  ASSERT_EQ(panel_.GetFileNumAtPoint(Picture(1).x(), Picture(1).y()), 1);
  clock_->Advance(5'000'000);
  Tick();
  Tick();
  EXPECT_EQ(OpenFolder(), Shown() / "a");
  DragTo(Picture(1) + QPoint(1, 0), *data);
  EXPECT_EQ(log_.Take(QStringLiteral("OFV|")), QStringList{kCancelRow});
  clock_->Advance(1'000'001);
  Tick();
  EXPECT_EQ(OpenFolder(), Shown() / "a" / "inner");
  EXPECT_EQ(Tabs(), tabs);
  Leave();
  EXPECT_FALSE(RestTimer()->isActive());
}

TEST_F(GridDropTest, GridDragMovingOffAFolderRestartsTheWait) {
  OrvelFileViewPanel::SetGridDragTest([](const QDropEvent&) { return true; });
  const std::unique_ptr<QMimeData> data = Files({From() / "x1.png"}, true);
  DragTo(Picture(3), *data);
  clock_->Advance(900'000);
  DragTo(Picture(2), *data);
  clock_->Advance(900'000);
  Tick();
  EXPECT_EQ(OpenFolder(), Shown()) << "the wait counts from the arrival on b";
  clock_->Advance(100'001);
  Tick();
  EXPECT_EQ(OpenFolder(), Shown() / "b");
  Drop(Picture(1), *data);
  EXPECT_FALSE(RestTimer()->isActive());
}

TEST_F(GridDropTest, OutsideDragSpringsAfterAQuietSecond) {
  // No source: a forged grid mark counts for nothing.
  const std::unique_ptr<QMimeData> data = Files({From() / "x1.png"}, true);
  const QString armedRow = QStringLiteral("OFV|bへのスプリングの監視を開始します");

  DragTo(Picture(2), *data);
  EXPECT_EQ(log_.Take(QStringLiteral("OFV|")), QStringList{armedRow});
  const std::weak_ptr<TaskWaitRun> first = panel_.MouseSpringWaiter;
  ASSERT_FALSE(first.expired());
  EXPECT_FALSE(RestTimer() && RestTimer()->isActive()) << "outside drags get no ticks";
  // A move within the second stops the waiter and arms a new one.
  DragTo(Picture(2) + QPoint(1, 0), *data);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(log_.Take(QStringLiteral("OFV|")), QStringList{armedRow});
  ASSERT_TRUE(panel_.MouseSpringWaiter);
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return OpenFolder() == Shown() / "b"; }));
  EXPECT_EQ(Tabs(), 1);
  Leave();
}

TEST_F(GridDropTest, OutsideSpringNeverOutlivesTheDrag) {
  const std::unique_ptr<QMimeData> data = Dropped();
  const struct {
    const char* name;
    bool setting;
    std::function<void()> end;
  } cases[] = {
      {"leaving", true, [&] { Leave(); }},
      {"dropping on the folder", true, [&] { Drop(Picture(2), *data); }},
      {"setting off", false, [] {}},
  };
  for (const auto& c : cases) {
    FolderViewerMng::ShouldUseSpringFolder = c.setting;
    DragTo(Picture(2), *data);
    EXPECT_EQ(Selected(), (std::set<int64_t>{2})) << c.name;
    const std::weak_ptr<TaskWaitRun> waiter = panel_.MouseSpringWaiter;
    EXPECT_EQ(waiter.expired(), !c.setting) << c.name;
    c.end();
    EXPECT_FALSE(panel_.MouseSpringWaiter) << c.name;
    EXPECT_TRUE(waiter.expired()) << c.name << ": a stopped waiter lets go of itself and never fires";
    Leave();
  }
  EXPECT_EQ(OpenFolder(), Shown());
}

TEST_F(GridDropTest, DroppedFilesGoIntoTheTargetOrTheShownFolder) {
  const struct {
    const char* name;
    std::function<void(const QMimeData&)> drop;
    fs::path into;
    bool copied;
    QString folderName;
  } cases[] = {
      {"on folder b", [&](const QMimeData& d) { DragAndDrop(Picture(2), d); }, Shown() / "b", false, "b"},
      {"on no cell", [&](const QMimeData& d) { DragAndDrop(Empty(), d); }, Shown(), false, "shown"},
      {"on the file c", [&](const QMimeData& d) { DragAndDrop(Picture(3), d); }, Shown(), false, "shown"},
      {"with Ctrl on folder e", [&](const QMimeData& d) { DragAndDrop(Picture(5), d, true); }, Shown() / "e", true, "e"},
      // The selection is not b alone: a drop on b that the drag never passed over stays out of it.
      {"on b, never dragged over",
       [&](const QMimeData& d) {
         DragTo(Empty(), d);
         Select({2, 3});
         Drop(Picture(2), d);
       },
       Shown(), false, "shown"},
  };
  for (const auto& c : cases) {
    const int paints = Paints();
    const std::unique_ptr<QMimeData> data = Dropped();
    c.drop(*data);
    for (const char* name : {"x1.png", "x2.png"}) {
      EXPECT_TRUE(fs::exists(c.into / name)) << c.name << " " << name;
      EXPECT_EQ(fs::exists(From() / name), c.copied) << c.name << " " << name;
    }
    EXPECT_EQ(log_.Take(QStringLiteral("OrvelFileViewPanel|")),
              QStringList{"OrvelFileViewPanel|" + c.folderName + "に項目を移動しました。エラーコード：0"})
        << c.name;
    EXPECT_GT(Paints(), paints) << c.name;
    EXPECT_FALSE(panel_.MouseDragOverPoint);
    // Back where they came from, for the next case.
    for (const char* name : {"x1.png", "x2.png"}) {
      if (!c.copied) fs::rename(c.into / name, From() / name);
      else fs::remove(c.into / name);
    }
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

// What the source of a drag is told: the action the target set on the event it accepted.
Qt::DropAction Told(const QDropEvent& event) { return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction; }

// Another program's drag says which actions it allows: the drop does one of those, Ctrl choosing
// a copy only where the source allows both, and the source is told the action done.
TEST_F(GridDropTest, TheDropDoesWhatItsSourceAllowsAndSaysWhich) {
  const struct {
    Qt::DropActions allowed;
    bool ctrl;
    Qt::DropAction told;  // IgnoreAction: the drop is refused
  } cases[] = {
      {Qt::CopyAction, false, Qt::CopyAction},
      {Qt::CopyAction, true, Qt::CopyAction},
      {Qt::MoveAction, false, Qt::MoveAction},
      {Qt::MoveAction, true, Qt::MoveAction},
      {Qt::CopyAction | Qt::MoveAction, false, Qt::MoveAction},
      {Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
      {Qt::CopyAction | Qt::LinkAction, false, Qt::CopyAction},
      {Qt::LinkAction, false, Qt::IgnoreAction},
      {Qt::LinkAction, true, Qt::IgnoreAction},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.allowed.toInt()) + (c.ctrl ? " with Ctrl" : "");
    input_->modifiers = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
    const std::unique_ptr<QMimeData> data = Dropped();
    QDragEnterEvent enter(Empty(), c.allowed, data.get(), Qt::LeftButton, {});
    enter.ignore();
    Deliver(enter);
    QDragMoveEvent move(Empty(), c.allowed, data.get(), Qt::LeftButton, {});
    move.ignore();
    Deliver(move);
    EXPECT_EQ(Told(move), c.told) << name;
    QDropEvent drop(QPointF(Empty()), c.allowed, data.get(), Qt::LeftButton, {});
    drop.ignore();
    Deliver(drop);
    input_->modifiers = {};
    // The copy or move runs on the copy engine's workers: looked at once it has landed.
    EXPECT_TRUE(TestSupport::PumpUntil([] { return !CopyMoveExecutor::Workers()->IsRunning(); })) << name;
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(Told(drop), c.told) << name;
    for (const char* file : {"x1.png", "x2.png"}) {
      EXPECT_EQ(fs::exists(From() / file), c.told != Qt::MoveAction) << name << " " << file;
      EXPECT_EQ(fs::exists(Shown() / file), c.told != Qt::IgnoreAction) << name << " " << file;
      // Back where they came from, for the next case.
      if (fs::exists(Shown() / file)) {
        fs::remove(From() / file);
        fs::rename(Shown() / file, From() / file);
      }
    }
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

// Names that text cannot carry: bytes that are not UTF-8, a lone continuation byte, a line break
// (which ends an entry of a URL list) and a leading "-".
const std::vector<std::string> kOddNames = {"bad-\xff\xfe-name.jpg", "lone-\x80.png", "two\nlines.jpg",
                                            "-leading.jpg"};

// The grid's own drag of the items, as a drag out of a window showing them starts it.
std::unique_ptr<QMimeData> DragOf(const std::vector<fs::path>& items) {
  OFList selection;
  for (const fs::path& item : items) selection.AddFile(MakeFile<OrvelFile>(item));
  return OrvelFileViewPanel::DragMimeData(selection.GetFileAtIndex(0), selection);
}

// Dragged out of a folder window on the same disk or on another one, moved or copied by a drop
// on a folder window, put in the Trash by a drop on the Trash window and dragged out of it again:
// each name arrives byte for byte, and the Trash's record names the place it came from.
TEST_F(GridDropTest, NamesThatAreNotTextMoveCopyAndGoThroughTheTrashAsTheirBytes) {
  TestSupport::ScopedTmpfs tmpfs;
  const fs::path otherDisk = tmpfs.Mounted() ? tmpfs.Path() : temp_.Path() / "second";
  fs::create_directories(otherDisk);
  const auto makeAll = [](const fs::path& folder) {
    std::vector<fs::path> items;
    for (const std::string& name : kOddNames) {
      items.push_back(folder / name);
      FileOpsTest::Touch(items.back(), name);
    }
    return items;
  };
  const auto trash = MakeFile<OrvelTrashFolder>();
  for (const fs::path& from : {From(), otherDisk}) {
    for (const bool copy : {false, true}) {
      SCOPED_TRACE(from.string() + (copy ? ", copied" : ", moved"));
      const std::vector<fs::path> items = makeAll(from);
      DragAndDrop(Empty(), *DragOf(items), copy);
      for (const fs::path& item : items) {
        EXPECT_TRUE(fs::exists(Shown() / item.filename())) << item;
        EXPECT_EQ(fs::exists(item), copy) << item;
        fs::remove(Shown() / item.filename());
        fs::remove(item);
      }
    }
    SCOPED_TRACE(from.string() + ", through the Trash");
    const std::vector<fs::path> items = makeAll(from);
    std::vector<fs::path> trashed;
    for (const fs::path& item : items) trashed.push_back(TrashPlaces::TrashOfItem(item)->folder / "files" / item.filename());
    Show(trash);
    DragAndDrop(Empty(), *DragOf(items));
    for (size_t i = 0; i < items.size(); ++i) {
      ASSERT_TRUE(fs::exists(trashed[i])) << items[i];
      EXPECT_FALSE(fs::exists(items[i]));
      std::ifstream record(TrashPlaces::EntryOf(trashed[i])->Record());
      const std::string text{std::istreambuf_iterator<char>(record), {}};
      EXPECT_NE(text.find(QByteArray::fromStdString(items[i].filename().native()).toPercentEncoding().toStdString()),
                std::string::npos)
          << text;
    }
    Show(folder_);
    DragAndDrop(Empty(), *DragOf(trashed));
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_TRUE(fs::exists(Shown() / items[i].filename())) << items[i];
      EXPECT_FALSE(fs::exists(trashed[i]));
      EXPECT_FALSE(fs::exists(TrashPlaces::EntryOf(trashed[i])->Record()));
      fs::remove(Shown() / items[i].filename());
    }
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_EQ(Names(Shown()), (std::vector<std::string>{"a", "b", "c.png", "d.png", "e"}));
}

TEST_F(GridDropTest, AFolderDroppedOnItsOwnCellStays) {
  fs::create_directory_symlink(Shown() / "a", temp_.Path() / "link");
  const struct {
    const char* name;
    fs::path dragged;
  } cases[] = {{"the folder", Shown() / "a"}, {"a link to it", temp_.Path() / "link"}};
  for (const auto& c : cases) {
    const std::unique_ptr<QMimeData> data = Files({c.dragged});
    DragAndDrop(Picture(1), *data);
    EXPECT_TRUE(log_.Take(QStringLiteral("OrvelFileViewPanel|")).isEmpty()) << c.name;
    EXPECT_TRUE(fs::is_directory(Shown() / "a")) << c.name;
    EXPECT_TRUE(Names(Shown() / "a").empty()) << c.name;
  }
  EXPECT_TRUE(dialogs_->alerts.empty());

  // With Ctrl the copy engine is asked (the drop hands the run over to it), and refuses a copy
  // into itself with its own message.
  const std::unique_ptr<QMimeData> data = Files({Shown() / "a"});
  DragAndDrop(Picture(1), *data, true);
  const QStringList rows = log_.Take(QStringLiteral("OrvelFileViewPanel|"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("OrvelFileViewPanel|aに項目を移動しました。エラーコード："));
  EXPECT_EQ(dialogs_->AlertMessages(),
            QStringList{QStringLiteral("コピーに失敗しました\r") +
                        QStringLiteral("移動/コピー先のフォルダ「a」は移動/コピーしようとしているフォルダ「a」の内部にあります。\n"
                                       "自分自身の中に移動することはできません。")});
  EXPECT_TRUE(Names(Shown() / "a").empty());
}

TEST_F(GridDropTest, PickupsTakeReferencesAndTheComputerTakesNothing) {
  auto pickup = MakeFile<OrvelPickUpFolder>(temp_.Path() / "set.pickup");
  ASSERT_EQ(pickup->MoveFInto({Shown() / "c.png"}), 0);
  Show(pickup);
  const std::unique_ptr<QMimeData> data = Dropped();
  DragAndDrop(Empty(), *data);
  EXPECT_EQ(pickup->Count(), 3);
  EXPECT_EQ(Names(From()), (std::vector<std::string>{"x1.png", "x2.png"}));
  QStringList rows = log_.Take(QStringLiteral("OrvelFileViewPanel|"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].endsWith("エラーコード：0"));

  auto computer = MakeFile<OrvelComputerFolder>();
  Show(computer);
  DragAndDrop(Empty(), *data);
  rows = log_.Take(QStringLiteral("OrvelFileViewPanel|"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("OrvelFileViewPanel|" + computer->DisplayName() + "に項目を移動しました。エラーコード："));
  EXPECT_FALSE(rows[0].endsWith("：0"));
  EXPECT_EQ(Names(From()), (std::vector<std::string>{"x1.png", "x2.png"}));
}

TEST_F(GridDropTest, APictureAloneBecomesANewPngInTheViewersFolder) {
  QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  const QByteArray small = QByteArray("P6 2 5 255\n") + QByteArray(2 * 5 * 3, '\x7f');
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QSize saved;  // invalid: nothing saved
    QStringList rows;
  } cases[] = {
      {"picture of this process", [&](QMimeData& d) { d.setImageData(picture); }, QSize(4, 3), {}},
      {"picture bytes", [&](QMimeData& d) { d.setData("image/x-portable-pixmap", small); }, QSize(2, 5), {}},
      {"web address and picture",
       [&](QMimeData& d) {
         d.setUrls({QUrl(QStringLiteral("http://127.0.0.1/x.png"))});
         d.setImageData(picture);
       },
       QSize(4, 3),
       {}},
      {"absurd declared size",
       [](QMimeData& d) { d.setData("image/x-portable-pixmap", QByteArray("P6 20000 20000 255\n") + QByteArray(64, '\0')); },
       QSize(),
       {"!OrvelFileViewPanel|Dropped picture is too large to open: 20000x20000"}},
      {"web address alone", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("http://127.0.0.1/x.png"))}); }, QSize(), {}},
      {"text alone", [](QMimeData& d) { d.setText(QStringLiteral("words")); }, QSize(), {}},
  };
  const std::vector<std::string> before = Names(Shown());
  for (const auto& c : cases) {
    QMimeData data;
    c.fill(data);
    DragAndDrop(Empty(), data);
    const fs::path saved = Shown() / "NewImg.png";
    EXPECT_EQ(fs::exists(saved), c.saved.isValid()) << c.name;
    if (c.saved.isValid()) {
      EXPECT_EQ(QImageReader(QString::fromStdString(saved.string())).size(), c.saved) << c.name;
      fs::remove(saved);
    }
    EXPECT_EQ(Names(Shown()), before) << c.name;
    EXPECT_EQ(Names(From()), (std::vector<std::string>{"x1.png", "x2.png"})) << c.name;
    QStringList rows = log_.Take();
    rows.removeIf([](const QString& row) { return !row.contains(QLatin1String("OrvelFileViewPanel")); });
    EXPECT_EQ(rows, c.rows) << c.name;
  }

  // A file and a picture in one item: the file counts.
  const std::unique_ptr<QMimeData> both = Files({From() / "x1.png"});
  both->setImageData(picture);
  DragAndDrop(Empty(), *both);
  EXPECT_TRUE(fs::exists(Shown() / "x1.png"));
  EXPECT_FALSE(fs::exists(Shown() / "NewImg.png"));
}

TEST_F(GridDropTest, APanelWhoseFolderWentTakesNothing) {
  const std::shared_ptr<OrvelFolder> gone = MakeFolder(temp_.Path() / "gone", {"p/"});
  Show(gone);
  viewer_->Open(gone);
  fs::remove_all(temp_.Path() / "gone");
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  const std::unique_ptr<QMimeData> data = Dropped();
  QMimeData pictureData;
  pictureData.setImageData(picture);
  const std::vector<std::string> shown = Names(Shown());
  for (const QMimeData* d : {static_cast<const QMimeData*>(data.get()), static_cast<const QMimeData*>(&pictureData)}) {
    DragAndDrop(Empty(), *d);
    DragAndDrop(Picture(1), *d);
  }
  EXPECT_FALSE(fs::exists(temp_.Path() / "gone"));
  EXPECT_EQ(Names(Shown()), shown);
  EXPECT_EQ(Names(From()), (std::vector<std::string>{"x1.png", "x2.png"}));
  EXPECT_TRUE(log_.Take(QStringLiteral("OrvelFileViewPanel|")).isEmpty());
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(GridDropTest, AFailingDragOverIsLoggedAndTheDragGoesOn) {
  Held(folder_, 2)->throwOnName = true;
  const std::unique_ptr<QMimeData> data = Dropped();
  DragTo(Picture(2), *data);
  EXPECT_EQ(log_.Take(QStringLiteral("!OrvelFileViewPanel.OnDragOver|")),
            QStringList{"!OrvelFileViewPanel.OnDragOver|Exception:RuntimeException;name unreadable"});
  // It got as far as the selection; no waiter was armed.
  EXPECT_EQ(Selected(), (std::set<int64_t>{2}));
  EXPECT_FALSE(panel_.MouseSpringWaiter);
  ASSERT_TRUE(panel_.MouseDragOverPoint);
  DragTo(Picture(1), *data);
  EXPECT_EQ(Selected(), (std::set<int64_t>{1}));
  EXPECT_EQ(log_.Take(QStringLiteral("OFV|")), QStringList{"OFV|aへのスプリングの監視を開始します"});
  Leave();
}

// A folder whose drops fail with an exception.
class ThrowingDropFolder : public OrvelFolder {
 public:
  using OrvelFolder::OrvelFolder;
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>&, Qt::DropAction) override { throw IOException(QStringLiteral("disk gone")); }
};

TEST_F(GridDropTest, AnExceptionOfTheDropIsReportedAsUnhandled) {
  TasksTest::ScopedExceptionReports reports;
  Show(MakeFile<ThrowingDropFolder>(Shown(), nullptr, true));
  const std::unique_ptr<QMimeData> data = Dropped();
  DragAndDrop(Empty(), *data);
  ASSERT_EQ(reports.Reports().size(), 1u);
  EXPECT_TRUE(reports.Reports()[0].contains(QLatin1String("disk gone")));
  EXPECT_FALSE(panel_.MouseDragOverPoint);
}

}  // namespace PanelTest
