#include "fileinfo/ShiftJisConverter.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <cerrno>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The length of the UTF-8 sequence that starts with lead; 1 for a byte that starts none.
qsizetype Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Runs the conversion over the whole input. An input sequence the converter refuses is written
// as "?" and skipped: skipLength gives its length from its first byte.
QByteArray Convert(iconv_t converter, const QByteArray& input, qsizetype (*skipLength)(unsigned char)) {
  QByteArray output;
  output.resize(input.size() * 3 + 16);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input.constData());
  size_t inLeft = static_cast<size_t>(input.size());
  size_t used = 0;
  while (inLeft > 0) {
    char* out = output.data() + used;
    size_t outLeft = static_cast<size_t>(output.size()) - used;
    const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    used = static_cast<size_t>(out - output.data());
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      output.resize(output.size() * 2);
      continue;
    }
    // EILSEQ: a sequence the other side cannot hold; EINVAL: a sequence cut off at the end.
    if (used >= static_cast<size_t>(output.size())) output.resize(output.size() * 2);
    output[used++] = '?';
    const size_t skip = errno == EINVAL
                            ? inLeft
                            : std::min(inLeft, static_cast<size_t>(skipLength(static_cast<unsigned char>(*in))));
    in += skip;
    inLeft -= skip;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  output.resize(static_cast<qsizetype>(used));
  return output;
}

}  // namespace

ShiftJisConverter::ShiftJisConverter()
    : toShiftJis_(iconv_open("CP932", "UTF-8")), fromShiftJis_(iconv_open("UTF-8", "CP932")) {
  if (toShiftJis_ == kNoConverter || fromShiftJis_ == kNoConverter) {
    if (toShiftJis_ != kNoConverter) iconv_close(toShiftJis_);
    if (fromShiftJis_ != kNoConverter) iconv_close(fromShiftJis_);
    throw RuntimeException(QStringLiteral("No CP932 converter"));
  }
}

ShiftJisConverter::~ShiftJisConverter() {
  iconv_close(toShiftJis_);
  iconv_close(fromShiftJis_);
}

QByteArray ShiftJisConverter::Encode(const QString& text) {
  return Convert(toShiftJis_, text.toUtf8(), &Utf8SequenceLength);
}

QString ShiftJisConverter::Decode(const QByteArray& bytes) {
  return QString::fromUtf8(Convert(fromShiftJis_, bytes, [](unsigned char) -> qsizetype { return 1; }));
}

ShiftJisConverter& ShiftJisConverter::ForThisThread() {
  thread_local ShiftJisConverter converter;
  return converter;
}

QString ShiftJisConverter::RoundTrip(const QString& text) {
  ShiftJisConverter& converter = ForThisThread();
  return converter.Decode(converter.Encode(text));
}
