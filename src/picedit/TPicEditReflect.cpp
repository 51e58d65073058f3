#include "picedit/TPicEditReflect.h"

#include "picedit/PicEditServices.h"

#include "core/MPicMng.h"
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
  const int w = ParamImg.width(), h = ParamImg.height();
  const double total = (ParamH && ParamV ? 2.0 : 1.0) * w * h;
  SetTaskInfo(MC::Running_r());
  QImage result = MPicMng::NewMPicture(w, h, 32, 1, 1);
  if (result.isNull()) {
    SetOutcome(TaskOutcome::Failed(QStringLiteral("OutOfMemoryException")));
    return QImage();
  }
  const QImage source = ParamImg.convertToFormat(result.format());
  double done = 0;
  const size_t rowBytes = size_t(w) * sizeof(QRgb);
  if (ParamH) {
    for (int i = 0; i < h; ++i) {
      done += w;
      if (!Step(static_cast<int>(done / total * 100))) return QImage();
      std::memcpy(result.scanLine(i), source.constScanLine(h - 1 - i), rowBytes);
    }
  }
  if (ParamV) {
    // After the row pass the columns of its result are mirrored, so both flags give a half turn.
    const QImage columns = ParamH ? result.copy() : source;
    for (int j = 0; j < w; ++j) {
      done += h;
      if (!Step(static_cast<int>(done / total * 100))) return QImage();
      for (int y = 0; y < h; ++y)
        reinterpret_cast<QRgb*>(result.scanLine(y))[j] = reinterpret_cast<const QRgb*>(columns.constScanLine(y))[w - 1 - j];
    }
  }
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  ParamImg = QImage();
  return result;
}

std::shared_ptr<Dictionary> TPicEditReflect::ArchiveTask() { return Params().Write(*this); }

void TPicEditReflect::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
