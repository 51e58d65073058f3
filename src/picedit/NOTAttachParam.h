#pragma once
// The mark of an edit task that leaves the picture it is given untouched and answers a new one.
// A job that must keep its input picture (the clipboard's) puts a copying step (TCopyPicture)
// before edits without this mark, which change their input in place. A mark only: ask for it
// with dynamic_cast. Any thread.
class NOTAttachParam {
 public:
  virtual ~NOTAttachParam() = 0;

 protected:
  NOTAttachParam() = default;
};

inline NOTAttachParam::~NOTAttachParam() = default;
