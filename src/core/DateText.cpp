/*
 * Converts a moment to local time, then joins its short date and short time as the locale of
 * MC::LANG() writes them.
 */
#include "core/DateText.h"

#include "messages/MC.h"

#include <QDateTime>
#include <QLocale>

namespace DateText {

QString ShortDateTime(const QDateTime& when) {
  if (!when.isValid()) return {};
  const QLocale locale(MC::LANG());
  const QDateTime local = when.toLocalTime();
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace DateText
