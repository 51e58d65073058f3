#pragma once
// The step of a picture job that hands on an exact copy of the picture it is given, so that an
// edit changing its picture in place leaves the original (a clipboard's picture) untouched.
//   nil in: nil out, done (the next edit reports the missing picture);
//   Failed with the reason when the copy could not be made (told by whoever runs the job).
// Made with MakeTask; RunTask runs on a worker and touches only the task's fields.
#include "tasks/Task.h"

class TCopyPicture : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("TCopyPicture"); }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
};
