/*
 * Produces the text a rename term starts from. GetSourceOf drops the previous diagnostic, lets the
 * concrete Request build a string from the file facts and the option, and wraps that string with
 * the file into a new operand. Missing facts become an empty string, while an option that can't be
 * used is reported and the default takes its place. The two date sources share one helper and hand
 * it a callback, because the diagnostic belongs to the element. The counter of the number source
 * is the one value here that carries over from call to call.
 */
#include "renamer/RenamerSource.h"

#include "core/Numbers.h"
#include "renamer/RenamerFileFacts.h"
#include "renamer/RenamerText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

const QString kDefaultDatePattern = QStringLiteral("yy年mm月dd日");

// The date written with the pattern: yyyy, yy, mm, m, dd and d (any letter case) replaced in
// this order, each on the result of the one before. Nothing when the pattern holds none.
std::optional<QString> WriteDate(const QDate& date, const QString& pattern) {
  const QString year = QString::number(date.year());
  // Longer tokens stand before their shorter forms: with "yy" first, "yyyy" would turn 2024 into
  // "2424". The values are digits, so a later token can't match inside text already written. For
  // 2024-03-05, "yy年mm月dd日" becomes "24年03月05日" and "m/d" becomes "3/5".
  const std::array<std::pair<const char32_t*, QString>, 6> tokens{{
      {U"yyyy", year},
      {U"yy", year.right(2)},
      {U"mm", QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))},
      {U"m", QString::number(date.month())},
      {U"dd", QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))},
      {U"d", QString::number(date.day())},
  }};
  std::u32string text = RenamerText::ToUcs4(pattern);
  bool replaced = false;
  // The |= doesn't short-circuit, so the remaining tokens are still replaced after the first hit.
  for (const auto& [token, value] : tokens)
    replaced |= RenamerText::ReplaceAllIgnoringCase(text, token, RenamerText::ToUcs4(value));
  if (!replaced) return std::nullopt;
  return RenamerText::FromUcs4(text);
}

// The shared work of the two date sources.
template <typename Report>
QString DateText(const std::optional<QDate>& date, const QString& option, Report report) {
  if (!date || !date->isValid()) return {};
  if (!option.isEmpty()) {
    if (std::optional<QString> written = WriteDate(*date, option)) return *written;
    report(QStringLiteral("オプションの指定が不適切です（yyyy,yy,mm,m,dd,dが一つもありません）。"
                          "オプションの指定を無視します。"));
  }
  // The default pattern holds tokens, so WriteDate succeeds with it and the empty fallback only
  // satisfies the optional.
  return WriteDate(*date, kDefaultDatePattern).value_or(QString());
}

}  // namespace

RenamerOperand RenamerSource::GetSourceOf(const RenamerFileFacts* file) {
  ClearErr();
  // Request may report a diagnostic, so the clearing has to come before it.
  return RenamerOperand(Request(file, Options()), file);
}

QString RenamerSource_CrDate::Request(const RenamerFileFacts* file, const QString& option) {
  if (!file) return {};
  return DateText(file->CreationDate(), option, [this](const QString& msg) { ReportError(1, msg); });
}

QString RenamerSource_ModDate::Request(const RenamerFileFacts* file, const QString& option) {
  if (!file) return {};
  return DateText(file->ModificationDate(), option, [this](const QString& msg) { ReportError(1, msg); });
}

QString RenamerSource_DispName::Request(const RenamerFileFacts* file, const QString&) {
  return file ? file->DisplayName().value_or(QString()) : QString();
}

QString RenamerSource_Name::Request(const RenamerFileFacts* file, const QString&) {
  return file ? file->Name().value_or(QString()) : QString();
}

QString RenamerSource_Extension::Request(const RenamerFileFacts* file, const QString&) {
  if (!file) return {};
  const QString name = file->Name().value_or(QString());
  // "a.tar.gz" gives "gz", ".profile" gives "profile", and a name ending in a dot gives "".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString RenamerSource_FileSize::Request(const RenamerFileFacts* file, const QString& option) {
  if (!file) return {};
  const std::optional<int64_t> length = file->Length();
  if (!length) return {};
  static const std::array<QString, 5> units{QStringLiteral("Byte"), QStringLiteral("KB"),
                                            QStringLiteral("MB"), QStringLiteral("GB"),
                                            QStringLiteral("TB")};
  int fixedUnit = -1;
  if (!option.isEmpty()) {
    QString wanted = option;
    // "KB 単位" and "kb" both end up matching "KB".
    wanted.remove(QLatin1Char(' ')).remove(QStringLiteral("単位"));
    const std::u32string wantedUcs4 = RenamerText::ToUcs4(wanted);
    for (int i = 0; i < int(units.size()) && fixedUnit < 0; ++i)
      if (RenamerText::EqualsIgnoringCase(wantedUcs4, RenamerText::ToUcs4(units[size_t(i)])))
        fixedUnit = i;
    if (fixedUnit < 0)
      ReportError(1, QStringLiteral("オプション「") + wanted +
                         QStringLiteral("」は有効な単位ではありません。オプションの指定を無視します。"));
  }
  double size = double(*length);
  int unit = 0;
  if (fixedUnit >= 0) {
    // A fixed unit divides even below 1: 512 bytes in KB is 0.5 before formatting.
    for (; unit < fixedUnit; ++unit) size /= 1024;
  } else {
    // Divides until the value is below 1024 or TB is reached: 1048576 takes two steps to 1 and
    // "MB", while 1023 stays in "Byte".
    for (; size >= 1024 && unit + 1 < int(units.size()); ++unit) size /= 1024;
  }
  return Numbers::Format(size, QStringLiteral("0")) + units[size_t(unit)];
}

QString RenamerSource_Text::Request(const RenamerFileFacts*, const QString& option) { return option; }

// Negative starts are raised to 0, because a negative Num_ means that the sequence has not
// started.
void RenamerSource_Number::Reset() { Num_ = std::max<int64_t>(RenamerText::LeadingNumber(Options()), 0); }

QString RenamerSource_Number::Request(const RenamerFileFacts*, const QString& option) {
  if (Num_ < 0) Reset();
  // "001から" leaves three characters, so 7 is written "007". The width only pads: 1000 keeps its
  // four digits.
  const int64_t digits = std::min<int64_t>(RenamerText::ToUcs4(QString(option).remove(QStringLiteral("から"))).size(), 12);
  const QString written = QString::number(Num_).rightJustified(qsizetype(digits), QLatin1Char('0'));
  if (Num_ < std::numeric_limits<int64_t>::max()) ++Num_;
  return written;
}
