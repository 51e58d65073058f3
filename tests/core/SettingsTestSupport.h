#pragma once
// Fixtures of the settings-file tests: file bytes, the copies set aside beside a file, the log
// rows of a scope, and real I/O failures made with resource limits.
#include "support/LoggedRows.h"
#include "support/ResourceLimits.h"
#include "core/LogMng.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace SettingsTest {

inline QByteArray ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return QByteArray::fromStdString(bytes);
}

inline void WriteBytes(const std::filesystem::path& path, const QByteArray& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), bytes.size());
}

// Names in folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The copies of file set aside in its folder.
inline std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> copies;
  const std::string prefix = file.filename().native() + ".damaged-";
  for (const std::string& name : Names(file.parent_path()))
    if (name.rfind(prefix, 0) == 0) copies.push_back(file.parent_path() / name);
  return copies;
}

using TestSupport::LoggedRows;

using TestSupport::ScopedFileSizeLimit;
using TestSupport::ScopedLimit;

// Opening any file fails with EMFILE: the limit sits at the lowest free descriptor.
class ScopedNoFreeDescriptor {
 public:
  ScopedNoFreeDescriptor() : limit_(RLIMIT_NOFILE, LowestFree()) {}

 private:
  static rlim_t LowestFree() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return static_cast<rlim_t>(fd);
  }
  ScopedLimit limit_;
};

}  // namespace SettingsTest
