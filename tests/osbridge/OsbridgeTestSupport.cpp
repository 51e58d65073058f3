/*
 * Writes test files, probes a folder for extended attributes and swaps environment variables for
 * the length of a scope.
 */
#include "OsbridgeTestSupport.h"

#include "core/ErrMng.h"

#include <sys/xattr.h>

#include <fstream>

namespace OsbridgeTest {

std::filesystem::path MakeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

bool SupportsUserXattrs(const std::filesystem::path& folder) {
  const auto probe = MakeFile(folder / ".xattr-probe");
  const bool ok = setxattr(probe.c_str(), "user.orvel.probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), old_(qgetenv(name)), hadOld_(qEnvironmentVariableIsSet(name)) {
  qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
  // qgetenv gives an empty array both for an unset variable and for an empty one, so only hadOld_
  // tells whether to restore a value or remove the variable.
  if (hadOld_)
    qputenv(name_.constData(), old_);
  else
    qunsetenv(name_.constData());
}

}  // namespace OsbridgeTest
