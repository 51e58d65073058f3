#pragma once
// Pages to draw pictures on, in page units: the printer's pages (units of 1/72 inch), or the one
// page of a picture (units of its pixels). Holders share a page graphics through
// std::shared_ptr; the printer form sends its job when the last holder lets it go, and only when
// something was drawn, so a job with no drawing prints no paper. Main thread only.
#include "tasks/TaskOutcome.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <filesystem>
#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;
class QPageLayout;
class QPrinter;
class QWidget;

class PageGraphics {
 public:
  virtual ~PageGraphics() = default;
  // The drawable area of a page, in page units; (0, 0) is its top-left corner.
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  // The pages the user chose, counted from 1; 0 for no bound.
  virtual int64_t FirstPage() const { return 0; }
  virtual int64_t LastPage() const { return 0; }
  // Ends the current page and starts the next.
  virtual void NextPage() = 0;
  // Draws source (picture pixels) of picture scaled into target (page units).
  virtual void DrawPicture(const QImage& picture, const QRectF& source, const QRectF& target);
  // A painter on the current page, in page units, for drawing of any other kind.
  virtual QPainter& Painter() = 0;
};

// The pages of a printer set up by the print dialog. The painter begins at the first drawing.
// A job printed into a PDF file is drawn in memory and the file written whole at the end, so a
// full disk never leaves a cut or empty PDF under the chosen name. A printer that does not start,
// a job the printer refuses or a PDF that cannot be written is told to the user once, when the
// job ends (JobFailures: the PDF file or the printer, and the system's reason).
class PrinterPageGraphics : public PageGraphics {
 public:
  explicit PrinterPageGraphics(std::unique_ptr<QPrinter> printer);
  // Ends the job (EndJob) and tells the user when it failed.
  ~PrinterPageGraphics() override;
  // Sends the job when anything was drawn; later drawing does nothing. Done when nothing was
  // drawn, else how the printer or the PDF file took it.
  TaskOutcome EndJob();
  double Width() const override;
  double Height() const override;
  int64_t FirstPage() const override;
  int64_t LastPage() const override;
  void NextPage() override;
  QPainter& Painter() override;
  const QPrinter& Printer() const { return *printer_; }

 private:
  std::unique_ptr<QPrinter> printer_;
  // For a PDF file: the document drawn in memory, then written under pdfFile_.
  std::filesystem::path pdfFile_;
  QByteArray pdf_;
  std::unique_ptr<QBuffer> pdfDevice_;
  std::unique_ptr<QPdfWriter> pdfWriter_;
  std::unique_ptr<QPainter> painter_;
  bool ended_ = false;
};

// The one page of a picture, for previews; NextPage changes nothing. The picture must outlive it.
class PicturePageGraphics : public PageGraphics {
 public:
  explicit PicturePageGraphics(QImage& picture);
  ~PicturePageGraphics() override;
  double Width() const override;
  double Height() const override;
  void NextPage() override {}
  QPainter& Painter() override;

 private:
  QImage& picture_;
  std::unique_ptr<QPainter> painter_;
};

// The platform's page setup and print dialogs, through DialogService.
namespace PrintPlatform {
// The platform's default page: paper and orientation of a new high-resolution printer.
QPageLayout DefaultPageSetup();
// The printable width and height of layout, in page units.
QSizeF PrintableSize(const QPageLayout& layout);
// The page setup dialog on layout; true when confirmed (layout then changed).
bool PageSetupDialog(QPageLayout& layout, QWidget* parentWindow);
// The print dialog on a new high-resolution printer started from layout (the default page
// without one); the printer's pages, or null when cancelled.
std::shared_ptr<PageGraphics> OpenPrinterDialog(const QPageLayout* layout, QWidget* parentWindow);
}  // namespace PrintPlatform
