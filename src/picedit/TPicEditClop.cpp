#include "picedit/TPicEditClop.h"

#include "picedit/PicEditServices.h"

#include "core/LogMng.h"
#include "messages/MC.h"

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
  return PicEditServices::CutOut(picture, sel);
}

std::shared_ptr<Dictionary> TPicEditClop::ArchiveTask() { return Params().Write(*this); }

void TPicEditClop::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
