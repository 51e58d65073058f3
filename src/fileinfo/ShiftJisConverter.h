#pragma once
// Text to and from Shift-JIS (Windows code page 932), the encoding of the file-info script's
// code text, through iconv(3). A converter owns its two conversion descriptors; ForThisThread()
// hands out one per thread, since a descriptor keeps state and is not to be shared.
//
// Nothing is lost silently and nothing fails: a character that code page 932 cannot hold
// becomes "?" on the way in, and a byte sequence that is not code page 932 becomes "?" on the
// way out.
#include <QByteArray>
#include <QString>

#include <iconv.h>

class ShiftJisConverter {
 public:
  // RuntimeException when the C library has no code page 932 converter.
  ShiftJisConverter();
  ~ShiftJisConverter();
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  QByteArray Encode(const QString& text);
  QString Decode(const QByteArray& bytes);

  // The calling thread's converter, made on first use.
  static ShiftJisConverter& ForThisThread();
  // Text as it comes back from code page 932: characters it cannot hold turned into "?".
  static QString RoundTrip(const QString& text);

 private:
  iconv_t toShiftJis_;
  iconv_t fromShiftJis_;
};
