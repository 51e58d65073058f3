#pragma once
// Every print command reaches the printer here. Holds the run's one page setup (never stored):
// none at start, made on first use, dropped again by a cancelled page setup dialog. Prints a
// folder as a contact sheet of file cells, opens the print layout window for picture files and
// asks the print dialog for the printer's pages. Main thread only; the dialogs are modal.
#include <QPageLayout>

#include <cstdint>
#include <memory>
#include <optional>

class FList;
class OrvelFolder;
class PageGraphics;
class WinOrvelPrinting;

namespace orvelPrintingMng {

// The page setup dialog on the run's page setup (made with the platform's defaults when there
// is none). True when confirmed; a cancel drops the page setup, an earlier confirmed one too.
bool OpenPrinterSetup();
// The run's page setup; asks for one first when there is none. None after a cancel.
std::optional<QPageLayout> GetPrinterSetup();
// The print dialog, started from the run's page setup (the platform's default without one,
// which it does not keep). The printer's pages, or null when cancelled.
std::shared_ptr<PageGraphics> GetPrinter();
// Prints the folder's items as cells of the thumbnail grid for iconSize, over as many pages as
// they take, within the page range chosen in the print dialog. Nothing for an empty folder.
void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize);
// Opens a print layout window for files (after a page setup when there is none) and answers
// it; null for no files or a cancelled page setup. The window deletes itself when closed.
WinOrvelPrinting* PrintImgFiles(const FList& files);
// Prints one picture on its own page, turned to the page and held to 72 dpi at least, after
// the print dialog.
void PrintPicture(const QImage& picture);

}  // namespace orvelPrintingMng
