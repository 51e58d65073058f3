#pragma once
// Pages that remember what was asked of them: every picture drawn (its source and target
// rectangles, the picture itself) and every page break, in order. Painter() draws into a QPicture
// for cell drawing that is not a picture. Main thread, as every page graphics.
#include "export/PageGraphics.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRectF>

#include <memory>
#include <vector>

namespace TestSupport {

class RecordingPageGraphics : public PageGraphics {
 public:
  struct Drawing {
    int page;  // from 1
    QRectF source;
    QRectF target;
    QImage picture;
  };

  RecordingPageGraphics(double width, double height) : width_(width), height_(height) {}

  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void NextPage() override { ++page; }
  void DrawPicture(const QImage& picture, const QRectF& source, const QRectF& target) override {
    drawings.push_back({page, source, target, picture});
  }
  QPainter& Painter() override {
    if (!painter_) painter_ = std::make_unique<QPainter>(&record_);
    return *painter_;
  }

  int page = 1;
  std::vector<Drawing> drawings;

 private:
  double width_;
  double height_;
  QPicture record_;
  std::unique_ptr<QPainter> painter_;
};

}  // namespace TestSupport
