#pragma once
// The compiler of the file-info script, a small language that describes an information text
// about one file: literals in 「」, bracketed keywords ([ファイル名], [サイズ], [改行] ...) and
// operator words ([の左3], を詳しく, [連番001から]). An instance compiles its source once, in
// the constructor, into the code text that OrvelScriptFInfo runs:
//
//   "OSCR0100TEXTFINF", the length after the header, the code part's length F (both as four
//   decimal digits), the code part (4-character instructions; "@nnn" refers to literal nnn),
//   then each literal as its byte length + 4 (four digits) and its bytes.
//
// The code text is Shift-JIS (code page 932): literals are its bytes and every length counts
// them. The compiler works on the source as it comes back from that encoding, so the words and
// the error message hold exactly the characters that the code text can. A source that would
// need more than the four-digit fields or the 1000 literal references can hold is refused, as
// is a 「 without its 」.
//
// Main thread only; an instance never changes after its constructor.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class OrvelScriptFInfoCodeReader {
 public:
  // Compiles the source. A word that is no keyword, an unmatched 「 or a source too large sets
  // PrHasErr and the message; any other failure is logged and leaves no code text and no error.
  explicit OrvelScriptFInfoCodeReader(const QString& source);

  // The translation of one word: "@" words unchanged; a keyword's code; for an operator word
  // the reference to the literal it adds, then its code; "" when the word is no keyword.
  QString ExchangeKey(const QString& word);
  // The code text; "" after an error. Without a code text, logged as an error too.
  QByteArray GetInterpretedSourceAsText() const;
  // The error message; "" when the source compiled.
  QString GetErrorString() const;
  // The source exactly as given.
  QString GetOriginalScr() const { return OrgScr; }

  bool PrHasErr() const { return PrHasErr_; }

 private:
  void Compile();
  void Fail(const QString& message);

  bool PrHasErr_ = false;
  QString PrErrMsg;
  std::optional<QByteArray> MBOscr;
  std::vector<QString> ArrCom;
  QString OrgScr;
};
