#pragma once
// The one way the program tells the user of a job that failed, or did only part of its files:
// one alert under the job's name ("<job>に失敗しました"), saying how many items failed and
// listing each file with the system's reason, the list scrolling inside an alert that stays on
// the screen however many there are. Each failure is also logged under the job's name.
//
// Task managers call it for the jobs they run (Task::Telling::ByManager); a job that tells for
// itself, and any command that is not a task (a rename, a copy, opening files), calls it the
// same way, once per run.
//
// Main thread; a call from a worker is handed over to it and waits for the user, as every alert.
#include "tasks/TaskOutcome.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace JobFailures {

// Tells failures (Failed outcomes; others are passed over) under jobName; nothing when none is
// left. A job without a name is told under a generic one. duringTyping: the failure comes from
// what the user is typing, so the alert takes no key (AlertRequest::deliberate) and the next
// key typed cannot close it unseen. about: the window the job ran in, which the alert is shown
// over (null: the window in front).
void Tell(const QString& jobName, const std::vector<TaskOutcome>& failures, bool duringTyping = false,
          QWidget* about = nullptr);

// The lines the alert lists: "file: reason", the file as the user knows it (decoded path), or
// the reason alone for a failure of the whole job.
QStringList Lines(const std::vector<TaskOutcome>& failures);

}  // namespace JobFailures
