#pragma once
// A whole text file being written: the text is collected in memory and written on Close, which
// replaces the file atomically (an existing file keeps its permissions and user.* attributes).
// A stream dropped without Close leaves the file as it was, so a failure half-way through never
// leaves half a file. Bytes pass unchanged. Used from one thread at a time.
#include <QByteArray>

#include <filesystem>

class TextOutputStream {
 public:
  explicit TextOutputStream(std::filesystem::path file);
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;

  // Appends the bytes; ignored after Close.
  void Write(const QByteArray& text);
  // Writes the file; true when it was written. Later calls answer false and write nothing.
  bool Close();

 private:
  std::filesystem::path file_;
  QByteArray text_;
  bool closed_ = false;
};
