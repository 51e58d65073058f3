#pragma once
// An inclusive range of integer positions, StartPos .. EndPos. Shared through std::shared_ptr.
#include "core/Coordinates.h"

#include <QString>
#include <cstdint>
#include <memory>

class MivoRange {
 public:
  MivoRange() = default;
  MivoRange(int64_t start, int64_t end) : StartPos(start), EndPos(end) {}
  // From the first position and the count of a window's range.
  explicit MivoRange(Coordinates::sRange range);

  int64_t Length() const { return EndPos - StartPos + 1; }
  // Moves EndPos so that the range holds `length` positions.
  void SetLength(int64_t length) { EndPos = StartPos + length - 1; }

  // True for this very object or equal ends; false for an absent range.
  bool Equals(const std::shared_ptr<MivoRange>& other) const;
  // True when other lies inside this range, and for an absent range.
  bool Content(const std::shared_ptr<MivoRange>& other) const;
  // "[Range start=3 ,end=7" (no closing bracket).
  QString ToString() const;
  std::shared_ptr<MivoRange> Clone() const;
  Coordinates::sRange Range() const { return {StartPos, Length()}; }

  int64_t StartPos = 0;
  int64_t EndPos = 0;
};
