#include "TaskMngTestSupport.h"
#include "core/ErrMng.h"
#include "messages/MC.h"
#include "support/ScriptedDialogs.h"
#include "support/SyslogCapture.h"
#include "tasks/JobFailures.h"
#include "tasks/TaskGroup.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using namespace TasksTest;
using TestSupport::ScopedDialogs;

// Everything an alert says, its list included.
QString Said(const AlertRequest& alert) {
  return QStringList{alert.message, alert.explanation, alert.items.join(QLatin1Char('\n'))}.join(QLatin1Char('\n'));
}

std::shared_ptr<ProbeTask> Failing(const QString& name, const QString& reason, const QString& file) {
  auto task = Probe(name);
  task->work = [reason, file](ProbeTask& self, const Variant&) {
    self.SetOutcome(TaskOutcome::Failed(reason, file));
    return Variant();
  };
  return task;
}

// A job that the user started is heard of once when it fails, under its own name, with every
// file and the system's reason; a job that tells for itself, work nobody asked for, a cancelled
// job and a job that did everything are not told by the manager; a job cancelled after files
// failed still names them. A failing marker posted after
// each case on the same worker shows that whatever the case would tell has arrived.
TEST(JobFailures, AManagerTellsEachFailedJobOnceUnderItsNameWithEveryFileAndReason) {
  struct Case {
    const char* name;
    std::function<void(ProbeTask&)> run;
    Task::Telling telling;
    QStringList said;  // empty: no alert before the marker's
  };
  const Case cases[] = {
      {"failed", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("Read-only file system", "/ro/a.png")); },
       Task::Telling::ByManager, {"/ro/a.png: Read-only file system"}},
      {"partly failed",
       [](ProbeTask& t) {
         t.AddFailure(TaskOutcome::Failed("Permission denied", "/ro/1.jpg"));
         t.AddFailure(TaskOutcome::Failed("File too large", "/ro/2.jpg"));
       },
       Task::Telling::ByManager, {"/ro/1.jpg: Permission denied", "/ro/2.jpg: File too large"}},
      {"threw", [](ProbeTask&) { throw IOException(QStringLiteral("No space left on device")); },
       Task::Telling::ByManager, {"No space left on device"}},
      {"tells itself", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("x", "/a")); }, Task::Telling::Itself, {}},
      {"quiet", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("x", "/a")); }, Task::Telling::Quiet, {}},
      {"cancelled", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Cancelled()); }, Task::Telling::ByManager, {}},
      {"failed a file, then cancelled",
       [](ProbeTask& t) {
         t.AddFailure(TaskOutcome::Failed("File too large", "/ro/1.jpg"));
         t.SetOutcome(TaskOutcome::Cancelled());
       },
       Task::Telling::ByManager, {"/ro/1.jpg: File too large"}},
      {"nothing to do", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::NoInput()); }, Task::Telling::ByManager, {}},
      {"done", [](ProbeTask&) {}, Task::Telling::ByManager, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs dialogs;
    auto manager = Manager();
    auto task = Probe(QStringLiteral("Convert"));
    task->SetTelling(c.telling);
    task->work = [&c](ProbeTask& self, const Variant&) {
      c.run(self);
      return Variant();
    };
    manager->AddTask(task);
    manager->AddTask(Failing(QStringLiteral("Marker"), QStringLiteral("end"), QStringLiteral("/m")));
    const QString markerMessage = MC::FillMsg(MC::Msg_Fail(), QStringLiteral("Marker"));
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->alerts.empty() && dialogs->alerts.back().message == markerMessage; }));
    if (c.said.isEmpty()) {
      EXPECT_EQ(dialogs->alerts.size(), 1u);
    } else {
      ASSERT_EQ(dialogs->alerts.size(), 2u);
      const AlertRequest& told = dialogs->alerts.front();
      EXPECT_EQ(told.message, MC::FillMsg(MC::Msg_Fail(), QStringLiteral("Convert")));
      for (const QString& line : c.said) EXPECT_TRUE(Said(told).contains(line)) << Said(told).toStdString();
      EXPECT_EQ(told.items.size(), c.said.size() > 1 ? c.said.size() : 0);
    }
    ASSERT_TRUE(ReleaseManager(manager));
  }
}

// A batch of independent files does every file it can and lists each one it could not, with
// the file named where the failing step did not name it; a chain stops at its first failure.
TEST(JobFailures, ABatchGoesOnAfterAFailedFileAndAChainStops) {
  auto fileGroup = [](const QString& file, std::function<void(ProbeTask&)> step, std::atomic<int>& saved) {
    auto group = MakeTask<TaskGroup>();
    group->SetTaskName(file);
    group->SetFileOfMembers(file);
    auto edit = Probe(QStringLiteral("Edit"));
    edit->work = [step](ProbeTask& self, const Variant&) {
      step(self);
      return Variant();
    };
    auto save = Probe(QStringLiteral("Save"));
    save->work = [&saved](ProbeTask&, const Variant&) {
      ++saved;
      return Variant();
    };
    group->AddTaskToGroup(edit);
    group->AddTaskToGroup(save);
    return group;
  };
  std::atomic<int> saved{0};
  auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("Turn"));
  batch->SetGoesOnAfterFailure(true);
  batch->AddTaskToGroup(fileGroup("/p/1.jpg", [](ProbeTask&) {}, saved));
  batch->AddTaskToGroup(fileGroup("/p/2.jpg", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("No space left")); }, saved));
  batch->AddTaskToGroup(fileGroup("/p/3.jpg", [](ProbeTask&) {}, saved));
  batch->Run(Variant());
  EXPECT_EQ(saved.load(), 2);  // the failed file's save never ran; the next file was done
  EXPECT_EQ(batch->Failures(), std::vector<TaskOutcome>{TaskOutcome::Failed("No space left", "/p/2.jpg")});
  EXPECT_TRUE(batch->HasError());
  EXPECT_EQ(batch->TaskName(), QStringLiteral("Turn"));

  // Cancelled at the third file: the second, failed before, is still named.
  std::atomic<int> before{0};
  auto cancelled = MakeTask<TaskGroup>();
  cancelled->SetGoesOnAfterFailure(true);
  cancelled->AddTaskToGroup(fileGroup("/p/6.jpg", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("No space left")); }, before));
  cancelled->AddTaskToGroup(fileGroup("/p/7.jpg", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Cancelled()); }, before));
  cancelled->Run(Variant());
  EXPECT_EQ(cancelled->Outcome(), TaskOutcome::Cancelled());
  EXPECT_EQ(cancelled->Failures(), std::vector<TaskOutcome>{TaskOutcome::Failed("No space left", "/p/6.jpg")});

  std::atomic<int> chained{0};
  auto chain = MakeTask<TaskGroup>();
  chain->AddTaskToGroup(fileGroup("/p/4.jpg", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("broken")); }, chained));
  chain->AddTaskToGroup(fileGroup("/p/5.jpg", [](ProbeTask&) {}, chained));
  chain->Run(Variant());
  EXPECT_EQ(chained.load(), 0);
  EXPECT_EQ(chain->Outcome(), TaskOutcome::Failed("broken", "/p/4.jpg"));
}

// However many files failed, the alert is one that fits the screen: a count, then the list in a
// box of its own that scrolls.
TEST(JobFailures, ManyFailuresMakeOneAlertThatFitsTheScreen) {
  std::vector<TaskOutcome> failures;
  for (int i = 0; i < 320; ++i)
    failures.push_back(TaskOutcome::Failed("Read-only file system", QStringLiteral("/ro/img%1.jpg").arg(i)));
  {
    ScopedDialogs dialogs;
    JobFailures::Tell(QStringLiteral("Rename"), failures);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    const AlertRequest& alert = dialogs->alerts.front();
    EXPECT_EQ(alert.explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), QStringLiteral("320")));
    ASSERT_EQ(alert.items.size(), 320);
    EXPECT_EQ(alert.items.front(), QStringLiteral("/ro/img0.jpg: Read-only file system"));
  }
  AlertRequest request;
  request.message = QStringLiteral("Rename failed");
  request.explanation = QStringLiteral("320");
  request.actionCaption = QStringLiteral("OK");
  for (const TaskOutcome& failure : failures) request.items << failure.Text();
  const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(request);
  box->show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(box->frameGeometry().height(), screen.height());
  EXPECT_LE(box->frameGeometry().width(), screen.width());
  // The list shows at once, in the box's own scrolling pane.
  const QList<QTextEdit*> panes = box->findChildren<QTextEdit*>();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_TRUE(panes.front()->isVisible());
  // The first rows, then how many more there are.
  const QString listed = panes.front()->toPlainText();
  EXPECT_TRUE(listed.startsWith(QStringLiteral("/ro/img0.jpg: Read-only file system")));
  EXPECT_TRUE(listed.endsWith(MC::FillMsg(MC::Msg_Alert_MoreRows(), QStringLiteral("280")))) << listed.toStdString();
  box->close();
}

// Each "file: reason" line reads on one line where the screen has the room, and the box never
// grows past the screen for a line that has not.
TEST(JobFailures, TheListIsAsWideAsItsLinesWithinTheScreen) {
  const QString folder = QStringLiteral("/home/someone/Pictures/2024 summer holiday/day 3/");
  const struct Case {
    const char* name;
    QString line;
    bool fitsOnOneLine;
  } cases[] = {
      {"a usual path", folder + QStringLiteral("IMG_20240812_123456.jpg: Read-only file system"), true},
      {"a path wider than the screen", folder + QString(400, QLatin1Char('x')) + QStringLiteral(": Permission denied"),
       false},
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertRequest request;
    request.message = QStringLiteral("Copy failed");
    request.actionCaption = QStringLiteral("OK");
    request.items = {c.line, QStringLiteral("/a.jpg: No space left on device")};
    const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(request);
    box->show();
    QTextEdit* pane = box->findChild<QTextEdit*>();
    ASSERT_NE(pane, nullptr);
    const int lineWidth = QFontMetrics(pane->font()).horizontalAdvance(c.line);
    EXPECT_EQ(pane->viewport()->width() >= lineWidth, c.fitsOnOneLine);
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    box->close();
  }
}

// Each failed item is one row of the list, whatever its name holds: a line break in a name is
// shown as a mark, never as a new row that reads like another item.
TEST(JobFailures, EachItemIsOneRowWhateverItsNameHolds) {
  const struct Case {
    const char* name;
    QString file;
    QString shownName;
  } cases[] = {
      {"a line feed", QStringLiteral("/ro/a\nb.jpg"), QStringLiteral("/ro/a\u2424b.jpg")},
      {"a carriage return and line feed", QStringLiteral("/ro/a\r\nb.jpg"), QStringLiteral("/ro/a\u240d\u2424b.jpg")},
      {"a tab", QStringLiteral("/ro/a\tb.jpg"), QStringLiteral("/ro/a\u2409b.jpg")},
      {"a line separator", QStringLiteral("/ro/a\u2028b.jpg"), QStringLiteral("/ro/a\u2424b.jpg")},
      {"a plain name", QStringLiteral("/ro/写真.jpg"), QStringLiteral("/ro/写真.jpg")},
  };
  std::vector<TaskOutcome> failures;
  for (const Case& c : cases) failures.push_back(TaskOutcome::Failed(QStringLiteral("Read-only file system"), c.file));
  ScopedDialogs dialogs;
  JobFailures::Tell(QStringLiteral("Trash"), failures);
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  const AlertRequest& alert = dialogs->alerts.front();
  ASSERT_EQ(alert.items.size(), qsizetype(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(alert.items[qsizetype(i)], cases[i].shownName + QStringLiteral(": Read-only file system"));
  }
  const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(alert);
  const QTextEdit* pane = box->findChild<QTextEdit*>();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->document()->blockCount(), int(std::size(cases)));
  EXPECT_EQ(pane->toPlainText().split(QLatin1Char('\n')), alert.items);
}

// An alert about one file is as wide as its "file: reason" line, within the screen, where the
// line is cut in its middle so that the start of the path and the reason both show.
TEST(JobFailures, AOneFileAlertIsAsWideAsItsLineWithinTheScreen) {
  const QString folder = QStringLiteral("/home/someone/Pictures/2024 summer holiday/day 3/");
  const QString reason = QStringLiteral("Permission denied");
  const struct Case {
    const char* name;
    QString file;
    bool shortened;
  } cases[] = {
      {"a usual path", folder + QStringLiteral("IMG_20240812_123456.jpg"), false},
      {"a path wider than the screen", folder + QString(400, QLatin1Char('x')) + QStringLiteral(".jpg"), true},
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs dialogs;
    JobFailures::Tell(QStringLiteral("Label"), {TaskOutcome::Failed(reason, c.file)});
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(dialogs->alerts.front());
    box->show();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    const QFontMetrics metrics(label->font());
    // One line: the label is at least as wide as its text.
    EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(shown));
    EXPECT_EQ(shown.contains(QChar(0x2026)), c.shortened);
    if (!c.shortened) EXPECT_EQ(shown, c.file + QStringLiteral(": ") + reason);
    EXPECT_TRUE(shown.startsWith(folder.left(20)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".jpg: ") + reason));
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    box->close();
  }
}

// A path longer than the screen is shortened to the alert as it is drawn, in a one-file alert
// and in a list alike: the start of the path, the file's name and the reason all show inside the
// box's edges.
TEST(JobFailures, ALongPathIsShortenedToTheAlertAsItIsDrawn) {
  QString deep = QStringLiteral("/home/someone");
  while (deep.size() < 1641) deep += QStringLiteral("/folder%1").arg(deep.size());
  const QString file = deep + QStringLiteral("/missing.jpg");
  const QString reason = QStringLiteral("No such file or directory");
  const struct Case {
    const char* name;
    std::vector<TaskOutcome> failures;
  } cases[] = {
      {"one file", {TaskOutcome::Failed(reason, file)}},
      {"a list", {TaskOutcome::Failed(reason, file), TaskOutcome::Failed(reason, QStringLiteral("/a.jpg"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs dialogs;
    JobFailures::Tell(QStringLiteral("Open"), c.failures);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(dialogs->alerts.front());
    box->show();
    QWidget* shows = nullptr;
    QString line;
    int room = 0;
    if (c.failures.size() == 1) {
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      ASSERT_NE(label, nullptr);
      shows = label;
      line = label->text();
      room = label->contentsRect().width();
    } else {
      auto* pane = box->findChild<QTextEdit*>();
      ASSERT_NE(pane, nullptr);
      shows = pane->viewport();
      line = pane->toPlainText().split(QLatin1Char('\n')).front();
      room = pane->viewport()->width() - 2 * int(pane->document()->documentMargin());
    }
    EXPECT_TRUE(line.startsWith(QStringLiteral("/home/someone/folder"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("/missing.jpg: ") + reason)) << line.toStdString();
    EXPECT_LE(QFontMetrics(shows->font()).horizontalAdvance(line), room);
    // The widget that shows it lies inside the box.
    const QRect inBox(shows->mapTo(box.get(), QPoint(0, 0)), shows->size());
    EXPECT_TRUE(box->rect().contains(inBox)) << inBox.right() << " past " << box->rect().right();
    box->close();
  }
}

// However many files a hand-over names, or however many lines a name holds, the alert lays out
// a bounded part: the first rows, then how many more there are.
TEST(JobFailures, AnAlertLaysOutABoundedPartOfAnyList) {
  const QString reason = QStringLiteral("No such file or directory");
  std::vector<TaskOutcome> many;
  for (int i = 0; i < 200000; ++i) many.push_back(TaskOutcome::Failed(reason, QStringLiteral("/m/%1.jpg").arg(i)));
  // The failures are logged too, into a capture rather than the system's log: a bounded number
  // of rows, then the count of the rest.
  TestSupport::SyslogCapture log;
  ScopedDialogs dialogs;
  JobFailures::Tell(QStringLiteral("Open"), many);
  const QStringList logged = log.Lines();
  ASSERT_GE(logged.size(), 2);
  EXPECT_LE(logged.size(), 1000);
  EXPECT_TRUE(logged.front().contains(QStringLiteral("/m/0.jpg")));
  EXPECT_TRUE(logged.back().contains(MC::FillMsg(MC::Msg_Alert_MoreRows(), QString::number(200000 - (logged.size() - 1)))))
      << logged.back().toStdString();
  JobFailures::Tell(QStringLiteral("Open"), {TaskOutcome::Failed(reason, QString(2 * 1024 * 1024, QLatin1Char('\n')))});
  ASSERT_EQ(dialogs->alerts.size(), 2u);
  // Every file is still in what the alert was asked to tell.
  EXPECT_EQ(dialogs->alerts[0].items.size(), 200000);

  const std::unique_ptr<QMessageBox> list = QtDialogService::MakeAlertBox(dialogs->alerts[0]);
  const QTextEdit* pane = list->findChild<QTextEdit*>();
  ASSERT_NE(pane, nullptr);
  const QStringList rows = pane->toPlainText().split(QLatin1Char('\n'));
  ASSERT_GE(rows.size(), 2);
  EXPECT_LE(rows.size(), 100);
  EXPECT_EQ(rows.front(), QStringLiteral("/m/0.jpg: ") + reason);
  EXPECT_EQ(rows.back(), MC::FillMsg(MC::Msg_Alert_MoreRows(), QString::number(200000 - (rows.size() - 1))));

  const std::unique_ptr<QMessageBox> one = QtDialogService::MakeAlertBox(dialogs->alerts[1]);
  const auto* label = one->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  ASSERT_NE(label, nullptr);
  // One line, no longer than a screen could show, ending with the reason.
  EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
  EXPECT_LE(label->text().size(), 2 * QGuiApplication::primaryScreen()->availableGeometry().width() + 1);
  EXPECT_TRUE(label->text().endsWith(QStringLiteral(": ") + reason));
}

}  // namespace
