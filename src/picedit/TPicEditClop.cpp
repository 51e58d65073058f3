#include "picedit/TPicEditClop.h"

#include "picedit/PicEditServices.h"

#include "core/LogMng.h"
#include "messages/MC.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>
#include <cstring>

const TaskParamTable<TPicEditClop>& TPicEditClop::Params() {
  static const TaskParamTable<TPicEditClop> table = [] {
    using Table = TaskParamTable<TPicEditClop>;
    Table rows(Table::Mark::Signed, QStringLiteral("TPicEditClop"));
    rows.Add("ParamSel", VarKind::Text, [](const TPicEditClop& task) { return Variant(Coordinates::ToBytes(task.ParamSel)); },
             [](TPicEditClop& task, const Variant& bytes) {
               if (!Coordinates::FromBytes(bytes.ToText(), task.ParamSel))
                 LogMng::AddToLog(QStringLiteral("TPicEditClop"),
                                  QStringLiteral("ParamSel of %1 bytes ignored").arg(bytes.ToText().size()));
             });
    return rows;
  }();
  return table;
}

TPicEditClop::TPicEditClop(const Coordinates::sRect& rect) : ParamSel(rect) {}

// Copies made through the archive show the title as well.
void TPicEditClop::Open() { SetTaskName(MC::Act_Clip()); }

QImage TPicEditClop::RunTask(const QImage& picture) {
  if (picture.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  const Coordinates::sRect sel = ParamSel;
  if (sel.w <= 0 || sel.h <= 0) {
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(MC::Msg_NotFound(), MC::SelectionArea())));
    return QImage();
  }
  // The allocator refuses sizes it cannot hold; its error ends the run as the base task's failure.
  // The cut keeps the picture's format, so its pixels keep their values (straight alpha, 16 bits).
  const QImage source = PicEditServices::WithWholePixels(picture);
  QImage result = PicEditServices::NewPictureLike(source, sel.w, sel.h);
  const QRect inside = QRect(0, 0, source.width(), source.height())
                           .intersected(QRect(int(std::clamp<int64_t>(sel.x, INT_MIN / 2, INT_MAX / 2)),
                                              int(std::clamp<int64_t>(sel.y, INT_MIN / 2, INT_MAX / 2)),
                                              int(sel.w), int(sel.h)));
  if (!inside.isEmpty()) {
    const qsizetype pixel = source.depth() / 8;
    const QPoint to(int(inside.x() - sel.x), int(inside.y() - sel.y));
    for (int y = 0; y < inside.height(); ++y)
      std::memcpy(result.scanLine(to.y() + y) + to.x() * pixel, source.constScanLine(inside.y() + y) + inside.x() * pixel,
                  size_t(inside.width() * pixel));
  }
  return result;
}

std::shared_ptr<Dictionary> TPicEditClop::ArchiveTask() { return Params().Write(*this); }

void TPicEditClop::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
