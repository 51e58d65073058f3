#include "export/PageGraphics.h"

#include "core/DialogService.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

void PageGraphics::DrawPicture(const QImage& picture, const QRectF& source, const QRectF& target) {
  QPainter& painter = Painter();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture, source);
  painter.restore();
}

PrinterPageGraphics::PrinterPageGraphics(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

PrinterPageGraphics::~PrinterPageGraphics() {
  if (painter_ && painter_->isActive()) painter_->end();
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
  QPainter& painter = Painter();  // a break before any drawing still leaves a blank page
  printer_->newPage();
  // Points again on the new page, whatever the engine did to the painter.
  painter.resetTransform();
  const double toDevice = printer_->resolution() / 72.0;
  painter.scale(toDevice, toDevice);
}

QPainter& PrinterPageGraphics::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    // A printer that cannot start (an unwritable file) leaves an inactive painter: drawing on
    // it does nothing, as drawing after a cancelled dialog.
    if (painter_->begin(printer_.get())) {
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
  if (!DialogService::Current()->AskPrint(*printer, parentWindow)) return nullptr;
  return std::make_shared<PrinterPageGraphics>(std::move(printer));
}

}  // namespace PrintPlatform
