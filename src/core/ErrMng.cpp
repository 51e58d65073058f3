#include "core/ErrMng.h"

#include "core/Exceptions.h"

#include <mutex>
#include <syslog.h>

namespace ErrMng {
namespace {

std::mutex g_sinkMutex;
SyslogSink g_sink;

void WriteSyslog(int level, const QString& text) {
  SyslogSink sink;
  {
    std::lock_guard lock(g_sinkMutex);
    sink = g_sink;
  }
  if (sink) {
    sink(level, text);
    return;
  }
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("orvel", LOG_PID, LOG_USER); });
  int severity = level - 1000;
  if (severity < LOG_EMERG || severity > LOG_DEBUG) severity = LOG_INFO;
  syslog(LOG_USER | severity, "%s", text.toUtf8().constData());
}

}  // namespace

void Syslog(int level, const QString& text) { WriteSyslog(level, text); }

void Syslog(int level, const std::exception_ptr& e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    const QStringList frames = Exceptions::StackTrace(ex);
    WriteSyslog(level, Exceptions::Message(ex) + QStringLiteral("\rstacktrace:\r  ") +
                           frames.join(QStringLiteral("\r  ")));
  } catch (...) {
    WriteSyslog(level, QStringLiteral("\rstacktrace:\r  "));
  }
}

void SetSyslogSink(SyslogSink sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

QString ExceptionText(const std::exception& e) {
  return QStringLiteral("Exception:") + Exceptions::FullTypeName(e) + QLatin1Char(';') +
         Exceptions::Message(e);
}

void LogError(const QString& sender, const QString& message) {
  WriteSyslog(1006, QStringLiteral("[err] sender=") + sender + QStringLiteral(",msg=") + message);
}

void LogError(const QString& sender, const std::exception& e) { LogError(sender, ExceptionText(e)); }

}  // namespace ErrMng
