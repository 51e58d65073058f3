#pragma once
// A mouse press as a control recorded it: where and when the button went down. Later pointer
// positions are tested against it: a double click, the start of a drag, any movement, a rest
// long enough to spring open what the pointer hovers over. Distances are per axis, never
// diagonal; every comparison is strict; the thresholds are fixed.
//
// A control makes a new record at each press (testing a double click on the previous one
// first). Main thread only.
#include <cstdint>

class ClickInfo {
 public:
  // Records the point (in the control's coordinates) and the time now.
  ClickInfo(int64_t x, int64_t y);
  virtual ~ClickInfo() = default;

  // Within 3 px on both axes and less than 300 ms after the record.
  bool IsDoubleClick(int64_t x, int64_t y) const;
  // More than 4 px on one axis; once the button has been held more than 250 ms, more than 2 px.
  bool IsDrag(int64_t x, int64_t y) const;
  // Whether (x, y) differs from the recorded point; moves the point there (not the time).
  bool IsMoved(int64_t x, int64_t y);
  // Whether the pointer has stayed within 1 px of the anchor for more than a second; any
  // larger move makes (x, y) and now the new anchor and answers false.
  bool IsSpring(int64_t x, int64_t y);

  int64_t X() const { return FX; }
  int64_t Y() const { return FY; }

 protected:
  int64_t FX = 0;
  int64_t FY = 0;
  // Microseconds on Clock, despite the name.
  double FTimeMS = 0;
};
