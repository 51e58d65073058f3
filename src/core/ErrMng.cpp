/*
 * Records errors and, for those that need a decision, asks the user whether to quit or continue.
 * LogError only writes to the logs; both forms of Error go through the main thread, write to the
 * system log, then ask, and request an exit if the answer is to quit. Guarded runs a function and
 * passes whatever escapes it to Error. A sink and two hooks can stand in for the system log, the
 * exception alert and the exit.
 */
#include "core/ErrMng.h"

#include "core/Clock.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/ModMessage.h"
#include "messages/MC.h"

#include <QCoreApplication>
#include <mutex>
#include <syslog.h>

namespace ErrMng {
namespace {

std::mutex g_hookMutex;  // guards the sink and the two hooks
SyslogSink g_sink;
ExceptionReportHook g_reportHook;
QuitHook g_quitHook;

// Hands out a copy so that the mutex is free again before the hook runs. A hook may then set hooks
// or log errors itself without locking the same mutex twice.
template <typename T>
T Copy(const T& hook) {
  std::lock_guard lock(g_hookMutex);
  return hook;
}

void WriteSyslog(int level, const QString& text) {
  if (SyslogSink sink = Copy(g_sink)) {
    sink(level, text);
    return;
  }
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("orvel", LOG_PID, LOG_USER); });
  // Levels are 1000 plus the syslog severity: 1003 becomes 3 (LOG_ERR) and 1006 becomes 6
  // (LOG_INFO). A level outside 1000 to 1007 is written as LOG_INFO.
  int severity = level - 1000;
  if (severity < LOG_EMERG || severity > LOG_DEBUG) severity = LOG_INFO;
  // The text goes in as an argument, so percent signs in it are not taken for format directives.
  syslog(LOG_USER | severity, "%s", text.toUtf8().constData());
}

void RequestQuit(int exitCode) {
  if (QuitHook hook = Copy(g_quitHook)) {
    hook(exitCode);
    return;
  }
  MainThread::Post([exitCode] { QCoreApplication::exit(exitCode); });
}

// The Quit / Continue alert; true when the user chose to quit.
bool AskQuitOrContinue(const QString& errorText) {
  return ModMessage::Msg_ShowMessage(MC::Msg_ErrMng_ExceptionMsg(),
                                     MC::ErrDetail_c() + QLatin1Char('\r') + errorText, MC::Quit(),
                                     MC::mContinue(), ModMessage::kErrorIcon);
}

bool DefaultExceptionReport(const std::exception_ptr& e) { return AskQuitOrContinue(ExceptionText(e)); }

}  // namespace

void Syslog(int level, const QString& text) { WriteSyslog(level, text); }

void Syslog(int level, const std::exception_ptr& e) {
  // Rethrowing a null exception_ptr is undefined, so it has to be turned away first.
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    const QStringList frames = Exceptions::StackTrace(ex);
    WriteSyslog(level, Exceptions::Message(ex) + QStringLiteral("\rstacktrace:\r  ") +
                           frames.join(QStringLiteral("\r  ")));
  } catch (...) {
    // Not a std::exception: it has neither message nor frames to write.
    WriteSyslog(level, QStringLiteral("\rstacktrace:\r  "));
  }
}

void SetSyslogSink(SyslogSink sink) {
  std::lock_guard lock(g_hookMutex);
  g_sink = std::move(sink);
}

QString ExceptionText(const std::exception& e) {
  return QStringLiteral("Exception:") + Exceptions::FullTypeName(e) + QLatin1Char(';') +
         Exceptions::Message(e);
}

QString ExceptionText(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ExceptionText(ex);
  } catch (...) {
    // Not a std::exception: its type is unknown and it has no message.
    return QStringLiteral("Exception:RuntimeException;");
  }
}

void LogError(const QString& sender, const QString& message) {
  LogMng::AddToLogAsErr(sender, message);
  WriteSyslog(1006, QStringLiteral("[err] sender=") + sender + QStringLiteral(",msg=") + message);
}

void LogError(const QString& sender, const std::exception& e) { LogError(sender, ExceptionText(e)); }

void Error(const QString& message) {
  // The capture by reference relies on RunAndWait returning only after the function has run.
  MainThread::RunAndWait([&message] {
    WriteSyslog(1003, QStringLiteral("[err] msg=") + message);
    if (AskQuitOrContinue(message)) RequestQuit(0);
  });
}

bool Error(const std::exception_ptr& e) {
  MainThread::RunAndWait([&e] {
    Syslog(1003, e);
    ExceptionReportHook hook = Copy(g_reportHook);
    // The hook replaces the alert alone: the system log entry is already written, and a true from
    // the hook still leads to the exit below.
    const bool quit = hook ? hook(e) : DefaultExceptionReport(e);
    if (quit) {
      Clock::SleepMicros(1000 * 1000);
      RequestQuit(0);
    }
  });
  return true;
}

void SetExceptionReportHook(ExceptionReportHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_reportHook = std::move(hook);
}

void SetQuitHook(QuitHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_quitHook = std::move(hook);
}

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    // Saved before the inner try, because inside its handler current_exception means the failure
    // of the report and no longer the error that escaped fn.
    const std::exception_ptr escaped = std::current_exception();
    try {
      Error(escaped);
    } catch (...) {
      // The report itself failed; the system log is all that is left.
      WriteSyslog(1003, QStringLiteral("[err] msg=Failed to report ") + ExceptionText(escaped) +
                            QStringLiteral(": ") + ExceptionText(std::current_exception()));
    }
  }
}

}  // namespace ErrMng
