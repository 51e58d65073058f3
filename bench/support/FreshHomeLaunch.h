#pragma once
// The program launched as a first start would be: a fresh home (HOME and the XDG folders below
// it: no saved windows, no thumbnail cache), the offscreen platform, and the viewer's "picture
// shown" line on standard error (ORVEL_SHOWN_MARK), which the process's read channel reads.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace FreshHomeLaunch {

// Sets orvel up to be started in home (a folder that lives as long as the run).
inline void Prepare(QProcess& orvel, const QString& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
  orvel.setProcessEnvironment(environment);
  orvel.setStandardOutputFile(QProcess::nullDevice());
  orvel.setReadChannel(QProcess::StandardError);
}

}  // namespace FreshHomeLaunch
