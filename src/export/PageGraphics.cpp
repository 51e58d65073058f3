/*
 * Draws pages through a painter that is created on first use, either on a printer or on an
 * in-memory picture. With a PDF file as the target, drawing goes to a writer over a byte buffer
 * instead, and the presence of that writer decides every later choice between the two routes. The
 * existence of the painter doubles as the mark that something was drawn, so ending a job without
 * one sends nothing. The free functions at the end supply page layouts and build the printer form
 * from the print dialog.
 */
#include "export/PageGraphics.h"

#include "core/DialogService.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "tasks/JobFailures.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

void PageGraphics::DrawPicture(const QImage& picture, const QRectF& source, const QRectF& target) {
  QPainter& painter = Painter();
  // Save and restore keep the smoothing hint from leaking into drawing that other callers do on
  // the same painter.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture, source);
  painter.restore();
}

PrinterPageGraphics::PrinterPageGraphics(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
  // Without a PDF file name pdfWriter_ stays null, and that null selects the printer route in
  // Painter, NextPage and EndJob.
  if (printer_->outputFormat() != QPrinter::PdfFormat || printer_->outputFileName().isEmpty()) return;
  pdfFile_ = QFile::encodeName(printer_->outputFileName()).toStdString();
  pdfDevice_ = std::make_unique<QBuffer>(&pdf_);
  pdfDevice_->open(QIODevice::WriteOnly);
  pdfWriter_ = std::make_unique<QPdfWriter>(pdfDevice_.get());
  pdfWriter_->setPageLayout(printer_->pageLayout());
  // Painter and NextPage compute their scale from the printer's resolution even when drawing to
  // the writer, so the two must have the same resolution.
  pdfWriter_->setResolution(printer_->resolution());
  pdfWriter_->setTitle(printer_->docName());
  pdfWriter_->setCreator(printer_->creator());
  pdfWriter_->setPdfVersion(printer_->pdfVersion());
}

// If a holder already called EndJob, this second call returns Done, so a failure goes only to that
// caller. Members are then destroyed in reverse order of declaration: the painter goes before the
// writer it draws on, and the writer before its buffer.
PrinterPageGraphics::~PrinterPageGraphics() { JobFailures::Tell(MC::Act_PrintImg(), {EndJob()}); }

TaskOutcome PrinterPageGraphics::EndJob() {
  // A null painter_ means neither Painter nor NextPage was ever called. Setting ended_ here too
  // stops a later Painter call from starting the job.
  if (ended_ || !painter_) {
    ended_ = true;
    return TaskOutcome::Done();
  }
  ended_ = true;
  // What the job went to: the PDF file, else the printer.
  const QString target = pdfWriter_ ? TextFileIO::PathText(pdfFile_) : printer_->printerName();
  // The painter exists but its begin failed, so there is no document to finish.
  if (!painter_->isActive()) return TaskOutcome::Failed(MC::Msg_Printing_CannotStart(), target);
  // Ending the painter completes the PDF document in pdf_, so this has to come before the bytes
  // are written to the file.
  const bool ended = painter_->end();
  if (!pdfWriter_) {
    if (!ended || printer_->printerState() == QPrinter::Error)
      return TaskOutcome::Failed(MC::Msg_Printing_NotSent(), target);
    return TaskOutcome::Done();
  }
  if (!ended) return TaskOutcome::Failed(MC::Msg_Printing_NotSent(), target);
  QString whyNot;
  try {
    // A write can fail in two ways: false with whyNot filled in, or an exception. Both end in the
    // Failed outcome below.
    if (TextFileIO::WriteAtomic(pdfFile_, pdf_, &whyNot)) return TaskOutcome::Done();
  } catch (const RuntimeException& e) {
    // Failed half-way (a full disk): the old file, if any, stays whole; the system's reason.
    whyNot = e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message();
  }
  return TaskOutcome::Failed(whyNot, target);
}

double PrinterPageGraphics::Width() const { return PrintPlatform::PrintableSize(printer_->pageLayout()).width(); }

double PrinterPageGraphics::Height() const { return PrintPlatform::PrintableSize(printer_->pageLayout()).height(); }

int64_t PrinterPageGraphics::FirstPage() const {
  return printer_->printRange() == QPrinter::PageRange ? printer_->fromPage() : 0;
}

int64_t PrinterPageGraphics::LastPage() const {
  return printer_->printRange() == QPrinter::PageRange ? printer_->toPage() : 0;
}

void PrinterPageGraphics::NextPage() {
  // Painter is called before the ended_ test for its side effect: it begins the job if nothing has
  // been drawn yet.
  QPainter& painter = Painter();  // a break before any drawing still leaves a blank page
  if (ended_) return;
  if (pdfWriter_)
    pdfWriter_->newPage();
  else
    printer_->newPage();
  // Points again on the new page, whatever the engine did to the painter.
  painter.resetTransform();
  // Device dots per page unit: at 1200 dots per inch the factor is 1200 / 72, about 16.67, so 72
  // units cover one inch.
  const double toDevice = printer_->resolution() / 72.0;
  painter.scale(toDevice, toDevice);
}

QPainter& PrinterPageGraphics::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    // A printer that cannot start leaves an inactive painter: drawing on it does nothing, and
    // the end of the job tells the user.
    QPaintDevice* device = pdfWriter_ ? static_cast<QPaintDevice*>(pdfWriter_.get()) : printer_.get();
    // Once the job has ended, begin is skipped and the caller still gets a valid reference, to an
    // inactive painter.
    if (!ended_ && painter_->begin(device)) {
      const double toDevice = printer_->resolution() / 72.0;
      painter_->scale(toDevice, toDevice);
    }
  }
  return *painter_;
}

PicturePageGraphics::PicturePageGraphics(QImage& picture) : picture_(picture) {}

PicturePageGraphics::~PicturePageGraphics() = default;

double PicturePageGraphics::Width() const { return picture_.width(); }

double PicturePageGraphics::Height() const { return picture_.height(); }

QPainter& PicturePageGraphics::Painter() {
  // The painter stays active on the picture until this object is destroyed.
  if (!painter_) painter_ = std::make_unique<QPainter>(&picture_);
  return *painter_;
}

namespace PrintPlatform {

QPageLayout DefaultPageSetup() {
  QPrinter printer(QPrinter::HighResolution);
  return printer.pageLayout();
}

QSizeF PrintableSize(const QPageLayout& layout) { return layout.paintRect(QPageLayout::Point).size(); }

bool PageSetupDialog(QPageLayout& layout, QWidget* parentWindow) {
  return DialogService::Current()->AskPageSetup(layout, parentWindow);
}

std::shared_ptr<PageGraphics> OpenPrinterDialog(const QPageLayout* layout, QWidget* parentWindow) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageLayout(layout ? *layout : DefaultPageSetup());
  // On cancel the new printer is simply dropped, and the null result tells the caller there are no
  // pages.
  if (!DialogService::Current()->AskPrint(*printer, parentWindow)) return nullptr;
  return std::make_shared<PrinterPageGraphics>(std::move(printer));
}

}  // namespace PrintPlatform
