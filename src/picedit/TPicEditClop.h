#pragma once
// Cuts a rectangle (ParamSel, in picture pixels) out of the picture it is handed: the result has
// the rectangle's size, the picture's format, colour space and resolution, and its part outside
// the picture is opaque white; the pixels inside keep their values. The rectangle is not
// fitted to the picture, so a batch cuts the same rectangle out of pictures of any size. The
// picture handed in is never changed (NOTAttachParam). No settings dialog.
// Without a picture the run ends NoInput; a rectangle without area fails ("選択範囲が見つかりません").
// Archive (under its name): the signature of the class and "ParamSel", the rectangle's 32 bytes
// (x, y, width, height, each 8 bytes little-endian). A "ParamSel" of another length leaves the
// rectangle as it is and writes a log row.
// Made with MakeTask on the main thread; RunTask runs on a worker and only reads ParamSel.
#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include "core/Coordinates.h"

class TPicEditClop : public PicEditTask, public NOTAttachParam {
 public:

  explicit TPicEditClop(const Coordinates::sRect& rect = {});

  QString FullTypeName() const override { return QStringLiteral("TPicEditClop"); }
  static const TaskParamTable<TPicEditClop>& Params();

  Coordinates::sRect ParamSel;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
