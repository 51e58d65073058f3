/*
 * Mirrors a picture by two independent flags, which Make sets and the archive carries to a
 * repeated task.
 */
#include "picwindows/TPicEditReflect.h"

#include "messages/MC.h"

std::shared_ptr<TPicEditReflect> TPicEditReflect::Make(bool paramH, bool paramV) {
  auto task = MakeTask<TPicEditReflect>();
  task->ParamH = paramH;
  task->ParamV = paramV;
  return task;
}

void TPicEditReflect::Open() { SetTaskName(MC::Act_ReflectImg()); }

// With rows AB and CD, ParamH gives CD, AB; ParamV gives BA, DC; both give DC, BA. With neither
// flag the order stays as it was.
QImage TPicEditReflect::RunTask(const QImage& picture) {
  if (picture.isNull())
    return {};
  // Qt names the axis the pixels move along: reversing the rows is a vertical mirror.
  return picture.mirrored(ParamV, ParamH);
}

std::shared_ptr<Dictionary> TPicEditReflect::ArchiveTask() {
  auto dict = Dictionary::Create();
  dict->SetValue(Variant("ParamH"), Variant(ParamH));
  dict->SetValue(Variant("ParamV"), Variant(ParamV));
  return dict;
}

void TPicEditReflect::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  if (!dict)
    return;
  // A missing key turns its flag off, whatever it was before; a null dictionary leaves both flags
  // alone.
  ParamH = dict->Lookup(Variant("ParamH"), Variant(false)).ToBoolean();
  ParamV = dict->Lookup(Variant("ParamV"), Variant(false)).ToBoolean();
}
