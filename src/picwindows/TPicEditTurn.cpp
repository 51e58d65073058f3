/*
 * Turns a picture by 90 degrees in the direction that Make sets or an archive restores.
 */
#include "picwindows/TPicEditTurn.h"

#include "messages/MC.h"

#include <QTransform>

std::shared_ptr<TPicEditTurn> TPicEditTurn::Make(bool clockwise) {
  auto task = MakeTask<TPicEditTurn>();
  task->ParamDirection = clockwise ? kClockwise : kAnticlockwise;
  return task;
}

void TPicEditTurn::Open() { SetTaskName(MC::Act_TurnImg()); }

QImage TPicEditTurn::RunTask(const QImage& picture) {
  if (picture.isNull())
    return {};
  // Qt's y axis points down, so a positive angle turns clockwise. Any value other than
  // kAnticlockwise does the same; either way 300 x 200 becomes 200 x 300.
  const qreal angle = ParamDirection == kAnticlockwise ? -90 : 90;
  return picture.transformed(QTransform().rotate(angle));
}

std::shared_ptr<Dictionary> TPicEditTurn::ArchiveTask() {
  auto dict = Dictionary::Create();
  dict->SetValue(Variant("ParamDirection"), Variant(ParamDirection));
  return dict;
}

void TPicEditTurn::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  // A missing key keeps the current direction.
  if (dict && dict->HasKey(Variant("ParamDirection")))
    ParamDirection = dict->Value(Variant("ParamDirection")).ToInt64();
}
