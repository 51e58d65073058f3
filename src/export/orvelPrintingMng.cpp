/*
 * Prints through a PageGraphics that the platform's print dialog hands back. The commands share
 * one optional page setup, held in a static: the setup dialog replaces or clears it, and the print
 * dialog starts from it. The contact sheet derives a grid from the page size and the smallest cell
 * for the icon size, then paints file cells slot by slot. The layout window and the single picture
 * leave their drawing to other classes.
 */
#include "export/orvelPrintingMng.h"

#include "export/PageGraphics.h"
#include "export/PicturePagePrinter.h"
#include "export/WinOrvelPrinting.h"

#include "files/FList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "fileops/OrvelFileViewSettings.h"
#include "panels/GridRect.h"
#include "panels/OrvelFileViewCell.h"

#include <cmath>

namespace orvelPrintingMng {
namespace {

// A reference to a static, so callers fill and clear the one shared setup through it.
std::optional<QPageLayout>& PS() {
  static std::optional<QPageLayout> setup;
  return setup;
}

}  // namespace

bool OpenPrinterSetup() {
  if (!PS()) PS() = PrintPlatform::DefaultPageSetup();
  QPageLayout layout = *PS();
  const bool confirmed = PrintPlatform::PageSetupDialog(layout, nullptr);
  if (confirmed) {
    PS() = layout;
  } else {
    PS().reset();
  }
  return confirmed;
}

std::optional<QPageLayout> GetPrinterSetup() {
  if (!PS()) OpenPrinterSetup();
  return PS();
}

std::shared_ptr<PageGraphics> GetPrinter() {
  return PrintPlatform::OpenPrinterDialog(PS() ? &*PS() : nullptr, nullptr);
}

void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize) {
  if (!PS()) PS() = PrintPlatform::DefaultPageSetup();
  if (!folder) return;
  const int64_t count = folder->Count();
  if (count == 0) return;
  const std::shared_ptr<PageGraphics> g = GetPrinter();
  if (!g) return;

  OrvelFileViewSettings layout(1, 1, iconSize);
  // The cast drops the fraction: a page 1000 wide and cells at least 150 wide give 6 columns.
  const int64_t columns = static_cast<int64_t>(g->Width() / static_cast<double>(OrvelFileView::MinWidth(layout)));
  const int64_t rows = static_cast<int64_t>(g->Height() / static_cast<double>(OrvelFileView::MinHeight(layout)));
  // Not even one cell fits across or down the page: nothing to print, and no job.
  if (columns < 1 || rows < 1) return;
  // Shares the leftover space among the cells: 1000 over 6 columns makes each 166 wide.
  layout.Width = static_cast<int64_t>(g->Width() / static_cast<double>(columns));
  layout.Height = static_cast<int64_t>(g->Height() / static_cast<double>(rows));
  const int64_t perPage = columns * rows;
  // Rounds up: 25 items at 12 per page give (25 + 11) / 12 = 3 pages.
  const int64_t pageCount = (count + perPage - 1) / perPage;
  const int64_t first = std::max<int64_t>(1, g->FirstPage());
  const int64_t last = g->LastPage() < 1 ? pageCount : g->LastPage();
  const GridRect grid(static_cast<int64_t>(g->Width()), static_cast<int64_t>(g->Height()), columns, rows, 0);

  // Holds the number of the item before the next one; items count from 1. Starting at page 3 with
  // 12 per page gives 24, and the first ++n makes it 25.
  int64_t n = perPage * (first - 1);
  bool drawnPage = false;
  for (int64_t page = first; page <= last; ++page) {
    for (int64_t cell = 0; cell < perPage; ++cell) {
      if (++n > count) return;
      // A page is ended only when another one follows it, so no blank sheet trails the last.
      if (cell == 0 && drawnPage) g->NextPage();
      drawnPage = true;
      const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(n);
      // A null item leaves its slot blank, because n and cell have both moved on already.
      if (!item) continue;
      const Coordinates::sRect rect = grid.CellRect(cell);
      // Paper shows the items, not what the window has selected.
      OrvelFileView::PlotImgView(layout, g->Painter(), *item, rect.x, rect.y, false,
                                 OrvelFileView::SelectionLook::Plain);
    }
  }
}

WinOrvelPrinting* PrintImgFiles(const FList& files) {
  if (files.Count() == 0) return nullptr;
  if (!PS() && !OpenPrinterSetup()) return nullptr;
  auto* window = new WinOrvelPrinting();  // deletes itself when closed
  window->show();
  window->ImgFileList = std::make_shared<FList>(files);
  window->UpdatePreview();
  return window;
}

void PrintPicture(const QImage& picture) {
  PicturePagePrinter printer(GetPrinter());
  printer.MinResolution = 72;
  printer.ShouldTurnImg = true;
  printer.DrawPicture(picture);
  printer.Print();
}

}  // namespace orvelPrintingMng
