#pragma once
// The first step of a picture job that writes over its file (a batch edit without a backup, a
// change of format in place): a picture whose file is damaged opens with only what the file
// holds, the rest plain, and writing that over the file would replace the user's picture with
// the plain part for good. So the job stops here, Failed with the decoder's reason, naming the
// file, and the file stays as it is; so it does when the check itself could not be made (told
// as such). Passes on what it receives otherwise.
// Made with MakeTask; RunTask runs on a worker.
#include "tasks/Task.h"

#include <filesystem>

class RefuseDamagedStep : public Task {
 public:
  explicit RefuseDamagedStep(std::filesystem::path file) : file_(std::move(file)) {}

  QString FullTypeName() const override { return QStringLiteral("RefuseDamagedStep"); }
  const std::filesystem::path& File() const { return file_; }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  const std::filesystem::path file_;
};
