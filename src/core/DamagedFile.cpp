#include "core/DamagedFile.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"

#include <QDateTime>

namespace fs = std::filesystem;

namespace DamagedFile {

fs::path CopyAside(const fs::path& file) {
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(file);
  if (!bytes) throw IOException(QStringLiteral("cannot read ") + TextFileIO::PathText(file));

  const std::string stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toStdString();
  const std::string base = file.filename().native() + ".damaged-" + stamp;
  for (int n = 1; n <= 1000; ++n) {
    const fs::path copy = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    if (TextFileIO::WriteNew(copy, *bytes)) return copy;
  }
  throw IOException(QStringLiteral("no free name to set aside ") + TextFileIO::PathText(file));
}

QString SetAside(const fs::path& file) {
  try {
    const fs::path copy = CopyAside(file);
    return TextFileIO::PathText(file) + QStringLiteral(" could not be read; kept as ") + TextFileIO::PathText(copy);
  } catch (const std::exception& e) {
    return TextFileIO::PathText(file) + QStringLiteral(" could not be read and was not set aside: ") +
           Exceptions::Message(e);
  }
}

}  // namespace DamagedFile
