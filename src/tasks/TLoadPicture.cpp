/*
 * Run and cancel race to fill one future through Hand, and the first to arrive decides the
 * picture.
 */
#include "tasks/TLoadPicture.h"

#include "core/DecodeStop.h"

#include <utility>

TLoadPicture::TLoadPicture(std::function<QImage()> make) : make_(std::move(make)) {}

void TLoadPicture::Open() {
  SetTaskName(QStringLiteral("TLoadPicture"));
  SetVisible(false);
  SetTelling(Telling::Quiet);
}

Variant TLoadPicture::RunTask(const Variant&) {
  running_ = true;
  QImage picture;
  try {
    const DecodeStop::Scope stoppable(*stop_);
    picture = make_();
  } catch (...) {
    Hand(QImage());
    throw;
  }
  Hand(std::move(picture));
  return {};
}

void TLoadPicture::TaskCanceled() {
  stop_->store(true);
  // Once running_ is set, RunTask fills the future itself, even when make_ throws.
  if (!running_.load()) Hand(QImage());
}

void TLoadPicture::Hand(QImage picture) {
  // A second set_value on the promise would throw, so call_once drops it.
  std::call_once(handed_, [&] { promise_.set_value(std::move(picture)); });
}
