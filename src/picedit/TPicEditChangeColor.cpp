/*
 * Recolours a picture pixel by pixel, by hue, saturation and brightness or by red, green and blue,
 * as one step of a job. ParamColorMode decides which three of the six parameters count; they come
 * from the constructor, from the settings dialog or from an archive through the table in Params.
 * RunTask then works on ParamTargetImg, row by row, and hands the result on. The dialog sees only
 * a reduced copy, so choosing settings does not alter the picture itself.
 */
#include "picedit/TPicEditChangeColor.h"

#include "picedit/PicEditServices.h"
#include "picedit/PictureResizer.h"
#include "picedit/WinPicEdit_HSV_IF.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "messages/MC.h"

#include <exception>
#include <utility>

const TaskParamTable<TPicEditChangeColor>& TPicEditChangeColor::Params() {
  // Built once, at the first call, and shared by every task; C++ makes this initialisation safe
  // between threads. Writing and reading an archive both go through these rows.
  static const TaskParamTable<TPicEditChangeColor> table = [] {
    using Table = TaskParamTable<TPicEditChangeColor>;
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TPicEditChangeColor"));
    rows.Add("ParamR", &TPicEditChangeColor::ParamR);
    rows.Add("ParamG", &TPicEditChangeColor::ParamG);
    rows.Add("ParamB", &TPicEditChangeColor::ParamB);
    rows.Add("ParamH", &TPicEditChangeColor::ParamH);
    rows.Add("ParamS", &TPicEditChangeColor::ParamS);
    rows.Add("ParamV", &TPicEditChangeColor::ParamV);
    rows.Add("ParamColorMode", &TPicEditChangeColor::ParamColorMode);
    // For readers of the archive; never read back.
    rows.Add("ArchiveInfoText", VarKind::Text,
             [](const TPicEditChangeColor& task) { return Variant(task.ArchiveInfoText().toUtf8()); }, nullptr);
    return rows;
  }();
  return table;
}

TPicEditChangeColor::TPicEditChangeColor(QImage picture, int64_t colorMode, double a, double b, double c)
    : ParamTargetImg(std::move(picture)), ParamColorMode(colorMode) {
  // The references pick the three parameters that a, b and c are stored in: kHSV fills H, S and V,
  // any other mode fills R, G and B. The other three keep their defaults.
  double& first = colorMode == kHSV ? ParamH : ParamR;
  double& second = colorMode == kHSV ? ParamS : ParamG;
  double& third = colorMode == kHSV ? ParamV : ParamB;
  first = a;
  second = b;
  third = c;
}

void TPicEditChangeColor::Open() { SetTaskName(MC::Act_AdjustColor()); }

QString TPicEditChangeColor::ArchiveInfoText() const {
  if (ParamColorMode != kHSV) {
    auto plain = [](double value) { return Variant(value).ToString(); };
    return MC::R_c() + plain(ParamR) + QLatin1Char(' ') + MC::G_c() + plain(ParamG) + QLatin1Char(' ') + MC::B_c() +
           plain(ParamB);
  }
  auto short1 = [](double value) { return Numbers::Format(value, QStringLiteral("###.#")); };
  return MC::Hue_c() + short1(ParamH) + QLatin1Char(' ') + MC::Sat_c() + short1(ParamS) + QLatin1Char(' ') +
         MC::Bright_c() + short1(ParamV);
}

// Shows the dialog and takes over its answer; true means the user confirmed. Without a picture, a
// dialog, an answer or an OK it returns false before any parameter is changed.
bool TPicEditChangeColor::SettingRequested(const QImage& picture) {
  try {
    if (picture.isNull()) return false;
    // The dialog previews on a copy small enough to recolour at every slider move.
    const QImage reduced = PictureResizer::CreateMaxPixelResizer(200, 190, true).Resize(picture);
    if (reduced.isNull()) return false;
    std::unique_ptr<WinPicEdit_HSV_IF> dialog = WinPicEdit_HSV_IF::Make(nullptr);
    if (!dialog) return false;
    dialog->ShowWithPreviwPicture(reduced, nullptr);
    const std::shared_ptr<Dictionary> answer = dialog->GetSettingDict();
    dialog->CloseSetting();
    if (!answer || !answer->Value(Variant("UserSelectedOK")).ToBoolean()) return false;
    if (!answer->HasKey(Variant("AnsExchangeType"))) return false;
    const QString type = answer->Value(Variant("AnsExchangeType")).ToString();
    if (type == QStringLiteral("HSV")) {
      // The dialog's H, S and V are divided by 100 before they are stored, so 150 becomes 1.5; the
      // RGB values below are stored as they come.
      ParamH = answer->Value(Variant("H")).ToDouble() / 100;
      ParamS = answer->Value(Variant("S")).ToDouble() / 100;
      ParamV = answer->Value(Variant("V")).ToDouble() / 100;
      // Set after the three values, so an answer that fails to be read leaves the mode as it was.
      ParamColorMode = kHSV;
    } else if (type == QStringLiteral("RGB")) {
      ParamR = answer->Value(Variant("R")).ToDouble();
      ParamG = answer->Value(Variant("G")).ToDouble();
      ParamB = answer->Value(Variant("B")).ToDouble();
      ParamColorMode = kRGB;
    }
    SetPreviewOfResult(reduced);
    return true;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("TPicEditChangeColorHSV"), QStringLiteral("ERROR@Setting: ") + ErrMng::ExceptionText(e));
    return false;
  }
}

QImage TPicEditChangeColor::RunTask(const QImage& picture) {
  // A picture given to the constructor takes precedence over the one handed in by the job.
  if (ParamTargetImg.isNull()) ParamTargetImg = picture;
  if (ParamTargetImg.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  // Any other mode skips the loop and passes the picture on unchanged.
  if (ParamColorMode == kHSV || ParamColorMode == kRGB) {
    SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(),
                            ParamColorMode == kHSV ? MC::Act_AdjustColorHSV() : MC::Act_AdjustColorRGB()));
    // Premultiplied pixels are read back to their colours; the written ones are opaque, the same
    // in either form.
    if (ParamTargetImg.format() != QImage::Format_ARGB32_Premultiplied &&
        ParamTargetImg.format() != QImage::Format_ARGB32 && ParamTargetImg.format() != QImage::Format_RGB32)
      ParamTargetImg = ParamTargetImg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Read after the conversion above, since that can change the format. A wrong answer here would
    // feed colours already multiplied by alpha into the colour change.
    const bool premultiplied = ParamTargetImg.format() == QImage::Format_ARGB32_Premultiplied;
    const int height = ParamTargetImg.height();
    const int width = ParamTargetImg.width();
    const auto hue = ParamH;
    const auto saturation = static_cast<float>(ParamS);
    const auto value = static_cast<float>(ParamV);
    for (int y = 0; y < height; ++y) {
      // QImage shares its pixels between copies; the non-const scanLine detaches first, so the
      // caller's picture keeps its colours while this one is overwritten.
      auto* row = reinterpret_cast<QRgb*>(ParamTargetImg.scanLine(y));
      for (int x = 0; x < width; ++x) {
        const QRgb pixel = premultiplied ? qUnpremultiply(row[x]) : row[x];
        row[x] = ParamColorMode == kHSV ? PicEditServices::HSVChangedPixel(pixel, hue, saturation, value)
                                        : PicEditServices::RGBChangedPixel(pixel, ParamR, ParamG, ParamB);
      }
      // Counting y + 1 lets the last row report 100, and the division in double keeps the
      // fraction: row 149 of 300 gives 50. When Step answers false the run ends with a null
      // picture, not a half-coloured one.
      if (!Step(static_cast<int>(double(y + 1) / height * 100))) {
        SetTaskInfo(MC::Aborted());
        return QImage();
      }
    }
  }
  SetTaskInfo(MC::Finished());
  SetProgress(100);
  // Hands the result on and empties the member, so that a later run takes its own input instead of
  // recolouring this result again.
  return std::exchange(ParamTargetImg, QImage());
}

// Changes only the message; the loop in RunTask ends when Step returns false.
void TPicEditChangeColor::TaskCanceled() { SetTaskInfo(MC::Msg_Task_WaitForStop_r()); }

std::shared_ptr<Dictionary> TPicEditChangeColor::ArchiveTask() { return Params().Write(*this); }

void TPicEditChangeColor::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
