#pragma once
// A mirror image of a picture: ParamH reverses the order of the rows (the top row becomes the
// bottom row), ParamV the order of the columns; both give a half turn. No settings dialog. The
// least form the viewer needs until the picture editing brings its own; archived, so Copy
// repeats it.
#include "tasks/PicEditTask.h"

class TPicEditReflect : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("TPicEditReflect"); }
  // A task of the registered class with those flags.
  static std::shared_ptr<TPicEditReflect> Make(bool paramH, bool paramV);

  bool ParamH = false;
  bool ParamV = false;

 protected:
  void Open() override;
  // The handed picture mirrored; null without one.
  QImage RunTask(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
