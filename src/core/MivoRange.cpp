/*
 * Builds an inclusive range from a start and a count, and compares, prints and copies ranges by
 * their two end positions.
 */
#include "core/MivoRange.h"

// StartPos must be set first because SetLength derives EndPos from it: start 5 with length 3 gives
// 5 to 7.
MivoRange::MivoRange(Coordinates::sRange range) : StartPos(range.start) { SetLength(range.length); }

bool MivoRange::Equals(const std::shared_ptr<MivoRange>& other) const {
  if (!other) return false;
  return other.get() == this || (StartPos == other->StartPos && EndPos == other->EndPos);
}

bool MivoRange::Content(const std::shared_ptr<MivoRange>& other) const {
  if (!other) return true;
  return StartPos <= other->StartPos && other->EndPos <= EndPos;
}

QString MivoRange::ToString() const {
  return QStringLiteral("[Range start=%1 ,end=%2").arg(StartPos).arg(EndPos);
}

std::shared_ptr<MivoRange> MivoRange::Clone() const { return std::make_shared<MivoRange>(StartPos, EndPos); }
