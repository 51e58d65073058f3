#pragma once
// A mirror image of a picture: ParamH puts the rows in reverse order (the top row becomes the
// bottom row), ParamV the columns; both give a half turn, neither a plain copy. The result keeps
// the picture's format, colour space and every pixel's value. The picture it is given is never
// changed (NOTAttachParam). No settings dialog.
// ParamImg: the picture to mirror; a run without one takes its input and keeps it there until it
// succeeds, so a cancelled task run again works on the same picture. Without any picture the run
// ends NoInput, and Failed when the result cannot be made.
// Archive (class 2003): "Class:TPicEditReflect" = True, "ParamH", "ParamV", and "ArchiveInfoText"
// for readers; reading needs the class entry and both flags (KeyNotFoundException otherwise).
// Made with MakeTask on the main thread; RunTask runs on a worker, which alone touches ParamImg
// while it runs.
#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

class TPicEditReflect : public PicEditTask, public NOTAttachParam {
 public:
  static constexpr int kClassId = 2003;

  explicit TPicEditReflect(QImage picture = {}, bool paramH = false, bool paramV = false);

  QString FullTypeName() const override { return QStringLiteral("TPicEditReflect"); }
  static const TaskParamTable<TPicEditReflect>& Params();

  QImage ParamImg;
  bool ParamH = false;
  bool ParamV = false;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  template <typename Pixel>
  bool MirrorPixels(const QImage& source, QImage& result);
};
