#pragma once
// A quarter turn of a picture: direction 0 clockwise, 1 anticlockwise (the new top row is the
// old right column read from top to bottom). No settings dialog. The least form the viewer
// needs until the picture editing brings its own; archived, so Copy repeats it.
#include "tasks/PicEditTask.h"

#include <cstdint>

class TPicEditTurn : public PicEditTask {
 public:
  static constexpr int64_t kClockwise = 0;
  static constexpr int64_t kAnticlockwise = 1;

  QString FullTypeName() const override { return QStringLiteral("TPicEditTurn"); }
  // A task of the registered class with that direction.
  static std::shared_ptr<TPicEditTurn> Make(bool clockwise);

  int64_t ParamDirection = kClockwise;

 protected:
  void Open() override;
  // The handed picture turned; null without one.
  QImage RunTask(const QImage& picture) override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
