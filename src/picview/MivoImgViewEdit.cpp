#include "picview/MivoImgViewEdit.h"

#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "osbridge/DisplayColours.h"

#include <QPainter>

#include <utility>

using Coordinates::sRect;

MivoImgViewEdit::MivoImgViewEdit(QWidget* parent) : MivoImgView(parent) {}

MivoImgViewEdit::~MivoImgViewEdit() = default;

sRect MivoImgViewEdit::GetPreviewSourceArea() const {
  const sRect sel = Selection();
  const sRect a = sel.w >= 1 && sel.h >= 1 ? sel : ImageSourceRect();
  return Coordinates::sRectAnd(a, ImageSourceArea());
}

QImage MivoImgViewEdit::GetPreviewSource() {
  TakePicture();
  if (Image().isNull()) return {};
  const sRect a = GetPreviewSourceArea();
  if (a.w < 1 || a.h < 1) return {};
  // A see-through picture stays see-through, so the filter sees what the edit will work on.
  QImage out = MPicMng::NewMPicture(a.w, a.h, 32, 1, 1, Image().hasAlphaChannel());
  QPainter p(&out);
  p.drawImage(QRectF(0, 0, double(a.w), double(a.h)), Image(),
              QRectF(double(a.x), double(a.y), double(a.w), double(a.h)));
  return out;
}

std::shared_ptr<QImage> MivoImgViewEdit::GetPreviewOut() {
  const sRect v = ToViewRect(GetPreviewSourceArea());
  if (v.w < 1 || v.h < 1) {
    PreviewImg.reset();
    return nullptr;
  }
  PreviewImg = std::make_shared<QImage>(MPicMng::NewMPicture(v.w, v.h, 32, 1, 1, Image().hasAlphaChannel()));
  return PreviewImg;
}

void MivoImgViewEdit::OnPreviewUpdate(bool flag) {
  ShouldDrawPreviewBackground = flag;
  repaint();
  ShouldDrawPreviewBackground = false;
}

void MivoImgViewEdit::OnPreviewEnd() {
  PreviewImg.reset();
  shownPreview_ = QImage();
  update();
}

void MivoImgViewEdit::OnImageUpdate(const QImage& pic) {
  PreviewImg.reset();
  SetImage(pic);
  update();
}

QImage MivoImgViewEdit::GetImage() {
  std::lock_guard lock(sharedMutex_);
  return sharedImage_;
}

sRect MivoImgViewEdit::GetSelectionRect() {
  std::lock_guard lock(sharedMutex_);
  return sharedSelection_;
}

void MivoImgViewEdit::ImageStored() {
  QImage previous;  // released after the lock, so a large picture is not freed under it
  std::lock_guard lock(sharedMutex_);
  previous = std::exchange(sharedImage_, Image());
}

void MivoImgViewEdit::SelectionStored() {
  std::lock_guard lock(sharedMutex_);
  sharedSelection_ = Selection();
}

void MivoImgViewEdit::PaintBeforeOwner(QPainter& g) {
  if (!PreviewImg) return;
  const sRect v = ToViewRect(GetPreviewSourceArea());
  // It covers the picture under it: a see-through preview shows the backdrop there, as the view
  // shows a see-through picture.
  if (PreviewImg->hasAlphaChannel()) PenDrawing::FillRect(g, v.x, v.y, v.w, v.h, BackgroundColor);
  // Drawn from the picture's own pixels, the preview is shown in the screen's colours like the
  // picture under it; it covers at most the view, and is converted again only when it changed.
  const QColorSpace space = ShownColourSpace();
  if (!DisplayColours::NeedsConversion(space)) {
    g.drawImage(QPointF(double(v.x), double(v.y)), *PreviewImg);
    return;
  }
  if (shownPreviewOf_ != PreviewImg->cacheKey() || shownPreviewSpace_ != space) {
    shownPreview_ = DisplayColours::ToShown(*PreviewImg, space);
    shownPreviewOf_ = PreviewImg->cacheKey();
    shownPreviewSpace_ = space;
  }
  g.drawImage(QPointF(double(v.x), double(v.y)), shownPreview_);
}
