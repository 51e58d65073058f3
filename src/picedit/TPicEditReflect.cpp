#include "picedit/TPicEditReflect.h"

#include "picedit/PicEditServices.h"

#include "messages/MC.h"

#include <cstring>

const TaskParamTable<TPicEditReflect>& TPicEditReflect::Params() {
  static const TaskParamTable<TPicEditReflect> table = [] {
    using Table = TaskParamTable<TPicEditReflect>;
    Table rows(Table::Mark::ClassEntryRequired, QStringLiteral("TPicEditReflect"));
    rows.Add("ParamH", &TPicEditReflect::ParamH);
    rows.Add("ParamV", &TPicEditReflect::ParamV);
    // Tells a reader of the archive which mirror it is; never read back.
    rows.Add("ArchiveInfoText", VarKind::Text,
             [](const TPicEditReflect& task) { return Variant(task.ParamH ? MC::Act_ReflectY() : MC::Act_ReflectX()); },
             nullptr);
    return rows;
  }();
  return table;
}

// The row pass, then the column pass over its result. False when cancelled.
template <typename Pixel>
bool TPicEditReflect::MirrorPixels(const QImage& source, QImage& result) {
  const int w = source.width(), h = source.height();
  const double total = (ParamH && ParamV ? 2.0 : 1.0) * w * h;
  double done = 0;
  const size_t rowBytes = size_t(w) * sizeof(Pixel);
  if (ParamH) {
    for (int i = 0; i < h; ++i) {
      done += w;
      if (!Step(static_cast<int>(done / total * 100))) return false;
      std::memcpy(result.scanLine(i), source.constScanLine(h - 1 - i), rowBytes);
    }
  }
  if (ParamV) {
    // After the row pass the columns of its result are mirrored, so both flags give a half turn.
    const QImage columns = ParamH ? result.copy() : source;
    for (int j = 0; j < w; ++j) {
      done += h;
      if (!Step(static_cast<int>(done / total * 100))) return false;
      for (int y = 0; y < h; ++y)
        reinterpret_cast<Pixel*>(result.scanLine(y))[j] = reinterpret_cast<const Pixel*>(columns.constScanLine(y))[w - 1 - j];
    }
  }
  return true;
}

TPicEditReflect::TPicEditReflect(QImage picture, bool paramH, bool paramV)
    : ParamImg(std::move(picture)), ParamH(paramH), ParamV(paramV) {}

void TPicEditReflect::Open() { SetTaskName(MC::Act_ReflectImg()); }

bool TPicEditReflect::SettingRequested(const QImage& /*picture*/) { return true; }

QImage TPicEditReflect::RunTask(const QImage& picture) {
  if (ParamImg.isNull()) ParamImg = picture;
  if (ParamImg.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  if (!ParamH && !ParamV) return PicEditServices::CopyPicture(ParamImg);

  SetTaskInfo(MC::Prepareing_r());
  SetTaskInfo(MC::Running_r());
  // The pixels move as they are, in the picture's own format: a mirror changes no value.
  const QImage source = PicEditServices::WithWholePixels(ParamImg);
  QImage result = PicEditServices::NewPictureLike(source, source.width(), source.height());
  const bool done = source.depth() == 64 ? MirrorPixels<quint64>(source, result) : MirrorPixels<quint32>(source, result);
  if (!done) return QImage();
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  ParamImg = QImage();
  return result;
}

std::shared_ptr<Dictionary> TPicEditReflect::ArchiveTask() { return Params().Write(*this); }

void TPicEditReflect::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
