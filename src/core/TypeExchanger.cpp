#include "core/TypeExchanger.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"

#include <exception>

namespace TypeExchanger {

QString TCast_ChangeBoolToStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool TCast_ChangeStrToBool(const QString& text) {
  return QString::compare(text, QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString TCast_MakeSizeStr(int64_t bytes, const QString& pattern) {
  try {
    if (bytes <= 0) return QStringLiteral("-");
    if (bytes <= 1024) return Numbers::Format(static_cast<double>(bytes), pattern) + QStringLiteral("Byte");
    constexpr double kStep = 1.0 / 1024;
    const double kb = static_cast<double>(bytes) * kStep;
    if (kb <= 1024) return Numbers::Format(kb, pattern) + QStringLiteral("KB");
    const double mb = kb * kStep;
    if (mb <= 1024) return Numbers::Format(mb, pattern) + QStringLiteral("MB");
    return Numbers::Format(mb * kStep, pattern) + QStringLiteral("GB");
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("TCast"), QStringLiteral("MakeSizeStr: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

QString TCast_MakeSizeStr(int64_t bytes) { return TCast_MakeSizeStr(bytes, QStringLiteral("####.0")); }

}  // namespace TypeExchanger
