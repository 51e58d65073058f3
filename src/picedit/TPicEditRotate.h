#pragma once
// Turns a picture by any angle (ParamAngle, degrees, positive counter-clockwise on screen) about
// its centre pixel: each result pixel is the source pixel under it (nearest, no smoothing) or
// ParamBGColor. With ParamShouldResizeCanvas the canvas takes the turned picture's bounding box;
// without it the result keeps the source's size. The picture it is given is never changed
// (NOTAttachParam). Settings come from the rotate dialog; made without arguments the task turns by
// 30 degrees on opaque black, keeping the size.
// ParamImg: the picture to turn; a run takes its input when it has none and clears it at once, so
// after any run it is null. Without any picture the run ends NoInput, and Failed when
// the result cannot be made.
// Archive (class 2005): "Class:TPicEditRotate" = True, "ParamAngle", "ParamBGColor",
// "ParamShouldResizeCanvas", and "ArchiveInfoText" for readers; a dictionary without the class
// entry changes nothing, a missing parameter throws KeyNotFoundException.
// Made with MakeTask and set up (dialog, archive) on the main thread; RunTask runs on a worker,
// which alone touches ParamImg while it runs.
#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include <QColor>

class TPicEditRotate : public PicEditTask, public NOTAttachParam {
 public:
  static constexpr int kClassId = 2005;

  explicit TPicEditRotate(QImage picture = {}, double angle = 30.0, bool resizeCanvas = false,
                          QColor background = QColor(0, 0, 0));

  QString FullTypeName() const override { return QStringLiteral("TPicEditRotate"); }
  static const TaskParamTable<TPicEditRotate>& Params();

  QImage ParamImg;
  double ParamAngle = 30.0;
  bool ParamShouldResizeCanvas = false;
  QColor ParamBGColor;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
