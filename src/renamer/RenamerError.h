#pragma once
// One diagnostic of the batch renamer: a severity type, a position and a message. Types: 0
// notice, 1 information, 2 warning, 3 error (an error keeps its file from being renamed). The
// position is a code-point index into the script for the compiler's syntax diagnostics and 0
// for every other one. A value that never changes after construction; any thread.
#include <QString>
#include <cstdint>

class RenamerError {
 public:
  RenamerError(int64_t type, int64_t position, const QString& msg)
      : PrType(type), PrPos(position), PrMsg(msg) {}

  const QString& Msg() const { return PrMsg; }
  int64_t Position() const { return PrPos; }
  int64_t Type() const { return PrType; }

  bool operator==(const RenamerError&) const = default;

 private:
  int64_t PrType;
  int64_t PrPos;
  QString PrMsg;
};
