#pragma once
// A background task that copies a file to a backup beside it ("photo.jpg" -> "photo_old.jpg")
// before a batch edit overwrites the file. A backup already there with the same bytes counts as
// done; any other item of that name is kept and the backup takes the next free name. The
// result is the file itself, so the next task of the group edits it; a failure (the file missing,
// no free backup name, the copy failing) leaves the file untouched and stops the group, Failed
// with the file's name and the system's reason. A backup this run made is removed again when the
// edit it was made for does not land (TakeBack: its group stopped at a later member).
// Made with MakeTask; RunTask runs on a worker, the rest on the thread that makes or archives
// the task.
#include "tasks/Task.h"

#include <filesystem>
#include <mutex>

class TBackupFile : public Task {
 public:
  explicit TBackupFile(std::filesystem::path file = {});

  QString FullTypeName() const override { return QStringLiteral("TBackupFile"); }

  std::filesystem::path ParamF() const;
  void SetParamF(std::filesystem::path file);

  // Whether the second item already holds the first's content: both plain files (a link or a
  // folder never is), of equal length and equal bytes.
  static bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

  // Removes the backup this run made; one that was there before stays.
  void TakeBack() override;

 protected:
  void Open() override;
  // The parameter stands in for a nil or missing ParamF when it holds a file item.
  Variant RunTask(const Variant& param) override;
  // Nil without ParamF; else "Class:TBackupFile" and "ParamF" (the path's bytes).
  std::shared_ptr<Dictionary> ArchiveTask() override;
  // Only a dictionary marked "Class:TBackupFile" is read; without "ParamF" the file stays unset.
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  mutable std::mutex mutex_;  // guards paramF_ and made_
  std::filesystem::path paramF_;
  std::filesystem::path made_;  // the backup the run made
};
