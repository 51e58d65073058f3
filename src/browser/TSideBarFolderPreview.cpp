/*
 * Draws a folder's contact sheet as a task: a header with icon and count, then as many of the
 * first items as fit in whole cells. The constructor captures the view's size and the inputs, and
 * RunTask lays the cells out with SheetFor, draws in points on a picture sized in pixels, and
 * hands it over through ParamOutput.
 */
#include "browser/TSideBarFolderPreview.h"

#include "core/ErrMng.h"
#include "core/Graphics.h"
#include "core/MPicMng.h"
#include "fileops/OrvelFileViewSettings.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "panels/OrvelFileViewCell.h"
#include "themes/OrvelStyleGraphics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Above the cells: the folder's icon and its item count.
constexpr int64_t kHeaderHeight = 50;
constexpr int kFolderIconSide = 32;

}  // namespace

TSideBarFolderPreview::TSideBarFolderPreview(std::shared_ptr<OrvelFolder> folder, SideFilePreview* view,
                                             std::shared_ptr<OrvelStyleGraphics> sg)
    : ParamOutput(folder ? view : nullptr) {
  SetTelling(Telling::Quiet);  // a preview: its failure is the preview not shown
  // ParamOutput gets a null view when the folder is missing, so this one test covers both inputs.
  if (!ParamOutput.IsSet()) return;
  valid_ = true;
  ParamOF = std::move(folder);
  ParamSG = std::move(sg);
}

void TSideBarFolderPreview::Open() {
  if (!valid_) return;
  SetTaskName(MC::Act_CreateFolderPreview());
  SetTaskInfo(MC::Waiting_r());
}

TSideBarFolderPreview::Sheet TSideBarFolderPreview::SheetFor(int64_t width, int64_t height) {
  // Counted with the stride, so that every counted cell fits whole: n cells span 90n - 10.
  Sheet sheet;
  sheet.columns = std::max<int64_t>(0, width / kCellStride);
  sheet.rows = std::max<int64_t>(0, (height - kHeaderHeight) / kCellStride);
  const auto span = [](int64_t n) { return kCellStride * n - (kCellStride - kCellSide); };
  // A view of 200 x 250 holds 2 columns and 2 rows, each spanning 170, so the cells start at (15,
  // 60). At the least height for n rows, 50 + 90n, they start at 50, right below the header.
  sheet.origin.x = int64_t(std::trunc(double(width - span(sheet.columns)) * 0.5));
  sheet.origin.y = int64_t(std::trunc(double(height - span(sheet.rows)) * 0.5 + 20));
  return sheet;
}

Variant TSideBarFolderPreview::RunTask(const Variant&) {
  try {
    // Made here: the settings read the screen's scale from the main thread's cache.
    const OrvelFileViewSettings settings(kCellSide, kCellSide, 60);
    if (!ParamOF || !ParamOutput.IsSet()) return {};
    SetTaskInfo(MC::Prepareing_r());
    const Sheet sheet = SheetFor(ParamOutput.OutWidth, ParamOutput.OutHeight);
    const int64_t count = ParamOF->Count();
    // A view too small for a column or a row gives n = 0, so the loop below, which divides by n
    // and by sheet.columns, does not run.
    const int64_t n = std::min(count, sheet.columns * sheet.rows);

    const int64_t w = ParamOutput.PixelWidth(), h = ParamOutput.PixelHeight();
    QImage picture = MPicMng::NewMPicture(w, h, 32, 1, 1);
    QPainter g(&picture);
    // Filled before the scaling, because w and h are in pixels.
    if (ParamSG) ParamSG->FillRect(g, 0, 0, w, h);
    g.scale(ParamOutput.OutScaleFactor, ParamOutput.OutScaleFactor);  // points from here on
    {
      Graphics graphics(g);
      ParamOF->PlotIcon(graphics, 10, 10, kFolderIconSide, 0);
    }
    if (ParamSG)
      ParamSG->DrawString(g, MC::FillMsg(MC::NItems(), QString::number(count)), 50, 30, 0, false);

    SetTaskInfo(MC::Loading_r());
    for (int64_t i = 1; i <= n; ++i) {
      SetProgress(int(i * 100 / n));
      const std::shared_ptr<OrvelFile> item = ParamOF->GetContentsAtNum(i);
      // A null item leaves its cell blank; the later ones keep their places.
      if (!item) continue;
      // The item number starts at 1: with 2 columns, item 3 lands in column 0 of row 1.
      const int64_t column = (i - 1) % sheet.columns, row = (i - 1) / sheet.columns;
      OrvelFileView::PlotImgView(settings, g, *item, column * kCellStride + sheet.origin.x,
                                 row * kCellStride + sheet.origin.y, true);
    }
    // Painting must end before the picture is handed to another thread.
    g.end();
    ParamOutput.Deliver(picture);
    SetProgress(100);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("TSideBarFolderPreview"), ErrMng::ExceptionText(std::current_exception()));
    // Drops the pending call, so after a failure ahead of Deliver the view keeps its placeholder.
    ParamOutput.Release();
    SetOutcome(TaskOutcome::Failed(std::current_exception()));
  }
  return {};
}
