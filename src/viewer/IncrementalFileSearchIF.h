#pragma once
// Marks the folder browser window's search field: the find command gives the focus to the
// first child widget of the window that implements it.
class IncrementalFileSearchIF {
 public:
  virtual ~IncrementalFileSearchIF() = default;

 protected:
  IncrementalFileSearchIF() = default;
};
