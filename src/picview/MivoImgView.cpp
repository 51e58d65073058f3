#include "picview/MivoImgView.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/Math.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "core/PenDrawing.h"
#include "core/Variant.h"
#include "osbridge/DisplayColours.h"
#include "tasks/TLoadPicture.h"
#include "tasks/TaskMng.h"
#include "widgets/AppResources.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

using Coordinates::sRect;

namespace {

const QString kViewSender = QStringLiteral("MivoImgView");

int64_t ViewTrunc(double v) { return Numbers::ToInt64(v); }

// The worker that makes the pre-scaled copies converted to the screen's colours: a pass of the
// colour transform over a whole copy takes tens to hundreds of milliseconds, which the main
// thread must not spend. Made on first use; lives for the run.
std::shared_ptr<TaskMng> ShownCopies() {
  static const std::shared_ptr<TaskMng> copies = std::make_shared<TaskMng>(1, 5);
  return copies;
}

bool AnyButtonHeld() { return InputState::Current()->MouseButtons() != Qt::NoButton; }

// Fills cache with the whole picture scaled to its size. A smaller copy goes through
// QImage::scaled (area averaging); an equal or larger one is drawn straight into the cache, so
// no second buffer of the cache's size is needed.
void FillResized(QImage& cache, const QImage& picture) {
  QPainter p(&cache);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (cache.size() == picture.size()) {
    p.drawImage(0, 0, picture);
  } else if (cache.width() < picture.width() || cache.height() < picture.height()) {
    p.drawImage(0, 0, picture.scaled(cache.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, cache.width(), cache.height()), picture, QRectF(picture.rect()));
  }
}

// The pre-scaled copy of picture, w x h device pixels at device scale sf: shared when the
// picture is that already (a fitted stand-in, 100 %), else filled. Converted from space to the
// screen's colours when it needs it. The allocator's exception passes through.
QImage ScaledCopy(const QImage& picture, int64_t w, int64_t h, double sf, const QColorSpace& space) {
  QImage copy;
  if (picture.width() == w && picture.height() == h && picture.devicePixelRatio() == sf) {
    copy = picture;
  } else {
    // A picture of 16 bits a channel is scaled at 16 bits when its gamma is still to be applied.
    const QImage::Format format = DisplayColours::CopyFormat(picture, space);
    if (format == QImage::Format_ARGB32_Premultiplied) {
      copy = MPicMng::NewMPicture(w, h, 32, ViewTrunc(sf), ViewTrunc(sf));
    } else {
      copy = QImage(int(w), int(h), format);
      if (copy.isNull()) throw OutOfMemoryException(QStringLiteral("W=%1,H=%2").arg(w).arg(h));
    }
    FillResized(copy, picture);
  }
  copy = DisplayColours::ToShown(copy, space);
  copy.setDevicePixelRatio(sf);
  return copy;
}

QString CopyFailureText(double w, double h, const std::exception& e) {
  return QStringLiteral("イメージの作成に失敗しました。W=") + Variant(w).ToString() + QStringLiteral(",h=") +
         Variant(h).ToString() + QStringLiteral(": ") + ErrMng::ExceptionText(e);
}

// The part from of picture drawn into to, converted from space to the screen's colours here at
// the paint: never more than the part's own pixels or the device pixels it covers, whichever is
// fewer, so a picture fitted into the view is brought to the view's size before the conversion.
void DrawConvertedPart(QPainter& g, const QImage& picture, const QRectF& from, const QRectF& to, double sf,
                       const QColorSpace& space, bool smooth) {
  const QSize device(std::max(1, int(std::ceil(to.width() * sf))), std::max(1, int(std::ceil(to.height() * sf))));
  if (from.width() * from.height() <= double(device.width()) * double(device.height())) {
    // A whole pixel more on each side, for the smoothing at the edges.
    const QRect part = from.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(picture.rect());
    g.drawImage(to, DisplayColours::ToShown(picture.copy(part), space), from.translated(-part.topLeft()));
    return;
  }
  QImage piece(device, DisplayColours::CopyFormat(picture, space));
  piece.fill(Qt::transparent);
  {
    QPainter p(&piece);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(device)), picture, from);
  }
  g.drawImage(to, DisplayColours::ToShown(piece, space), QRectF(piece.rect()));
}

}  // namespace

MivoImgView::MivoImgView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // pointer moves without a button move the guides and the cursor
}

MivoImgView::~MivoImgView() = default;

const ImgViewGeometry& MivoImgView::Geo() const {
  geo_.SetViewSize(width(), height());
  return geo_;
}

ImgViewGeometry& MivoImgView::Geo() {
  geo_.SetViewSize(width(), height());
  return geo_;
}

void MivoImgView::SetImage(const QImage& picture, bool fitNext) {
  preview_ = QImage();
  comingPicture_ = nullptr;
  image_ = picture;
  if (image_.isNull())
    geo_.ClearPicture();
  else
    geo_.SetPictureSize(image_.width(), image_.height());
  refused_.reset();
  // A copy at the present scale would be dropped by the fit at once: for a large picture, a
  // buffer of its full size filled for nothing.
  if (fitNext)
    DropResizedImage();
  else
    CreateResiedImage();
  ImageStored();
}

void MivoImgView::SetPreview(const QImage& preview, int64_t width, int64_t height, std::function<QImage()> picture) {
  if (preview.isNull() || width < 1 || height < 1) {
    SetImage(QImage());
    return;
  }
  image_ = QImage();
  preview_ = preview;
  comingPicture_ = std::move(picture);
  geo_.SetPictureSize(width, height);
  refused_.reset();
  // The owner sets the scale next (a fit, at first): the paint makes the copy for it.
  DropResizedImage();
  ImageStored();
}

void MivoImgView::TakePicture() {
  if (preview_.isNull()) return;
  const std::function<QImage()> coming = std::exchange(comingPicture_, nullptr);
  SetImage(coming ? coming() : QImage());
}

void MivoImgView::SetColourSpace(const QColorSpace& space) {
  if (space == colourSpace_) return;
  colourSpace_ = space;
  DropResizedImage();
}

QColorSpace MivoImgView::ShownColourSpace() const {
  const QImage& shown = ShownImage();
  if (shown.colorSpace().isValid()) return shown.colorSpace();
  // A stand-in is made for showing: its colours are the screen's already.
  return image_.isNull() ? QColorSpace() : colourSpace_;
}

void MivoImgView::SetResizeScale(double v) {
  if (!Geo().SetScale(v)) return;
  DropResizedImage();
  RaiseScaleChanged();
}

void MivoImgView::SetScrollX(int64_t v) {
  if (Geo().SetScrollX(v)) RaiseScrollChanged();
}

void MivoImgView::SetScrollY(int64_t v) {
  if (Geo().SetScrollY(v)) RaiseScrollChanged();
}

void MivoImgView::SetScrollXY(int64_t x, int64_t y) {
  if (Geo().SetScrollXY(x, y)) RaiseScrollChanged();
}

int64_t MivoImgView::ScrollXMaximum() const { return Geo().ScrollXMaximum(); }
int64_t MivoImgView::ScrollYMaximum() const { return Geo().ScrollYMaximum(); }

void MivoImgView::SetScalAuto(double maxScale) {
  if (ShownImage().isNull()) return;
  const ImgViewGeometry::FitResult result = Geo().SetScalAuto(maxScale);
  if (result.scaleChanged) RaiseScaleChanged();
  if (result.scrollChanged) RaiseScrollChanged();
  DropResizedImage();
}

sRect MivoImgView::ToViewRect(sRect r) const { return Geo().ToViewRect(r); }
sRect MivoImgView::ToSourceRect(sRect r) const { return Geo().ToSourceRect(r); }
sRect MivoImgView::ImageArea() const { return Geo().ImageArea(); }
sRect MivoImgView::ImageSourceArea() const { return Geo().ImageSourceArea(); }
std::vector<sRect> MivoImgView::BackgroundArea() const { return Geo().BackgroundArea(); }
bool MivoImgView::UpdateGrid(int64_t x, int64_t y) { return Geo().UpdateGrid(x, y); }

void MivoImgView::StoreSelection(sRect r) {
  geo_.SetSelection(r);
  SelectionStored();
}

void MivoImgView::RaiseSelChanged() {
  if (Events.SelChanged) Events.SelChanged();
}

void MivoImgView::RaiseScaleChanged() {
  if (Events.ScaleChanged) Events.ScaleChanged();
}

void MivoImgView::RaiseScrollChanged() {
  if (Events.ScrollChanged) Events.ScrollChanged();
}

void MivoImgView::SelectRect(sRect r) {
  StoreSelection(r);
  RaiseSelChanged();
}

void MivoImgView::SelectAll() {
  if (ShownImage().isNull()) return;
  SelectRect(ImageSourceRect());
}

void MivoImgView::SelectNone() { SelectRect({}); }

QImage MivoImgView::SelectionImage() {
  TakePicture();
  const sRect s = Selection();
  if (image_.isNull() || s.w < 1 || s.h < 1) return {};
  // Inside the picture the part is a copy of its pixels, so their values, depth and alpha stay
  // as they are (a paint would premultiply them and lay them on white).
  // Reaching past a picture with see-through pixels, the rest is clear (a copy fills it with 0).
  const QRect part(int(s.x), int(s.y), int(s.w), int(s.h));
  if (image_.rect().contains(part) || !MPicMng::IsOpaque(image_)) return image_.copy(part);
  // Reaching past an opaque picture, the rest is white.
  QImage out = MPicMng::NewMPicture(s.w, s.h, 32, 1, 1);
  QPainter p(&out);
  p.drawImage(QPointF(double(-s.x), double(-s.y)), image_);
  return out;
}

QImage MivoImgView::CopiedImage() {
  const QImage part = SelectionImage();
  return part.isNull() ? image_ : part;
}

QImage MivoImgView::DisplayImage() {
  TakePicture();
  if (image_.isNull()) return {};
  const sRect r = ToSourceRect(ImageArea());
  if (r.w < 1 || r.h < 1) return {};
  // A see-through picture stays see-through: laid on white, its copy would be written opaque.
  QImage out = MPicMng::NewMPicture(r.w, r.h, 32, 1, 1, image_.hasAlphaChannel());
  out.setDotsPerMeterX(image_.dotsPerMeterX());
  out.setDotsPerMeterY(image_.dotsPerMeterY());
  {
    QPainter p(&out);
    p.drawImage(QPointF(double(-r.x), double(-r.y)), image_);
  }
  // The copy holds the picture's own values: it carries their colour space, so that whatever
  // writes or shows it (a BMP, which is written in sRGB) converts it as it does the picture.
  out.setColorSpace(ShownColourSpace());
  return out;
}

void MivoImgView::CreateResiedImage() {
  const QImage& shown = ShownImage();
  const double sf = ScaleFactor();
  const CacheKey key{shown.cacheKey(), ResizeScale(), sf};
  // The same copy is on its way from the worker.
  if (coming_ && coming_->key == key) return;
  DropResizedImage();
  if (shown.isNull()) return;
  const double a = ResizeScale() * sf;
  if (a > 2.0) return;
  if (refused_ == key) return;
  // Sized from the picture's own size: a stand-in is stretched to it.
  const double pw = a * double(geo_.PictureWidth());
  const double ph = a * double(geo_.PictureHeight());
  const int64_t w = ViewTrunc(std::max(1.0, pw));
  const int64_t h = ViewTrunc(std::max(1.0, ph));
  const QColorSpace space = ShownColourSpace();
  if (DisplayColours::NeedsConversion(space)) {
    MakeConvertedCopyLater(key, shown, w, h, space);
    return;
  }
  try {
    QImage cache = ScaledCopy(shown, w, h, sf, QColorSpace());
    LogMng::AddToLog(kViewSender, QStringLiteral("Resized"));
    resized_ = std::move(cache);
    resizedSf_ = sf;
  } catch (const std::exception& e) {
    ErrMng::LogError(kViewSender, CopyFailureText(pw, ph, e));
    if (double(w) * double(h) * 4.0 > double(MPicMng::kMaxPictureBytes)) refused_ = key;
  }
}

void MivoImgView::MakeConvertedCopyLater(const CacheKey& key, const QImage& shown, int64_t w, int64_t h,
                                         const QColorSpace& space) {
  auto wanted = std::make_shared<std::atomic<bool>>(true);
  // Set by the worker when the copy could not be made.
  auto failure = std::make_shared<QString>();
  auto make = [shown, w, h, sf = key.sf, space, wanted, failure]() -> QImage {
    // A copy dropped before its turn came (another zoom, another picture) is not made.
    if (!wanted->load()) return {};
    try {
      return ScaledCopy(shown, w, h, sf, space);
    } catch (const std::exception& e) {
      *failure = CopyFailureText(double(w), double(h), e);
      return {};
    }
  };
  const std::shared_ptr<TLoadPicture> task = MakeTask<TLoadPicture>(std::move(make));
  task->SetOnFinish([view = QPointer<MivoImgView>(this), key, wanted, failure, copy = task->Picture()] {
    if (view && wanted->load()) view->ConvertedCopyLanded(key, copy.get(), *failure);
  });
  coming_ = ComingCopy{key, std::move(wanted)};
  ShownCopies()->AddTask(task);
}

void MivoImgView::ConvertedCopyLanded(const CacheKey& key, const QImage& copy, const QString& failure) {
  coming_.reset();
  if (copy.isNull()) {
    // Not asked again for this picture and scale: the paint goes on converting the part in view.
    refused_ = key;
    if (!failure.isEmpty())
      ErrMng::LogError(kViewSender, failure);
    return;
  }
  LogMng::AddToLog(kViewSender, QStringLiteral("Resized"));
  resized_ = copy;
  resizedSf_ = key.sf;
  update();
}

void MivoImgView::DropResizedImage() {
  resized_ = QImage();
  if (coming_) coming_->wanted->store(false);
  coming_.reset();
}

void MivoImgView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  if (Events.Open) Events.Open();
}

void MivoImgView::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintView(g);
}

void MivoImgView::PaintView(QPainter& g) {
  g.setFont(QApplication::font());
  const int64_t gw = width();
  const int64_t gh = height();
  const QImage& shown = ShownImage();
  if (shown.isNull()) {
    PenDrawing::FillRect(g, 0, 0, gw, gh, BackgroundColor);
  } else {
    const ImgViewGeometry& geo = Geo();
    const sRect src = geo.ImageSourceArea();
    const sRect dst = geo.ImageArea();
    const bool buttonHeld = AnyButtonHeld();
    const double sf = ScaleFactor();
    if (!resized_.isNull() && resizedSf_ != sf) DropResizedImage();
    if (resized_.isNull() && !buttonHeld) CreateResiedImage();
    // The view paints opaquely: see-through parts of the picture show the background, not
    // whatever the window held there before.
    if (shown.hasAlphaChannel()) PenDrawing::FillRect(g, dst.x, dst.y, dst.w, dst.h, BackgroundColor);
    if (!resized_.isNull()) {
      g.setRenderHint(QPainter::SmoothPixmapTransform, false);
      const Coordinates::sPoint at =
          geo.CachePosition(double(resized_.width()) / sf, double(resized_.height()) / sf);
      g.drawImage(QPointF(double(at.x), double(at.y)), resized_);
    } else {
      g.setRenderHint(QPainter::SmoothPixmapTransform, !buttonHeld);
      // Picture pixels to the shown picture's own (a stand-in is smaller).
      const double kx = double(shown.width()) / double(geo.PictureWidth());
      const double ky = double(shown.height()) / double(geo.PictureHeight());
      const QRectF from(double(src.x) * kx, double(src.y) * ky, double(src.w) * kx, double(src.h) * ky);
      const QRectF to(double(dst.x), double(dst.y), double(dst.w), double(dst.h));
      const QColorSpace space = ShownColourSpace();
      if (DisplayColours::NeedsConversion(space)) {
        // Zoomed in, a copy still on its way or refused, or a button held before one was made.
        DrawConvertedPart(g, shown, from, to, sf, space, !buttonHeld);
      } else {
        g.drawImage(to, shown, from);
      }
    }
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const sRect& band : geo.BackgroundArea()) PenDrawing::FillRect(g, band.x, band.y, band.w, band.h, BackgroundColor);
    PaintSelection(g);
    PaintGuides(g);
  }
  PaintBeforeOwner(g);
  if (Events.Paint) Events.Paint(g);
}

void MivoImgView::PaintSelection(QPainter& g) {
  const ImgViewGeometry& geo = Geo();
  const sRect sel = geo.Selection();
  const sRect vr = geo.ToViewRect(sel);
  if (vr.w < 1 || vr.h < 1) return;
  const QColor white(255, 255, 255);
  PenDrawing::DrawRect(g, vr.x, vr.y, vr.w, vr.h, {white, 1, 1});
  const QColor dim(0, 0, 0, 128);
  for (const sRect& r : Coordinates::sRectSub(geo.ImageArea(), vr)) PenDrawing::FillRect(g, r.x, r.y, r.w, r.h, dim);
  QFont font = g.font();
  font.setPixelSize(10);
  font.setUnderline(true);
  g.setFont(font);
  g.setPen(white);
  DrawText(&g, QString::number(sel.w), ViewTrunc(double(vr.x) + double(vr.w) * 0.5), vr.y, 1, 3, false);
  DrawText(&g, QString::number(sel.h), vr.x - 5, ViewTrunc(double(vr.y) + double(vr.h) * 0.5), 2, 2, false);
  font.setUnderline(false);
  g.setFont(font);
}

void MivoImgView::PaintGuides(QPainter& g) {
  const ImgViewGeometry& geo = Geo();
  const int64_t guideX = geo.GuideX;
  const int64_t guideY = geo.GuideY;
  if (guideX < 0 && guideY < 0) return;
  sRect gv = geo.ToViewRect({guideX, guideY, 0, 0});
  QFont font = g.font();
  font.setPixelSize(10);
  g.setFont(font);
  g.setPen(GuideColor);
  // A guide on the selection's right or bottom edge sits on the last pixel inside it, where the
  // outline is drawn.
  const sRect sel = geo.Selection();
  if (guideX == sel.x + sel.w) gv.x -= 1;
  if (guideY == sel.y + sel.h) gv.y -= 1;
  const PenDrawing::Pen pen{GuideColor, 1, 1};
  if (guideX >= 0) {
    PenDrawing::DrawLine(g, gv.x, 0, gv.x, height(), pen);
    DrawText(&g, QString::number(guideX), gv.x + 10, 8, 0, 1, true);
  }
  if (guideY >= 0) {
    PenDrawing::DrawLine(g, 0, gv.y, width(), gv.y, pen);
    DrawText(&g, QString::number(guideY), 8, gv.y - 2, 0, 3, true);
  }
}

void MivoImgView::DrawText(QPainter* g, const QString& text, int64_t x, int64_t y, int64_t hAlign, int64_t vAlign,
                           bool badge) const {
  if (!g || text.isEmpty()) return;
  const QFontMetricsF fm(g->font(), g->device());
  const double ascent = fm.ascent();
  const double textHeight = fm.height();
  const double textWidth = fm.horizontalAdvance(text);
  int64_t baseline = y;
  switch (vAlign) {
    case 1: baseline = ViewTrunc(double(y) + ascent); break;
    case 2: baseline = ViewTrunc(double(y) + ascent - textHeight * 0.5); break;
    case 3: baseline = ViewTrunc(double(y) + ascent - textHeight); break;
    default: break;
  }
  int64_t left = x;
  switch (hAlign) {
    case 1: left = ViewTrunc(double(x) - textWidth * 0.5); break;
    case 2: left = ViewTrunc(double(x) - textWidth); break;
    default: break;
  }
  if (badge) {
    g->save();
    g->setRenderHint(QPainter::Antialiasing, true);
    g->setPen(Qt::NoPen);
    g->setBrush(QColor(0, 0, 0, 89));
    // Corner arcs 9 x 9: radii of 4.5.
    g->drawRoundedRect(QRectF(double(left) - 8, double(baseline) - ascent - 7, textWidth + 16, textHeight + 8), 4.5,
                       4.5);
    g->restore();
  }
  g->drawText(QPointF(double(left), double(baseline)), text);
}

// ---- Mouse ----

void MivoImgView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || pressAccepted_) return;
  const QPoint p = event->position().toPoint();
  pressAccepted_ = MouseDownAt(p.x(), p.y());
}

void MivoImgView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  if (pressAccepted_)
    MouseDragAt(p.x(), p.y());
  else if (event->buttons() == Qt::NoButton)
    MouseMoveAt(p.x(), p.y());
}

void MivoImgView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !pressAccepted_) return;
  pressAccepted_ = false;
  const QPoint p = event->position().toPoint();
  MouseUpAt(p.x(), p.y());
}

bool MivoImgView::MouseDownAt(int64_t x, int64_t y) {
  if (Events.MouseDown && Events.MouseDown(x, y)) {
    DragMode = -1;
    return true;
  }
  const std::shared_ptr<InputState> input = InputState::Current();
  const bool space = input->SpaceDown();
  const Qt::KeyboardModifiers keys = input->KeyboardModifiers();
  const bool ctrl = keys.testFlag(Qt::ControlModifier);
  const bool alt = keys.testFlag(Qt::AltModifier);
  const ImgViewGeometry& geo = Geo();
  if (space) {
    if (ctrl && alt && EnableModeZoom)
      DragMode = 4;
    else if (ctrl && EnableModeZoom)
      DragMode = 3;
    else if (EnableModeScroll)
      DragMode = 1;
  } else if (EnableModeScroll && !EnableModeSelect) {
    DragMode = 1;
  } else if (EnableModeSelect) {
    if (geo.InSizeLabel(x, y))
      DragMode = 5;
    else if (geo.InInnerArea(x, y))
      DragMode = 2;
    else
      DragMode = 0;
  }
  UpdateCursor();

  switch (DragMode) {
    case 3:
    case 4:
      SetResizeScale(DragMode == 3 ? ImgViewGeometry::ZoomInScale(ResizeScale())
                                   : ImgViewGeometry::ZoomOutScale(ResizeScale()));
      Redraw();
      return false;
    case 5:
      LabelInput(x, y);
      return false;
    case 1:
      PDragStart = {x, y};
      SetGuideX(-1);
      SetGuideY(-1);
      return true;
    case 2: {
      const sRect s = Selection();
      const sRect q = geo.ToSourceRect({x, y, 0, 0});
      PDragStart = {q.x - s.x, q.y - s.y};
      moveStart_ = s;
      SetGuideX(-1);
      SetGuideY(-1);
      return true;
    }
    case 0:
      StartSelectionDrag(x, y);
      return true;
    default:
      return false;
  }
}

// Grabs the selection by the corner or edge under the pointer, from the opposite one, or
// starts a new selection at the pressed pixel.
void MivoImgView::StartSelectionDrag(int64_t x, int64_t y) {
  const ImgViewGeometry& geo = Geo();
  const sRect s = geo.Selection();
  const ImgViewGeometry::Bands b = geo.BandsAt(x, y);
  SelectionLockW = false;
  SelectionLockH = false;
  if (b.left && b.top) {
    PDragStart = {s.x + s.w, s.y + s.h};
  } else if (b.left && b.bottom) {
    PDragStart = {s.x + s.w, s.y};
  } else if (b.right && b.top) {
    PDragStart = {s.x, s.y + s.h};
  } else if (b.right && b.bottom) {
    PDragStart = {s.x, s.y};
  } else if (b.left) {
    PDragStart.x = s.x + s.w;
    SelectionLockH = true;
  } else if (b.right) {
    PDragStart.x = s.x;
    SelectionLockH = true;
  } else if (b.top) {
    PDragStart.y = s.y + s.h;
    SelectionLockW = true;
  } else if (b.bottom) {
    PDragStart.y = s.y;
    SelectionLockW = true;
  } else {
    const sRect q = geo.ToSourceRect({x, y, 0, 0});
    PDragStart = {q.x, q.y};
    StoreSelection({q.x, q.y, 0, 0});
  }
  RaiseSelChanged();
}

void MivoImgView::LabelInput(int64_t x, int64_t y) {
  const bool widthLabel = Coordinates::IsIn(SelSizeArea(true), x, y);
  const sRect s = Selection();
  const QString name = widthLabel ? QStringLiteral("w") : QStringLiteral("h");
  const int64_t v = Events.InputValue ? Events.InputValue(name, widthLabel ? s.w : s.h) : 0;
  // The handler may have stored a selection of its own (the size dialog): take it as it stands.
  sRect now = Selection();
  if (v >= 1) (widthLabel ? now.w : now.h) = v;
  StoreSelection(Coordinates::sRectAnd(now, ImageSourceRect()));
  RaiseSelChanged();
  Redraw();
}

void MivoImgView::OnDrag(int64_t x, int64_t y) {
  const ImgViewGeometry& geo = Geo();
  const sRect s = geo.Selection();
  const Coordinates::sPoint a = PDragStart;
  const sRect q = geo.ToSourceRect({x, y, 0, 0});
  switch (DragMode) {
    case 0: {
      sRect r{a.x, a.y, q.x - a.x, q.y - a.y};
      if (SelectionLockW) {
        r.x = s.x;
        r.w = s.w;
      }
      if (SelectionLockH) {
        r.y = s.y;
        r.h = s.h;
      }
      const bool shift = InputState::Current()->KeyboardModifiers().testFlag(Qt::ShiftModifier);
      if (shift && !SelectionLockW && !SelectionLockH) r.w = r.h = std::min(r.w, r.h);
      StoreSelection(Coordinates::sRectAnd(Coordinates::sRectNormalize(r), geo.ImageSourceRect()));
      RaiseSelChanged();
      break;
    }
    case 1:
      SetScrollXY(ScrollX() + a.x - x, ScrollY() + a.y - y);
      PDragStart = {x, y};
      break;
    case 2: {
      const int64_t nx = Math::BetweenInt(q.x - a.x, 0, geo.PictureWidth() - s.w);
      const int64_t ny = Math::BetweenInt(q.y - a.y, 0, geo.PictureHeight() - s.h);
      StoreSelection({nx, ny, s.w, s.h});
      break;
    }
    default:
      break;
  }
  UpdateGrid(x, y);
}

void MivoImgView::MouseDragAt(int64_t x, int64_t y) {
  if (DragMode == -1) {
    if (Events.MouseDrag) Events.MouseDrag(x, y);
    return;
  }
  OnDrag(x, y);
  Redraw();
}

void MivoImgView::MouseUpAt(int64_t x, int64_t y) {
  if (DragMode == -1) {
    if (Events.MouseUp) Events.MouseUp(x, y);
    return;
  }
  OnDrag(x, y);
  sRect s = Selection();
  if (s.w < 1 || s.h < 1) {
    s.w = s.h = 0;
    StoreSelection(s);
    SetGuideX(-1);
    SetGuideY(-1);
    RaiseSelChanged();
  } else if (DragMode == 2 && s != moveStart_) {
    // A move changes the selection at every step silently; owners that keep a copy of it hear
    // of it once, here.
    RaiseSelChanged();
  }
  UpdateCursor();
  Redraw();
}

void MivoImgView::MouseMoveAt(int64_t x, int64_t y) {
  if (Events.MouseMove) Events.MouseMove(x, y);
  if (UpdateGrid(x, y)) Redraw();
  UpdateCursor();
}

MivoImgView::CursorShape MivoImgView::CursorFor(int64_t x, int64_t y) const {
  const std::shared_ptr<InputState> input = InputState::Current();
  const bool space = input->SpaceDown();
  const Qt::KeyboardModifiers keys = input->KeyboardModifiers();
  const bool ctrl = keys.testFlag(Qt::ControlModifier);
  const bool alt = keys.testFlag(Qt::AltModifier);
  if (EnableModeZoom && ctrl && alt && space) return CursorShape::MagnifySmaller;
  if (EnableModeZoom && ctrl && space) return CursorShape::MagnifyLarger;
  if (EnableModeScroll && space) return CursorShape::HandOpen;
  if (EnableModeScroll && !EnableModeSelect) return CursorShape::HandOpen;
  if (!EnableModeSelect) return CursorShape::None;
  const ImgViewGeometry& geo = Geo();
  const ImgViewGeometry::Bands b = geo.BandsAt(x, y);
  if ((b.left && b.top) || (b.right && b.bottom)) return CursorShape::ArrowNorthwestSoutheast;
  if ((b.right && b.top) || (b.left && b.bottom)) return CursorShape::ArrowNortheastSouthwest;
  if (b.left || b.right) return CursorShape::ArrowEastWest;
  if (b.top || b.bottom) return CursorShape::ArrowNorthSouth;
  if (geo.InSizeLabel(x, y)) return CursorShape::FingerPointer;
  if (geo.HasSelection() && Coordinates::IsIn(geo.ToViewRect(geo.Selection()), x, y)) return CursorShape::HandOpen;
  if (Coordinates::IsIn(geo.ImageArea(), x, y)) return CursorShape::Cross;
  return CursorShape::StandardPointer;
}

void MivoImgView::UpdateCursor() {
  const std::shared_ptr<InputState> input = InputState::Current();
  if (input->MouseButtons() != Qt::NoButton) {
    if (cursor_ == CursorShape::HandOpen) SetCursorShape(CursorShape::HandClosed);
    return;
  }
  const QPoint p = mapFromGlobal(input->PointerPos());
  SetCursorShape(CursorFor(p.x(), p.y()));
}

void MivoImgView::SetCursorShape(CursorShape shape) {
  if (shape == cursor_) return;
  cursor_ = shape;
  switch (shape) {
    case CursorShape::None: unsetCursor(); break;
    case CursorShape::StandardPointer: setCursor(Qt::ArrowCursor); break;
    case CursorShape::HandOpen: setCursor(Qt::OpenHandCursor); break;
    case CursorShape::HandClosed: setCursor(Qt::ClosedHandCursor); break;
    case CursorShape::ArrowNorthwestSoutheast: setCursor(Qt::SizeFDiagCursor); break;
    case CursorShape::ArrowNortheastSouthwest: setCursor(Qt::SizeBDiagCursor); break;
    case CursorShape::ArrowEastWest: setCursor(Qt::SizeHorCursor); break;
    case CursorShape::ArrowNorthSouth: setCursor(Qt::SizeVerCursor); break;
    case CursorShape::FingerPointer: setCursor(Qt::PointingHandCursor); break;
    case CursorShape::MagnifyLarger: setCursor(AppResources::MagnifyLargerCursor()); break;
    case CursorShape::MagnifySmaller: setCursor(AppResources::MagnifySmallerCursor()); break;
    case CursorShape::Cross: {
      const std::optional<QCursor> cross = AppResources::CrossCURS();
      if (cross)
        setCursor(*cross);
      else
        unsetCursor();
      break;
    }
  }
}
