#include "widgets/SmoothSlider.h"

#include "core/MivoCallback.h"
#include "widgets/LocalPoint.h"
#include "widgets/MouseWatcher.h"

#include <QMouseEvent>

SmoothSlider::SmoothSlider(QWidget* parent) : QSlider(parent) {}

SmoothSlider::SmoothSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

SmoothSlider::~SmoothSlider() = default;

void SmoothSlider::OnUp() {
  if (ValueChangeFixed) ValueChangeFixed();
}

const CallbackTarget::MethodTable& SmoothSlider::CallbackMethods() const {
  static const MethodTable table = {{"OnUp", 0, [](CallbackTarget& target, const VariantArray&) -> Variant {
                                       Self<SmoothSlider>(target).OnUp();
                                       return {};
                                     }}};
  return table;
}

void SmoothSlider::mousePressEvent(QMouseEvent* event) {
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  if (MouseDown && MouseDown(p.x, p.y)) {
    event->accept();
    return;
  }
  if (MUpWat) {
    MUpWat->Cancel();
    MUpWat.reset();
  }
  MUpWat = MouseWatcher::Create(QStringLiteral("mouseup"), MivoCallback::Create(this, QStringLiteral("OnUp")), -1,
                                nullptr, 50);
  QSlider::mousePressEvent(event);
}
