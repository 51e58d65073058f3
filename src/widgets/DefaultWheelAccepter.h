#pragma once
// Marks a scroll bar of an EventProvideWindow that the window's mouse wheel drives. No
// operations: a scroll bar derives from it and is found by dynamic_cast.
class DefaultWheelAccepter {
 public:
  virtual ~DefaultWheelAccepter() = 0;
};

inline DefaultWheelAccepter::~DefaultWheelAccepter() = default;
