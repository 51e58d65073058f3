#include "tasks/JobFailures.h"

#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "messages/MC.h"

#include <algorithm>

namespace JobFailures {

namespace {
// A hand-over can carry hundreds of thousands of names: each system-log row costs a write to the
// log's socket, so the log keeps the first rows and counts the rest, as the alert does.
constexpr qsizetype kLoggedRows = 100;
}  // namespace

QStringList Lines(const std::vector<TaskOutcome>& failures) {
  QStringList lines;
  for (const TaskOutcome& failure : failures)
    if (failure.IsFailed()) lines << failure.Text();
  return lines;
}

void Tell(const QString& jobName, const std::vector<TaskOutcome>& failures, bool duringTyping, QWidget* about) {
  const QStringList lines = Lines(failures);
  if (lines.isEmpty()) return;
  const QString job = jobName.isEmpty() ? MC::Job() : jobName;
  for (qsizetype i = 0; i < std::min(lines.size(), kLoggedRows); ++i) ErrMng::LogError(job, lines[i]);
  if (lines.size() > kLoggedRows)
    ErrMng::LogError(job, MC::FillMsg(MC::Msg_Alert_MoreRows(), QString::number(lines.size() - kLoggedRows)));
  const QString message = MC::FillMsg(MC::Msg_Fail(), job);
  // One failure reads best as the alert's own text; many are counted and listed, so that the
  // alert keeps its size however many there are.
  if (lines.size() == 1) {
    ModMessage::Msg_ShowMessage(message, lines.front(), MC::OK(), QString(), ModMessage::kErrorIcon, duringTyping,
                                about);
    return;
  }
  ModMessage::Msg_ShowList(message, MC::FillMsg(MC::Msg_Job_FailedItems(), QString::number(lines.size())), lines,
                           ModMessage::kErrorIcon, duringTyping, about);
}

}  // namespace JobFailures
