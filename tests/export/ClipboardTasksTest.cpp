// The two ends of a clipboard picture job, run in task groups on a worker against the
// in-process clipboard.
#include "export/ClipboardTasks.h"

#include "ClipboardTestSupport.h"

#include "core/PictureObject.h"
#include "picedit/TPicEditTurn.h"
#include "support/ScriptedDialogs.h"
#include "tasks/TaskGroup.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>

namespace ExportTest {
namespace {

std::shared_ptr<TaskGroup> Group(std::initializer_list<std::shared_ptr<Task>> members) {
  auto group = MakeTask<TaskGroup>();
  for (const std::shared_ptr<Task>& member : members) group->AddTaskToGroup(member);
  return group;
}

TEST(ClipboardTasks, NamesAndVisibility) {
  const auto get = MakeTask<TGetImgFromClipBoard>();
  const auto set = MakeTask<TSetImgToClipBoard>();
  EXPECT_EQ(get->TaskName(), QStringLiteral("GetClipBoardImg"));
  EXPECT_FALSE(get->Visible());
  EXPECT_EQ(set->TaskName(), QStringLiteral("SetImgtoClipBoard"));
  EXPECT_TRUE(set->Visible());
}

TEST(ClipboardTasks, GetThenSetPutsTheSamePictureBackAndHandsOnNothing) {
  const QImage picture = Quadrants(40, 30);
  Clipboard()->setImage(picture);
  const auto group = Group({MakeTask<TGetImgFromClipBoard>(), MakeTask<TSetImgToClipBoard>()});
  ASSERT_TRUE(RunOnWorker(group));
  EXPECT_EQ(group->ErrorCode(), 0);
  EXPECT_TRUE(group->ResultOfTask().IsNil());
  EXPECT_EQ(ClipboardImage(), picture);
}

TEST(ClipboardTasks, TextOnlyClipboardGivesNoPictureAndKeepsItsText) {
  Clipboard()->setText(QStringLiteral("only words"));
  // The edit refuses to work without a picture and stops the job.
  const auto refused = Group({MakeTask<TGetImgFromClipBoard>(), MakeTask<TPicEditTurn>(QImage(), true),
                              MakeTask<TSetImgToClipBoard>()});
  ASSERT_TRUE(RunOnWorker(refused));
  EXPECT_EQ(refused->Outcome(), TaskOutcome::NoInput());
  EXPECT_EQ(Clipboard()->text(), QStringLiteral("only words"));

  const auto get = MakeTask<TGetImgFromClipBoard>();
  ASSERT_TRUE(RunOnWorker(get));
  EXPECT_TRUE(get->ResultOfTask().IsNil());
  // Set given anything but a picture leaves the clipboard alone.
  const auto set = MakeTask<TSetImgToClipBoard>();
  EXPECT_TRUE(set->Run(Variant(QByteArray("not a picture"))).IsNil());
  EXPECT_EQ(Clipboard()->text(), QStringLiteral("only words"));
  EXPECT_FALSE(Clipboard()->mimeData()->hasImage());
}

// The manager that ran it tells the failure once, with the edit's reason.
TEST(ClipboardTasks, AFailingEditLeavesThePictureAndTheGroupTakesItsCode) {
  TestSupport::ScopedDialogs dialogs;
  const QImage picture = Quadrants(20, 10);
  Clipboard()->setImage(picture);
  auto edit = MakeTask<ScriptedEdit>();
  edit->run = [](const QImage&) -> QImage { throw std::runtime_error("edit failed"); };
  const auto group = Group({MakeTask<TGetImgFromClipBoard>(), edit, MakeTask<TSetImgToClipBoard>()});
  ASSERT_TRUE(RunOnWorker(group));
  EXPECT_EQ(group->ErrorCode(), Task::kFailed);
  EXPECT_TRUE(group->HasError());
  EXPECT_EQ(ClipboardImage(), picture);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); }));
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].explanation, "edit failed");
}

TEST(ClipboardTasks, TheGroupCountsTheEditAndTheSetAsItsTwoSteps) {
  Clipboard()->setImage(Quadrants(20, 10));
  std::atomic<int> progressDuringEdit{-1};
  std::weak_ptr<TaskGroup> running;
  auto edit = MakeTask<ScriptedEdit>();
  ScriptedEdit* self = edit.get();
  edit->run = [&, self](const QImage& picture) {
    // The first of two counted steps at 100 % is half the group's work (a third of three).
    self->StepTo(100);
    if (const auto group = running.lock()) progressDuringEdit = group->GetProgress();
    return picture.mirrored(true, false);
  };
  const auto group = Group({MakeTask<TGetImgFromClipBoard>(), edit, MakeTask<TSetImgToClipBoard>()});
  running = group;
  ASSERT_TRUE(RunOnWorker(group));
  EXPECT_EQ(progressDuringEdit.load(), 50);
  EXPECT_EQ(ClipboardImage(), Quadrants(20, 10).mirrored(true, false));
}

// The quit cancels the running job and waits for its worker without serving the main thread's
// queue: a task waiting there for the clipboard must give up rather than hang the quit.
TEST(ClipboardTasks, ACancelWhileWaitingForTheMainThreadEndsTheWait) {
  Clipboard()->setImage(Quadrants(6, 6));
  auto before = MakeTask<ScriptedEdit>();
  // Given nothing, it answers a picture: an edit that answers none would end the group there.
  before->run = [](const QImage&) { return Quadrants(6, 6); };
  auto get = MakeTask<TGetImgFromClipBoard>();
  const auto group = Group({before, get});
  auto manager = std::make_shared<TaskMng>(1, 5);
  manager->AddTask(group);
  // No events are served from here on: once the edit is done, Get is waiting for the main thread.
  for (int i = 0; i < 500 && !before->IsFinished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(before->IsFinished());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  manager->Shutdown();
  EXPECT_TRUE(get->IsCanceled());
  EXPECT_TRUE(get->ResultOfTask().IsNil());
}

}  // namespace
}  // namespace ExportTest
