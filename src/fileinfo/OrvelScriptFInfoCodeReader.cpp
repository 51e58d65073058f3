/*
 * Compiles a script into the code text that OrvelScriptFInfo runs. The quoted literals are cut out
 * first and replaced by numbered references; the rest is split at its separators and translated
 * piece by piece into four-letter codes. Operator arguments join the same literal list, so the
 * table is written only after the translation. A script error is recorded as a message and leaves
 * no code text, and the caller reads the message before it asks for the code.
 */
#include "fileinfo/OrvelScriptFInfoCodeReader.h"

#include "fileinfo/ShiftJisConverter.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "core/StringUtil.h"

#include <QStringList>

#include <exception>

namespace {

const QString kCompilerSender = QStringLiteral("OScrFInfoCR");

// Several words may share a code, as the two for the creation date do.
struct Keyword {
  QString word;
  QString code;
};

const std::vector<Keyword>& Keywords() {
  static const std::vector<Keyword> keywords = {
      {QStringLiteral("ファイル名"), QStringLiteral("NAME")},   {QStringLiteral("元のファイル名"), QStringLiteral("NAME")},
      {QStringLiteral("製作日"), QStringLiteral("CRDA")},       {QStringLiteral("作成日"), QStringLiteral("CRDA")},
      {QStringLiteral("修正日"), QStringLiteral("MDDA")},       {QStringLiteral("ファイルの種類"), QStringLiteral("KIND")},
      {QStringLiteral("タイプ"), QStringLiteral("TYPE")},       {QStringLiteral("クリエーター"), QStringLiteral("CRAT")},
      {QStringLiteral("ラベル"), QStringLiteral("LABE")},       {QStringLiteral("サイズ"), QStringLiteral("SIZE")},
      {QStringLiteral("画像サイズ"), QStringLiteral("PSIZ")},   {QStringLiteral("コメント"), QStringLiteral("COMM")},
      {QStringLiteral("元のコメント"), QStringLiteral("COMM")}, {QStringLiteral("改行"), QStringLiteral("C013")},
  };
  return keywords;
}

// The size fields have four digits and literal references three.
constexpr int64_t kMaxField = 9999;
// References run from @000 to @999.
constexpr size_t kMaxLiterals = 1000;

QByteArray Field(int64_t value) { return Numbers::Format(double(value), QStringLiteral("0000")).toLatin1(); }

QString Reference(size_t literal) {
  return QLatin1Char('@') + Numbers::Format(double(literal), QStringLiteral("000"));
}

}  // namespace

OrvelScriptFInfoCodeReader::OrvelScriptFInfoCodeReader(const QString& source) : OrgScr(source) {
  LogMng::AddToLog(kCompilerSender, QStringLiteral("ソースの解釈を開始します"));
  try {
    Compile();
  } catch (const std::exception& e) {
    MBOscr.reset();
    ErrMng::LogError(kCompilerSender, QStringLiteral("OrvelScriptFInfoCodeReader: ") + ErrMng::ExceptionText(e));
  }
}

void OrvelScriptFInfoCodeReader::Compile() {
  const QString text = ShiftJisConverter::RoundTrip(OrgScr);

  // Cut out the literals, leaving a reference in their place.
  QString code;
  // The literals leave before separators and digits are replaced, so a '.', a '/' or a full-width
  // digit inside 「」 stays as written. 「A」[サイズ] becomes @000[サイズ], then @000/サイズ/ and at last
  // @000SIZE.
  qsizetype pos = 0;
  for (;;) {
    const qsizetype open = text.indexOf(QChar(u'「'), pos);
    if (open < 0) break;
    // The first 」 closes the literal, so literals do not nest; another 「 before it is part of the
    // text.
    const qsizetype close = text.indexOf(QChar(u'」'), open + 1);
    if (close < 0) return Fail(QStringLiteral("「 に対応する 」 がありません。"));
    code += QStringView(text).mid(pos, open - pos);
    code += Reference(ArrCom.size());
    ArrCom.push_back(text.mid(open + 1, close - open - 1));
    pos = close + 1;
  }
  code += QStringView(text).mid(pos);

  // Mark the separators, and read full-width digits as digits.
  for (const QChar separator : {QChar(u'['), QChar(u']'), QChar(u'.'), QChar(u'［'), QChar(u'］')})
    code.replace(separator, QLatin1Char('/'));
  // The arguments of の左, の右 and 連番 are read as numbers later, so の左３ has to become の左3 here.
  for (char16_t digit = 0; digit < 10; ++digit) code.replace(QChar(char16_t(u'０' + digit)), QChar(char16_t(u'0' + digit)));

  QString codePart;
  for (const QString& piece : code.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    // Adjacent literals arrive as one piece, such as @000@001, and pass through whole.
    const QString translation = piece.startsWith(QLatin1Char('@')) ? piece : ExchangeKey(piece);
    if (translation.isEmpty())
      return Fail(QStringLiteral("項目 ") + piece +
                  QStringLiteral(" は有効なキーワードではありません。文字列として扱うためにはこれを「」で囲って下さい。"));
    codePart += translation;
  }

  ShiftJisConverter& shiftJis = ShiftJisConverter::ForThisThread();
  const QByteArray codeBytes = shiftJis.Encode(codePart);
  QByteArray table;
  for (const QString& literal : ArrCom) {
    const QByteArray bytes = shiftJis.Encode(literal);
    // The field counts itself: a literal of 3 bytes is written with the length 0007.
    table += Field(bytes.size() + 4) + bytes;
  }
  // The length after the header is the largest of the four-digit fields.
  const int64_t afterHeader = 8 + codeBytes.size() + table.size();
  // Checking the total covers the other fields too, because each literal's length and the code
  // length are smaller than it.
  if (ArrCom.size() > kMaxLiterals || afterHeader > kMaxField) return Fail(QStringLiteral("スクリプトが大きすぎます。"));

  MBOscr = QByteArrayLiteral("OSCR0100TEXTFINF") + Field(afterHeader) + Field(codeBytes.size()) + codeBytes + table;
  LogMng::AddToLog(kCompilerSender, QStringLiteral("解釈を終了しました。エラーコード：") + PrErrMsg);
}

// Returns nothing, so "return Fail(...)" in Compile records the message and leaves in one
// statement.
void OrvelScriptFInfoCodeReader::Fail(const QString& message) {
  PrHasErr_ = true;
  PrErrMsg = message;
  MBOscr.reset();
}

// Tries the whole word as an item first, then its beginning as an operator. An empty answer means
// the word is unknown, and Compile turns that into the script error.
QString OrvelScriptFInfoCodeReader::ExchangeKey(const QString& word) {
  try {
    if (word.startsWith(QLatin1Char('@'))) return word;
    for (const Keyword& keyword : Keywords())
      if (StringUtil::Equals(word, keyword.word)) return keyword.code;

    const QString head = StringUtil::LeftCodePoints(word, 2);
    const QString rest = word.mid(head.size());
    // An operator's argument becomes a literal of its own, referred to right before the code.
    const auto withLiteral = [this](const QString& literal, const QString& operatorCode) {
      // With two literals already in the list, の左3 appends "3" as the third and gives @002LEFT.
      ArrCom.push_back(literal);
      return Reference(ArrCom.size() - 1) + operatorCode;
    };
    const auto count = [&rest] { return QString::number(Numbers::ToInt64(Numbers::Val(rest))); };
    if (StringUtil::Equals(head, QStringLiteral("の左"))) return withLiteral(count(), QStringLiteral("LEFT"));
    if (StringUtil::Equals(head, QStringLiteral("の右"))) return withLiteral(count(), QStringLiteral("RIGH"));
    // Only the first four characters are compared; whatever follows them in the piece is ignored.
    const QString longHead = StringUtil::LeftCodePoints(word, 4);
    if (StringUtil::Equals(longHead, QStringLiteral("を詳しく"))) return QStringLiteral("COMP");
    if (StringUtil::Equals(longHead, QStringLiteral("を簡単に"))) return QStringLiteral("SIMP");
    // The last two characters after 連番 are dropped, whatever they are: 連番001から leaves "001" as the
    // start. chopped counts UTF-16 units, hence the size of the two-character tail and not a plain
    // 2.
    if (StringUtil::Equals(head, QStringLiteral("連番")))
      return withLiteral(rest.chopped(StringUtil::RightCodePoints(rest, 2).size()), QStringLiteral("INDX"));
    return {};
  } catch (const std::exception& e) {
    ErrMng::LogError(kCompilerSender, QStringLiteral("ExchangeKey: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

QByteArray OrvelScriptFInfoCodeReader::GetInterpretedSourceAsText() const {
  if (PrHasErr_) return {};
  if (!MBOscr) {
    ErrMng::LogError(kCompilerSender, QStringLiteral("GetInterPretedSourceAsText"));
    return {};
  }
  return *MBOscr;
}

// An empty string means that no script error was recorded.
QString OrvelScriptFInfoCodeReader::GetErrorString() const { return PrHasErr_ ? PrErrMsg : QString(); }
