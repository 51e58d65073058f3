#include "picedit/TPicEditTurn.h"

#include "core/MPicMng.h"
#include "messages/MC.h"

const TaskParamTable<TPicEditTurn>& TPicEditTurn::Params() {
  static const TaskParamTable<TPicEditTurn> table = [] {
    using Table = TaskParamTable<TPicEditTurn>;
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TPicEditTurn"));
    rows.Add("ParamDirection", &TPicEditTurn::ParamDirection);
    return rows;
  }();
  return table;
}

TPicEditTurn::TPicEditTurn(QImage picture, bool clockwise)
    : ParamImg(std::move(picture)), ParamDirection(clockwise ? kClockwise : kCounterClockwise) {}

void TPicEditTurn::Open() { SetTaskName(MC::Act_TurnImg()); }

bool TPicEditTurn::SettingRequested(const QImage& /*picture*/) { return true; }

QImage TPicEditTurn::RunTask(const QImage& picture) {
  if (ParamImg.isNull()) ParamImg = picture;
  if (ParamImg.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  SetTaskInfo(MC::Prepareing_r());
  const int w = ParamImg.width(), h = ParamImg.height();
  QImage result = MPicMng::NewMPicture(h, w, 32, 1, 1);
  if (result.isNull()) {
    SetOutcome(TaskOutcome::Failed(QStringLiteral("OutOfMemoryException")));
    return QImage();
  }
  const QImage source = ParamImg.convertToFormat(result.format());
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_TurnImg()));
  const bool counterClockwise = ParamDirection == kCounterClockwise;
  // Source column j becomes result row j: the source is read down one column, the result written
  // along one row.
  const qsizetype stride = source.bytesPerLine() / qsizetype(sizeof(QRgb));
  const auto* pixels = reinterpret_cast<const QRgb*>(source.constBits());
  for (int j = 0; j < w; ++j) {
    if (!Step(static_cast<int>(double(j) / w * 100))) return QImage();
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(j));
    if (counterClockwise) {
      const QRgb* from = pixels + (w - 1 - j);
      for (int k = 0; k < h; ++k) row[k] = from[k * stride];
    } else {
      const QRgb* from = pixels + (h - 1) * stride + j;
      for (int k = 0; k < h; ++k) row[k] = from[-k * stride];
    }
  }
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  ParamImg = QImage();
  return result;
}

std::shared_ptr<Dictionary> TPicEditTurn::ArchiveTask() { return Params().Write(*this); }

void TPicEditTurn::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
