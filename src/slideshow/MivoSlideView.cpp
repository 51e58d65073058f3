#include "slideshow/MivoSlideView.h"

#include "core/ErrMng.h"
#include "core/Graphics.h"
#include "core/InputState.h"
#include "core/MPicMng.h"
#include "core/MivoCallback.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "osbridge/CGContext.h"
#include "osbridge/CGImageRef.h"
#include "osbridge/OSLib.h"
#include "panels/PanelKeys.h"
#include "slideshow/SlideshowTransitions.h"
#include "widgets/MivoTween.h"
#include "widgets/MivoTweenContainer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Whether every pixel of picture is the same: a frame with nothing drawn over its background.
// From the centre out, where a thumbnail drawn on it lies.
bool IsUniform(const QImage& picture) {
  if (picture.isNull() || picture.depth() != 32) return false;
  const int h = picture.height();
  const QRgb first = *reinterpret_cast<const QRgb*>(picture.constScanLine(0));
  for (int i = 0; i < h; ++i) {
    const int y = (h / 2 + i) % h;
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    if (!std::all_of(row, row + picture.width(), [first](QRgb pixel) { return pixel == first; })) return false;
  }
  return true;
}

}  // namespace

QString MivoSlideView::KeyOf(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return {};
    case Qt::Key_Escape:
      return PanelKeys::Key(27);
    default:
      break;
  }
  const QString key = PanelKeys::KeyString(event);
  // Keys without text (function keys, Home, End) still count as a key press.
  return key.isEmpty() ? PanelKeys::Key(16) : key;
}

MivoSlideView::MivoSlideView(QWidget* parent) : QWidget(parent) {
  // Transparent: where no picture is drawn (the view grew since the last change) the window's
  // own background shows.
  setFocusPolicy(Qt::StrongFocus);
}

MivoSlideView::~MivoSlideView() = default;

const NumericPropertyHost::PropertyTable& MivoSlideView::NumericProperties() const {
  static const PropertyTable table = {
      {QStringLiteral("Time"),
       [](NumericPropertyHost& self) { return NumericPropertyHost::Self<MivoSlideView>(self).Time; },
       [](NumericPropertyHost& self, double value) { NumericPropertyHost::Self<MivoSlideView>(self).Time = value; }},
  };
  return table;
}

const CallbackTarget::MethodTable& MivoSlideView::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("Redraw"), 0,
       [](CallbackTarget& t, const VariantArray&) -> Variant {
         CallbackTarget::Self<MivoSlideView>(t).Redraw();
         return {};
       }},
      {QStringLiteral("ImageChanged"), 0,
       [](CallbackTarget& t, const VariantArray&) -> Variant {
         CallbackTarget::Self<MivoSlideView>(t).ImageChanged();
         return {};
       }},
  };
  return table;
}

void MivoSlideView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) {
    LayOut();
    return;
  }
  opened_ = true;
  Event_Open();
}

void MivoSlideView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden view lays out when it is shown.
  if (isVisible()) LayOut();
}

void MivoSlideView::LayOut() {
  if (width() <= 0 || height() <= 0) return;
  const bool imageFits = Image.isNull() || Image.size() == size();
  const bool nextFits = ImageNext.isNull() || ImageNext.size() == size();
  if (imageFits && nextFits) return;
  try {
    if (!imageFits) Image = OpenImage(imageFile_);
    if (!nextFits) ImageNext = OpenImage(nextFile_);
    if (TransitionApplier) {
      TransitionApplier = std::make_unique<RbCoreImage::RbCITransitionApplier>(Image, ImageNext,
                                                                               TransitionApplier->Filter(), false);
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("MivoSlideView.LayOut"), e);
  }
  update();
}

void MivoSlideView::Event_Open() {
  try {
    // A change made before the first show keeps its picture.
    if (Image.isNull()) Image = OpenImage(nullptr);
  } catch (const std::exception& e) {
    // A view without a size has no starting picture; the first change makes one.
    ErrMng::LogError(QStringLiteral("MivoSlideView.Open"), e);
  }
  if (Events.Open) Events.Open();
}

void MivoSlideView::SetPrepared(const std::shared_ptr<OrvelFile>& file, const QSize& size, const QImage& thumbnail,
                                const QString& damage) {
  prepared_ = Prepared{file, size, thumbnail, damage};
}

bool MivoSlideView::HasPreparedFor(const std::shared_ptr<OrvelFile>& file) const {
  return file && prepared_ && prepared_->size == size() && prepared_->file.lock() == file;
}

QImage MivoSlideView::OpenImage(const std::shared_ptr<OrvelFile>& file, QString* damage) {
  if (damage) damage->clear();
  const int w = width();
  const int h = height();
  QImage picture = MPicMng::NewMPicture(w, h, 32, 1, 1);
  picture.fill(BackgroundColor);
  if (!file) return picture;
  Graphics g(&picture);
  if (HasPreparedFor(file)) {
    if (damage) *damage = prepared_->damage;
    // Drawn as the file's own preview drawing would draw it.
    if (!prepared_->thumbnail.isNull()) {
      g.Painter().setRenderHint(QPainter::Antialiasing, false);
      OSLib::CGContext(&g).DrawImage(OSLib::CGImageRef(prepared_->thumbnail));
    }
  } else {
    file->PlotPreview(g, w, h, damage);
  }
  return picture;
}

TaskOutcome MivoSlideView::NoPictureOf(const std::shared_ptr<OrvelFile>& file, const QImage& picture) {
  if (!file) return TaskOutcome::Done();
  // Nothing drawn over the background: no thumbnail came. Only then is the file decoded once
  // more, for the decoder's words; a picture that does decode is a plain one, shown as it is.
  if (HasPreparedFor(file) ? !prepared_->thumbnail.isNull() : !IsUniform(picture)) return TaskOutcome::Done();
  const std::filesystem::path item = file->FolderItem();
  const QString why = OSLib::WhyNoPicture(item);
  if (why.isEmpty()) return TaskOutcome::Done();
  return TaskOutcome::Failed(why, TextFileIO::PathText(item));
}

TaskOutcome MivoSlideView::ChangeImage(const std::shared_ptr<OrvelFile>& file) {
  // A change that fails leaves no words of the last one behind for its file.
  nextDamage_.clear();
  try {
    TweenForTime()->EndTween();
    if (InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier)) window()->close();
    // A change before the first show (a dialog filling its controls) starts from the starting
    // picture, not from nothing.
    if (Image.isNull()) Image = OpenImage(nullptr);
    QString damage;
    QImage next = OpenImage(file, &damage);
    if (TaskOutcome none = NoPictureOf(file, next); none.IsFailed()) return none;
    ImageNext = std::move(next);
    nextFile_ = file;
    nextDamage_ = std::move(damage);
    if (!Transition) Transition = std::make_shared<RbCIDissolveTransition>();
    TransitionApplier = std::make_unique<RbCoreImage::RbCITransitionApplier>(Image, ImageNext, Transition, false);
    const std::shared_ptr<MivoTween> tween = TweenForTime();
    tween->TweenType = MivoTween::EaseOut;
    tween->StartTween(0, 1, 1000 * TransitionLength);
    Tweener->Start(25);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("MivoSlideView.ChangeImage"),
                     QStringLiteral("fail to change img: ") + ErrMng::ExceptionText(std::current_exception()));
  }
  return TaskOutcome::Done();
}

std::shared_ptr<MivoTween> MivoSlideView::TweenForTime() {
  if (!Tweener) {
    Tweener = std::make_unique<MivoTweenContainer>(50);
    Tweener->OnUpdate = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("Redraw"));
  }
  std::shared_ptr<MivoTween> tween = Tweener->TweenFor(TweenTargetRef(this), QStringLiteral("Time"));
  if (!tween->OnEnd) tween->OnEnd = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("ImageChanged"));
  return tween;
}

void MivoSlideView::ImageChanged() {
  Image = ImageNext;
  imageFile_ = nextFile_;
  if (Events.ImageChanged) Events.ImageChanged();
}

void MivoSlideView::Redraw() { update(); }

void MivoSlideView::paintEvent(QPaintEvent*) {
  Graphics g(this);
  g.Painter().setRenderHint(QPainter::Antialiasing, false);
  if (TransitionApplier) {
    TransitionApplier->ExecuteFilter(&g, Time);
  } else if (!Image.isNull()) {
    g.Painter().drawImage(QPointF((width() - Image.width()) * 0.5, (height() - Image.height()) * 0.5), Image);
  }
}

void MivoSlideView::keyPressEvent(QKeyEvent* event) {
  const QString key = KeyOf(*event);
  if (!key.isEmpty() && Events.KeyDown && Events.KeyDown(key)) {
    event->accept();
    return;
  }
  event->ignore();
}

void MivoSlideView::mousePressEvent(QMouseEvent* event) {
  // The owner's window decides what a press means.
  event->ignore();
}
