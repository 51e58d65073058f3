#pragma once
// Applies a custom convolution filter (PictureFilter) to a picture in place and answers that
// same picture. The task keeps its own copy of the filter it is made with, so that a menu
// entry's filter is never stopped or advanced by a run; without one it gets the 3 x 3 identity
// kernel with weight 1. Its progress is the filter's (GetProgress); a cancel stops the filter at
// the start of its next row, leaving the picture as it was, with no result.
// ParamImg: the picture to filter; a run takes its input when it has none and lets go of it
// when it answers, so a cancelled run leaves it set. Without any picture the run ends with
// NoInput.
// Archive (class 2002): "Class:TPicEditFilter" = True and "ParamFilter", the filter's text form;
// a dictionary without the class entry changes nothing, a missing filter throws
// KeyNotFoundException.
// Made with MakeTask and set up (dialog, archive) on the main thread; RunTask runs on a worker.
#include "picedit/PictureFilter.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include <memory>

class TPicEditFilter : public PicEditTask {
 public:
  static constexpr int kClassId = 2002;

  explicit TPicEditFilter(QImage picture = {}, const std::shared_ptr<PictureFilter>& filter = nullptr);

  QString FullTypeName() const override { return QStringLiteral("TPicEditFilter"); }
  static const TaskParamTable<TPicEditFilter>& Params();

  int GetProgress() override;

  QImage ParamImg;
  std::shared_ptr<PictureFilter> ParamFilter;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  void TaskCanceled() override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
