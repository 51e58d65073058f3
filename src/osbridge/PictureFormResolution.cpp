// The form's resolution and its turn: the few members of PictureForm that the encoders call, in a
// file of their own so that the thumbnail plug-in, which compiles the PNG encoder into itself,
// needs none of the form's readers (zlib, the JPEG layout).
#include "osbridge/PictureForm.h"

#include <climits>
#include <cmath>

PictureForm::Resolution PictureForm::Resolution::FromDotsPerMetre(double x, double y) {
  constexpr double kInch = 0.0254;
  const auto wholeInches = [](double perMetre) {
    const double whole = std::round(perMetre * kInch);
    return whole > 0 && std::round(whole / kInch) == std::round(perMetre);
  };
  if (wholeInches(x) && wholeInches(y)) return {std::round(x * kInch), std::round(y * kInch), Unit::Inch};
  const auto wholeCentimetres = [](double perMetre) { return std::fmod(perMetre, 100.0) == 0; };
  if (wholeCentimetres(x) && wholeCentimetres(y)) return {x / 100, y / 100, Unit::Centimetre};
  return {x * kInch, y * kInch, Unit::Inch};
}

bool PictureForm::Resolution::PerMetre(double& perMetreX, double& perMetreY) const {
  if (unit == Unit::None) return false;
  const double scale = unit == Unit::Inch ? 1 / 0.0254 : 100.0;
  perMetreX = x * scale;
  perMetreY = y * scale;
  return true;
}

bool PictureForm::IsTurnedIn(const QImage& picture) const {
  if (quarterTurns) return *quarterTurns % 2 != 0;
  if (size.isEmpty() || picture.size() != size.transposed()) return false;
  if (size.width() != size.height()) return true;
  // A square picture: its own resolution tells, where a reader gave it the file's one way round
  // or the other.
  double x = 0, y = 0;
  if (!resolution || resolution->x == resolution->y || !resolution->PerMetre(x, y) || x > INT_MAX || y > INT_MAX)
    return false;
  const QSize now(picture.dotsPerMeterX(), picture.dotsPerMeterY()), stated(qRound(x), qRound(y));
  return now == stated.transposed();
}

std::optional<PictureForm::Resolution> PictureForm::ResolutionFor(const QImage& picture) const {
  if (!IsKnown() && !resolutionGiven) {
    if (picture.dotsPerMeterX() <= 0 || picture.dotsPerMeterY() <= 0) return std::nullopt;
    return Resolution::FromDotsPerMetre(picture.dotsPerMeterX(), picture.dotsPerMeterY());
  }
  if (!resolution || !IsTurnedIn(picture)) return resolution;
  return Resolution{resolution->y, resolution->x, resolution->unit};
}

PictureForm PictureForm::Turned(int turns) const {
  PictureForm turned = *this;
  if (turned.quarterTurns) turned.quarterTurns = ((*turned.quarterTurns + turns) % 4 + 4) % 4;
  return turned;
}
