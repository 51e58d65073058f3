#pragma once
// A quarter turn of a picture: ParamDirection 1 turns it counter-clockwise (the source's top-right
// pixel becomes the top-left one), any other value clockwise (the top-left pixel becomes the
// top-right one). The result keeps the picture's format, colour space and every pixel's value.
// The picture it is given is never changed (NOTAttachParam). No settings dialog.
// ParamImg: the picture to turn; a run without one takes its input and keeps it there until it
// succeeds. Without any picture the run ends NoInput, and Failed when the result cannot
// be made. A task made without arguments turns counter-clockwise.
// Archive (class 2006): "Class:TPicEditTurn" = True and "ParamDirection"; a dictionary without the
// class entry changes nothing, one without "ParamDirection" throws KeyNotFoundException.
// Made with MakeTask on the main thread; RunTask runs on a worker, which alone touches ParamImg
// while it runs.
#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include <cstdint>

class TPicEditTurn : public PicEditTask, public NOTAttachParam {
 public:
  static constexpr int kClassId = 2006;
  static constexpr int64_t kClockwise = 0;
  static constexpr int64_t kCounterClockwise = 1;

  explicit TPicEditTurn(QImage picture = {}, bool clockwise = false);

  QString FullTypeName() const override { return QStringLiteral("TPicEditTurn"); }
  int QuarterTurns() const override { return ParamDirection == kCounterClockwise ? 3 : 1; }
  static const TaskParamTable<TPicEditTurn>& Params();

  QImage ParamImg;
  int64_t ParamDirection = kCounterClockwise;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  template <typename Pixel>
  bool TurnPixels(const QImage& source, QImage& result);
};
