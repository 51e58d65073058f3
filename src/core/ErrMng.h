#pragma once
// Error reporting. Failures inside a component are exceptions; at its boundary the component
// hands them here in one of three weights:
//  - LogError: a non-fatal error; an error row in the log window while logging is on and a
//    system-log entry; work goes on. Any thread.
//  - Error(message): a serious error; a system-log entry and the Quit / Continue alert.
//  - Error(exception): an exception nothing else caught; the system log with its stack trace
//    and the exception report, which may end the program.
// The alerts belong to the main thread: a worker calling Error is handed over to it and waits.
#include <QString>
#include <exception>
#include <functional>

namespace ErrMng {

// Writes one entry to the system log (syslog, ident "orvel"); level 1000 + n is syslog
// severity n (1003 error, 1004 warning, 1006 informational).
void Syslog(int level, const QString& text);
// Writes an exception: its message, then "\rstacktrace:\r  " and its frames joined by
// "\r  ". A null exception writes nothing.
void Syslog(int level, const std::exception_ptr& e);

// Receives system-log entries instead of syslog(3) while installed (tests); nullptr restores
// syslog(3).
using SyslogSink = std::function<void(int level, const QString& text)>;
void SetSyslogSink(SyslogSink sink);

// A non-fatal error: an error row in the log window while logging is on, and always the
// system-log entry "[err] sender=<sender>,msg=<message>" at level 1006. Work goes on.
void LogError(const QString& sender, const QString& message);
// The same for an exception, whose message is "Exception:" + full type name + ";" + message.
void LogError(const QString& sender, const std::exception& e);

// "Exception:" + full type name + ";" + message.
QString ExceptionText(const std::exception& e);
// The same for any caught exception; one that is not a std::exception reads as a
// "RuntimeException" without message.
QString ExceptionText(const std::exception_ptr& e);

// A serious error: writes "[err] msg=<message>" at level 1003, then asks the user to quit or
// continue. Quit goes to the quit hook with exit code 0; Continue returns. Blocks until the
// user has answered.
void Error(const QString& message);

// An exception that nothing else caught: writes it with its stack trace at level 1003 and
// hands it to the exception report hook. When the hook answers true (the user chose to quit),
// waits 1000 ms and calls the quit hook with exit code 0. Always returns true: the exception
// counts as handled. A failure of the report itself reaches the caller.
bool Error(const std::exception_ptr& e);

// Shows the report of an unhandled exception and answers whether the user chose to quit. The
// error report window installs itself here; until then the Quit / Continue alert stands in,
// with the exception's text as the error detail. nullptr restores that default.
using ExceptionReportHook = std::function<bool(const std::exception_ptr&)>;
void SetExceptionReportHook(ExceptionReportHook hook);

// Asks the application to quit. The default queues QCoreApplication::exit(exitCode) on the
// main thread; tests install their own. nullptr restores the default.
using QuitHook = std::function<void(int exitCode)>;
void SetQuitHook(QuitHook hook);

// Runs fn, and sends any exception that escapes it to Error(exception). Every slot, timer and
// queued call runs through this, so that no exception crosses the event loop. Never throws:
// if reporting fails too, the failure is written to the system log.
void Guarded(const std::function<void()>& fn);

}  // namespace ErrMng
