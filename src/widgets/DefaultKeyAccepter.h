#pragma once
// Marks the control of an EventProvideWindow that takes the keyboard focus when the window's
// background is clicked. No operations: a control derives from it and is found by
// dynamic_cast.
class DefaultKeyAccepter {
 public:
  virtual ~DefaultKeyAccepter() = 0;
};

inline DefaultKeyAccepter::~DefaultKeyAccepter() = default;
