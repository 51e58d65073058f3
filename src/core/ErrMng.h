#pragma once
// Error reporting. Failures inside a component are exceptions; at its boundary the component
// hands them here. Callable from any thread.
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

}  // namespace ErrMng
