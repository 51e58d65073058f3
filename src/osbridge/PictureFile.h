#pragma once
// A picture reader on a file opened by its path bytes, so that a name that is not valid UTF-8
// (which a QString name would turn into other bytes) opens like any other. The contents decide
// the format (its format() is "jpeg" for a ".jpg" file); only when no reader recognises them is
// the name's extension tried, for the formats that carry no signature. A format known by its
// signature is read by its own handler alone, so that opening a picture loads only the image
// plug-in of its kind.
//
// Only a regular file is read, and its open never waits: a pipe that nobody writes to would hold
// an open to read for good, and a socket or a device under a picture's name holds no picture.
//
// Holds the open file for its lifetime. One thread at a time.
#include <QFile>
#include <QImageReader>

#include <filesystem>
#include <memory>

class PictureFile {
 public:
  explicit PictureFile(const std::filesystem::path& item);
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // How an item answers an open to read it.
  enum class Kind { Regular, Folder, Special, Unopened };
  // The item opened to read when it is a regular file, without waiting: the descriptor, which
  // the caller closes; else -1. kind tells which: Special for a pipe, a socket or a device
  // (whether or not the system let it be opened), Unopened when the system refused the open
  // (errno says why).
  static int OpenRegular(const std::filesystem::path& item, Kind& kind);
  // Whether the item is a regular file that opens to read, told without waiting: the check
  // before a reader that opens by path itself.
  static bool IsRegularFile(const std::filesystem::path& item);

  // False for nil, a missing item, a folder, a special file or a file that cannot be opened.
  bool IsOpen() const { return reader_ != nullptr; }
  // The reader; only while IsOpen.
  QImageReader& Reader() { return *reader_; }

 private:
  QFile file_;
  std::unique_ptr<QImageReader> reader_;
};
