#pragma once
// Helpers of the file-info script tests: a fixture file of known size and modification time,
// and compiling a source in one call.
#include "fileinfo/OrvelScriptFInfoCodeReader.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace ScriptTestSupport {

// 2024-03-05 12:00:00 UTC.
constexpr int64_t kMarch5Noon = 1709640000;

// A file of `size` bytes in folder, last modified at kMarch5Noon.
inline std::filesystem::path MakeFile(const std::filesystem::path& folder, const std::string& name, size_t size) {
  const std::filesystem::path file = folder / name;
  std::ofstream(file, std::ios::binary) << std::string(size, 'x');
  const timespec times[2] = {{kMarch5Noon, 0}, {kMarch5Noon, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  return file;
}

inline QByteArray Compile(const QString& source) {
  return OrvelScriptFInfoCodeReader(source).GetInterpretedSourceAsText();
}

}  // namespace ScriptTestSupport
