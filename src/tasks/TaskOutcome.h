#pragma once
// How one piece of work ended: a task, a picture edit, a filter or a job over files. It replaces
// the per-class numbers as what a caller reads: done, cancelled by the user, nothing to work on,
// the file locked by other work, or failed with the failure's own text (the system's words where
// the system gave them) and the file it concerns. Numbers stay only where an archive stores them.
//
// A plain value: made on any thread, copied across to the main thread, read there.
#include "core/Exceptions.h"
#include "core/TextFileIO.h"

#include <QString>

#include <exception>
#include <utility>

struct TaskOutcome {
  enum class Kind { Done, Cancelled, NoInput, Locked, Failed };

  Kind kind = Kind::Done;
  QString reason;  // why it failed; empty unless Failed
  QString path;    // the file it concerns, when there is one

  static TaskOutcome Done() { return {}; }
  static TaskOutcome Cancelled() { return {Kind::Cancelled, {}, {}}; }
  static TaskOutcome NoInput() { return {Kind::NoInput, {}, {}}; }
  static TaskOutcome Locked(QString path = {}) { return {Kind::Locked, {}, std::move(path)}; }
  static TaskOutcome Failed(QString reason, QString path = {}) {
    return {Kind::Failed, std::move(reason), std::move(path)};
  }
  // A failure the system reported by its error number (errno), in the system's own words.
  static TaskOutcome SystemError(int errorNumber, QString path = {}) {
    return Failed(TextFileIO::ErrnoText(errorNumber), std::move(path));
  }
  // A failure told by a caught exception: its message (its type's name when it has none).
  static TaskOutcome Failed(const std::exception_ptr& e, QString path = {}) {
    QString reason = QStringLiteral("RuntimeException");
    if (!e) return Failed(std::move(reason), std::move(path));
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reason = Exceptions::Message(x);
      if (reason.isEmpty()) reason = Exceptions::FullTypeName(x);
    } catch (...) {
      // Not a std::exception: nothing more to say than the generic name set above.
    }
    return Failed(std::move(reason), std::move(path));
  }

  bool IsDone() const { return kind == Kind::Done; }
  bool IsFailed() const { return kind == Kind::Failed; }
  bool IsCancelled() const { return kind == Kind::Cancelled; }

  // "path: reason", or the reason alone without a path: one line for a log row or an alert's list
  // (the path on that line whatever its name holds, TextFileIO::ShownPath).
  QString Text() const { return path.isEmpty() ? reason : TextFileIO::ShownPath(path) + QStringLiteral(": ") + reason; }

  friend bool operator==(const TaskOutcome&, const TaskOutcome&) = default;
};
