/*
 * Turns booleans and byte counts into text and back for booleans; the size functions differ only
 * in which count UnitStep measures before SizeStr divides and formats.
 */
#include "core/TypeExchanger.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"

#include <exception>

namespace TypeExchanger {

QString TCast_ChangeBoolToStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool TCast_ChangeStrToBool(const QString& text) {
  return QString::compare(text, QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

namespace {

// How many steps of 1024 above bytes the size text of a count takes its unit: 0 for "Byte" up
// to 3 for "GB".
int UnitStep(int64_t bytes) {
  int step = 0;
  // The strict comparison keeps an exact 1024 in the smaller unit: 1048576 divides once to 1024
  // and stops at step 1, "KB". The limit of 3 keeps the step a valid index into kUnits.
  for (double rest = static_cast<double>(bytes); step < 3 && rest > 1024; rest /= 1024) ++step;
  return step;
}

QString SizeStr(int64_t bytes, int step, const QString& pattern) {
  try {
    // Tested on bytes alone, so an empty size gives "-" whatever unit was chosen.
    if (bytes <= 0) return QStringLiteral("-");
    static const char* const kUnits[] = {"Byte", "KB", "MB", "GB"};
    double amount = static_cast<double>(bytes);
    for (int i = 0; i < step; ++i) amount /= 1024;
    return Numbers::Format(amount, pattern) + QLatin1String(kUnits[step]);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("TCast"), QStringLiteral("MakeSizeStr: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

}  // namespace

QString TCast_MakeSizeStr(int64_t bytes, const QString& pattern) { return SizeStr(bytes, UnitStep(bytes), pattern); }

QString TCast_MakeSizeStr(int64_t bytes) { return TCast_MakeSizeStr(bytes, QStringLiteral("####.0")); }

QString TCast_MakeSizeStrInUnitOf(int64_t bytes, int64_t unitOf) {
  // A unitOf of zero or less gives step 0, "Byte".
  return SizeStr(bytes, UnitStep(unitOf), QStringLiteral("####.0"));
}

}  // namespace TypeExchanger
