#pragma once
// The first step of a picture job: opens a picture file upright and hands the picture on, with
// the form of the file (PictureWithForm), read here with it, for the write at the end. Its
// file (ParamF) may be nil; a file item handed in by the step before stands in for a nil or
// missing ParamF and becomes it. Failures stop the job:
// Failed "ファイルが見つかりません" for no file or a missing one, Failed "ファイルの展開を実行できません"
// for a file that holds no picture that can be read; both name the file.
// Archive: "Class:TOpenImage" and "ParamF" (the path's bytes, "" for nil); reading an archive
// marked so but without "ParamF" throws KeyNotFoundException.
// Made with MakeTask; RunTask runs on a worker; ParamF may be read from any thread.
#include "tasks/Task.h"
#include "tasks/TaskParamTable.h"

#include <filesystem>
#include <mutex>

class TOpenImage : public Task {
 public:

  explicit TOpenImage(std::filesystem::path file = {});

  QString FullTypeName() const override { return QStringLiteral("TOpenImage"); }
  std::filesystem::path ParamF() const;
  // The archive's rows.
  static const TaskParamTable<TOpenImage>& Params();

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  void SetParamF(std::filesystem::path file);

  mutable std::mutex mutex_;  // guards paramF_
  std::filesystem::path paramF_;
};
