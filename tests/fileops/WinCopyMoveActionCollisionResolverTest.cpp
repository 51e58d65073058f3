/*
 * Drives the dialog that asks what to do when a copied or moved item meets an existing one, by
 * sending key events to its widgets and reading its labels. Show blocks in the modal loop while a
 * callback posted beforehand inspects the window and answers it. Folder sizes are counted by
 * background tasks, so tests that need the unfinished state call HoldWorker before Show and open
 * the gate when the count may go on. Widgets are found by object name, so renaming one in the
 * dialog breaks these tests.
 */
#include "fileops/WinCopyMoveActionCollisionResolver.h"

#include "CopyMoveTestSupport.h"
#include "fileops/FileCounter.h"
#include "support/TestSupport.h"
#include "tasks/TCall.h"
#include "tasks/TaskMng.h"
#include "tasks/TasksTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace fs = std::filesystem;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;
using Window = WinCopyMoveActionCollisionResolver;

namespace {

// Shown in a size label while its count is pending. It must equal the dialog's own text exactly,
// as the waits below end when the label differs from it.
const QString kRunning = QStringLiteral("処理中...");

// Both halves are needed, since a checkbox toggles when Space is released. sendEvent delivers
// directly and returns after handling, so the target needs no keyboard focus and the effect can be
// checked at once.
void Key(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// A label that isn't found gives a marker text, so the comparison fails readably instead of
// crashing.
QString Text(Window& window, const char* name) {
  QLabel* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<no label>");
}

// Reads the data behind the entries, the same values AnsMethod() reports, so the tests don't
// depend on the displayed wording.
QStringList Methods(Window& window) {
  QStringList methods;
  auto* combo = window.findChild<QComboBox*>(QStringLiteral("PMMethod"));
  for (int i = 0; i < combo->count(); ++i) methods << combo->itemData(i).toString();
  return methods;
}

// Gives each test its own window, scratch folder and optional gate for the background worker.
// Tests may delete the window themselves, which is why it is held in a QPointer.
class CollisionDialog : public ::testing::Test {
 protected:
  // Shows the dialog; `during` runs inside its modal loop and must end it with a key.
  void Show(const fs::path& source, const fs::path& dest, bool isCopy, const std::function<void()>& during) {
    // Tells a dialog that ran its loop from one that returned at once, in which case the checks in
    // `during` would have been skipped silently.
    bool ran = false;
    // Posted before the blocking call below; with a zero delay it fires once the modal loop
    // handles events.
    QTimer::singleShot(0, window_, [&] {
      ran = true;
      during();
    });
    // A test that forgets to answer must not hang.
    QPointer<Window> guard = window_;
    // The window is the timer's context, so deleting it cancels the timeout. After ten seconds the
    // test is failed and the dialog rejected, which ends the loop.
    QTimer::singleShot(10000, window_, [guard] {
      ADD_FAILURE() << "the dialog was not answered";
      if (guard) guard->reject();
    });
    window_->ShowWithCollision(source, dest, isCopy);
    EXPECT_TRUE(ran);
  }

  // Occupies the background worker until gate_ opens, so that count tasks added later stay queued.
  // It returns only when the blocker has really started; otherwise a count might slip in first.
  void HoldWorker() {
    gate_ = std::make_shared<TasksTest::Gate>();
    TaskMng::BackGround()->AddTask(TasksTest::Blocker(QStringLiteral("hold"), gate_));
    ASSERT_TRUE(gate_->AwaitEntered(1));
  }
  // The gate opens first, so a test that stopped early doesn't leave the worker blocked. If the
  // test has already deleted the window, the pointer is null and the delete does nothing.
  ~CollisionDialog() override {
    if (gate_) gate_->Open();
    delete window_.data();
  }

  ScopedTempDir dir_;
  QPointer<Window> window_ = new Window();
  std::shared_ptr<TasksTest::Gate> gate_;
};


TEST_F(CollisionDialog, FileOntoFileShowsBothAtOnceAndReturnConfirms) {
  // Three bytes here and five at the destination, so swapped size labels would show.
  Touch(dir_.Path() / "photo.jpg", "123");
  fs::create_directories(dir_.Path() / "dst");
  Touch(dir_.Path() / "dst" / "photo.jpg", "12345");
  {
    QFile source(QString::fromStdString((dir_.Path() / "photo.jpg").string()));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // A fixed time lets the date label be compared literally. The file has to be open for
    // setFileTime to work.
    ASSERT_TRUE(source.setFileTime(QDateTime(QDate(2026, 12, 18), QTime(14, 3)), QFileDevice::FileModificationTime));
  }
  Show(dir_.Path() / "photo.jpg", dir_.Path() / "dst" / "photo.jpg", true, [this] {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("オルベル : コピー"));
    EXPECT_EQ(Methods(*window_), (QStringList{"keepboth", "replace", "skip"}));
    EXPECT_EQ(window_->AnsMethod(), QStringLiteral("keepboth"));
    EXPECT_EQ(Text(*window_, "LbMsg"),
              QStringLiteral("ファイル「photo.jpg」は移動/コピー先に既に存在します。\n処理を選択して下さい。"));
    EXPECT_EQ(Text(*window_, "LbSSize"), QStringLiteral("3.0Byte"));
    EXPECT_EQ(Text(*window_, "LbDSize"), QStringLiteral("5.0Byte"));
    EXPECT_EQ(Text(*window_, "LbSPath"), QString::fromStdString((dir_.Path() / "photo.jpg").string()));
    EXPECT_EQ(Text(*window_, "LbDPath"), QString::fromStdString((dir_.Path() / "dst" / "photo.jpg").string()));
    // Dates in the window's language, whatever the desktop's.
    EXPECT_EQ(Text(*window_, "LbSMDate"), QStringLiteral("2026/12/18 14:03"));
    EXPECT_FALSE(Text(*window_, "LbDCDate").isEmpty());
    // Plain files get no counter: their sizes are in the labels from the start.
    EXPECT_FALSE(window_->CounterS());
    EXPECT_FALSE(window_->CounterD());
    for (const char* canvas : {"Canvas1", "Canvas2"})
      EXPECT_FALSE(window_->findChild<QLabel*>(QString::fromLatin1(canvas))->pixmap().isNull()) << canvas;
    // The user picks "replace", ticks apply-to-all and presses Return.
    Key(window_->findChild<QComboBox*>(QStringLiteral("PMMethod")), Qt::Key_Down);
    Key(window_->findChild<QCheckBox*>(QStringLiteral("CBApplyAll")), Qt::Key_Space);
    // Sent to the window, not to a button, so this relies on the default button taking Return.
    Key(window_, Qt::Key_Return);
  });
  EXPECT_TRUE(window_->isHidden());
  // The answers are read after the dialog has closed, so they must outlast its modal loop.
  EXPECT_TRUE(window_->AnsIsOk());
  EXPECT_EQ(window_->AnsMethod(), QStringLiteral("replace"));
  EXPECT_TRUE(window_->AnsIsApplyAll());
}

TEST_F(CollisionDialog, FolderOntoFileWaitsForTheSourceCount) {
  fs::create_directories(dir_.Path() / "Trip");
  Touch(dir_.Path() / "file", "1");
  HoldWorker();
  Show(dir_.Path() / "Trip", dir_.Path() / "file", false, [this] {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("オルベル : 移動"));
    // The source decides whether merge is offered: here a folder meets a plain file and gets it,
    // while a file meeting a folder does not.
    EXPECT_EQ(Methods(*window_), (QStringList{"keepboth", "replace", "skip", "merge"}));
    EXPECT_TRUE(Text(*window_, "LbMsg").startsWith(QStringLiteral("フォルダ「Trip」")));
    EXPECT_EQ(Text(*window_, "LbSSize"), kRunning);
    EXPECT_EQ(Text(*window_, "LbDSize"), QStringLiteral("1.0Byte"));
    // Only the side that is a folder has a counter.
    EXPECT_TRUE(window_->CounterS());
    EXPECT_FALSE(window_->CounterD());
    TasksTest::PumpFor(20);
    EXPECT_EQ(Text(*window_, "LbSSize"), kRunning);  // still queued behind the held worker
    gate_->Open();
    // The label changes only while events are handled, so the wait has to pump them.
    EXPECT_TRUE(TasksTest::PumpUntil([this] { return Text(*window_, "LbSSize") != kRunning; }));
    // An empty folder shows a dash in place of a size, with a count of zero items.
    EXPECT_EQ(Text(*window_, "LbSSize"), QStringLiteral("- (0項目)"));
    Key(window_, Qt::Key_Escape);
  });
  EXPECT_FALSE(window_->AnsIsOk());
  // A cancelled dialog still reports the preselected method, so a caller must look at AnsIsOk()
  // first.
  EXPECT_EQ(window_->AnsMethod(), QStringLiteral("keepboth"));
  EXPECT_FALSE(window_->AnsIsApplyAll());
}

TEST_F(CollisionDialog, FileOntoFolderWaitsOnlyForTheDestination) {
  Touch(dir_.Path() / "a.jpg", "12");
  fs::create_directories(dir_.Path() / "dst" / "a.jpg" / "inner");
  Touch(dir_.Path() / "dst" / "a.jpg" / "one", "1234");
  // With the 4 bytes of "one" this makes 2004, shown as 2.0KB. The two items are the files at both
  // levels; the folder "inner" is not counted.
  Touch(dir_.Path() / "dst" / "a.jpg" / "inner" / "two", std::string(2000, 'x'));
  HoldWorker();
  Show(dir_.Path() / "a.jpg", dir_.Path() / "dst" / "a.jpg", true, [this] {
    EXPECT_EQ(Methods(*window_), (QStringList{"keepboth", "replace", "skip"}));
    EXPECT_TRUE(Text(*window_, "LbMsg").startsWith(QStringLiteral("ファイル「a.jpg」")));
    EXPECT_EQ(Text(*window_, "LbSSize"), QStringLiteral("2.0Byte"));
    // The source size is already there while the destination still waits for the held worker.
    EXPECT_EQ(Text(*window_, "LbDSize"), kRunning);
    EXPECT_FALSE(window_->CounterS());
    gate_->Open();
    EXPECT_TRUE(TasksTest::PumpUntil([this] { return Text(*window_, "LbDSize") != kRunning; }));
    EXPECT_EQ(Text(*window_, "LbDSize"), QStringLiteral("2.0KB (2項目)"));
    Key(window_, Qt::Key_Return);
  });
  EXPECT_TRUE(window_->AnsIsOk());
  EXPECT_EQ(window_->AnsMethod(), QStringLiteral("keepboth"));
}

TEST_F(CollisionDialog, ClosingBeforeTheCountEndsIsHarmless) {
  fs::create_directories(dir_.Path() / "A" / "deep");
  fs::create_directories(dir_.Path() / "B");
  Touch(dir_.Path() / "A" / "deep" / "f", "1");
  HoldWorker();
  // Held here so that the tasks can still be watched after the window and its counters are gone.
  std::shared_ptr<TCall> countS;
  std::shared_ptr<TCall> countD;
  Show(dir_.Path() / "A", dir_.Path() / "B", true, [&] {
    countS = window_->CounterS()->CountTask();
    countD = window_->CounterD()->CountTask();
    Key(window_, Qt::Key_Escape);
  });
  // Weak, because a strong reference here would keep the counter alive and hide whether the window
  // let go of it.
  std::weak_ptr<FileCounter> counter = window_->CounterS();
  delete window_.data();
  EXPECT_TRUE(counter.expired());  // the window owned it; the queue holds it only weakly
  // Only now can the queued counts run, with their owner already gone. They must still reach the
  // finished state.
  gate_->Open();
  EXPECT_TRUE(TasksTest::PumpUntil([&] { return countS->IsFinished() && countD->IsFinished(); }));
  TasksTest::PumpFor(30);  // the finish callbacks find no window
}

TEST_F(CollisionDialog, ButtonsKeepToTheBottomCornersOnResize) {
  // Shown without the modal loop, which would block before the resize.
  window_->show();
  window_->resize(600, 700);
  auto* ok = window_->findChild<QPushButton*>(QStringLiteral("PushButton1"));
  auto* cancel = window_->findChild<QPushButton*>(QStringLiteral("PushButton2"));
  auto* all = window_->findChild<QCheckBox*>(QStringLiteral("CBApplyAll"));
  // Distances are taken from the right and bottom edges: at 600 by 700 this button starts at 500,
  // 660. The other one covers 412 to 488, leaving a gap of 12.
  EXPECT_EQ(ok->geometry(), QRect(600 - 100, 700 - 40, 80, 20));
  EXPECT_EQ(cancel->geometry(), QRect(600 - 188, 700 - 40, 76, 20));
  // Only the height matters here: the left edge stays at 20 whatever the width.
  EXPECT_EQ(all->geometry(), QRect(20, 700 - 40, 142, 20));
  // The labels above keep their place when the window grows.
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("LbDPath"))->geometry(), QRect(132, 337, 249, 29));
  // Being the default button is what lets Return confirm the dialog in the tests above.
  EXPECT_TRUE(ok->isDefault());
}

}  // namespace
