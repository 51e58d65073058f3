#include "tasks/TLoadPicture.h"

#include <utility>

TLoadPicture::TLoadPicture(std::function<QImage()> make) : make_(std::move(make)) {}

void TLoadPicture::Open() {
  SetTaskName(QStringLiteral("TLoadPicture"));
  SetVisible(false);
  SetTelling(Telling::Quiet);
}

Variant TLoadPicture::RunTask(const Variant&) {
  QImage picture;
  try {
    picture = make_();
  } catch (...) {
    promise_.set_value(QImage());
    throw;
  }
  promise_.set_value(std::move(picture));
  return {};
}
