#pragma once
// The last step of a format conversion: removes the file in its old format once the picture has
// been written under its new name (the steps before it failing stops the job, so the old file
// stays whenever the new one was not written) and that new file, handed in by the save step,
// reads back whole through the program's own reader of its format: its picture decodes with
// every pixel and its metadata reads whole. A new file that does not ends the step Failed,
// naming the old file, which stays (Msg_Convert_NotReadBack, with the reader's words). Passes
// on what it receives. A folder is never removed. A file that is missing or cannot be removed
// ends it Failed, naming the file, with the system's reason.
// Made with MakeTask; RunTask runs on a worker.
#include "tasks/Task.h"

#include <filesystem>

class RemoveFileStep : public Task {
 public:
  explicit RemoveFileStep(std::filesystem::path file) : file_(std::move(file)) {}

  QString FullTypeName() const override { return QStringLiteral("RemoveFileStep"); }
  const std::filesystem::path& File() const { return file_; }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  const std::filesystem::path file_;
};
