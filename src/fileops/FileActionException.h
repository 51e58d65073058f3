#pragma once
// The refusal of a copy or move request that cannot be carried out (an item onto itself, a
// folder into its own inside, a folder onto a non-folder). Carries the code of the refusal and
// both items, so that the caller can name them in its message.
#include "core/Exceptions.h"

#include <filesystem>

class FileActionException : public RuntimeException {
 public:
  FileActionException(int errorCode, std::filesystem::path source, std::filesystem::path dest);
  QString FullTypeName() const override { return QStringLiteral("FileActionException"); }

  int ErrorCode() const { return errorCode_; }
  // The item that was to be copied or moved.
  const std::filesystem::path& Source() const { return source_; }
  // The destination item as the request resolved it; empty when there is none.
  const std::filesystem::path& Dest() const { return dest_; }

 private:
  int errorCode_ = 0;
  std::filesystem::path source_;
  std::filesystem::path dest_;
};
