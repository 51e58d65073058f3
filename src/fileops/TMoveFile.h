#pragma once
// A background task that moves a file to a wished destination, taking the first free name
// beside it ("photo.jpg", then "photo_2.jpg", ...) at the time of the run; nothing is ever
// replaced. Across devices the file is copied whole before the source goes. The result is the
// item at its new place. A failure (the source missing, a destination without a parent folder
// ("/"), no free name, the move itself) ends it Failed with the source's name and the system's
// reason.
// Made with MakeTask; RunTask runs on a worker, the rest on the thread that makes or archives
// the task.
#include "tasks/Task.h"

#include <filesystem>
#include <mutex>

class TMoveFile : public Task {
 public:
  TMoveFile(std::filesystem::path source = {}, std::filesystem::path destination = {});

  QString FullTypeName() const override { return QStringLiteral("TMoveFile"); }

  std::filesystem::path ParamSource() const;
  std::filesystem::path ParamDest() const;
  void SetParamSource(std::filesystem::path source);
  void SetParamDest(std::filesystem::path destination);

 protected:
  void Open() override;
  // The parameter stands in for a nil or missing source when it holds a file item.
  Variant RunTask(const Variant& param) override;
  // "Class:TMoveFile", and "ParamSource" / "ParamDest" (the paths' bytes) for those set.
  std::shared_ptr<Dictionary> ArchiveTask() override;
  // Only a dictionary marked "Class:TMoveFile" is read; a missing key keeps its property.
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  mutable std::mutex mutex_;  // guards the two paths
  std::filesystem::path paramSource_;
  std::filesystem::path paramDest_;
};
