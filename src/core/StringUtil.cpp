#include "core/StringUtil.h"

namespace StringUtil {

bool Equals(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QString GetNormalizedString(const QString& text) { return text.normalized(QString::NormalizationForm_D); }

}  // namespace StringUtil
