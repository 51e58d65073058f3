/*
 * Turns a picture by inverse lookup: a mapping built from the source size, the angle in radians
 * and the canvas flag fixes the result's size, then fills the result row by row from the source or
 * with the background colour. The dialog and the archive only set the parameters that the run
 * reads. One table drives both writing and reading the archive.
 */
#include "picedit/TPicEditRotate.h"

#include "picedit/PicEditServices.h"
#include "picedit/WinPicEdit_Turn.h"

#include "core/MPicMng.h"
#include "messages/MC.h"

// Built once, on the first call, then shared by all tasks. The row names are the archive's keys,
// so renaming one breaks the reading of archives already written.
const TaskParamTable<TPicEditRotate>& TPicEditRotate::Params() {
  static const TaskParamTable<TPicEditRotate> table = [] {
    using Table = TaskParamTable<TPicEditRotate>;
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TPicEditRotate"));
    rows.Add("ParamAngle", &TPicEditRotate::ParamAngle);
    rows.Add("ParamBGColor", &TPicEditRotate::ParamBGColor);
    rows.Add("ParamShouldResizeCanvas", &TPicEditRotate::ParamShouldResizeCanvas);
    // For readers of the archive; never read back.
    rows.Add("ArchiveInfoText", VarKind::Text, [](const TPicEditRotate&) { return Variant(MC::Act_RotateImg()); },
             nullptr);
    return rows;
  }();
  return table;
}

TPicEditRotate::TPicEditRotate(QImage picture, double angle, bool resizeCanvas, QColor background)
    : ParamImg(std::move(picture)),
      ParamAngle(angle),
      ParamShouldResizeCanvas(resizeCanvas),
      ParamBGColor(std::move(background)) {}

void TPicEditRotate::Open() { SetTaskName(MC::Act_RotateImg()); }

bool TPicEditRotate::SettingRequested(const QImage& picture) {
  WinPicEdit_Turn dialog;
  dialog.ParmPreviewPic = picture;
  dialog.exec();
  const std::shared_ptr<Dictionary> answer = dialog.GetSettingDict();
  // Without an OK this leaves before any parameter is touched, so the earlier settings stay.
  if (!answer || !answer->Value(Variant("UserSelectedOK")).ToBoolean()) return false;
  SetPreviewOfResult(dialog.GetPreviewOfResult());
  ParamAngle = answer->Value(Variant("R")).ToDouble();
  ParamShouldResizeCanvas = answer->Value(Variant("Resize")).ToBoolean();
  ParamBGColor = answer->Value(Variant("BackC")).ToQColor();
  return true;
}

QImage TPicEditRotate::RunTask(const QImage& picture) {
  if (ParamImg.isNull()) ParamImg = picture;
  if (ParamImg.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  SetTaskInfo(MC::Prepareing_r());
  QImage source = std::move(ParamImg);
  ParamImg = QImage();
  const PicEditServices::TurnMapping turn(source.width(), source.height(),
                                          PicEditServices::ChangeAngleToRadian(ParamAngle), ParamShouldResizeCanvas);
  QImage result = MPicMng::NewMPicture(turn.width, turn.height, 32, 1, 1);
  if (result.isNull()) {
    SetOutcome(TaskOutcome::Failed(QStringLiteral("OutOfMemoryException")));
    return QImage();
  }
  // Source and result now share one format, so a pixel's bits mean the same in both.
  source = source.convertToFormat(result.format());
  // Premultiplying scales the colour by its alpha: red 255 at alpha 128 becomes 128, while an
  // opaque colour stays as it is.
  const QRgb fill = qPremultiply(ParamBGColor.rgba());
  for (int y = 0; y < turn.height; ++y) {
    // The division is done in double, as whole numbers would give 0 for every row: row 50 of 200
    // reports 25.
    if (!Step(static_cast<int>(double(y) / turn.height * 100))) return QImage();
    turn.FillRow(source, y, reinterpret_cast<QRgb*>(result.scanLine(y)), fill);
  }
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  return result;
}

std::shared_ptr<Dictionary> TPicEditRotate::ArchiveTask() { return Params().Write(*this); }

void TPicEditRotate::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
