#pragma once
// The step of a picture job that opens a picture file and hands the picture, with the form of
// its file read with it (PictureWithForm), to the next step,
// until the picture editing brings its own. Uses its file, or the file handed in by the step
// before it when its own is nil or missing. A missing file, or one that holds no picture that
// can be read, stops the job Failed, naming the file.
// Made with MakeTask; RunTask runs on a worker.
#include "tasks/Task.h"

#include <filesystem>

class OpenImageStep : public Task {
 public:
  explicit OpenImageStep(std::filesystem::path file = {}) : file_(std::move(file)) {}

  QString FullTypeName() const override { return QStringLiteral("OpenImageStep"); }
  // The file as made; the run does not change it.
  const std::filesystem::path& File() const { return file_; }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  const std::filesystem::path file_;
};
