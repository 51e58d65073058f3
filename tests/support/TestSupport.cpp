#include "TestSupport.h"

#include <QFile>
#include <QtGlobal>

namespace TestSupport {

ScopedTempDir::ScopedTempDir(const char* envVar) {
  if (envVar) {
    envVar_ = envVar;
    hadOld_ = qEnvironmentVariableIsSet(envVar);
    oldValue_ = qgetenv(envVar);
    qputenv(envVar, QFile::encodeName(dir_.path()));
  }
}

ScopedTempDir::~ScopedTempDir() {
  // QTemporaryDir cannot remove names that are not valid UTF-8; remove by bytes first.
  std::error_code ignored;
  std::filesystem::remove_all(Path(), ignored);
  if (!envVar_.isEmpty()) {
    if (hadOld_)
      qputenv(envVar_.constData(), oldValue_);
    else
      qunsetenv(envVar_.constData());
  }
}

std::filesystem::path ScopedTempDir::Path() const {
  return std::filesystem::path(QFile::encodeName(dir_.path()).toStdString());
}

QByteArray Hex(const char* text) {
  QByteArray compact(text);
  compact.replace(' ', QByteArray());
  compact.replace('\n', QByteArray());
  return QByteArray::fromHex(compact);
}

}  // namespace TestSupport
