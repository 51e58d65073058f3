#pragma once
// Small file fixtures shared by the file operation tests.
#include "core/TempFolderItem.h"
#include "support/ImmutableFlag.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace FileOpsTest {

inline void Touch(const std::filesystem::path& p, const std::string& content = "x") {
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string Content(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in a folder of what a killed copy left (part of a file, a folder's half-built tree) and
// of a running writer's temporary. Empty names when no ended process could be made.
struct CopyLeftovers {
  std::string partFile;
  std::string partTree;
  std::string running;
};
inline CopyLeftovers LeftoversOfAKilledCopy() {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  if (ended < 0) return {};
  ::waitpid(ended, nullptr, 0);
  TempFolderItem::Writer writer = TempFolderItem::Self();
  writer.pid = ended;
  const std::string mark = ".orvel-" + TempFolderItem::WriterMark(writer) + "_00000000deadbeef";
  return {mark + ".tmp", mark + ".copy", TempFolderItem::WriteTemporaryName(1)};
}

using TestSupport::ScopedLock;
using TestSupport::SetImmutable;

}  // namespace FileOpsTest
