#pragma once
// Changes the colours of a picture pixel by pixel, in place, and answers that same picture:
// ParamColorMode 0 shifts the hue by ParamH turns (wrapped) and scales saturation by ParamS and
// value by ParamV (each kept within 0..1); mode 1 adds ParamR, ParamG, ParamB to the channels
// (each sum truncated toward zero, kept within 0..255); any other mode leaves the picture as it
// is. Pixels come out opaque. Progress is reported after every row, and a cancel stops at the
// end of the current row with no result (the rows done stay changed).
// ParamTargetImg: the picture to change; a run takes its input when it has none and lets go of it
// when it finishes, so a cancelled run leaves it set. Without any picture the run ends with
// NoInput.
// Made without arguments the task is in HSV mode with both factors 0: it makes a picture black
// until the dialog or an archive gives it settings.
// Archive (class 2000): "Class:TPicEditChangeColor" = True, "ParamR", "ParamG", "ParamB",
// "ParamH", "ParamS", "ParamV", "ParamColorMode", and "ArchiveInfoText" for readers; a
// dictionary without the class entry changes nothing, a missing parameter throws
// KeyNotFoundException.
// Made with MakeTask and set up (dialog, archive) on the main thread; RunTask runs on a worker,
// which alone touches ParamTargetImg while it runs.
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include <cstdint>

class TPicEditChangeColor : public PicEditTask {
 public:
  static constexpr int kClassId = 2000;
  static constexpr int64_t kHSV = 0;
  static constexpr int64_t kRGB = 1;

  // With colorMode 0, a, b and c are H, S and V; with any other mode R, G and B.
  explicit TPicEditChangeColor(QImage picture = {}, int64_t colorMode = kHSV, double a = 0, double b = 0,
                               double c = 0);

  QString FullTypeName() const override { return QStringLiteral("TPicEditChangeColor"); }
  static const TaskParamTable<TPicEditChangeColor>& Params();
  // The readable line the archive carries: "R：-20 G：0 B：15" or "色相：.3 彩度：1.2 明度：1".
  QString ArchiveInfoText() const;

  QImage ParamTargetImg;
  double ParamH = 0;
  double ParamS = 0;
  double ParamV = 0;
  double ParamR = 0;
  double ParamG = 0;
  double ParamB = 0;
  int64_t ParamColorMode = kHSV;

 protected:
  void Open() override;
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  void TaskCanceled() override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;
};
