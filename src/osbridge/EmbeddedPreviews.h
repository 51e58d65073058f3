#pragma once
// The smaller copies of a picture that cameras and editors store in its metadata (the EXIF
// thumbnail and larger previews), found through libexiv2's preview API. Reading is outside
// input: a library error means no orientation and no previews, never an exception.
// One object per file and thread; free of the program's own libraries, so that the thumbnail
// plug-in compiles it too.
#include <QByteArray>
#include <QSize>

#include <filesystem>
#include <memory>

class EmbeddedPreviews {
 public:
  // Reads the file's metadata once.
  explicit EmbeddedPreviews(const std::filesystem::path& file);
  ~EmbeddedPreviews();
  EmbeddedPreviews(const EmbeddedPreviews&) = delete;
  EmbeddedPreviews& operator=(const EmbeddedPreviews&) = delete;

  // The stored EXIF orientation, 0 when there is none.
  int Orientation() const { return orientation_; }

  // The data of the smallest embedded JPEG that covers box (stored orientation) in both
  // directions and whose shape is the picture's (pictureSize, stored) within 1%: cameras pad
  // wide pictures into 4:3 thumbnails, and those show bars. Empty when none serves.
  QByteArray JpegCovering(const QSize& box, const QSize& pictureSize) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  int orientation_ = 0;
};
