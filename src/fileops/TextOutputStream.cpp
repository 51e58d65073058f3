/*
 * Collects text in memory and hands it over in one atomic write on Close, logging a failure
 * instead of throwing it.
 */
#include "fileops/TextOutputStream.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"

TextOutputStream::TextOutputStream(std::filesystem::path file) : file_(std::move(file)) {}

void TextOutputStream::Write(const QByteArray& text) {
  if (!closed_) text_ += text;
}

bool TextOutputStream::Close() {
  if (closed_) return false;
  // Set before the write, so a failed Close is final too: the stream cannot be retried.
  closed_ = true;
  QString whyNot;
  try {
    if (TextFileIO::WriteAtomic(file_, text_, &whyNot)) return true;
  } catch (const std::exception& e) {
    whyNot = Exceptions::Message(e);
  }
  ErrMng::LogError(QStringLiteral("TextOutputStream"), TextFileIO::PathText(file_) + QStringLiteral(": ") + whyNot);
  return false;
}
