#pragma once
// Small helpers for the platform-layer tests.
#include "support/SyslogCapture.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <mutex>
#include <string>

namespace OsbridgeTest {

// Collects system-log lines while alive.
using LogCapture = TestSupport::SyslogCapture;

// Creates a file holding `content` (parents included) and returns its path.
std::filesystem::path MakeFile(const std::filesystem::path& path, const std::string& content = {});

// Whether the folder's file system keeps user extended attributes.
bool SupportsUserXattrs(const std::filesystem::path& folder);

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value);
  ~ScopedEnv();

 private:
  QByteArray name_;
  QByteArray old_;
  bool hadOld_;
};

}  // namespace OsbridgeTest
