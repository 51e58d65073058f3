/*
 * Offers a press to the owner's MouseDown first; if it is not taken, replaces the release watcher
 * and then lets QSlider handle the press as usual.
 */
#include "widgets/SmoothSlider.h"

#include "widgets/LocalPoint.h"
#include "widgets/MouseWatcher.h"

#include <QMouseEvent>
#include <QPointer>

SmoothSlider::SmoothSlider(QWidget* parent) : QSlider(parent) {}

SmoothSlider::SmoothSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

SmoothSlider::~SmoothSlider() = default;

void SmoothSlider::OnUp() {
  if (ValueChangeFixed) ValueChangeFixed();
}

void SmoothSlider::mousePressEvent(QMouseEvent* event) {
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  if (MouseDown && MouseDown(p.x, p.y)) {
    event->accept();
    return;
  }
  // Without this, an earlier watcher still waiting would fire on the same release and
  // ValueChangeFixed would run twice.
  if (MUpWat) {
    MUpWat->Cancel();
    MUpWat.reset();
  }
  MUpWat = MouseWatcher::Create(
      QStringLiteral("mouseup"),
      [slider = QPointer<SmoothSlider>(this)] {
        if (slider) slider->OnUp();
      },
      -1, nullptr, 50);
  QSlider::mousePressEvent(event);
}
