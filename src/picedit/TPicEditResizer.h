#pragma once
// Resizes a picture by a PictureResizer rule (ParamResizer, never null; made without arguments
// the neutral rule, which keeps the size). The picture it is given is never changed
// (NOTAttachParam): the result is a new picture. The rule comes from the resize dialog.
// ParamImg: the picture to resize; a run without one takes its input and keeps it there after
// the run. Without any picture the run ends NoInput, and Failed when the rule's sizes
// are out of range or the result cannot be made (the rule logs why).
// Archive (class 2008): the signed dictionary "class:TPicEditResizer" = True, "Resizer" (the
// rule's own archive), and "ArchiveInfoText" for readers. A dictionary of another class, or one
// without a readable "Resizer", changes nothing and is logged.
// Made with MakeTask and set up (dialog, archive) on the main thread; RunTask runs on a worker,
// which alone touches ParamImg while it runs.
#include "picedit/NOTAttachParam.h"
#include "picedit/PictureResizer.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include <memory>

class PicEditSettingExecutable;

class TPicEditResizer : public PicEditTask, public NOTAttachParam {
 public:
  static constexpr int kClassId = 2008;

  explicit TPicEditResizer(QImage picture = {}, const PictureResizer& rule = PictureResizer());

  QString FullTypeName() const override { return QStringLiteral("TPicEditResizer"); }
  static const TaskParamTable<TPicEditResizer>& Params();

  QImage ParamImg;
  PictureResizer ParamResizer;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  // Shows the resize dialog on picture; after OK the task takes the rule the dialog answers.
  bool SettingRequested(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
  // The dialog SettingRequested shows (a test gives its own).
  virtual std::unique_ptr<PicEditSettingExecutable> NewSettingDialog();
};
