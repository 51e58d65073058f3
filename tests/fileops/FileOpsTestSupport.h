#pragma once
// Small file fixtures shared by the file operation tests.
#include "support/ImmutableFlag.h"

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

using TestSupport::ScopedLock;
using TestSupport::SetImmutable;

}  // namespace FileOpsTest
