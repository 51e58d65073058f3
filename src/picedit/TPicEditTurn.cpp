/*
 * Makes a quarter turn by copying whole pixels, so no value is blended or converted during the
 * copy. The run picks the pixel type by depth, and the template walks the source columns, writing
 * one result row for each. The direction decides which column comes first and whether it is read
 * downwards or upwards.
 */
#include "picedit/TPicEditTurn.h"

#include "picedit/PicEditServices.h"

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

// Source column j becomes result row j: the source is read down one column, the result written
// along one row. False when cancelled.
template <typename Pixel>
bool TPicEditTurn::TurnPixels(const QImage& source, QImage& result) {
  const int w = source.width(), h = source.height();
  const bool counterClockwise = ParamDirection == kCounterClockwise;
  // Counted in pixels, not bytes, and taken from the line length rather than the width, since rows
  // may be padded.
  const qsizetype stride = source.bytesPerLine() / qsizetype(sizeof(Pixel));
  const auto* pixels = reinterpret_cast<const Pixel*>(source.constBits());
  for (int j = 0; j < w; ++j) {
    if (!Step(static_cast<int>(double(j) / w * 100))) return false;
    auto* row = reinterpret_cast<Pixel*>(result.scanLine(j));
    if (counterClockwise) {
      // Starts at the top of the rightmost column and reads down: rows "abc", "def" become "cf",
      // "be", "ad".
      const Pixel* from = pixels + (w - 1 - j);
      for (int k = 0; k < h; ++k) row[k] = from[k * stride];
    } else {
      // Starts at the bottom of column j and reads up: rows "abc", "def" become "da", "eb", "fc".
      const Pixel* from = pixels + (h - 1) * stride + j;
      for (int k = 0; k < h; ++k) row[k] = from[-k * stride];
    }
  }
  return true;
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
  // The pixels move as they are, in the picture's own format: a turn changes no value.
  const QImage source = PicEditServices::WithWholePixels(ParamImg);
  const int w = source.width(), h = source.height();
  // Width and height swap places, so the result has w rows of h pixels, just what the loops in
  // TurnPixels write.
  QImage result = PicEditServices::NewPictureLike(source, h, w);
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_TurnImg()));
  const bool done = source.depth() == 64 ? TurnPixels<quint64>(source, result) : TurnPixels<quint32>(source, result);
  if (!done) return QImage();
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  // Reached only on success; a cancelled run returns earlier and keeps the picture for another
  // run.
  ParamImg = QImage();
  return result;
}

std::shared_ptr<Dictionary> TPicEditTurn::ArchiveTask() { return Params().Write(*this); }

void TPicEditTurn::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
